// Every setting, the profile's and the whole app's, is read through its one
// declaration: what a settings file holds outside the setting's values
// (edited by hand, damaged, written by another version or under a wrong
// clock) reads as the default, with one log line; a missing value reads as
// the default without one.
#include "platform/Clock.h"
#include "platform/UserDefaults.h"
#include "settings/AppSettings.h"
#include "settings/ProfileSettings.h"
#include "settings/SettingDeclarations.h"
#include "support/LogCapture.h"

#include <QDateTime>
#include <QSet>
#include <QVariantList>
#include <QVariantMap>
#include <gtest/gtest.h>
#include <cmath>
#include <limits>

namespace tavlo {
namespace {

const QString kCategory = QStringLiteral("com.tavlo.Settings");
const ManualClock kClock{1'750'000'000};

// What one declaration must read, and what it must refuse.
struct Expectations {
    QVariant defaultValue;
    QList<QVariant> within;   // read as stored
    QList<QVariant> outside;  // read as the default, or clamped
    QList<QVariant> clampedTo;  // per outside value when the setting clamps
};

QVariant outsideText(qsizetype length)
{
    return QString(length, QLatin1Char('x'));
}

Expectations expectationsOf(const AnySetting& any)
{
    const QVariant date = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
    const QVariant list = QVariantList{1, 2};
    Expectations e;
    if (const auto* const* integer = std::get_if<const IntegerSetting*>(&any)) {
        const IntegerSetting& s = **integer;
        e.defaultValue = s.defaultValue;
        e.within = {s.minimum, s.maximum, QString::number(s.maximum)};
        e.outside = {s.maximum + 1, s.minimum - 1, qint64(2'147'483'708), std::numeric_limits<qint64>::max(),
                     QStringLiteral("sixty"), date, list};
        if (s.maximum >= 2'147'483'708)
            e.outside.removeAt(2);
        if (s.maximum == std::numeric_limits<qint64>::max())
            e.outside.removeAll(QVariant(std::numeric_limits<qint64>::max()));
        if (s.clamps)
            e.clampedTo = {s.maximum, s.minimum, s.maximum, s.maximum, {}, {}, {}};
    } else if (const auto* const* real = std::get_if<const RealSetting*>(&any)) {
        const RealSetting& s = **real;
        e.defaultValue = s.defaultValue;
        e.within = {s.minimum, s.maximum};
        e.outside = {s.maximum * 2 + 1, s.minimum - 1, 1e300, QStringLiteral("loud"), date, list};
    } else if (const auto* const* flag = std::get_if<const FlagSetting*>(&any)) {
        const FlagSetting& s = **flag;
        e.defaultValue = s.defaultValue;
        e.within = {!s.defaultValue, s.defaultValue};
        e.outside = {QStringLiteral("maybe"), date, list};
    } else if (const auto* const* text = std::get_if<const TextSetting*>(&any)) {
        const TextSetting& s = **text;
        e.defaultValue = QString::fromUtf8(s.defaultValue);
        e.within = {e.defaultValue};
        e.outside = {outsideText(s.maxLength + 1), outsideText(10'000'000), date, list};
        if (s.onlyText)
            e.outside.append(qint64(5));
        if (s.accepts)
            e.outside.append(QStringLiteral("Not one of its names"));
        else
            e.within.append(outsideText(s.maxLength));
    } else if (const auto* const* moment = std::get_if<const DateSetting*>(&any)) {
        const DateSetting& s = **moment;
        const QDateTime now = kClock.nowDate();
        e.within = {now.addDays(-400), now};
        e.outside = {now.toString(Qt::ISODate), qint64(1'700'000'000), list};
        if (s.aheadSeconds) {
            e.within.append(now.addSecs(*s.aheadSeconds));
            e.outside.append(now.addSecs(*s.aheadSeconds + 1));
            e.outside.append(now.addYears(5));
        } else {
            e.within.append(now.addYears(5));
        }
    } else {
        const NumberMapSetting& s = *std::get<const NumberMapSetting*>(any);
        e.defaultValue = QVariantMap();
        e.within = {QVariantMap{{"a", s.minimum}, {"b", s.maximum}, {"c", QVariant::fromValue(qint64(s.maximum))}}};
        // An entry outside its numbers goes alone; a value of no number takes
        // the whole dictionary with it.
        e.outside = {QVariantMap{{"a", s.maximum * 2}, {"b", s.minimum}}, QVariantMap{{"a", -1.0}},
                     QVariantMap{{"a", s.minimum}, {"b", QStringLiteral("2")}}, 1.5, list};
        e.clampedTo = {QVariantMap{{"b", s.minimum}}};
    }
    return e;
}

SettingKey keyOf(const AnySetting& any)
{
    return std::visit([](const auto* setting) { return setting->key; }, any);
}

template <typename T>
QVariant asVariant(const T& value)
{
    if constexpr (std::is_same_v<T, QHash<QString, double>>) {
        QVariantMap map;
        for (auto it = value.cbegin(); it != value.cend(); ++it)
            map.insert(it.key(), it.value());
        return map;
    } else if constexpr (std::is_same_v<T, std::optional<QDateTime>>) {
        return value ? QVariant(*value) : QVariant();
    } else {
        return QVariant(value);
    }
}

QVariant read(const AnySetting& any, UserDefaults& store)
{
    return std::visit(
        [&store](const auto* setting) {
            if constexpr (std::is_same_v<std::decay_t<decltype(*setting)>, DateSetting>)
                return asVariant(Setting::value(*setting, store, kClock));
            else
                return asVariant(Setting::value(*setting, store));
        },
        any);
}

// A read value against the one expected: texts as texts, flags as flags,
// dates as dates, dictionaries entry by entry, numbers as numbers whatever
// their stored type.
bool same(const QVariant& read, const QVariant& expected)
{
    if (read.typeId() == QMetaType::QString)
        return read.toString() == expected.toString();
    if (read.typeId() == QMetaType::Bool)
        return expected.typeId() == QMetaType::Bool && read.toBool() == expected.toBool();
    if (!read.isValid() || read.typeId() == QMetaType::QDateTime)
        return read == expected;
    if (read.typeId() == QMetaType::QVariantMap) {
        const QVariantMap r = read.toMap();
        const QVariantMap x = expected.toMap();
        if (r.keys() != x.keys())
            return false;
        for (auto it = r.cbegin(); it != r.cend(); ++it) {
            if (it.value().toDouble() != x.value(it.key()).toDouble())
                return false;
        }
        return true;
    }
    return read.toDouble() == expected.toDouble();
}

void store(const AnySetting& any, const QVariant& value, UserDefaults& defaults)
{
    ASSERT_TRUE(defaults.set(Setting::storedKey(keyOf(any), defaults), value));
}

TEST(SettingsWithinRange, EverySettingHasOneDeclaration)
{
    const auto& all = Setting::all();
    ASSERT_GT(all.size(), kAllProfileSettingKeys.size());
    QSet<QString> storedKeys;
    for (size_t i = 0; i < all.size(); ++i) {
        const SettingKey key = keyOf(all[i]);
        if (i < kAllProfileSettingKeys.size()) {
            EXPECT_EQ(key.scope, SettingKey::Scope::profile);
            EXPECT_EQ(key.shownName(), rawValue(kAllProfileSettingKeys[i]));
        } else {
            EXPECT_NE(key.scope, SettingKey::Scope::profile) << "the app's settings follow the profile's";
        }
        UserDefaults defaults;
        const QString stored = Setting::storedKey(key, defaults);
        EXPECT_FALSE(storedKeys.contains(stored)) << stored.toStdString() << " is declared twice";
        storedKeys.insert(stored);
    }
}

TEST(SettingsWithinRange, EachSettingReadsWithinItsDeclaration)
{
    for (const AnySetting& setting : Setting::all()) {
        SCOPED_TRACE(keyOf(setting).shownName().toStdString());
        const Expectations e = expectationsOf(setting);
        UserDefaults defaults;
        test::LogCapture log;

        EXPECT_TRUE(same(read(setting, defaults), e.defaultValue)) << "missing";
        for (const QVariant& value : e.within) {
            store(setting, value, defaults);
            EXPECT_TRUE(same(read(setting, defaults), value)) << value.toString().left(40).toStdString();
        }
        EXPECT_EQ(log.lines(kCategory).size(), 0);

        for (qsizetype i = 0; i < e.outside.size(); ++i) {
            const QVariant& value = e.outside[i];
            SCOPED_TRACE(QStringLiteral("%1 %2").arg(QString::fromLatin1(value.typeName()), value.toString().left(40))
                             .toStdString());
            store(setting, value, defaults);
            log.clear();
            const QVariant expected = i < e.clampedTo.size() && e.clampedTo[i].isValid() ? e.clampedTo[i]
                                                                                          : e.defaultValue;
            EXPECT_TRUE(same(read(setting, defaults), expected))
                << read(setting, defaults).toString().left(40).toStdString();
            EXPECT_EQ(log.lines(kCategory).size(), 1) << "one log line per refused value";
        }
    }
}

// A setting of the profile "default" that an earlier version stored under
// its bare name is judged by the same declaration.
TEST(SettingsWithinRange, AnEarlierVersionsBareKeyIsJudgedToo)
{
    UserDefaults store;
    test::LogCapture log;
    store.setInteger(QStringLiteral("selectedDuration"), 100'000);
    EXPECT_EQ(ProfileSettings::value(Setting::selectedDuration, store), 60);
    EXPECT_EQ(log.lines(kCategory).size(), 1);
    store.setInteger(QStringLiteral("selectedDuration"), 120);
    EXPECT_EQ(ProfileSettings::value(Setting::selectedDuration, store), 120);
}

// A value read at every access (the active profile, read by every other
// setting) is told once, not at each read; another value is told again.
TEST(SettingsWithinRange, ARefusedValueIsToldOnce)
{
    UserDefaults defaults;
    test::LogCapture log;
    defaults.setString(QStringLiteral("activeProfileId"), QStringLiteral("Not A Profile"));
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(AppSettings::activeProfileId(defaults), QStringLiteral("default"));
        ProfileSettings::value(Setting::selectedDuration, defaults);
    }
    EXPECT_EQ(log.lines(kCategory).size(), 1);
    defaults.setString(QStringLiteral("activeProfileId"), QStringLiteral("Another one"));
    AppSettings::activeProfileId(defaults);
    EXPECT_EQ(log.lines(kCategory).size(), 2);

    // A profile's setting read within its values while a refusal is
    // remembered (which once waited on itself for good).
    ProfileSettings::set(qint64(120), ProfileSettingKey::selectedDuration, defaults);
    EXPECT_EQ(ProfileSettings::value(Setting::selectedDuration, defaults), 120);
    // Read within its values, a value refused later is told again.
    defaults.setString(QStringLiteral("activeProfileId"), QStringLiteral("default"));
    AppSettings::activeProfileId(defaults);
    defaults.setString(QStringLiteral("activeProfileId"), QStringLiteral("Another one"));
    AppSettings::activeProfileId(defaults);
    EXPECT_EQ(log.lines(kCategory).size(), 3);
}

}  // namespace
}  // namespace tavlo
