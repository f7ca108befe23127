#include "platform/UserDefaults.h"
#include "settings/AppSettings.h"
#include "settings/ProfileSettings.h"

#include <gtest/gtest.h>
#include <limits>

using namespace tavlo;

namespace {
using K = ProfileSettingKey;
const QString kUuid = QStringLiteral("3f2504e0-4f89-41d3-9a0c-0305e82c3301");
}  // namespace

TEST(AppSettings, ActiveProfileIdIsValidatedOnReadAndWrite)
{
    struct Case {
        QString stored;
        QString read;
    };
    const QString decomposed = QStringLiteral("cafe\u0301");  // "é" as e + combining acute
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
    EXPECT_EQ(store.string(QStringLiteral("activeProfileId")), kUuid);
}

TEST(ProfileSettings, KeysAreScopedToTheActiveProfile)
{
    UserDefaults store;
    ProfileSettings::set(QStringLiteral("learn"), K::mode, store);
    EXPECT_EQ(store.string(QStringLiteral("profile.default.mode")), QStringLiteral("learn"));

    AppSettings::setActiveProfileId(kUuid, store);
    EXPECT_EQ(ProfileSettings::string(K::mode, store), std::nullopt);
    ProfileSettings::set(QStringLiteral("practice"), K::mode, store);
    EXPECT_EQ(store.string(QStringLiteral("profile.") + kUuid + QStringLiteral(".mode")), QStringLiteral("practice"));
    EXPECT_EQ(ProfileSettings::string(K::mode, store), QStringLiteral("practice"));

    // The shared setting: bare name, same value for every profile.
    ProfileSettings::set(true, K::hasSeenFirstLaunchOnboarding, store);
    AppSettings::setActiveProfileId(QStringLiteral("default"), store);
    EXPECT_TRUE(ProfileSettings::boolean(K::hasSeenFirstLaunchOnboarding, store));
    EXPECT_TRUE(store.boolean(QStringLiteral("hasSeenFirstLaunchOnboarding")));
    for (const QString& key : store.keys())
        EXPECT_FALSE(key.startsWith(QStringLiteral("profile.")) && key.endsWith(QStringLiteral(".hasSeenFirstLaunchOnboarding")))
            << key.toStdString();

    // An explicit profile, for writers that must not follow a switch.
    ProfileSettings::set(true, K::learnGraduationTestActive, QStringLiteral("other"), store);
    ProfileSettings::set(true, K::learnGraduationTestActive, QStringLiteral("Bad Id"), store);
    EXPECT_TRUE(store.boolean(QStringLiteral("profile.other.learnGraduationTestActive")));
    EXPECT_FALSE(ProfileSettings::object(K::learnGraduationTestActive, store));
    EXPECT_EQ(store.keys().filter(QStringLiteral("Bad Id")), QStringList());
}

TEST(ProfileSettings, DefaultProfileFallsBackToUnscopedKeys)
{
    UserDefaults store;
    store.setString(QStringLiteral("mode"), QStringLiteral("learn"));
    store.setBool(QStringLiteral("hasSeenFirstLaunchOnboarding"), false);
    EXPECT_EQ(ProfileSettings::string(K::mode, store), QStringLiteral("learn"));
    EXPECT_EQ(ProfileSettings::object(K::mode, store), QVariant(QStringLiteral("learn")));

    ProfileSettings::set(QStringLiteral("practice"), K::mode, store);
    EXPECT_EQ(ProfileSettings::string(K::mode, store), QStringLiteral("practice"));
    EXPECT_EQ(store.string(QStringLiteral("mode")), QStringLiteral("learn"));  // never written
    ProfileSettings::set(QVariant(), K::mode, store);
    EXPECT_FALSE(store.contains(QStringLiteral("profile.default.mode")));
    EXPECT_EQ(ProfileSettings::string(K::mode, store), QStringLiteral("learn"));

    AppSettings::setActiveProfileId(QStringLiteral("other"), store);
    EXPECT_EQ(ProfileSettings::string(K::mode, store), std::nullopt);
    EXPECT_EQ(ProfileSettings::object(K::mode, store), std::nullopt);
}

