#pragma once

#include "platform/Clock.h"
#include "settings/LocalizedText.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <optional>

namespace tavlo {

class UserDefaults;

// The tab the statistics window opens to.
enum class StatsOpenBehavior { currentMode, allHistory, learn, practice };

namespace StatsOpenBehaviors {
inline constexpr StatsOpenBehavior allCases[] = {StatsOpenBehavior::currentMode, StatsOpenBehavior::allHistory,
                                                 StatsOpenBehavior::learn, StatsOpenBehavior::practice};
QString rawValue(StatsOpenBehavior behavior);
std::optional<StatsOpenBehavior> fromRawValue(const QString& raw);
// Looked up in the interface language at each call.
QString label(StatsOpenBehavior behavior);
}  // namespace StatsOpenBehaviors

// The application-wide settings of this subsystem, read through their
// declarations (settings/SettingDeclarations.h). `store` is the standard
// user defaults unless given.
struct AppSettings {
    // The validated active profile identifier: "default" when none is stored
    // or the stored one is not a valid identifier (left in place).
    static QString activeProfileId(UserDefaults& store = standardStore());
    // Stores a valid identifier; an invalid one is dropped without a word.
    static void setActiveProfileId(const QString& id, UserDefaults& store = standardStore());

    // currentMode when missing or naming no case.
    static StatsOpenBehavior statsOpenBehavior(UserDefaults& store = standardStore());
    static void setStatsOpenBehavior(StatsOpenBehavior behavior, UserDefaults& store = standardStore());

    // Only a stored date is a date; anything else reads as none, and so
    // does a date more than a day after `clock`'s now.
    static std::optional<QDateTime> lastLocalBackupAt(UserDefaults& store = standardStore(),
                                                      const Clock& clock = Clock::system());
    // None removes the key.
    static void setLastLocalBackupAt(const std::optional<QDateTime>& date, UserDefaults& store = standardStore());

    // "reduceTransparency": true when absent.
    static bool reduceTransparency(UserDefaults& store = standardStore());
    // Written at once, every time; a change of the stored value is announced
    // through AppSettingsNotifier::shared().
    static void setReduceTransparency(bool on, UserDefaults& store = standardStore());

    static UserDefaults& standardStore();
};

// Announces changes made through AppSettings (the user defaults themselves
// have no signals). Created on first use; GUI thread.
class AppSettingsNotifier : public QObject {
    Q_OBJECT
public:
    static AppSettingsNotifier& shared();

Q_SIGNALS:
    void reduceTransparencyChanged(bool on);

private:
    AppSettingsNotifier() = default;
};

}  // namespace tavlo
