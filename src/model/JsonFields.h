#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <optional>

// Strict reading and checked writing of JSON fields for the value types that
// are stored as JSON. Reading throws DecodeError on a value of the wrong
// type, so one bad field makes the whole document unreadable; writing throws
// EncodeError for a real that JSON cannot carry.
namespace tavlo::json {

struct DecodeError {
    QString message;
};

struct EncodeError {
    QString message;
};

// Child path for messages: "a.b", "a[key]".
QString join(const QString& path, const QString& key);

// The value of `key`, or none when the key is missing or holds null.
std::optional<QJsonValue> field(const QJsonObject& object, const QString& key);

// An integral number within 64 bits (3.0 counts; 3.5 and "3" do not);
// throws DecodeError naming `path` otherwise.
qint64 requireInteger(const QJsonValue& value, const QString& path);
double toReal(const QJsonValue& value, const QString& path);
bool toBool(const QJsonValue& value, const QString& path);
QJsonObject toObject(const QJsonValue& value, const QString& path);

// Field readers with the missing-or-null default.
qint64 integerField(const QJsonObject& object, const QString& key, const QString& path, qint64 fallback = 0);
double realField(const QJsonObject& object, const QString& key, const QString& path, double fallback = 0);
bool boolField(const QJsonObject& object, const QString& key, const QString& path, bool fallback = false);

// A finite real as JSON; throws EncodeError otherwise.
QJsonValue real(double value, const QString& path);

}  // namespace tavlo::json
