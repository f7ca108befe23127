/*
 * Builds the texts of the database layer's own errors and picks the fullest text for an exception
 * of any type. The exception_ptr overload rethrows to recover the object, then hands it to the
 * other overload.
 */
#include "db/DatabaseError.h"

namespace tavlo {

DatabaseError::DatabaseError(int resultCode, int extendedResultCode, const QString& message, const QString& sql)
    : std::runtime_error(message.toStdString()),
      resultCode_(resultCode),
      extendedResultCode_(extendedResultCode),
      message_(message),
      sql_(sql)
{
}

QString DatabaseError::description() const
{
    // The message is filled in last, so a %1 inside it stays as it is.
    QString text = QStringLiteral("SQLite error %1: %2").arg(resultCode_).arg(message_);
    if (!sql_.isEmpty())
        text += QStringLiteral(" - while executing `%1`").arg(sql_);
    return text;
}

RowDecodingError::RowDecodingError(const QString& column, const QString& problem)
    : std::runtime_error(QStringLiteral("could not decode column %1: %2").arg(column, problem).toStdString()),
      column_(column),
      problem_(problem)
{
}

QString RowDecodingError::description() const
{
    return QStringLiteral("could not decode column %1: %2").arg(column_, problem_);
}

QString errorDescription(const std::exception& error)
{
    // The concrete type is needed because what() of a DatabaseError holds just SQLite's message,
    // without code or SQL.
    if (const auto* db = dynamic_cast<const DatabaseError*>(&error))
        return db->description();
    if (const auto* row = dynamic_cast<const RowDecodingError*>(&error))
        return row->description();
    return QString::fromUtf8(error.what());
}

QString errorDescription(const std::exception_ptr& error)
{
    // Rethrowing an empty pointer is undefined, so it yields an empty text instead.
    if (!error)
        return {};
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return errorDescription(e);
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

}  // namespace tavlo
