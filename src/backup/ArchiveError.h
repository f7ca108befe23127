#pragma once

#include <QString>
#include <exception>
#include <stdexcept>

namespace tavlo {

// What went wrong with an archive package itself. The description is looked
// up when asked, so it follows the interface language.
class ExportError : public std::runtime_error {
public:
    enum class Kind {
        incompatibleArchive,  // carries a reason, already localized
        invalidArchiveExtension,
        missingDatabaseInArchive,
        exceedsRestoreLimit,  // the export's own check; carries a reason
        damagedArchive,       // the package's database fails its check
        notEnoughSpace,       // carries the bytes needed and free, formatted
    };

    static ExportError incompatibleArchive(const QString& reason) { return {Kind::incompatibleArchive, reason}; }
    static ExportError invalidArchiveExtension() { return {Kind::invalidArchiveExtension, {}}; }
    static ExportError missingDatabaseInArchive() { return {Kind::missingDatabaseInArchive, {}}; }
    static ExportError exceedsRestoreLimit(const QString& reason) { return {Kind::exceedsRestoreLimit, reason}; }
    // One sentence for the user; the check's own answer goes to the log.
    static ExportError damagedArchive() { return {Kind::damagedArchive, {}}; }
    static ExportError notEnoughSpace(qint64 needed, qint64 available);

    Kind kind() const noexcept { return kind_; }
    const QString& reason() const noexcept { return reason_; }
    QString errorDescription() const;

private:
    ExportError(Kind kind, const QString& reason);

    Kind kind_;
    QString reason_;
    qint64 needed_ = 0;
    qint64 available_ = 0;
};

// A file operation on an archive or the data folder that failed: which
// operation, the file's name (never its whole path) and the system's message.
class FileError : public std::runtime_error {
public:
    enum class Operation { copy, create, move, remove, write, read };

    FileError(Operation operation, const QString& fileName, const QString& systemMessage);
    // From errno.
    static FileError fromErrno(Operation operation, const QString& path, int error);

    Operation operation() const noexcept { return operation_; }
    const QString& fileName() const noexcept { return fileName_; }
    const QString& systemMessage() const noexcept { return systemMessage_; }
    // "Couldn't copy “learn_progress.json”: No space left on device"
    QString errorDescription() const;

private:
    Operation operation_;
    QString fileName_;
    QString systemMessage_;
};

// The text shown for any error an archive operation throws: the description
// of ExportError and FileError, else the database layer's errorDescription.
QString archiveErrorDescription(const std::exception& error);
QString archiveErrorDescription(const std::exception_ptr& error);

}  // namespace tavlo
