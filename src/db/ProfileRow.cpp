// The "profiles" row mapping of Profile, kept beside the database's other
// row code so the model layer stays free of the database.
#include "db/Connection.h"
#include "db/Row.h"
#include "model/Profile.h"

namespace tavlo {

// The statements below spell the table name out themselves, so changing this constant alone does
// not redirect them.
const QString Profile::kTable = QStringLiteral("profiles");

// Uses the strict getters for the required columns, so a missing or NULL id, displayName,
// sortOrder or createdAt throws. The optional ones become none instead, even when the column holds
// a value of the wrong type.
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
    // Equal sortOrder values fall back to creation time. A row that cannot be decoded throws out
    // of the loop, so the caller gets no partial list.
    for (const Row& row : connection.fetchAll(QStringLiteral("SELECT * FROM profiles ORDER BY sortOrder, createdAt")))
        profiles.push_back(fromRow(row));
    return profiles;
}

void Profile::insert(Connection& connection) const
{
    // Values bind by position, so the list must keep the order of the column names.
    connection.execute(QStringLiteral("INSERT INTO profiles (id, displayName, avatarSymbol, colorHex, "
                                      "sortOrder, createdAt, lastActiveAt) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                       {id, displayName, avatarSymbol, colorHex, sortOrder, createdAt, lastActiveAt});
}

bool Profile::update(Connection& connection) const
{
    // The id comes last here, unlike in insert, because its placeholder is in the WHERE clause.
    connection.execute(QStringLiteral("UPDATE profiles SET displayName = ?, avatarSymbol = ?, colorHex = ?, "
                                      "sortOrder = ?, createdAt = ?, lastActiveAt = ? WHERE id = ?"),
                       {displayName, avatarSymbol, colorHex, sortOrder, createdAt, lastActiveAt, id});
    // An id without a row is not an error, it gives false. The count belongs to the statement just
    // run, so nothing may execute in between.
    return connection.changes() > 0;
}

}  // namespace tavlo
