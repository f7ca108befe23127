/*
 * Checks how settings are laid out in the defaults store and how the active profile decides which
 * key is read or written. The profile id is validated first, since it becomes part of the stored
 * key. A per-profile setting is then kept under that id, a shared one under its bare name, and the
 * default profile alone also reads the unscoped names. Most checks go through the typed settings
 * on one side and raw store keys on the other, so a changed key name or stored type shows up. The
 * remaining cases cover deleting a profile and two settings with their own accessors.
 */
#include "platform/UserDefaults.h"
#include "settings/AppSettings.h"
#include "settings/SettingDeclarations.h"

#include <gtest/gtest.h>

using namespace tavlo;

namespace {
// The letters must be lower case: the cases below show that an id with a capital is refused.
const QString kUuid = QStringLiteral("3f2504e0-4f89-41d3-9a0c-0305e82c3301");
}  // namespace

TEST(AppSettings, ActiveProfileIdIsValidatedOnReadAndWrite)
{
    // The stored text is put into the store directly, past the setter's own check, so that the
    // check on reading is what gets tested.
    struct Case {
        QString stored;
        QString read;
    };
    // Five code units, and QString compares them without normalizing. The case therefore shows
    // that the combining mark is accepted and that the id is not turned into its composed form.
    const QString decomposed = QStringLiteral("cafe\u0301");  // "é" as e + combining acute
    // A capital, a space, a dot, an empty string and a length of 65 all read as "default". Digits,
    // hyphens, underscores, letters outside ASCII and a length of exactly 64 pass unchanged.
    const Case cases[] = {
        {QStringLiteral("Default"), QStringLiteral("default")},
        {QStringLiteral("my profile"), QStringLiteral("default")},
        {QStringLiteral("a.b"), QStringLiteral("default")},
        {QString(), QStringLiteral("default")},
        {QString(65, u'a'), QStringLiteral("default")},
        {QString(64, u'a'), QString(64, u'a')},
        {kUuid, kUuid},
        {QStringLiteral("élève_ß"), QStringLiteral("élève_ß")},
        {decomposed, decomposed},
        {QStringLiteral("a_1"), QStringLiteral("a_1")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored.toStdString());
        UserDefaults store;
        store.setString(QStringLiteral("activeProfileId"), c.stored);
        EXPECT_EQ(AppSettings::activeProfileId(store), c.read);
        EXPECT_EQ(store.string(QStringLiteral("activeProfileId")), c.stored);  // never written back
    }

    UserDefaults store;
    EXPECT_EQ(AppSettings::activeProfileId(store), QStringLiteral("default"));
    AppSettings::setActiveProfileId(kUuid, store);
    for (const QString& invalid : {QStringLiteral("Upper"), QStringLiteral("with space"), QString()})
        AppSettings::setActiveProfileId(invalid, store);
    // None of the three invalid ids replaced the valid one, so the setter ignores a bad id instead
    // of falling back to "default".
    EXPECT_EQ(store.string(QStringLiteral("activeProfileId")), kUuid);
}

// The stored keys are those earlier versions wrote: a settings file reads
// the same after the update.
TEST(ProfileSettings, KeysAreScopedToTheActiveProfile)
{
    UserDefaults store;
    Setting::set(Setting::mode, QStringLiteral("learn"), store);
    // No active id has been stored yet, so the write goes to the "default" profile and carries its
    // name in the key.
    EXPECT_EQ(store.string(QStringLiteral("profile.default.mode")), QStringLiteral("learn"));

    AppSettings::setActiveProfileId(kUuid, store);
    // "learn" is still in the store under the default profile, but another profile does not see
    // it.
    EXPECT_EQ(Setting::stored(Setting::mode, store), std::nullopt);
    Setting::set(Setting::mode, QStringLiteral("practice"), store);
    EXPECT_EQ(store.string(QStringLiteral("profile.") + kUuid + QStringLiteral(".mode")), QStringLiteral("practice"));
    EXPECT_EQ(Setting::stored(Setting::mode, store), QStringLiteral("practice"));

    // The review counters: the key, ".profile." and the id.
    Setting::set(Setting::reviewLifetimeFinishedSessions, 4, store);
    // Here the id comes last, unlike in "profile.<id>.mode", so code that looks for a profile's
    // keys by prefix alone would miss the counters.
    EXPECT_EQ(store.integer(QStringLiteral("review.lifetimeFinishedSessions.profile.") + kUuid), 4);

    // The shared setting: bare name, same value for every profile.
    Setting::set(Setting::hasSeenFirstLaunchOnboarding, true, store);
    // Switching back shows that the value written while the other profile was active is shared and
    // not a copy of its own.
    AppSettings::setActiveProfileId(QStringLiteral("default"), store);
    EXPECT_TRUE(Setting::value(Setting::hasSeenFirstLaunchOnboarding, store));
    EXPECT_TRUE(store.boolean(QStringLiteral("hasSeenFirstLaunchOnboarding")));
    for (const QString& key : store.keys())
        EXPECT_FALSE(key.startsWith(QStringLiteral("profile."))
                     && key.endsWith(QStringLiteral(".hasSeenFirstLaunchOnboarding")))
            << key.toStdString();

    // An explicit profile, for writers that must not follow a switch.
    EXPECT_TRUE(Setting::set(Setting::learnGraduationTestActive, true, store, QStringLiteral("other")));
    // An invalid explicit id makes set() return false and write nothing; it does not fall back to
    // the active profile.
    EXPECT_FALSE(Setting::set(Setting::learnGraduationTestActive, true, store, QStringLiteral("Bad Id")));
    EXPECT_TRUE(store.boolean(QStringLiteral("profile.other.learnGraduationTestActive")));
    // isStored() looks at the active profile, "default", and so does not see the value just
    // written for "other".
    EXPECT_FALSE(Setting::isStored(Setting::learnGraduationTestActive.key, store));
    EXPECT_EQ(store.keys().filter(QStringLiteral("Bad Id")), QStringList());
}

