#include "model/Profile.h"

#include "db/Connection.h"
#include "db/Row.h"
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

const QString Profile::kTable = QStringLiteral("profiles");

Profile Profile::fromRow(const Row& row)
{
    Profile p;
    p.id = row.text(QStringLiteral("id"));
    p.displayName = row.text(QStringLiteral("displayName"));
    p.avatarSymbol = row.optionalText(QStringLiteral("avatarSymbol"));
    p.colorHex = row.optionalText(QStringLiteral("colorHex"));
    p.sortOrder = row.integer(QStringLiteral("sortOrder"));
    p.createdAt = row.date(QStringLiteral("createdAt"));
    p.lastActiveAt = row.optionalDate(QStringLiteral("lastActiveAt"));
    return p;
}

std::vector<Profile> Profile::fetchAll(Connection& connection)
{
    std::vector<Profile> profiles;
    for (const Row& row : connection.fetchAll(QStringLiteral("SELECT * FROM profiles ORDER BY sortOrder, createdAt")))
        profiles.push_back(fromRow(row));
    return profiles;
}

void Profile::insert(Connection& connection) const
{
    connection.execute(QStringLiteral("INSERT INTO profiles (id, displayName, avatarSymbol, colorHex, "
                                      "sortOrder, createdAt, lastActiveAt) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                       {id, displayName, avatarSymbol, colorHex, sortOrder, createdAt, lastActiveAt});
}

bool Profile::update(Connection& connection) const
{
    connection.execute(QStringLiteral("UPDATE profiles SET displayName = ?, avatarSymbol = ?, colorHex = ?, "
                                      "sortOrder = ?, createdAt = ?, lastActiveAt = ? WHERE id = ?"),
                       {displayName, avatarSymbol, colorHex, sortOrder, createdAt, lastActiveAt, id});
    return connection.changes() > 0;
}

}  // namespace tavlo
