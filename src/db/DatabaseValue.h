#pragma once

#include "model/UuidText.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QUuid>
#include <concepts>
#include <optional>
#include <variant>
#include <vector>

namespace tavlo {

// One SQLite value: NULL, integer, real, text or blob. Bound arguments are
// built from C++ values through the stored forms of the history database:
// booleans as 1 and 0, dates as DatabaseDate text, UUIDs as upper-case text,
// an empty optional (or an invalid date) as NULL.
class SqlValue {
public:
    enum class Type { null, integer, real, text, blob };

    SqlValue() = default;
    SqlValue(std::nullopt_t) {}
    template <std::integral T>
    SqlValue(T value) : storage_(static_cast<qint64>(value))
    {
    }
    SqlValue(double value) : storage_(value) {}
    SqlValue(const QString& value) : storage_(value) {}
    SqlValue(const char* value) : storage_(QString::fromUtf8(value)) {}
    SqlValue(const QByteArray& value) : storage_(value) {}
    SqlValue(const QDateTime& value);
    SqlValue(const QUuid& value);
    template <typename T>
    SqlValue(const std::optional<T>& value) : SqlValue()
    {
        if (value)
            *this = SqlValue(*value);
    }

    Type type() const { return static_cast<Type>(storage_.index()); }
    // SQLite's name of a type ("NULL", "INTEGER", "REAL", "TEXT", "BLOB").
    static QString typeName(Type type);
    bool isNull() const { return type() == Type::null; }

    // Raw access; each is meaningful only for its own type.
    qint64 integerValue() const { return std::get<qint64>(storage_); }
    double realValue() const { return std::get<double>(storage_); }
    const QString& textValue() const { return std::get<QString>(storage_); }
    const QByteArray& blobValue() const { return std::get<QByteArray>(storage_); }

    // SQLite's own conversions (as sqlite3_column_* would apply them).
    qint64 toInteger() const;
    double toReal() const;
    QString toText() const;

    friend bool operator==(const SqlValue&, const SqlValue&) = default;

private:
    std::variant<std::monostate, qint64, double, QString, QByteArray> storage_;
};

using StatementArguments = std::vector<SqlValue>;

// The stored date form: text "yyyy-MM-dd HH:mm:ss.SSS" in UTC, so text
// comparison orders dates and SQLite's date functions read it.
namespace DatabaseDate {

QString toStored(const QDateTime& date);

// Reads the stored form and SQLite's other date-time texts ("YYYY-MM-DD",
// "YYYY-MM-DD HH:MM[:SS[.SSS]]", with a space or "T"), taken as UTC, and
// integers or reals as seconds since 1970. Millisecond precision. Anything
// else (NULL, a blob, other text) gives none.
std::optional<QDateTime> fromValue(const SqlValue& value);
std::optional<QDateTime> fromText(const QString& text);

}  // namespace DatabaseDate

// Session identifiers: toStored and fromText (model/UuidText.h) give the
// text form; parse is the reader of the database layer.
namespace DatabaseUuid {

// As fromText, but throws DatabaseError (code 1) "Invalid UUID: <text>".
QUuid parse(const QString& text);

}  // namespace DatabaseUuid

}  // namespace tavlo
