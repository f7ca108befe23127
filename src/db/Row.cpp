/*
 * Reads the values of a fetched row by column name and converts them to Qt types. Strict getters
 * pass through `present`, which throws for a missing or NULL column, and optional getters pass
 * through `value` and give none instead. Numbers and blobs are converted by the same helpers on
 * both paths, so a type accepted by one is accepted by the other.
 */
#include "db/Row.h"

#include "db/DatabaseError.h"

#include <cmath>

namespace tavlo {
namespace {

// Being noreturn lets the strict getters end with this call and no return statement.
[[noreturn]] void wrongType(const QString& name, const SqlValue& value, const char* wanted)
{
    throw RowDecodingError(
        name,
        QStringLiteral("cannot read %1 as %2").arg(SqlValue::typeName(value.type()), QString::fromLatin1(wanted)));
}

// A real counts as an integer only when nothing is lost: 3.0 gives 3, while 3.5 gives none. Text
// is not parsed, so "3" gives none too.
std::optional<qint64> asInteger(const SqlValue& v)
{
    if (v.type() == SqlValue::Type::integer)
        return v.integerValue();
    if (v.type() == SqlValue::Type::real) {
        const double d = v.realValue();
        // The upper bound is exclusive because 2^63 exists as a double but not as a qint64,
        // whereas -2^63 fits. Casting a value outside this range, or a NaN, would be undefined
        // behaviour.
        if (std::isfinite(d) && d == std::trunc(d) && d >= -9.2233720368547758e18 && d < 9.2233720368547758e18)
            return static_cast<qint64>(d);
    }
    return std::nullopt;
}

std::optional<double> asReal(const SqlValue& v)
{
    if (v.type() == SqlValue::Type::integer || v.type() == SqlValue::Type::real)
        return v.toReal();
    return std::nullopt;
}

// Text is accepted as its UTF-8 bytes, so a payload reads the same whichever of the two types it
// was stored as.
std::optional<QByteArray> asBlob(const SqlValue& v)
{
    if (v.type() == SqlValue::Type::blob)
        return v.blobValue();
    if (v.type() == SqlValue::Type::text)
        return v.textValue().toUtf8();
    return std::nullopt;
}

}  // namespace

Row::Row(std::shared_ptr<const ColumnIndex> index, QStringList names, std::vector<SqlValue> values)
    : index_(std::move(index)), names_(std::move(names)), values_(std::move(values))
{
}

std::shared_ptr<const Row::ColumnIndex> Row::indexOf(const QStringList& names)
{
    auto index = std::make_shared<ColumnIndex>();
    for (int i = 0; i < names.size(); ++i) {
        const QString lower = names.at(i).toLower();
        // The first column of a lower-case name wins. For "Id", "ID", "name" the map holds "id"
        // and "Id" at 0 and "name" at 2; "ID" gets no entry and reaches column 0 through the
        // lower-case lookup in `value`.
        if (!index->contains(lower)) {
            index->insert(lower, i);
            index->insert(names.at(i), i);
        }
    }
    return index;
}

const SqlValue* Row::value(const QString& name) const
{
    if (!index_)
        return nullptr;
    // A name found as given maps to the first column of its lower-case name
    // (see indexOf); any other spelling is lower-cased.
    auto it = index_->constFind(name);
    if (it == index_->constEnd())
        it = index_->constFind(name.toLower());
    // The index is shared and built from the names alone, so the position is checked against the
    // values this row really has.
    if (it == index_->constEnd() || *it >= columnCount())
        return nullptr;
    // Points into this row's own storage, so it must not be kept longer than the row.
    return &values_[static_cast<size_t>(*it)];
}

const SqlValue& Row::present(const QString& name) const
{
    const SqlValue* v = value(name);
    if (!v)
        throw RowDecodingError(name, QStringLiteral("no such column"));
    if (v->isNull())
        throw RowDecodingError(name, QStringLiteral("NULL value"));
    return *v;
}

QString Row::text(const QString& name) const
{
    const SqlValue& v = present(name);
    if (v.type() != SqlValue::Type::text)
        wrongType(name, v, "text");
    return v.textValue();
}

qint64 Row::integer(const QString& name) const
{
    const SqlValue& v = present(name);
    if (auto i = asInteger(v))
        return *i;
    wrongType(name, v, "integer");
}

double Row::real(const QString& name) const
{
    const SqlValue& v = present(name);
    if (auto d = asReal(v))
        return *d;
    wrongType(name, v, "real");
}

bool Row::boolean(const QString& name) const
{
    const SqlValue& v = present(name);
    // Goes through the real form, so a fraction such as 0.5 is true as well.
    if (auto d = asReal(v))
        return *d != 0;
    wrongType(name, v, "boolean");
}

QDateTime Row::date(const QString& name) const
{
    const SqlValue& v = present(name);
    if (auto d = DatabaseDate::fromValue(v))
        return *d;
    // Text of the right type but in no known date form gets its own message with the text in it;
    // other types are reported as a type mismatch.
    if (v.type() == SqlValue::Type::text)
        throw RowDecodingError(name, QStringLiteral("not a date: %1").arg(v.textValue()));
    wrongType(name, v, "date");
}

QUuid Row::uuid(const QString& name) const
{
    const SqlValue& v = present(name);
    if (v.type() != SqlValue::Type::text)
        wrongType(name, v, "UUID");
    return DatabaseUuid::parse(v.textValue());
}

QByteArray Row::blob(const QString& name) const
{
    const SqlValue& v = present(name);
    if (auto b = asBlob(v))
        return *b;
    wrongType(name, v, "blob");
}

std::optional<QString> Row::optionalText(const QString& name) const
{
    const SqlValue* v = value(name);
    // The type test also turns away NULL, so no separate check is needed.
    if (!v || v->type() != SqlValue::Type::text)
        return std::nullopt;
    return v->textValue();
}

std::optional<qint64> Row::optionalInteger(const QString& name) const
{
    const SqlValue* v = value(name);
    // A NULL matches no branch of the helper and so comes out as none.
    return v ? asInteger(*v) : std::nullopt;
}

std::optional<double> Row::optionalReal(const QString& name) const
{
    const SqlValue* v = value(name);
    return v ? asReal(*v) : std::nullopt;
}

std::optional<bool> Row::optionalBoolean(const QString& name) const
{
    const SqlValue* v = value(name);
    if (!v)
        return std::nullopt;
    if (auto d = asReal(*v))
        return *d != 0;
    return std::nullopt;
}

std::optional<QDateTime> Row::optionalDate(const QString& name) const
{
    const SqlValue* v = value(name);
    return v ? DatabaseDate::fromValue(*v) : std::nullopt;
}

std::optional<QUuid> Row::optionalUuid(const QString& name) const
{
    const SqlValue* v = value(name);
    if (!v || v->type() != SqlValue::Type::text)
        return std::nullopt;
    return DatabaseUuid::fromText(v->textValue());
}

std::optional<QByteArray> Row::optionalBlob(const QString& name) const
{
    const SqlValue* v = value(name);
    return v ? asBlob(*v) : std::nullopt;
}

}  // namespace tavlo