TEST(ProfileSettings, TypedReadersOfMissingAndStoredValues)
{
    UserDefaults store;
    EXPECT_EQ(ProfileSettings::integer(K::selectedDuration, store), 0);
    EXPECT_FALSE(ProfileSettings::boolean(K::showKeyboard, store));
    EXPECT_EQ(ProfileSettings::object(K::selectedDuration, store), std::nullopt);
    EXPECT_EQ(ProfileSettings::object(K::showKeyboard, store), std::nullopt);
    EXPECT_EQ(ProfileSettings::floatValue(K::soundVolume, store), 0.0f);

    // A stored false or zero is present.
    ProfileSettings::set(false, K::showKeyboard, store);
    ProfileSettings::set(0, K::selectedDuration, store);
    EXPECT_TRUE(ProfileSettings::object(K::showKeyboard, store));
    EXPECT_TRUE(ProfileSettings::object(K::selectedDuration, store));

    // Floats are stored as doubles and read back unchanged.
    ProfileSettings::set(0.3f, K::soundVolume, store);
    EXPECT_EQ(store.object(QStringLiteral("profile.default.soundVolume"))->typeId(), QMetaType::Double);
    EXPECT_EQ(ProfileSettings::floatValue(K::soundVolume, store), 0.3f);
    ProfileSettings::set(45, K::selectedDuration, store);
    EXPECT_EQ(ProfileSettings::integer(K::selectedDuration, store), 45);
    EXPECT_EQ(ProfileSettings::doubleValue(K::selectedDuration, store), 45.0);
}

TEST(ProfileSettings, AFloatSettingBeyondFloatRangeReadsAsTheNearestFloat)
{
    UserDefaults store;
    const QString key = ProfileSettings::storedKey(ProfileSettingKey::soundVolume, QStringLiteral("default"));
    for (const auto& [stored, read] : {std::pair{1e300, std::numeric_limits<float>::max()},
                                       std::pair{-1e300, -std::numeric_limits<float>::max()},
                                       std::pair{0.25, 0.25f}}) {
        SCOPED_TRACE(stored);
        store.setDouble(key, stored);
        EXPECT_EQ(ProfileSettings::floatValue(ProfileSettingKey::soundVolume, store), read);
    }
}

TEST(AppSettings, StatsOpenBehaviorAndLastBackup)
{
    UserDefaults store;
    EXPECT_EQ(AppSettings::statsOpenBehavior(store), StatsOpenBehavior::currentMode);
    store.setString(QStringLiteral("statsOpenBehavior"), QStringLiteral("bogus"));
    EXPECT_EQ(AppSettings::statsOpenBehavior(store), StatsOpenBehavior::currentMode);
    AppSettings::setStatsOpenBehavior(StatsOpenBehavior::allHistory, store);
    EXPECT_EQ(store.string(QStringLiteral("statsOpenBehavior")), QStringLiteral("allHistory"));
    EXPECT_EQ(AppSettings::statsOpenBehavior(store), StatsOpenBehavior::allHistory);
    EXPECT_EQ(StatsOpenBehaviors::label(StatsOpenBehavior::allHistory), QStringLiteral("Trends"));
    EXPECT_EQ(StatsOpenBehaviors::fromRawValue(QStringLiteral("Learn")), std::nullopt);

    EXPECT_EQ(AppSettings::lastLocalBackupAt(store), std::nullopt);
    store.setString(QStringLiteral("lastLocalBackupAt"), QStringLiteral("2026-12-01T10:00:00Z"));
    EXPECT_EQ(AppSettings::lastLocalBackupAt(store), std::nullopt);
    const QDateTime when = QDateTime::fromSecsSinceEpoch(1796000000, Qt::UTC);
    AppSettings::setLastLocalBackupAt(when, store);
    EXPECT_EQ(AppSettings::lastLocalBackupAt(store), when);
    AppSettings::setLastLocalBackupAt(std::nullopt, store);
    EXPECT_FALSE(store.contains(QStringLiteral("lastLocalBackupAt")));
}
