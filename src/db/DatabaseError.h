#pragma once

#include <QString>
#include <exception>
#include <stdexcept>
#include <utility>

namespace tavlo {

// An error reported by SQLite (or by the access layer in SQLite's terms):
// primary result code, extended result code, SQLite's message and the
// statement that failed (empty when none was running).
class DatabaseError : public std::runtime_error {
public:
    DatabaseError(int resultCode, int extendedResultCode, const QString& message, const QString& sql = {});

    int resultCode() const noexcept { return resultCode_; }
    int extendedResultCode() const noexcept { return extendedResultCode_; }
    const QString& message() const noexcept { return message_; }
    const QString& sql() const noexcept { return sql_; }

    // "SQLite error 19: FOREIGN KEY constraint failed - while executing `…`"
    QString description() const;
    // What diagnostics events name the error by (errorDomainAndCode).
    std::pair<QString, qint64> domainAndCode() const { return {QStringLiteral("SQLite"), resultCode_}; }

private:
    int resultCode_;
    int extendedResultCode_;
    QString message_;
    QString sql_;
};

// A row value that a strict getter could not read: the column is missing,
// holds NULL, or holds a value of another type.
class RowDecodingError : public std::runtime_error {
public:
    RowDecodingError(const QString& column, const QString& problem);

    const QString& column() const noexcept { return column_; }
    // "could not decode column date: NULL value"
    QString description() const;

private:
    QString column_;
    QString problem_;
};

// The text shown or logged for an error: the description of our own error
// types, what() for any other exception.
QString errorDescription(const std::exception& error);
QString errorDescription(const std::exception_ptr& error);

}  // namespace tavlo
