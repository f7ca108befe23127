// Every setting, the profile's and the whole app's, is read through its one
// declaration: what a settings file holds outside the setting's values
// (edited by hand, damaged, written by another version or under a wrong
// clock) reads as the default, with one log line; a missing value reads as
// the default without one.
#include "platform/Clock.h"
#include "platform/UserDefaults.h"
#include "settings/AppSettings.h"
#include "settings/SettingDeclarations.h"
#include "support/LogCapture.h"

#include <QDateTime>
#include <QSet>
#include <QVariantList>
#include <QVariantMap>
#include <algorithm>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <limits>

namespace tavlo {
namespace {

const QString kCategory = QStringLiteral("com.tavlo.Settings");
const ManualClock kClock{1'750'000'000};

// What one declaration must read, and what it must refuse.
struct Expectations {
    QVariant defaultValue;
    QList<QVariant> within;     // read as stored
    QList<QVariant> outside;    // read as the default, or clamped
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
        e.outside = {s.maximum + 1,
                     s.minimum - 1,
                     qint64(2'147'483'708),
                     std::numeric_limits<qint64>::max(),
                     QStringLiteral("sixty"),
                     date,
                     list};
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
        // A default no stored text may hold stands for the absence (the
        // sealing key's: the built key).
        if (!s.accepts || s.accepts(QString::fromUtf8(s.defaultValue)))
            e.within = {e.defaultValue};
        e.outside = {outsideText(s.maxLength + 1), date, list};
        // A huge text is refused as a long one is: one setting of each way
        // of reading a text is enough (each such read takes seconds).
        if (&s == &Setting::mode || &s == &Setting::appLanguage)
            e.outside.append(outsideText(10'000'000));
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
    } else if (const auto* const* texts = std::get_if<const TextListSetting*>(&any)) {
        const TextListSetting& s = **texts;
        e.defaultValue = QVariantList();
        e.within = {QVariantList{QStringLiteral("de-DE"), outsideText(s.maxLength)},
                    QVariantList(s.maxCount, QStringLiteral("en")), QVariantList()};
        e.outside = {QVariantList{QStringLiteral("de-DE"), qint64(5)}, QVariantList{outsideText(s.maxLength + 1)},
                     QVariantList(s.maxCount + 1, QStringLiteral("en")), QStringLiteral("de-DE"), date};
    } else if (const auto* const* data = std::get_if<const DataSetting*>(&any)) {
        const DataSetting& s = **data;
        e.within = {QByteArray("/home/a"), QByteArray(s.maxBytes, 'x')};
        e.outside = {QByteArray(s.maxBytes + 1, 'x'), QStringLiteral("/home/a"), qint64(5), list};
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
    } else if constexpr (std::is_same_v<T, std::optional<QDateTime>> || std::is_same_v<T, std::optional<QByteArray>>) {
        return value ? QVariant(*value) : QVariant();
    } else if constexpr (std::is_same_v<T, QStringList>) {
        return QVariantList(value.cbegin(), value.cend());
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
    if (read.typeId() == QMetaType::QByteArray)
        return expected.typeId() == QMetaType::QByteArray && read.toByteArray() == expected.toByteArray();
    if (read.typeId() == QMetaType::QVariantList)
        return expected.typeId() == QMetaType::QVariantList && read.toStringList() == expected.toStringList();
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
    QSet<QString> storedKeys;
    bool appSettingSeen = false;
    for (const AnySetting& setting : Setting::all()) {
        const SettingKey key = keyOf(setting);
        if (key.scope == SettingKey::Scope::profile)
            EXPECT_FALSE(appSettingSeen) << "the app's settings follow the profile's: "
                                         << key.shownName().toStdString();
        else
            appSettingSeen = true;
        EXPECT_EQ(key.isPerProfile(), key.profile == &Setting::activeProfileId) << key.shownName().toStdString();
        EXPECT_FALSE(storedKeys.contains(key.shownName())) << key.shownName().toStdString() << " is declared twice";
        storedKeys.insert(key.shownName());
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
            SCOPED_TRACE(QStringLiteral("%1 %2")
                             .arg(QString::fromLatin1(value.typeName()), value.toString().left(40))
                             .toStdString());
            store(setting, value, defaults);
            log.clear();
            const QVariant expected =
                i < e.clampedTo.size() && e.clampedTo[i].isValid() ? e.clampedTo[i] : e.defaultValue;
            EXPECT_TRUE(same(read(setting, defaults), expected))
                << read(setting, defaults).toString().left(40).toStdString();
            EXPECT_EQ(log.lines(kCategory).size(), 1) << "one log line per refused value";
            if (const auto* const* text = std::get_if<const TextSetting*>(&setting); text && (*text)->secret) {
                for (const auto& line : log.lines(kCategory))
                    EXPECT_FALSE(value.toString().size() > 8 && line.message.contains(value.toString().left(8)))
                        << "a secret is never logged";
            }
        }
    }
}

// What a writer hands a setting outside its declaration is not written:
// the value before stays (a step of a scale is written as its nearest
// end, a dictionary's entry outside goes alone), with one log line. So the
// app never writes a settings file its own reader would refuse.
TEST(SettingsWithinRange, EachSettingWritesOnlyWithinItsDeclaration)
{
    const QDateTime date = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
    for (const AnySetting& any : Setting::all()) {
        SCOPED_TRACE(keyOf(any).shownName().toStdString());
        UserDefaults defaults;
        test::LogCapture log;
        const QString key = Setting::storedKey(keyOf(any), defaults);
        // A write within, then the refused ones: each leaves that value
        // (or writes the nearest end of a scale).
        struct Refused {
            std::function<bool()> write;
            std::optional<qint64> clampedTo;
        };
        std::vector<Refused> refused;
        std::visit(
            [&](const auto* setting) {
                using T = std::decay_t<decltype(*setting)>;
                const T& s = *setting;
                if constexpr (std::is_same_v<T, IntegerSetting>) {
                    ASSERT_TRUE(Setting::set(s, s.maximum, defaults));
                    for (const qint64 v : {s.maximum + 1, s.minimum - 1})
                        refused.push_back(
                            {[&s, &defaults, v] { return Setting::set(s, v, defaults); },
                             s.clamps ? std::optional(std::clamp(v, s.minimum, s.maximum)) : std::nullopt});
                } else if constexpr (std::is_same_v<T, RealSetting>) {
                    ASSERT_TRUE(Setting::set(s, s.maximum, defaults));
                    for (const double v : {s.maximum * 2 + 1, s.minimum - 1, std::nan("")})
                        refused.push_back({[&s, &defaults, v] { return Setting::set(s, v, defaults); }, std::nullopt});
                } else if constexpr (std::is_same_v<T, FlagSetting>) {
                    ASSERT_TRUE(Setting::set(s, !s.defaultValue, defaults));
                } else if constexpr (std::is_same_v<T, TextSetting>) {
                    const QString within = s.accepts ? QString::fromUtf8(s.defaultValue) : QString(s.maxLength, u'x');
                    if (!s.accepts || s.accepts(within)) {
                        ASSERT_TRUE(Setting::set(s, within, defaults));
                    }
                    refused.push_back(
                        {[&s, &defaults] { return Setting::set(s, QString(s.maxLength + 1, u'x'), defaults); },
                         std::nullopt});
                    if (s.accepts)
                        refused.push_back(
                            {[&s, &defaults] { return Setting::set(s, QStringLiteral("No name of its"), defaults); },
                             std::nullopt});
                } else if constexpr (std::is_same_v<T, DateSetting>) {
                    ASSERT_TRUE(Setting::set(s, date, defaults));
                    refused.push_back(
                        {[&s, &defaults] { return Setting::set(s, QDateTime(), defaults); }, std::nullopt});
                } else if constexpr (std::is_same_v<T, TextListSetting>) {
                    ASSERT_TRUE(Setting::set(s, {QStringLiteral("de-DE")}, defaults));
                    refused.push_back({[&s, &defaults] {
                                           return Setting::set(s, QStringList(s.maxCount + 1, QStringLiteral("en")),
                                                               defaults);
                                       },
                                       std::nullopt});
                    refused.push_back(
                        {[&s, &defaults] { return Setting::set(s, {QString(s.maxLength + 1, u'x')}, defaults); },
                         std::nullopt});
                } else if constexpr (std::is_same_v<T, DataSetting>) {
                    ASSERT_TRUE(Setting::set(s, QByteArray(s.maxBytes, 'x'), defaults));
                    refused.push_back(
                        {[&s, &defaults] { return Setting::set(s, QByteArray(s.maxBytes + 1, 'x'), defaults); },
                         std::nullopt});
                } else {
                    ASSERT_TRUE(Setting::set(s, {{QStringLiteral("a"), s.maximum}}, defaults));
                    // The entry outside goes; the one within is written.
                    EXPECT_TRUE(Setting::set(
                        s, {{QStringLiteral("a"), s.minimum}, {QStringLiteral("b"), s.maximum * 2}}, defaults));
                    EXPECT_EQ(defaults.object(key), QVariant(QVariantMap{{QStringLiteral("a"), s.minimum}}));
                    EXPECT_EQ(log.lines(kCategory).size(), 1);
                }
            },
            any);
        const std::optional<QVariant> before = defaults.object(key);
        for (const Refused& r : refused) {
            log.clear();
            EXPECT_EQ(r.write(), r.clampedTo.has_value());
            EXPECT_EQ(defaults.object(key), r.clampedTo ? std::optional(QVariant::fromValue(*r.clampedTo)) : before);
            EXPECT_EQ(log.lines(kCategory).size(), 1);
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
    EXPECT_EQ(Setting::value(Setting::selectedDuration, store), 60);
    EXPECT_EQ(log.lines(kCategory).size(), 1);
    store.setInteger(QStringLiteral("selectedDuration"), 120);
    EXPECT_EQ(Setting::value(Setting::selectedDuration, store), 120);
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
        Setting::value(Setting::selectedDuration, defaults);
    }
    EXPECT_EQ(log.lines(kCategory).size(), 1);
    defaults.setString(QStringLiteral("activeProfileId"), QStringLiteral("Another one"));
    AppSettings::activeProfileId(defaults);
    EXPECT_EQ(log.lines(kCategory).size(), 2);

    // A profile's setting read within its values while a refusal is
    // remembered (which once waited on itself for good).
    Setting::set(Setting::selectedDuration, qint64(120), defaults);
    EXPECT_EQ(Setting::value(Setting::selectedDuration, defaults), 120);
    // Read within its values, a value refused later is told again.
    defaults.setString(QStringLiteral("activeProfileId"), QStringLiteral("default"));
    AppSettings::activeProfileId(defaults);
    defaults.setString(QStringLiteral("activeProfileId"), QStringLiteral("Another one"));
    AppSettings::activeProfileId(defaults);
    EXPECT_EQ(log.lines(kCategory).size(), 3);
}

}  // namespace
}  // namespace tavlo
