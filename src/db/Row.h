#pragma once

#include "db/DatabaseValue.h"

#include <QHash>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

namespace tavlo {

// One fetched row, holding its own copies of the values. Columns are looked
// up by name (case-insensitive, first of equal names wins) through a map
// built once per statement and shared by its rows.
//
// Strict getters throw RowDecodingError naming the column when it is
// missing, NULL or of another type; `uuid` throws DatabaseError
// "Invalid UUID: …" for text that is not a UUID. Lenient getters return none
// for a missing, NULL or unreadable value.
class Row {
public:
    using ColumnIndex = QHash<QString, int>;

    Row(std::shared_ptr<const ColumnIndex> index, QStringList names, std::vector<SqlValue> values);
    // The index of a statement's column names: each lower-case name to its
    // first column, and each name as spelt to that column when it is the
    // first of its lower-case name, so the usual lookup needs no lower-casing.
    static std::shared_ptr<const ColumnIndex> indexOf(const QStringList& names);

    int columnCount() const { return static_cast<int>(values_.size()); }
    const QStringList& columnNames() const { return names_; }
    const SqlValue& at(int index) const { return values_.at(static_cast<size_t>(index)); }
    bool hasColumn(const QString& name) const { return value(name) != nullptr; }
    // The value of a column, or nullptr when the row has no such column.
    const SqlValue* value(const QString& name) const;

    QString text(const QString& name) const;     // text only
    qint64 integer(const QString& name) const;   // integer, or a real with an integral value
    double real(const QString& name) const;      // integer or real
    bool boolean(const QString& name) const;     // integer or real, non-zero is true
    QDateTime date(const QString& name) const;   // DatabaseDate forms
    QUuid uuid(const QString& name) const;       // text in the 8-4-4-4-12 form
    QByteArray blob(const QString& name) const;  // blob, or text as UTF-8 bytes

    std::optional<QString> optionalText(const QString& name) const;
    std::optional<qint64> optionalInteger(const QString& name) const;
    std::optional<double> optionalReal(const QString& name) const;
    std::optional<bool> optionalBoolean(const QString& name) const;
    std::optional<QDateTime> optionalDate(const QString& name) const;
    std::optional<QUuid> optionalUuid(const QString& name) const;
    std::optional<QByteArray> optionalBlob(const QString& name) const;

private:
    const SqlValue& present(const QString& name) const;

    std::shared_ptr<const ColumnIndex> index_;
    QStringList names_;
    std::vector<SqlValue> values_;
};

}  // namespace tavlo