TEST(ProfileSettings, DefaultProfileFallsBackToUnscopedKeys)
{
    UserDefaults store;
    // Raw writes under the bare names, without any profile part. No active id is stored, so the
    // default profile is the one reading them.
    store.setString(QStringLiteral("mode"), QStringLiteral("learn"));
    store.setInteger(QStringLiteral("review.lifetimeFinishedSessions"), 9);
    EXPECT_EQ(Setting::stored(Setting::mode, store), QStringLiteral("learn"));
    EXPECT_TRUE(Setting::isStoredUnscoped(Setting::mode.key, store));
    EXPECT_EQ(Setting::value(Setting::reviewLifetimeFinishedSessions, store), 9);

    // The write creates the scoped key, which from now on hides the unscoped one.
    Setting::set(Setting::mode, QStringLiteral("practice"), store);
    EXPECT_EQ(Setting::stored(Setting::mode, store), QStringLiteral("practice"));
    EXPECT_EQ(store.string(QStringLiteral("mode")), QStringLiteral("learn"));  // never written
    // Removing deletes the scoped key alone, so the old unscoped "learn" shows through again. For
    // the default profile, a removed setting is not necessarily an absent one.
    Setting::remove(Setting::mode.key, store);
    EXPECT_FALSE(store.contains(QStringLiteral("profile.default.mode")));
    EXPECT_EQ(Setting::stored(Setting::mode, store), QStringLiteral("learn"));

    AppSettings::setActiveProfileId(QStringLiteral("other"), store);
    EXPECT_EQ(Setting::stored(Setting::mode, store), std::nullopt);
    EXPECT_FALSE(Setting::isStored(Setting::mode.key, store));
    // The unscoped 9 is not visible to this profile, so the value is 0 as for a counter never
    // stored.
    EXPECT_EQ(Setting::value(Setting::reviewLifetimeFinishedSessions, store), 0);
}

TEST(ProfileSettings, WritesKeepTheDeclaredTypeAndAStoredZeroIsPresent)
{
    UserDefaults store;
    EXPECT_FALSE(Setting::isStored(Setting::selectedDuration.key, store));
    EXPECT_FALSE(Setting::isStored(Setting::showKeyboard.key, store));

    Setting::set(Setting::showKeyboard, false, store);
    Setting::set(Setting::selectedDuration, 0, store);
    // Presence depends on the key and not on the value, so false and 0 count as stored.
    EXPECT_TRUE(Setting::isStored(Setting::showKeyboard.key, store));
    EXPECT_EQ(Setting::stored(Setting::selectedDuration, store), 0);

    // Floats are stored as doubles and read back unchanged.
    Setting::set(Setting::soundVolume, 0.3f, store);
    EXPECT_EQ(store.object(QStringLiteral("profile.default.soundVolume"))->typeId(), QMetaType::Double);
    // A double holds every float exactly, so the cast returns the same 0.3f. Without the cast the
    // widened value would be compared, and that is not the double 0.3.
    EXPECT_EQ(static_cast<float>(Setting::value(Setting::soundVolume, store)), 0.3f);
    Setting::set(Setting::selectedDuration, 45, store);
    EXPECT_EQ(store.object(QStringLiteral("profile.default.selectedDuration"))->typeId(), QMetaType::LongLong);
    // This list and the folder below are stored under bare names that differ from the names of the
    // declarations.
    Setting::set(Setting::appleLanguages, {QStringLiteral("de-DE"), QStringLiteral("en-US")}, store);
    EXPECT_EQ(store.array(QStringLiteral("AppleLanguages")),
              (QVariantList{QStringLiteral("de-DE"), QStringLiteral("en-US")}));
    Setting::set(Setting::backupFolder, QByteArray("/home/a/Backups"), store);
    EXPECT_EQ(store.data(QStringLiteral("backupFolderBookmark")), QByteArray("/home/a/Backups"));
}

