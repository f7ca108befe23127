/*
 * Turns a profile into a JSON object and back, all or nothing: one date that cannot be encoded, or
 * one key that does not read, gives none instead of a partial result. Both directions spell the
 * same keys, so a renamed or added field has to change in both.
 */
#include "model/Profile.h"

#include "platform/Localized.h"

namespace tavlo {

QString Profile::defaultDisplayName()
{
    return localized(QStringLiteral("profile.default.displayName"), QStringLiteral("You"));
}

std::optional<QJsonObject> Profile::toJson(json::DateForm form) const
{
    const auto created = json::encodeDate(createdAt, form);
    if (!created)
        return std::nullopt;
    QJsonObject object{
        {QStringLiteral("id"), id},
        {QStringLiteral("displayName"), displayName},
        {QStringLiteral("sortOrder"), sortOrder},
        {QStringLiteral("createdAt"), *created},
    };
    // A present but empty string is still written; only an absent optional leaves its key out.
    if (avatarSymbol)
        object.insert(QStringLiteral("avatarSymbol"), *avatarSymbol);
    if (colorHex)
        object.insert(QStringLiteral("colorHex"), *colorHex);
    if (lastActiveAt) {
        const auto lastActive = json::encodeDate(*lastActiveAt, form);
        if (!lastActive)
            return std::nullopt;
        object.insert(QStringLiteral("lastActiveAt"), *lastActive);
    }
    return object;
}

std::optional<Profile> Profile::fromJson(const QJsonObject& object, json::DateForm form)
{
    Profile p;
    // The chain stops at the first key that fails, leaving p half filled; p is local, so that
    // state never reaches the caller.
    if (!json::readString(object, QStringLiteral("id"), p.id)
        || !json::readString(object, QStringLiteral("displayName"), p.displayName)
        || !json::readInteger(object, QStringLiteral("sortOrder"), p.sortOrder)
        || !json::readDate(object, QStringLiteral("createdAt"), form, p.createdAt)
        || !json::readOptionalString(object, QStringLiteral("avatarSymbol"), p.avatarSymbol)
        || !json::readOptionalString(object, QStringLiteral("colorHex"), p.colorHex)
        || !json::readOptionalDate(object, QStringLiteral("lastActiveAt"), form, p.lastActiveAt))
        return std::nullopt;
    return p;
}

}  // namespace tavlo
