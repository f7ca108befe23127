#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <mutex>
#include <optional>

namespace tavlo {

// Finds the app's resource files: the folders Layouts, WordSets, SoundPacks,
// Sounds, Texts, Glyphs, fonts, icons and strings, compiled in under ":/", or
// under a plain folder that tests put in their place.
//
// A resource may be sealed ("<name>.tvl") or plain ("<name>.<ext>"). A sealed
// file that exists wins, even when it cannot be opened; the plain file is read
// only when there is no sealed one.
class ResourceLocator {
public:
    // Turns the bytes of the sealed file at `path` (under ":/" when shipped in
    // the binary) into its content; none (with a short reason in `error`)
    // when it cannot be opened.
    using SealedOpener =
        std::function<std::optional<QByteArray>(const QString& path, const QByteArray& sealed, QString* error)>;

    static ResourceLocator& shared();

    void setRootOverride(const QString& folder);
    void clearRootOverride();
    QString root() const;  // ":" or the override
    QString folder(const QString& name) const;

    void setSealedOpener(SealedOpener opener);
    bool hasSealedOpener() const;

    // `name` may hold sub-folders ("clicky/down"), never "..".
    std::optional<QByteArray> load(const QString& folderName, const QString& name, const QString& plainExtension) const;
    // Names (without extension) of the resources directly in the folder that
    // exist sealed or with the plain extension, sorted, each once.
    QStringList list(const QString& folderName, const QString& plainExtension) const;

    static constexpr qint64 kMaxResourceBytes = 64 * 1024 * 1024;

private:
    mutable std::mutex mutex_;
    QString override_;
    SealedOpener opener_;
};

}  // namespace tavlo