// A deleted profile takes every setting kept for it, and only those.
TEST(ProfileSettings, AForgottenProfileLeavesNothingOfItsOwn)
{
    UserDefaults store;
    for (const AnySetting& any : Setting::all()) {
        // A shared setting gives the same key for both profiles and is simply written twice. The
        // text "x" ignores the declared types, because only the presence of a key matters here.
        for (const QString& profile : {QStringLiteral("gone"), QStringLiteral("kept")})
            store.setString(*Setting::storedKey(Setting::keyOf(any), profile), QStringLiteral("x"));
    }
    const QStringList before = store.keys();
    Setting::forgetProfile(QStringLiteral("gone"), store);
    // Collects the keys that have disappeared, found by comparing the snapshot with the store
    // after the deletion.
    QStringList left;
    for (const QString& key : before)
        if (!store.contains(key))
            left.append(key);
    QStringList expected;
    for (const AnySetting& any : Setting::all())
        if (const SettingKey key = Setting::keyOf(any); key.isPerProfile())
            expected.append(*Setting::storedKey(key, QStringLiteral("gone")));
    // One list follows the order of the store and the other that of the declarations, so both are
    // sorted before they are compared.
    left.sort();
    expected.sort();
    EXPECT_EQ(left, expected);
    // The comparison above would still hold if a setting were wrongly declared as shared; the
    // fixed number catches that. It has to change when a per-profile setting is added or removed.
    EXPECT_EQ(expected.size(), 34) << "31 of the profile's own settings, 3 of the review's";
    EXPECT_TRUE(store.contains(QStringLiteral("profile.kept.mode")));
    EXPECT_TRUE(store.contains(QStringLiteral("review.lastSessionAt.profile.kept")));
}

TEST(AppSettings, StatsOpenBehaviorAndLastBackup)
{
    UserDefaults store;
    EXPECT_EQ(AppSettings::statsOpenBehavior(store), StatsOpenBehavior::currentMode);
    store.setString(QStringLiteral("statsOpenBehavior"), QStringLiteral("bogus"));
    // An unknown text reads like an absent one and gives the default.
    EXPECT_EQ(AppSettings::statsOpenBehavior(store), StatsOpenBehavior::currentMode);
    AppSettings::setStatsOpenBehavior(StatsOpenBehavior::allHistory, store);
    EXPECT_EQ(store.string(QStringLiteral("statsOpenBehavior")), QStringLiteral("allHistory"));
    EXPECT_EQ(AppSettings::statsOpenBehavior(store), StatsOpenBehavior::allHistory);
    // The label shown to the user differs from the stored raw value "allHistory", so the two must
    // not be swapped.
    EXPECT_EQ(StatsOpenBehaviors::label(StatsOpenBehavior::allHistory), QStringLiteral("Trends"));
    EXPECT_EQ(StatsOpenBehaviors::fromRawValue(QStringLiteral("Learn")), std::nullopt);

    EXPECT_EQ(AppSettings::lastLocalBackupAt(store), std::nullopt);
    store.setString(QStringLiteral("lastLocalBackupAt"), QStringLiteral("2026-12-01T10:00:00Z"));
    // A date written as text does not count as a date, even in ISO form.
    EXPECT_EQ(AppSettings::lastLocalBackupAt(store), std::nullopt);
    const QDateTime when = QDateTime::fromSecsSinceEpoch(1796000000, Qt::UTC);
    AppSettings::setLastLocalBackupAt(when, store);
    EXPECT_EQ(AppSettings::lastLocalBackupAt(store), when);
    // Passing no date deletes the key instead of storing an empty value.
    AppSettings::setLastLocalBackupAt(std::nullopt, store);
    EXPECT_FALSE(store.contains(QStringLiteral("lastLocalBackupAt")));
}
