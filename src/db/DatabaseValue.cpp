/*
 * Turns Qt dates and UUIDs into stored values, and reads stored values back as numbers, text,
 * dates or UUIDs. The toInteger, toReal and toText conversions switch on the stored type and yield
 * zero or an empty string for NULL. Dates are written as fixed-width UTC text; reading tries a
 * hand-written parser for that exact form first and falls back to a regular expression for shorter
 * ones. Unreadable dates come back as an empty optional, while an unreadable UUID throws.
 */
#include "db/DatabaseValue.h"

#include "db/DatabaseError.h"
#include "platform/Numeric.h"

#include <QLocale>
#include <QRegularExpression>
#include <cmath>
#include <limits>
#include <string_view>

namespace tavlo {

SqlValue::SqlValue(const QDateTime& value)
{
    // An invalid date assigns nothing, so storage_ keeps its default state instead of holding
    // malformed text.
    if (value.isValid())
        storage_ = DatabaseDate::toStored(value);
}

SqlValue::SqlValue(const QUuid& value) : storage_(DatabaseUuid::toStored(value)) {}

namespace {

// SQLite's text-to-integer conversion: leading white space, an optional sign,
// then the longest run of ASCII digits ("12abc" is 12, "1e3" is 1, "abc" is
// 0); a value past 64 bits saturates.
template <typename Char>
qint64 integerPrefix(std::basic_string_view<Char> text)
{
    // The range from tab to carriage return also takes in line feed, vertical tab and form feed.
    const auto isSpace = [](auto c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    std::size_t i = 0;
    while (i < text.size() && isSpace(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    // Accumulated negatively, so the most negative value fits too.
    constexpr qint64 kMin = std::numeric_limits<qint64>::min();
    qint64 value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        const int digit = static_cast<int>(text[i] - '0');
        // Tests before multiplying, because signed overflow is undefined. Division truncates
        // toward zero, which makes the limit exact: with value at -922337203685477580, a next
        // digit of 8 passes and gives kMin, while 9 saturates.
        if (value < (kMin + digit) / 10)
            return negative ? kMin : std::numeric_limits<qint64>::max();
        value = value * 10 - digit;
    }
    if (negative)
        return value;
    // kMin has no positive counterpart, so unsigned input "9223372036854775808" becomes the
    // maximum instead of overflowing on negation.
    return value == kMin ? std::numeric_limits<qint64>::max() : -value;
}

}  // namespace

QString SqlValue::typeName(Type type)
{
    switch (type) {
    case Type::null:
        return QStringLiteral("NULL");
    case Type::integer:
        return QStringLiteral("INTEGER");
    case Type::real:
        return QStringLiteral("REAL");
    case Type::text:
        return QStringLiteral("TEXT");
    case Type::blob:
        return QStringLiteral("BLOB");
    }
    return {};
}

qint64 SqlValue::toInteger() const
{
    switch (type()) {
    case Type::null:
        return 0;
    case Type::integer:
        return integerValue();
    case Type::real:
        return saturatedInt64(realValue());
    case Type::text:
        // Views the string's UTF-16 units in place, so no converted copy is made just to read a
        // few digits.
        return integerPrefix(std::u16string_view(reinterpret_cast<const char16_t*>(textValue().utf16()),
                                                 static_cast<std::size_t>(textValue().size())));
    case Type::blob:
        return integerPrefix(std::string_view(blobValue().constData(), static_cast<std::size_t>(blobValue().size())));
    }
    return 0;
}

double SqlValue::toReal() const
{
    switch (type()) {
    case Type::null:
        return 0;
    case Type::integer:
        return static_cast<double>(integerValue());
    case Type::real:
        return realValue();
    case Type::text:
        return textValue().trimmed().toDouble();
    case Type::blob:
        return QString::fromUtf8(blobValue()).trimmed().toDouble();
    }
    return 0;
}

QString SqlValue::toText() const
{
    switch (type()) {
    case Type::null:
        return {};
    case Type::integer:
        return QString::number(integerValue());
    case Type::real:
        // Fifteen significant digits hide binary rounding noise: the sum of 0.1 and 0.2 reads
        // "0.3".
        return QString::number(realValue(), 'g', 15);
    case Type::text:
        return textValue();
    case Type::blob:
        return QString::fromUtf8(blobValue());
    }
    return {};
}

namespace DatabaseDate {

QString toStored(const QDateTime& date)
{
    // Converting to UTC first and fixing the field widths makes text order match time order for
    // four-digit years; the C locale keeps the digits ASCII, as fromStoredForm requires.
    return QLocale::c().toString(date.toUTC(), QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

namespace {

// The stored form "yyyy-MM-dd HH:mm:ss.zzz" in ASCII digits, read without
// the pattern: a statistics read parses 50,000 of them. None for any other
// text, which the pattern then reads; an invalid QDateTime for a day or
// time that does not exist.
std::optional<QDateTime> fromStoredForm(const QString& text)
{
    // The length is tested first, so the indexing after it stays in bounds.
    if (text.size() != 23 || text[4] != u'-' || text[7] != u'-' || (text[10] != u' ' && text[10] != u'T')
        || text[13] != u':' || text[16] != u':' || text[19] != u'.')
        return std::nullopt;
    // Returns -1 at the first non-digit; real fields cannot be negative, so the value is free to
    // serve as a marker.
    const auto number = [&text](qsizetype from, qsizetype length) -> int {
        int value = 0;
        for (qsizetype i = from; i < from + length; ++i) {
            const char16_t c = text[i].unicode();
            if (c < u'0' || c > u'9')
                return -1;
            value = value * 10 + (c - u'0');
        }
        return value;
    };
    const int parts[] = {number(0, 4),  number(5, 2),  number(8, 2), number(11, 2),
                         number(14, 2), number(17, 2), number(20, 3)};
    for (int part : parts) {
        if (part < 0)
            return std::nullopt;
    }
    const QDate day(parts[0], parts[1], parts[2]);
    const QTime time(parts[3], parts[4], parts[5], parts[6]);
    // QDateTime would take an invalid time for midnight.
    if (!day.isValid() || !time.isValid())
        return QDateTime();
    return QDateTime(day, time, Qt::UTC);
}

}  // namespace

std::optional<QDateTime> fromText(const QString& text)
{
    // Text in the full form is settled here even when it names no real day: "2023-02-30
    // 10:00:00.000" gives none without running the pattern.
    if (const auto stored = fromStoredForm(text)) {
        if (stored->isValid())
            return stored;
        return std::nullopt;
    }
    // Accepts a date alone, or one with hours and minutes, then optional seconds and a fraction of
    // up to nine digits. Being static, it is built once.
    static const QRegularExpression pattern(
        QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})(?:[ T](\\d{2}):(\\d{2})(?::(\\d{2})(?:\\.(\\d{1,9}))?)?)?$"));
    const auto match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const QDate day(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
    if (!day.isValid())
        return std::nullopt;
    int msec = 0;
    // Pads on the right and then cuts to three digits: "5" becomes 500 ms and "123456" becomes 123
    // ms, truncated rather than rounded.
    if (match.hasCaptured(7))
        msec = (match.captured(7) + QStringLiteral("00")).left(3).toInt();
    // Groups that did not take part are empty and convert to 0, so a date alone means midnight
    // UTC.
    const QTime time(match.captured(4).toInt(), match.captured(5).toInt(), match.captured(6).toInt(), msec);
    if (!time.isValid())
        return std::nullopt;
    return QDateTime(day, time, Qt::UTC);
}

std::optional<QDateTime> fromValue(const SqlValue& value)
{
    switch (value.type()) {
    case SqlValue::Type::integer:
    case SqlValue::Type::real: {
        // Numbers count seconds since the Unix epoch, with fractions kept to the nearest
        // millisecond: 1.5 becomes 1500 ms.
        const double seconds = value.toReal();
        // QDateTime covers far more, but beyond ±10^14 s the milliseconds
        // would no longer fit a qint64 exactly.
        if (!std::isfinite(seconds) || std::abs(seconds) > 1e14)
            return std::nullopt;
        return QDateTime::fromMSecsSinceEpoch(std::llround(seconds * 1000.0), Qt::UTC);
    }
    case SqlValue::Type::text:
        return fromText(value.textValue());
    case SqlValue::Type::null:
    case SqlValue::Type::blob:
        return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace DatabaseDate

namespace DatabaseUuid {

QUuid parse(const QString& text)
{
    // Callers receive a plain QUuid, so text that does not parse has to leave by exception, with
    // the offending text in the message.
    if (auto uuid = fromText(text))
        return *uuid;
    throw DatabaseError(1, 1, QStringLiteral("Invalid UUID: ") + text);
}

}  // namespace DatabaseUuid

}  // namespace tavlo
