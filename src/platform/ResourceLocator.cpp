/*
 * Turns a folder and a resource name into a path under the current root and reads the bytes there,
 * through the opener when the file is sealed. load() checks both names first, then looks for the
 * sealed file, and reaches the plain path only when there is none. The root override and the
 * opener are shared state behind one mutex, held just long enough to copy or replace them. An
 * opener has to be set before a sealed resource can be loaded.
 */
#include "platform/ResourceLocator.h"

#include "platform/Files.h"
#include "platform/Log.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

TAVLO_LOGGING_CATEGORY(lcResources, "com.tavlo.ResourceLocator")

namespace tavlo {
namespace {

const QString kSealedSuffix = QStringLiteral(".tvl");

// Tests each part between slashes by itself, so "clicky/down" passes only when both "clicky" and
// "down" do. Empty and absolute names are refused before the split.
bool isSafeName(const QString& name)
{
    if (name.isEmpty() || QDir::isAbsolutePath(name))
        return false;
    const QStringList parts = name.split(QLatin1Char('/'));
    for (const QString& part : parts) {
        if (!Files::isSafeComponent(part))
            return false;
    }
    return true;
}

}  // namespace

ResourceLocator& ResourceLocator::shared()
{
    static ResourceLocator locator;
    return locator;
}

void ResourceLocator::setRootOverride(const QString& folder)
{
    std::lock_guard lock(mutex_);
    override_ = folder;
}

void ResourceLocator::clearRootOverride()
{
    std::lock_guard lock(mutex_);
    override_.clear();
}

QString ResourceLocator::root() const
{
    std::lock_guard lock(mutex_);
    // An empty override stands for the compiled-in tree, so setting an empty folder has the same
    // effect as clearing the override.
    return override_.isEmpty() ? QStringLiteral(":") : override_;
}

QString ResourceLocator::folder(const QString& name) const
{
    return root() + QLatin1Char('/') + name;
}

void ResourceLocator::setSealedOpener(SealedOpener opener)
{
    std::lock_guard lock(mutex_);
    opener_ = std::move(opener);
}

bool ResourceLocator::hasSealedOpener() const
{
    std::lock_guard lock(mutex_);
    return static_cast<bool>(opener_);
}

std::optional<QByteArray> ResourceLocator::load(const QString& folderName, const QString& name,
                                                const QString& plainExtension) const
{
    if (!isSafeName(folderName) || !isSafeName(name)) {
        qCWarning(lcResources) << "refused resource name" << folderName << name;
        return std::nullopt;
    }
    const QString base = folder(folderName) + QLatin1Char('/') + name;
    const QString sealedPath = base + kSealedSuffix;
    if (QFileInfo::exists(sealedPath)) {
        // Copied out so that the opener runs unlocked: the mutex is not recursive, and an opener
        // that called back into this locator would deadlock.
        SealedOpener opener;
        {
            std::lock_guard lock(mutex_);
            opener = opener_;
        }
        if (!opener) {
            qCWarning(lcResources) << "no opener for sealed resource" << folderName << name;
            return std::nullopt;
        }
        auto sealed = Files::readCapped(sealedPath, kMaxResourceBytes);
        if (!sealed) {
            qCWarning(lcResources) << "unreadable sealed resource" << folderName << name;
            return std::nullopt;
        }
        QString error;
        auto opened = opener(sealedPath, *sealed, &error);
        if (!opened)
            qCWarning(lcResources) << "sealed resource" << folderName << name << "could not be opened:" << error;
        return opened;
    }
    const QString plainPath = base + QLatin1Char('.') + plainExtension;
    auto bytes = Files::readCapped(plainPath, kMaxResourceBytes);
    if (bytes)
        return std::move(bytes).bytes;
    // A resource that does not exist gives none silently; the log entry is kept for a file that is
    // there but could not be read.
    if (QFileInfo::exists(plainPath))
        qCWarning(lcResources) << "unreadable resource" << folderName << name;
    return std::nullopt;
}

QStringList ResourceLocator::list(const QString& folderName, const QString& plainExtension) const
{
    if (!isSafeName(folderName))
        return {};
    QDir dir(folder(folderName));
    const QString plainSuffix = QLatin1Char('.') + plainExtension;
    // With the plain extension "json", "a.tvl" and "a.json" both insert "a" and the set keeps one.
    // A QSet has no stable order, hence the sort afterwards.
    QSet<QString> names;
    for (const QString& entry : dir.entryList(QDir::Files)) {
        if (entry.endsWith(kSealedSuffix))
            names.insert(entry.chopped(kSealedSuffix.size()));
        else if (entry.endsWith(plainSuffix))
            names.insert(entry.chopped(plainSuffix.size()));
    }
    QStringList sorted(names.begin(), names.end());
    sorted.sort();
    return sorted;
}

}  // namespace tavlo
