#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace tavlo::Files {

// A single path component taken from outside input (an id, a file name from
// an archive or a record) is safe only if it is non-empty, has no separator
// ('/' or '\\'), no NUL, is not "." or "..", and is not absolute.
bool isSafeComponent(const QString& name);

// `folder` + "/" + `name` when the name is a safe component, none otherwise.
std::optional<QString> childPath(const QString& folder, const QString& name);

// Reads a whole file only when it is at most `maxBytes` long; none when it is
// missing, unreadable or larger.
std::optional<QByteArray> readCapped(const QString& path, qint64 maxBytes);

// Writes through QSaveFile (a temporary file renamed into place), creating
// the folder first. On failure returns false and fills `error` if given.
bool writeAtomically(const QString& path, const QByteArray& bytes, QString* error = nullptr);

}  // namespace tavlo::Files
