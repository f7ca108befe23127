/*
 * Finds and starts the account of a sync folder. Reading gathers the ids its account files name
 * and settles on the least, so the order in which files arrive does not matter. The test for an
 * account goes by the presence of such files alone, and so can be true while reading finds no id
 * yet.
 */
#include "platform/cloud/FolderAccount.h"

#include "platform/cloud/FolderLayout.h"

#include <algorithm>
#include <cerrno>

namespace tavlo::cloud::FolderAccount {

namespace {

const QString kJsonSuffix = QStringLiteral(".json");

// The id an accounts/ file's name carries; none for any other file (a
// conflict copy, a file being delivered).
std::optional<QString> idOfName(const QString& name)
{
    if (!name.endsWith(kJsonSuffix))
        return std::nullopt;
    const QString id = name.chopped(kJsonSuffix.size());
    // Upper case is refused, so one id cannot turn up in two spellings.
    return FolderLayout::isDeviceId(id) && id == id.toLower() ? std::optional(id) : std::nullopt;
}

}  // namespace

Found read(FolderIo& io, const QString& root)
{
    QStringList ids;
    const QString legacy = FolderLayout::accountFile(root);
    const FolderIo::Read legacyRead = io.read(legacy, FolderLayout::kMaxSmallFileBytes);
    const auto legacyId = legacyRead.ok() ? FolderLayout::parseAccountFile(legacyRead.bytes) : std::nullopt;
    if (legacyId)
        ids.append(*legacyId);
    const QString folder = FolderLayout::accountsFolder(root);
    for (const QString& name : io.list(folder).names) {
        const auto id = idOfName(name);
        // `start` puts the same id in both places; a repeat here would make the account its own
        // alias.
        if (!id || ids.contains(*id))
            continue;
        const FolderIo::Read read = io.read(folder + u'/' + name, FolderLayout::kMaxSmallFileBytes);
        // A file still on its way names nothing yet.
        if (read.ok() && FolderLayout::parseAccountFile(read.bytes) == *id)
            ids.append(*id);
    }
    Found found;
    if (ids.isEmpty()) {
        // An account.json that was read but not understood has no ENOENT, so it ends as
        // unreadable.
        found.state = legacyRead.error == ENOENT ? Found::State::none : Found::State::unreadable;
        return found;
    }
    // With 7c… from account.json and 3f… from accounts/, the account is 3f… and 7c… an alias.
    std::sort(ids.begin(), ids.end());
    found.state = Found::State::found;
    found.id = ids.takeFirst();
    found.aliases = ids;
    return found;
}

bool holdsAccount(FolderIo& io, const QString& root)
{
    if (io.lstat(FolderLayout::accountFile(root)).kind != FolderIo::Kind::missing)
        return true;
    // The name is enough: a file whose contents are still arriving already counts.
    const QStringList names = io.list(FolderLayout::accountsFolder(root)).names;
    return std::any_of(names.cbegin(), names.cend(), [](const QString& name) { return idOfName(name).has_value(); });
}

int start(FolderIo& io, const QString& root, const QString& id)
{
    if (const int error = io.makeDirectories(root, FolderLayout::accountsFolder(root)))
        return error;
    // Written first: if account.json then fails, the caller gets the error, but `read` can already
    // find the id here.
    if (const int error = io.writeAtomically(root, FolderLayout::accountsFolder(root) + u'/' + id + kJsonSuffix,
                                             FolderLayout::accountFileBytes(id)))
        return error;
    if (io.lstat(FolderLayout::accountFile(root)).kind != FolderIo::Kind::missing)
        return 0;
    return io.writeAtomically(root, FolderLayout::accountFile(root), FolderLayout::accountFileBytes(id));
}

}  // namespace tavlo::cloud::FolderAccount
