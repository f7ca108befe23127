#pragma once

#include "model/JsonFields.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <optional>
#include <tuple>

// A record's JSON form described once, as a table of its keys and members,
// so the writer and the reader cannot drift apart.
namespace tavlo::json {

enum class Presence {
    required,   // missing or null fails the decode
    defaulted,  // missing or null gives the type's empty value
};

template <typename T>
struct IsOptional : std::false_type {
};
template <typename U>
struct IsOptional<std::optional<U>> : std::true_type {
};

// One key. A std::optional member is always optional: left out when empty,
// absent when missing or null; `presence` applies to the others.
template <typename Record, typename T>
struct Member {
    const char* key;
    T Record::*pointer;
    Presence presence;
};

template <typename Record, typename T>
constexpr Member<Record, T> member(const char* key, T Record::*pointer, Presence presence = Presence::required)
{
    return {key, pointer, presence};
}

// None when a value cannot be written (a non-finite real, an invalid date).
template <typename Record, typename... T>
std::optional<QJsonObject> encodeRecord(const Record& record, DateForm form,
                                        const std::tuple<Member<Record, T>...>& members)
{
    try {
        QJsonObject object;
        std::apply(
            [&](const auto&... m) {
                auto write = [&](const auto& one) {
                    const QString key = QString::fromLatin1(one.key);
                    const auto& value = record.*(one.pointer);
                    if constexpr (IsOptional<std::decay_t<decltype(value)>>::value) {
                        if (value)
                            object.insert(key, encodeAs(*value, key, form));
                    } else {
                        object.insert(key, encodeAs(value, key, form));
                    }
                };
                (write(m), ...);
            },
            members);
        return object;
    } catch (const EncodeError&) {
        return std::nullopt;
    }
}

// None when a required key is missing or null, or any present value has the
// wrong type. Keys that are not in the table are ignored.
template <typename Record, typename... T>
std::optional<Record> decodeRecord(const QJsonObject& object, DateForm form,
                                   const std::tuple<Member<Record, T>...>& members)
{
    try {
        Record record;
        std::apply(
            [&](const auto&... m) {
                auto read = [&](const auto& one) {
                    const QString key = QString::fromLatin1(one.key);
                    auto& value = record.*(one.pointer);
                    using Value = std::decay_t<decltype(value)>;
                    const auto present = field(object, key);
                    if constexpr (IsOptional<Value>::value) {
                        value =
                            present ? Value(decodeAs<typename Value::value_type>(*present, key, form)) : std::nullopt;
                    } else if (!present && one.presence == Presence::defaulted) {
                        value = Value{};
                    } else {
                        value = decodeAs<Value>(requiredField(object, key, {}), key, form);
                    }
                };
                (read(m), ...);
            },
            members);
        return record;
    } catch (const DecodeError&) {
        return std::nullopt;
    }
}

// The bytes of one JSON object; none for anything else.
inline std::optional<QJsonObject> objectFromBytes(const QByteArray& bytes)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

}  // namespace tavlo::json
