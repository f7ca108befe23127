/*
 * Each call here lends a connection to a closure, through the database's read or write, and hands
 * back what the closure returns. The lookups, insert, rename and remove let an exception pass to
 * the caller, while ensureDefaultProfile and setLastActive catch and log it. ensureDefaultProfile
 * is put together from profile and insert, so a change to either reaches it too.
 * normalizedProfileName stands apart: it touches no database, and the store writes names as they
 * come.
 */
#include "appmodel/ProfileStore.h"

#include "db/DatabaseError.h"
#include "model/ProfileId.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "settings/LocalizedText.h"

TAVLO_LOGGING_CATEGORY(lcProfileStore, "com.tavlo.ProfileStore")

namespace tavlo {

// The clock is kept by pointer and not owned, so it must outlive the store and its copies. The
// provider is not called yet.
ProfileStore::ProfileStore(DatabaseProvider dbProvider, const Clock& clock)
    : dbProvider_(std::move(dbProvider)), clock_(&clock)
{
}

std::shared_ptr<DatabaseWriter> ProfileStore::database() const
{
    // In a call such as database()->read(...) the returned pointer lives to the end of the full
    // expression, so the writer stays alive through the call even if the provider moves on to
    // another one.
    return dbProvider_();
}

std::vector<Profile> ProfileStore::allProfiles() const
{
    return database()->read([](Connection& c) { return Profile::fetchAll(c); });
}

std::optional<Profile> ProfileStore::profile(const QString& id) const
{
    // The return type is spelled out because std::nullopt and a profile would give the lambda two
    // different types.
    return database()->read([&id](Connection& c) -> std::optional<Profile> {
        const std::optional<Row> row = c.fetchOne(QStringLiteral("SELECT * FROM profiles WHERE id = ?"), {id});
        if (!row)
            return std::nullopt;
        return Profile::fromRow(*row);
    });
}

bool ProfileStore::exists(const QString& id) const
{
    return database()->read([&id](Connection& c) {
        return c.fetchOne(QStringLiteral("SELECT 1 FROM profiles WHERE id = ?"), {id}).has_value();
    });
}

qint64 ProfileStore::maxSortOrder() const
{
    return database()->read([](Connection& c) {
        // MAX over an empty table yields one row holding NULL, which COALESCE turns into 0. With
        // sort orders 0, 3 and 7 the answer is 7.
        const std::optional<SqlValue> value =
            c.fetchValue(QStringLiteral("SELECT COALESCE(MAX(sortOrder), 0) FROM profiles"));
        return value ? value->toInteger() : 0;
    });
}

void ProfileStore::insert(const Profile& profile) const
{
    database()->write([&profile](Connection& c) { profile.insert(c); });
}

void ProfileStore::rename(const QString& displayName, const QString& id) const
{
    database()->write([&](Connection& c) {
        // Values bind by position, name first and id second. Both are QString, so swapping them
        // would still compile. An id without a row updates nothing and raises no error.
        c.execute(QStringLiteral("UPDATE profiles SET displayName = ? WHERE id = ?"), {displayName, id});
    });
}

void ProfileStore::remove(const QString& id) const
{
    database()->write([&id](Connection& c) { c.execute(QStringLiteral("DELETE FROM profiles WHERE id = ?"), {id}); });
}

Profile ProfileStore::ensureDefaultProfile() const
{
    try {
        if (std::optional<Profile> existing = profile(kDefaultProfileId))
            return *existing;
    } catch (const std::exception&) {
        // A failed read counts as no row: the insert below says what is wrong.
    }
    // One clock reading serves both stamps, so a new profile's creation and last activity are
    // equal.
    const QDateTime now = clock_->nowDate();
    Profile built;
    built.id = kDefaultProfileId;
    built.displayName = Profile::defaultDisplayName();
    built.sortOrder = 0;
    built.createdAt = now;
    built.lastActiveAt = now;
    try {
        // `built` is returned whether or not this succeeds, so the result is no proof that a row
        // exists.
        insert(built);
    } catch (const std::exception& error) {
        qCCritical(lcProfileStore, "ensureDefaultProfile failed: %s",
                   qUtf8Printable(privatePayload(errorDescription(error))));
    }
    return built;
}

void ProfileStore::setLastActive(const QDateTime& date, const QString& id) const
{
    try {
        database()->write([&](Connection& c) {
            c.execute(QStringLiteral("UPDATE profiles SET lastActiveAt = ? WHERE id = ?"), {date, id});
        });
    } catch (const std::exception& error) {
        qCCritical(lcProfileStore, "setLastActive failed: %s", qUtf8Printable(privatePayload(errorDescription(error))));
    }
}

QString normalizedProfileName(const QString& typed)
{
    // QString::trimmed takes every Unicode space and line break, and only at
    // the ends.
    const QString trimmed = typed.trimmed();
    // "  Anna " becomes "Anna" and "a  b" keeps both inner spaces; a name of spaces alone falls
    // through to the localized one.
    if (!trimmed.isEmpty())
        return trimmed;
    return localizedText(QStringLiteral("menu.profiles.defaultName"), QStringLiteral("Profile"));
}

}  // namespace tavlo
