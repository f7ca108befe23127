/*
 * Keeps short-lived files in a private folder and clears out the old ones. place() only works out
 * the path, folder() also makes and checks it, and write() goes through folder() each time, so a
 * folder that has become unusable is noticed at the next write. The link between write() and
 * prune() is the file name: its leading clock time, not the file system's dates, decides when a
 * file goes. No state changes between calls.
 */
#include "platform/cloud/AssetStaging.h"

#include "platform/AppPaths.h"
#include "platform/Clock.h"
#include "platform/Localized.h"
#include "platform/LocalizedFormat.h"
#include "platform/Log.h"
#include "platform/PrivateFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <cmath>
#include <sys/stat.h>

TAVLO_LOGGING_CATEGORY(lcAssetStaging, "com.tavlo.AssetStaging")

namespace tavlo::cloud {
namespace {

qint64 clockMilliseconds(const Clock& clock)
{
    // Floor rounds down on both sides of zero, where a plain cast would round negative times up.
    return qint64(std::floor(clock.now() * 1000.0));
}

// The time a staged file's name starts with; none for another name.
std::optional<qint64> stagedAt(const QString& name)
{
    // The search starts at index 1, so the minus sign of a time before zero is not taken for the
    // separator: "-5-abc" gives -5 and "1700-abc" gives 1700. "notes" has no dash and "my-notes"
    // no number, so both give none.
    const qsizetype dash = name.indexOf(QLatin1Char('-'), 1);
    if (dash < 0)
        return std::nullopt;
    bool ok = false;
    const qint64 at = name.left(dash).toLongLong(&ok);
    return ok ? std::optional<qint64>(at) : std::nullopt;
}

// What stops a text from going to or coming from the sync folder here, as
// the sync page shows it: the folder, and what mends it.
QString refusedFolderText(const QString& folder)
{
    if (folder.isEmpty())
        return localized(QStringLiteral("cloud.staging.none"),
                         QStringLiteral("Tavlo has no folder for its temporary files: neither a data folder nor a "
                                        "runtime folder was found."));
    return localizedFormat(QStringLiteral("cloud.staging.refused"),
                           QStringLiteral("Tavlo can't use “%@” for its temporary files: it isn't a folder only your "
                                          "account can open. Remove it or make it yours alone (chmod 700), then "
                                          "choose Retry."),
                           {folder});
}

}  // namespace

AssetStaging::AssetStaging(const Clock& clock, QString folder) : clock_(clock), folder_(std::move(folder)) {}

std::optional<QString> AssetStaging::place(QString* error) const
{
    // A folder given to the constructor is returned as it is; folder() and prune() do the
    // checking.
    if (!folder_.isEmpty())
        return folder_;
    QString refused;
    const std::optional<QString> temporary = AppPaths::privateTempDir(&refused);
    if (!temporary) {
        if (error)
            *error = refusedFolderText(refused);
        return std::nullopt;
    }
    return *temporary + QStringLiteral("/CloudAssets");
}

std::optional<QString> AssetStaging::folder(QString* error) const
{
    const std::optional<QString> path = place(error);
    if (!path)
        return std::nullopt;
    // make() answers with a reason when it fails and with nothing when the folder can be used.
    if (const std::optional<QString> why = PrivateFolder::make(*path)) {
        qCWarning(lcAssetStaging).noquote() << "Not staging in" << privatePayload(*path) << ":" << *why;
        if (error)
            *error = refusedFolderText(*path);
        return std::nullopt;
    }
    return path;
}

std::optional<QString> AssetStaging::write(const QByteArray& bytes, QString* error) const
{
    const std::optional<QString> place = folder(error);
    if (!place)
        return std::nullopt;
    // Made 0600 with a fresh name, so concurrent writers never meet.
    QTemporaryFile file(*place + QLatin1Char('/') + QString::number(clockMilliseconds(clock_))
                        + QStringLiteral("-XXXXXX"));
    // The file must outlive this object, which would otherwise delete it on return.
    file.setAutoRemove(false);
    // A short write counts as a failure. The flush belongs to the test because write() may only
    // fill Qt's buffer, and a full disk would then show up only here.
    if (!file.open() || file.write(bytes) != bytes.size() || !file.flush()) {
        qCWarning(lcAssetStaging).noquote() << "Cannot stage a file:" << file.errorString();
        if (error)
            *error = localizedFormat(QStringLiteral("cloud.staging.unwritable"),
                                     QStringLiteral("Tavlo can't write its temporary files into “%@”. Free some "
                                                    "space on that disk, then choose Retry."),
                                     {*place});
        // With auto-removal off, a partly written file has to be removed by hand.
        file.remove();
        return std::nullopt;
    }
    file.close();
    return file.fileName();
}

void AssetStaging::prune() const
{
    // Nothing staged yet: no folder made for nothing.
    const std::optional<QString> path = place();
    // Asks place() and not folder(), which would create the folder. Any reason from whyNot() ends
    // the prune before a single file is touched.
    if (!path || !QFileInfo(*path).exists() || PrivateFolder::whyNot(*path))
        return;
    const QDir dir(*path);
    // Read once, so all names are measured against the same moment.
    const qint64 now = clockMilliseconds(clock_);
    const qint64 kept = qint64(kKeptSeconds * 1000);
    // System lists broken links too.
    const QStringList names = dir.entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        const QString path = dir.filePath(name);
        // lstat: the link itself, never what it points at.
        struct stat status {};
        // An entry that vanished since the listing, perhaps through another prune, is simply
        // passed over.
        if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
            continue;
        if (!S_ISREG(status.st_mode) && !S_ISLNK(status.st_mode))
            continue;
        const std::optional<qint64> at = stagedAt(name);
        // With now at 100,000,000 and kept at 86,400,000 ms, names below 13,600,000 or above
        // 186,400,000 go, and one at exactly either bound stays. For a link, remove() deletes the
        // link and leaves its target.
        if (!at || *at < now - kept || *at > now + kept)
            QFile::remove(path);
    }
}

}  // namespace tavlo::cloud
