/*
 * Reads a key-sound pack's JSON description into a SoundPackConfig and writes one back. Reading
 * goes from bytes to an object to single members. A helper that meets a bad member throws
 * json::DecodeError, and fromJson turns that into none, so a half-filled config does not reach the
 * caller. Writing mirrors the reading helpers member by member and keeps the string or array form
 * of "generic".
 */
#include "sound/SoundPackConfig.h"

#include "model/JsonFields.h"
#include "model/JsonRecord.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace tavlo {
namespace {

// An array of strings first, else one string; anything else throws.
GenericOrArray readGeneric(const QJsonValue& value, const QString& path)
{
    if (value.isArray())
        return GenericOrArray::array(json::decodeAs<QStringList>(value, path));
    return GenericOrArray::single(json::toString(value, path));
}

// A missing or null member gives none, but one of the wrong type throws, so a number under "space"
// refuses the whole pack instead of dropping that one sound.
std::optional<QString> optionalName(const QJsonObject& object, const QString& key, const QString& path)
{
    const auto value = json::field(object, key);
    if (!value)
        return std::nullopt;
    return json::toString(*value, json::join(path, key));
}

SoundPackKeySet readKeySet(const QJsonValue& value, const QString& path)
{
    const QJsonObject object = json::toObject(value, path);
    const QString genericPath = json::join(path, QStringLiteral("generic"));
    SoundPackKeySet set;
    set.generic = readGeneric(json::requiredField(object, QStringLiteral("generic"), path), genericPath);
    set.space = optionalName(object, QStringLiteral("space"), path);
    set.enter = optionalName(object, QStringLiteral("enter"), path);
    set.backspace = optionalName(object, QStringLiteral("backspace"), path);
    return set;
}

QJsonObject writeKeySet(const SoundPackKeySet& set)
{
    QJsonObject object;
    // The kind decides the form, not the count: an array holding just "a" is written as an array
    // of one, so that reading it back gives the array kind again and the two configs compare
    // equal.
    if (set.generic.kind() == GenericOrArray::Case::single)
        object.insert(QStringLiteral("generic"), set.generic.names().value(0));
    else
        object.insert(QStringLiteral("generic"), QJsonArray::fromStringList(set.generic.names()));
    const auto put = [&](const char* key, const std::optional<QString>& name) {
        if (name)
            object.insert(QLatin1String(key), *name);
    };
    put("space", set.space);
    put("enter", set.enter);
    put("backspace", set.backspace);
    return object;
}

}  // namespace

std::optional<SoundPackConfig> SoundPackConfig::fromJson(const QJsonObject& object)
{
    try {
        SoundPackConfig config;
        config.name = json::toString(json::requiredField(object, QStringLiteral("name"), {}), QStringLiteral("name"));
        config.id = json::toString(json::requiredField(object, QStringLiteral("id"), {}), QStringLiteral("id"));
        config.keyDown =
            readKeySet(json::requiredField(object, QStringLiteral("keyDown"), {}), QStringLiteral("keyDown"));
        // Release sounds may be absent as a whole, but a "keyUp" that is present must be complete:
        // readKeySet asks for its "generic" just as it does for "keyDown".
        if (const auto keyUp = json::field(object, QStringLiteral("keyUp")))
            config.keyUp = readKeySet(*keyUp, QStringLiteral("keyUp"));
        return config;
    } catch (const json::DecodeError&) {
        return std::nullopt;
    }
}

std::optional<SoundPackConfig> SoundPackConfig::decode(const QByteArray& bytes)
{
    const auto object = json::objectFromBytes(bytes);
    return object ? fromJson(*object) : std::nullopt;
}

QJsonObject SoundPackConfig::toJson() const
{
    // The order of the inserts does not matter, since QJsonObject keeps its keys sorted.
    QJsonObject object;
    object.insert(QStringLiteral("name"), name);
    object.insert(QStringLiteral("id"), id);
    object.insert(QStringLiteral("keyDown"), writeKeySet(keyDown));
    if (keyUp)
        object.insert(QStringLiteral("keyUp"), writeKeySet(*keyUp));
    return object;
}

QByteArray SoundPackConfig::encode() const
{
    return QJsonDocument(toJson()).toJson(QJsonDocument::Indented);
}

}  // namespace tavlo
