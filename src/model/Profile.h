#pragma once

#include "model/JsonCoding.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <optional>
#include <vector>

namespace tavlo {

class Connection;
class Row;

// One person's profile: a row of "profiles" and a value passed between the
// profile service, the statistics window and the menus.
struct Profile {
    QString id;  // "default" for the first profile
    QString displayName;
    std::optional<QString> avatarSymbol;
    std::optional<QString> colorHex;
    qint64 sortOrder = 0;
    QDateTime createdAt;
    std::optional<QDateTime> lastActiveAt;

    // The localized name of the profile "default", in the interface language
    // in force at the moment of the call.
    static QString defaultDisplayName();

    // Writes the optional keys only when present. None when a date is invalid.
    std::optional<QJsonObject> toJson(json::DateForm form) const;
    // Requires id, displayName, sortOrder and createdAt; a missing or null
    // optional key is absence, a present one of the wrong type a failure.
    static std::optional<Profile> fromJson(const QJsonObject& object, json::DateForm form);

    // The row of "profiles" (defined in db/ProfileRow.cpp): each field is the
    // column of the same name, an absent optional is NULL, dates in the
    // access layer's stored form.
    static const QString kTable;
    // Throws RowDecodingError for a missing, NULL or mistyped required column.
    static Profile fromRow(const Row& row);
    // Every row, by sort order, then creation time.
    static std::vector<Profile> fetchAll(Connection& connection);
    // Plain insert: a second profile with the same id fails.
    void insert(Connection& connection) const;
    // Updates the row with this id; false when there is none.
    bool update(Connection& connection) const;

    // All seven fields, absence included.
    friend bool operator==(const Profile&, const Profile&) = default;
};

}  // namespace tavlo
