/*
 * Turns archive and file failures into sentences for the user. Both exception classes hand
 * std::runtime_error a fixed English text and keep the details in fields, so what() tells little
 * and errorDescription builds the sentence when asked. archiveErrorDescription chooses the right
 * one by the exception's dynamic type.
 */
#include "backup/ArchiveError.h"

#include "db/DatabaseError.h"
#include "platform/LocalizedFormat.h"

#include <QFileInfo>
#include <QLocale>
#include <algorithm>
#include <cstring>

namespace tavlo {

ExportError::ExportError(Kind kind, const QString& reason)
    : std::runtime_error("archive error"), kind_(kind), reason_(reason)
{
}

QString ExportError::errorDescription() const
{
    switch (kind_) {
    case Kind::incompatibleArchive:
        // The reason was worded when the error was created and goes in as it stands; only the
        // sentence around it is looked up now.
        return localizedFormat(QStringLiteral("backup.error.incompatibleArchive"),
                               QStringLiteral("Incompatible archive: %@"), {reason_});
    case Kind::invalidArchiveExtension:
        return localized(QStringLiteral("backup.error.invalidArchiveExtension"),
                         QStringLiteral("The archive must have the .tavloarchive extension"));
    case Kind::missingDatabaseInArchive:
        return localized(QStringLiteral("backup.error.missingDatabaseInArchive"),
                         QStringLiteral("The archive doesn't contain a database file"));
    case Kind::exceedsRestoreLimit:
        return localizedFormat(QStringLiteral("backup.error.exceedsRestoreLimit"),
                               QStringLiteral("This archive couldn't be restored later: %@"), {reason_});
    case Kind::damagedArchive:
        return localized(QStringLiteral("backup.error.damagedArchive"),
                         QStringLiteral("This archive is damaged and can't be restored; nothing was changed."));
    case Kind::notEnoughSpace:
        // The sizes are held as plain byte counts and formatted here in the default locale.
        // QLocale counts in steps of 1024 unless told otherwise, so 67108864 bytes reads as 64
        // MiB.
        return localizedFormat(QStringLiteral("backup.error.notEnoughSpace"),
                               QStringLiteral("There isn't enough free space: %@ needed, %@ available."),
                               {QLocale().formattedDataSize(needed_), QLocale().formattedDataSize(available_)});
    }
    // Reached only by a value outside the enum, since each kind returns above.
    return {};
}

ExportError ExportError::notEnoughSpace(qint64 needed, qint64 available)
{
    // The constructor takes no sizes, so they are filled in afterwards; for the other kinds they
    // stay 0.
    ExportError error(Kind::notEnoughSpace, {});
    error.needed_ = needed;
    // A negative figure for the free space, say -1, is shown as 0 bytes.
    error.available_ = std::max<qint64>(available, 0);
    return error;
}

FileError::FileError(Operation operation, const QString& fileName, const QString& systemMessage)
    : std::runtime_error("file error"), operation_(operation), fileName_(fileName), systemMessage_(systemMessage)
{
}

FileError FileError::fromErrno(Operation operation, const QString& path, int error)
{
    // strerror's buffer may be overwritten by a later call, so its text, in the locale's encoding,
    // is copied into a QString at once. The caller passes errno in as `error` and must save it
    // before another call changes it. A path ending in a slash would leave the file name empty.
    return FileError(operation, QFileInfo(path).fileName(), QString::fromLocal8Bit(std::strerror(error)));
}

QString FileError::errorDescription() const
{
    // Each operation has a whole sentence under its own key, so a translation can word each one
    // freely. The file name is passed first, the system's message second.
    switch (operation_) {
    case Operation::copy:
        return localizedFormat(QStringLiteral("backup.fileError.copy"), QStringLiteral("Couldn't copy “%@”: %@"),
                               {fileName_, systemMessage_});
    case Operation::create:
        return localizedFormat(QStringLiteral("backup.fileError.create"), QStringLiteral("Couldn't create “%@”: %@"),
                               {fileName_, systemMessage_});
    case Operation::move:
        return localizedFormat(QStringLiteral("backup.fileError.move"), QStringLiteral("Couldn't move “%@”: %@"),
                               {fileName_, systemMessage_});
    case Operation::remove:
        return localizedFormat(QStringLiteral("backup.fileError.remove"), QStringLiteral("Couldn't remove “%@”: %@"),
                               {fileName_, systemMessage_});
    case Operation::write:
        return localizedFormat(QStringLiteral("backup.fileError.write"), QStringLiteral("Couldn't write “%@”: %@"),
                               {fileName_, systemMessage_});
    case Operation::read:
        return localizedFormat(QStringLiteral("backup.fileError.read"), QStringLiteral("Couldn't read “%@”: %@"),
                               {fileName_, systemMessage_});
    }
    return {};
}

QString archiveErrorDescription(const std::exception& error)
{
    // The pointer form of dynamic_cast gives null on a mismatch instead of throwing. It needs the
    // original object: an exception caught by value as std::exception has lost its type and
    // fields.
    if (const auto* e = dynamic_cast<const ExportError*>(&error))
        return e->errorDescription();
    if (const auto* e = dynamic_cast<const FileError*>(&error))
        return e->errorDescription();
    return errorDescription(error);
}

QString archiveErrorDescription(const std::exception_ptr& error)
{
    // Rethrowing a null exception_ptr is undefined, so this test has to come first.
    if (!error)
        return {};
    try {
        // An exception_ptr gives no direct access to its object; throwing it again lets the
        // handlers sort it by type.
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return archiveErrorDescription(e);
    } catch (...) {
        // Something thrown that is no std::exception has no object to pass on, so the pointer
        // itself goes to the database layer's overload.
        return errorDescription(error);
    }
}

}  // namespace tavlo
