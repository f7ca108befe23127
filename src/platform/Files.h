#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <optional>

namespace tavlo::Files {

// A single path component taken from outside input (an id, a file name from
// an archive or a record) is safe only if it is non-empty, has no separator
// ('/' or '\\'), no NUL, is not "." or "..", and is not absolute.
bool isSafeComponent(const QString& name);

// `folder` + "/" + `name` when the name is a safe component, none otherwise.
std::optional<QString> childPath(const QString& folder, const QString& name);

// Why a capped read gave no bytes.
enum class ReadError {
    unavailable,  // missing, or cannot be opened
    tooLarge,     // more than the cap, whatever its size claimed
    failed,       // opened, but reading it failed
    notAFile,     // a folder, a pipe, a device or a socket: never opened
};

// The bytes of a capped read, or why there are none.
struct CappedRead {
    QByteArray bytes;
    std::optional<ReadError> error;

    explicit operator bool() const { return !error; }
    const QByteArray& operator*() const& { return bytes; }
    QByteArray&& operator*() && { return std::move(bytes); }
    const QByteArray* operator->() const { return &bytes; }
};

// Reads a whole file only when it is at most `maxBytes` long. The buffer is
// sized by what the file holds, not by the cap; a file whose size lies (one
// that grows, a pseudo-file that reports 0) is read in bounded chunks up to
// one byte past the cap. Only a regular file (a link to one included) is
// opened: anything else is refused as notAFile before the open, since opening
// a FIFO waits for a writer and a device may never answer. Paths of the
// compiled-in resources (":/…") are read as they are.
CappedRead readCapped(const QString& path, qint64 maxBytes);

// Writes through QSaveFile (a temporary file renamed into place), creating
// the folder first. On failure returns false and fills `error` if given.
bool writeAtomically(const QString& path, const QByteArray& bytes, QString* error = nullptr);

// Where a file that could not be used is kept aside rather than written
// over: "<path>.<tag>-<UTC stamp>" (yyyyMMdd-HHmmss), with "-2", "-3", … when
// that name is taken.
QString freeAsidePath(const QString& path, const QString& tag, const QDateTime& now);

}  // namespace tavlo::Files
