/*
 * Reads JSON values by strict type and reports a misfit by throwing an error that names the place
 * in the document. The optional field readers go through field(), which folds null into absence,
 * then pass a present value and its joined path to the matching converter. A fallback thus covers
 * absence only; a value of the wrong type still throws.
 */
#include "model/JsonFields.h"

#include "model/JsonCoding.h"

#include <QVariant>
#include <cmath>

namespace tavlo::json {

namespace {

[[noreturn]] void mismatch(const QString& path, const char* expected)
{
    // Both texts go into one arg() call, which fills the places in a single pass. A path may hold
    // map keys from the document, and with chained calls a key containing "%2" would be taken for
    // the second place.
    throw DecodeError{QStringLiteral("Type mismatch at '%1': expected %2").arg(path, QLatin1String(expected))};
}

}  // namespace

QString join(const QString& path, const QString& key)
{
    // The top level has an empty path, so its keys get no leading dot: "" and "a" give "a", then
    // "a" and "b" give "a.b".
    return path.isEmpty() ? key : path + QLatin1Char('.') + key;
}

std::optional<QJsonValue> field(const QJsonObject& object, const QString& key)
{
    const auto it = object.constFind(key);
    if (it == object.constEnd() || it->isNull() || it->isUndefined())
        return std::nullopt;
    return it.value();
}

qint64 requireInteger(const QJsonValue& value, const QString& path)
{
    const auto integer = integerIf(value);
    if (!integer)
        mismatch(path, "an integer");
    return *integer;
}

double toReal(const QJsonValue& value, const QString& path)
{
    if (!value.isDouble())
        mismatch(path, "a number");
    return value.toDouble();
}

bool toBool(const QJsonValue& value, const QString& path)
{
    if (!value.isBool())
        mismatch(path, "true or false");
    return value.toBool();
}

QString toString(const QJsonValue& value, const QString& path)
{
    if (!value.isString())
        mismatch(path, "a string");
    return value.toString();
}

QJsonObject toObject(const QJsonValue& value, const QString& path)
{
    if (!value.isObject())
        mismatch(path, "an object");
    return value.toObject();
}

QJsonArray toArray(const QJsonValue& value, const QString& path)
{
    if (!value.isArray())
        mismatch(path, "an array");
    return value.toArray();
}

QJsonValue requiredField(const QJsonObject& object, const QString& key, const QString& path)
{
    // Only presence is checked here; the caller still has to convert the value and so check its
    // type.
    if (auto v = field(object, key))
        return *v;
    throw DecodeError{QStringLiteral("Missing value at '%1'").arg(join(path, key))};
}

qint64 integerField(const QJsonObject& object, const QString& key, const QString& path, qint64 fallback)
{
    const auto v = field(object, key);
    // The path text is built only when there is a value to convert, so an absent key costs no
    // string.
    return v ? requireInteger(*v, join(path, key)) : fallback;
}

double realField(const QJsonObject& object, const QString& key, const QString& path, double fallback)
{
    const auto v = field(object, key);
    return v ? toReal(*v, join(path, key)) : fallback;
}

bool boolField(const QJsonObject& object, const QString& key, const QString& path, bool fallback)
{
    const auto v = field(object, key);
    return v ? toBool(*v, join(path, key)) : fallback;
}

QString element(const QString& path, qsizetype index)
{
    return path + QLatin1Char('[') + QString::number(index) + QLatin1Char(']');
}

QString element(const QString& path, const QString& key)
{
    return path + QLatin1Char('[') + key + QLatin1Char(']');
}

QJsonValue real(double value, const QString& path)
{
    // A non-finite number would be written as null, and field() would read that back as absence,
    // putting a fallback in place of the lost value.
    if (!std::isfinite(value))
        throw EncodeError{
            QStringLiteral("Invalid number at '%1': %2 cannot be encoded in JSON").arg(path, QString::number(value))};
    return QJsonValue(value);
}

}  // namespace tavlo::json
