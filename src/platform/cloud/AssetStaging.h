#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace tavlo {
class Clock;
}

namespace tavlo::cloud {

// Where the files of records on their way between this computer and the sync
// folder wait: the compressed texts a send writes, the copies of assets a
// fetch hands to its caller. One per sync container, shared by its databases
// and the services over them, so each computer of a test world has its own.
//
// The folder is this user's alone, made 0700 and checked before each use
// (PrivateFolder), and each file is 0600. A file's name starts with the
// time of the staging's clock when it was written, and the prune compares
// that with the same clock: a world on a manual clock prunes as the real one
// does. Any thread; the clock must outlive the staging.
class AssetStaging {
public:
    // `folder` empty: "CloudAssets" in AppPaths::privateTempDir(), looked up
    // at each use.
    explicit AssetStaging(const Clock& clock, QString folder = {});

    // The folder, made when missing; none when it is not this user's alone,
    // with in `error` when given what the user is told: the folder at fault
    // and what mends it.
    std::optional<QString> folder(QString* error = nullptr) const;
    // A new file of `bytes` in the folder, named "<clock's now in ms>-<random>";
    // none when it cannot be written, with what the user is told in `error`.
    std::optional<QString> write(const QByteArray& bytes, QString* error = nullptr) const;
    // Removes the files and links written more than kKeptSeconds before the
    // clock's now, or as far after it (the clock was set back), and those
    // whose name tells no time. Never follows a link, keeps folders and
    // anything else; does nothing when the folder is missing or not private.
    void prune() const;

    const Clock& clock() const { return clock_; }

    static constexpr double kKeptSeconds = 24 * 60 * 60;

private:
    // Where the folder is, made or not.
    std::optional<QString> place(QString* error = nullptr) const;

    const Clock& clock_;
    const QString folder_;
};

}  // namespace tavlo::cloud
