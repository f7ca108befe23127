#include "db/DatabaseValue.h"

#include "db/DatabaseError.h"
#include "platform/Numeric.h"

#include <QLocale>
#include <QRegularExpression>
#include <cmath>
#include <limits>

namespace tavlo {

SqlValue::SqlValue(const QDateTime& value)
{
    if (value.isValid())
        storage_ = DatabaseDate::toStored(value);
}

SqlValue::SqlValue(const QUuid& value) : storage_(DatabaseUuid::toStored(value)) {}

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
        return textValue().trimmed().toLongLong();
    case Type::blob:
        return QString::fromUtf8(blobValue()).trimmed().toLongLong();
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
    return QLocale::c().toString(date.toUTC(), QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

std::optional<QDateTime> fromText(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral(
        "^(\\d{4})-(\\d{2})-(\\d{2})(?:[ T](\\d{2}):(\\d{2})(?::(\\d{2})(?:\\.(\\d{1,9}))?)?)?$"));
    const auto match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const QDate day(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
    if (!day.isValid())
        return std::nullopt;
    int msec = 0;
    if (match.hasCaptured(7))
        msec = (match.captured(7) + QStringLiteral("00")).left(3).toInt();
    const QTime time(match.captured(4).toInt(), match.captured(5).toInt(),
                     match.captured(6).toInt(), msec);
    if (!time.isValid())
        return std::nullopt;
    return QDateTime(day, time, Qt::UTC);
}

std::optional<QDateTime> fromValue(const SqlValue& value)
{
    switch (value.type()) {
    case SqlValue::Type::integer:
    case SqlValue::Type::real: {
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

QString toStored(const QUuid& uuid)
{
    return uuid.toString(QUuid::WithoutBraces).toUpper();
}

std::optional<QUuid> fromText(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral(
        "^[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}$"));
    if (!pattern.match(text).hasMatch())
        return std::nullopt;
    return QUuid::fromString(text);
}

QUuid parse(const QString& text)
{
    if (auto uuid = fromText(text))
        return *uuid;
    throw DatabaseError(1, 1, QStringLiteral("Invalid UUID: ") + text);
}

}  // namespace DatabaseUuid

}  // namespace tavlo
