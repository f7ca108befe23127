#pragma once

#include "model/JsonCoding.h"
#include "model/UuidText.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QString>
#include <QUuid>
#include <optional>
#include <type_traits>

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
QString toString(const QJsonValue& value, const QString& path);
QJsonObject toObject(const QJsonValue& value, const QString& path);
QJsonArray toArray(const QJsonValue& value, const QString& path);

// The value of a key that must be there: missing or null throws.
QJsonValue requiredField(const QJsonObject& object, const QString& key, const QString& path);

// Field readers with the missing-or-null default.
qint64 integerField(const QJsonObject& object, const QString& key, const QString& path, qint64 fallback = 0);
double realField(const QJsonObject& object, const QString& key, const QString& path, double fallback = 0);
bool boolField(const QJsonObject& object, const QString& key, const QString& path, bool fallback = false);

// A finite real as JSON; throws EncodeError otherwise.
QJsonValue real(double value, const QString& path);

// Element paths for messages: "a[3]", "a[key]".
QString element(const QString& path, qsizetype index);
QString element(const QString& path, const QString& key);

template <typename T>
struct IsList : std::false_type {
};
template <typename U>
struct IsList<QList<U>> : std::true_type {
};
template <typename T>
struct IsTextMap : std::false_type {
};
template <typename U>
struct IsTextMap<QMap<QString, U>> : std::true_type {
};

// Typed values of the shared records, nested lists and text-keyed maps
// included: integers, finite reals, booleans, texts, dates in `form`, and
// UUIDs in the stored text form. Reading throws DecodeError, writing
// EncodeError (a non-finite real, an invalid date).
template <typename T>
T decodeAs(const QJsonValue& value, const QString& path, DateForm form = DateForm::referenceSeconds)
{
    if constexpr (std::is_same_v<T, qint64>) {
        return requireInteger(value, path);
    } else if constexpr (std::is_same_v<T, double>) {
        return toReal(value, path);
    } else if constexpr (std::is_same_v<T, bool>) {
        return toBool(value, path);
    } else if constexpr (std::is_same_v<T, QString>) {
        return toString(value, path);
    } else if constexpr (std::is_same_v<T, QDateTime>) {
        const auto date = decodeDate(value, form);
        if (!date)
            throw DecodeError{QStringLiteral("Invalid date at '%1'").arg(path)};
        return *date;
    } else if constexpr (std::is_same_v<T, QUuid>) {
        const auto uuid = DatabaseUuid::fromText(toString(value, path));
        if (!uuid)
            throw DecodeError{QStringLiteral("Invalid UUID at '%1'").arg(path)};
        return *uuid;
    } else if constexpr (IsList<T>::value) {
        const QJsonArray array = toArray(value, path);
        T list;
        list.reserve(array.size());
        for (qsizetype i = 0; i < array.size(); ++i)
            list.append(decodeAs<typename T::value_type>(array.at(i), element(path, i), form));
        return list;
    } else {
        static_assert(IsTextMap<T>::value, "no JSON form for this type");
        const QJsonObject object = toObject(value, path);
        T map;
        for (auto it = object.begin(); it != object.end(); ++it)
            map.insert(it.key(), decodeAs<typename T::mapped_type>(it.value(), element(path, it.key()), form));
        return map;
    }
}

template <typename T>
QJsonValue encodeAs(const T& value, const QString& path, DateForm form = DateForm::referenceSeconds)
{
    if constexpr (std::is_same_v<T, qint64> || std::is_same_v<T, bool> || std::is_same_v<T, QString>) {
        return QJsonValue(value);
    } else if constexpr (std::is_same_v<T, double>) {
        return real(value, path);
    } else if constexpr (std::is_same_v<T, QDateTime>) {
        const auto date = encodeDate(value, form);
        if (!date)
            throw EncodeError{QStringLiteral("Invalid date at '%1'").arg(path)};
        return *date;
    } else if constexpr (std::is_same_v<T, QUuid>) {
        return QJsonValue(DatabaseUuid::toStored(value));
    } else if constexpr (IsList<T>::value) {
        QJsonArray array;
        for (qsizetype i = 0; i < value.size(); ++i)
            array.append(encodeAs(value.at(i), element(path, i), form));
        return array;
    } else {
        static_assert(IsTextMap<T>::value, "no JSON form for this type");
        QJsonObject object;
        for (auto it = value.begin(); it != value.end(); ++it)
            object.insert(it.key(), encodeAs(it.value(), element(path, it.key()), form));
        return object;
    }
}

}  // namespace tavlo::json
