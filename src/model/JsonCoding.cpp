/*
 * Converts dates, whole numbers and reals to JSON values and back, answering with an empty
 * optional when a value does not fit. The read functions look up a key, check its type or hand it
 * to decodeDate() or integerIf(), and assign `out` only after the value has passed. Dates must be
 * read with a form of the kind they were written in: the text forms refuse a number, and the
 * seconds form refuses a text.
 */
#include "model/JsonCoding.h"

#include <QRegularExpression>
#include <QVariant>
#include <cmath>

namespace tavlo::json {
namespace {

// Beyond roughly ±300,000 years a date is no date this app writes; the bound
// also keeps the millisecond conversion inside 64 bits.
constexpr double kMaxReferenceSeconds = 1e13;

}  // namespace

std::optional<QJsonValue> encodeDate(const QDateTime& date, DateForm form)
{
    if (!date.isValid())
        return std::nullopt;
    if (form == DateForm::iso8601)
        return QJsonValue(date.toUTC().toString(Qt::ISODate));
    if (form == DateForm::iso8601Milliseconds) {
        // A whole-second date is written as the plain form writes it.
        const QDateTime utc = date.toUTC();
        return QJsonValue(utc.toString(utc.time().msec() == 0 ? Qt::ISODate : Qt::ISODateWithMs));
    }
    // The subtraction is done in whole milliseconds and only the result becomes a real. 2001-01-01
    // 00:00:01.500 UTC is 978307201500 ms, less 978307200000 leaves 1500, which is written as 1.5.
    const qint64 ms = date.toMSecsSinceEpoch() - kReferenceDateUnixSeconds * 1000;
    return QJsonValue(static_cast<double>(ms) / 1000.0);
}

std::optional<QDateTime> decodeDate(const QJsonValue& value, DateForm form)
{
    if (form == DateForm::iso8601 || form == DateForm::iso8601Milliseconds) {
        if (!value.isString())
            return std::nullopt;
        const QString text = value.toString();
        // Without a zone designator the text would be read as local time.
        static const QRegularExpression zoned(QStringLiteral("(Z|[+-]\\d\\d:?\\d\\d)$"));
        if (!zoned.match(text).hasMatch())
            return std::nullopt;
        QDateTime date = QDateTime::fromString(text, Qt::ISODateWithMs);
        if (!date.isValid())
            return std::nullopt;
        return date.toUTC();
    }
    const auto seconds = toDouble(value);
    if (!seconds || std::fabs(*seconds) > kMaxReferenceSeconds)
        return std::nullopt;
    // Rounding matters because a decimal fraction is seldom exact in binary, and a product just
    // under a whole millisecond would lose one if truncated. The bound checked above keeps the
    // product within 1e16, well inside 64 bits.
    const auto ms = static_cast<qint64>(std::llround(*seconds * 1000.0));
    return QDateTime::fromMSecsSinceEpoch(ms + kReferenceDateUnixSeconds * 1000, Qt::UTC);
}

std::optional<qint64> integerIf(const QJsonValue& value)
{
    if (!value.isDouble())
        return std::nullopt;
    // Qt keeps a JSON integer as a 64-bit value and shows it through the variant's type. Taking it
    // from there preserves numbers above 2^53, such as 9007199254740993, which a double would
    // round.
    const QVariant v = value.toVariant();
    if (v.typeId() == QMetaType::LongLong)
        return v.toLongLong();
    const double d = value.toDouble();
    // 2^63 itself does not fit; every double below it that is whole does.
    if (!std::isfinite(d) || d != std::floor(d) || d < -9223372036854775808.0 || d >= 9223372036854775808.0)
        return std::nullopt;
    return static_cast<qint64>(d);
}

std::optional<double> toDouble(const QJsonValue& value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double d = value.toDouble();
    if (!std::isfinite(d))
        return std::nullopt;
    return d;
}

std::optional<QJsonValue> fromDouble(double value)
{
    if (!std::isfinite(value))
        return std::nullopt;
    return QJsonValue(value);
}

bool readString(const QJsonObject& object, const QString& key, QString& out)
{
    const QJsonValue v = object.value(key);
    if (!v.isString())
        return false;
    out = v.toString();
    return true;
}

bool readInteger(const QJsonObject& object, const QString& key, qint64& out)
{
    // A missing key yields an undefined value, which integerIf() refuses like a text or a
    // fraction, so the caller cannot tell absence from a wrong type.
    const auto v = integerIf(object.value(key));
    if (!v)
        return false;
    out = *v;
    return true;
}

bool readDate(const QJsonObject& object, const QString& key, DateForm form, QDateTime& out)
{
    const auto v = decodeDate(object.value(key), form);
    if (!v)
        return false;
    out = *v;
    return true;
}

bool readOptionalString(const QJsonObject& object, const QString& key, std::optional<QString>& out)
{
    const QJsonValue v = object.value(key);
    // Absence counts as success here and clears `out`, so a value left from an earlier read does
    // not survive.
    if (v.isUndefined() || v.isNull()) {
        out.reset();
        return true;
    }
    if (!v.isString())
        return false;
    out = v.toString();
    return true;
}

bool readOptionalDate(const QJsonObject& object, const QString& key, DateForm form, std::optional<QDateTime>& out)
{
    const QJsonValue v = object.value(key);
    if (v.isUndefined() || v.isNull()) {
        out.reset();
        return true;
    }
    const auto date = decodeDate(v, form);
    if (!date)
        return false;
    out = *date;
    return true;
}

}  // namespace tavlo::json
