// Every per-profile setting is read through its one declaration: what a
// settings file holds outside the setting's values (edited by hand, damaged,
// written by another version) reads as the default, with one log line; a
// missing value reads as the default without one.
#include "platform/UserDefaults.h"
#include "settings/ProfileSettings.h"
#include "settings/SettingDeclarations.h"
#include "support/LogCapture.h"

#include <QDateTime>
#include <QVariantList>
#include <gtest/gtest.h>
#include <cmath>
#include <limits>

namespace tavlo {
namespace {

const QString kCategory = QStringLiteral("com.tavlo.ProfileSettings");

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
    } else {
        const TextSetting& s = *std::get<const TextSetting*>(any);
        e.defaultValue = QString::fromUtf8(s.defaultValue);
        e.within = {e.defaultValue};
        e.outside = {outsideText(s.maxLength + 1), outsideText(10'000'000), date, list};
        if (s.accepts)
            e.outside.append(QStringLiteral("Not one of its names"));
        else
            e.within.append(outsideText(s.maxLength));
    }
    return e;
}

ProfileSettingKey keyOf(const AnySetting& any)
{
    return std::visit([](const auto* setting) { return setting->key; }, any);
}

QVariant read(const AnySetting& any, UserDefaults& store)
{
    return std::visit([&store](const auto* setting) { return QVariant(ProfileSettings::value(*setting, store)); }, any);
}

QVariant readStored(const AnySetting& any, UserDefaults& store)
{
    return std::visit(
        [&store](const auto* setting) {
            const auto stored = ProfileSettings::stored(*setting, store);
            return stored ? QVariant(*stored) : QVariant();
        },
        any);
}

// A read value against the one expected: texts as texts, flags as flags,
// numbers as numbers whatever their stored type.
bool same(const QVariant& read, const QVariant& expected)
{
    if (read.typeId() == QMetaType::QString)
        return read.toString() == expected.toString();
    if (read.typeId() == QMetaType::Bool)
        return expected.typeId() == QMetaType::Bool && read.toBool() == expected.toBool();
    return read.toDouble() == expected.toDouble();
}

TEST(SettingsWithinRange, EverySettingHasOneDeclaration)
{
    const auto& all = Setting::all();
    ASSERT_EQ(all.size(), kAllProfileSettingKeys.size());
    for (size_t i = 0; i < all.size(); ++i)
        EXPECT_EQ(rawValue(keyOf(all[i])), rawValue(kAllProfileSettingKeys[i]));
}

TEST(SettingsWithinRange, EachSettingReadsWithinItsDeclaration)
{
    for (const AnySetting& setting : Setting::all()) {
        const ProfileSettingKey key = keyOf(setting);
        SCOPED_TRACE(rawValue(key).toStdString());
        const Expectations e = expectationsOf(setting);
        UserDefaults store;
        test::LogCapture log;

        EXPECT_TRUE(same(read(setting, store), e.defaultValue)) << "missing";
        EXPECT_FALSE(readStored(setting, store).isValid());
        for (const QVariant& value : e.within) {
            ProfileSettings::set(value, key, store);
            EXPECT_TRUE(same(read(setting, store), value)) << value.toString().left(40).toStdString();
        }
        EXPECT_EQ(log.lines(kCategory).size(), 0);

        for (qsizetype i = 0; i < e.outside.size(); ++i) {
            const QVariant& value = e.outside[i];
            SCOPED_TRACE(QStringLiteral("%1 %2").arg(QString::fromLatin1(value.typeName()), value.toString().left(40))
                             .toStdString());
            ProfileSettings::set(value, key, store);
            log.clear();
            const QVariant expected = i < e.clampedTo.size() && e.clampedTo[i].isValid() ? e.clampedTo[i]
                                                                                          : e.defaultValue;
            EXPECT_TRUE(same(read(setting, store), expected))
                << read(setting, store).toString().left(40).toStdString();
            EXPECT_EQ(log.lines(kCategory).size(), 1) << "one log line per refused read";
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

}  // namespace
}  // namespace tavlo
