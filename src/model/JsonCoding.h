#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <optional>

// Strict readers and writers for the JSON form of the shared records. An
// integer field takes only whole numbers that fit 64 bits; a double field any
// finite number; writing a non-finite double fails instead of writing null.
namespace tavlo::json {

// How a record writes its dates: seconds since 2001-01-01 00:00:00 UTC as a
// number (the per-session files), ISO 8601 text in UTC with whole seconds
// (the cloud form), or the same text with the milliseconds when the date has
// any (a stamp compared with one kept to the millisecond). Both text forms
// read either text.
enum class DateForm { referenceSeconds, iso8601, iso8601Milliseconds };

// Seconds between 1970-01-01 and 2001-01-01 (UTC).
constexpr qint64 kReferenceDateUnixSeconds = 978307200;

std::optional<QJsonValue> encodeDate(const QDateTime& date, DateForm form);
std::optional<QDateTime> decodeDate(const QJsonValue& value, DateForm form);

// None for anything but an integral number within 64 bits.
std::optional<qint64> integerIf(const QJsonValue& value);
std::optional<double> toDouble(const QJsonValue& value);
std::optional<QJsonValue> fromDouble(double value);

// Required and optional keys of an object. A missing key (or null, for an
// optional one) is absence; a present value of the wrong type is a failure.
// Each returns false on failure and leaves `out` alone.
bool readString(const QJsonObject& object, const QString& key, QString& out);
bool readInteger(const QJsonObject& object, const QString& key, qint64& out);
bool readDate(const QJsonObject& object, const QString& key, DateForm form, QDateTime& out);
bool readOptionalString(const QJsonObject& object, const QString& key, std::optional<QString>& out);
bool readOptionalDate(const QJsonObject& object, const QString& key, DateForm form, std::optional<QDateTime>& out);

}  // namespace tavlo::json
