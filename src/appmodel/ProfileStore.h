#pragma once

#include "db/DatabaseWriter.h"
#include "model/Profile.h"

#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

namespace tavlo {

class Clock;

// SQL access to the "profiles" table of the history database. It keeps no
// data: every call asks the provider for the current database anew, so a
// database replaced by a restore or a recovery is the one used. Calls run
// synchronously on the calling thread; the throwing ones pass database
// errors on unchanged.
class ProfileStore {
public:
    explicit ProfileStore(DatabaseProvider dbProvider, const Clock& clock);

    // By sort order, then creation time.
    std::vector<Profile> allProfiles() const;
    std::optional<Profile> profile(const QString& id) const;
    bool exists(const QString& id) const;
    // 0 for an empty table.
    qint64 maxSortOrder() const;
    // A second profile with the same id is refused.
    void insert(const Profile& profile) const;
    void rename(const QString& displayName, const QString& id) const;
    void remove(const QString& id) const;

    // The row "default", unchanged when it exists; otherwise a new one,
    // created and last active now, which is returned even when its insert
    // fails (logged). Never throws.
    Profile ensureDefaultProfile() const;
    // Logs a failure, never throws. An id without a row changes nothing.
    void setLastActive(const QDateTime& date, const QString& id) const;

private:
    std::shared_ptr<DatabaseWriter> database() const;

    DatabaseProvider dbProvider_;
    const Clock* clock_;
};

// What the user typed, as a display name: white space and line breaks
// trimmed at both ends, nothing else changed; the localized "Profile" when
// nothing is left.
QString normalizedProfileName(const QString& typed);

}  // namespace tavlo
