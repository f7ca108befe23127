/*
 * Checks small value helpers at the edges of their input: app modes, build numbers, accent
 * colours, shortened paths, and JSON numbers and dates. Most tests walk a table of inputs and
 * expected results and print the input on failure. Unusable input is expected to give an empty
 * optional, a zero or a fallback colour, depending on the helper. The path test is the exception
 * in that it changes the process environment and has to put it back.
 */
#include "model/SharedValues.h"
#include "appmodel/ResultAccentColor.h"
#include "learn/StarColor.h"
#include "model/AppMode.h"
#include "model/JsonCoding.h"
#include "platform/Localized.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <pwd.h>
#include <unistd.h>

using namespace tavlo;

namespace {
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();
}  // namespace

TEST(SharedValues, AppModeListsLearnFirst)
{
    // The order of the list is part of the contract, as are the exact raw values: a capital letter
    // or an empty string gives no mode, not a default one.
    const auto& all = AppMode::allCases();
    ASSERT_EQ(all.size(), 2);
    EXPECT_EQ(all[0], AppMode::learn);
    EXPECT_EQ(all[1], AppMode::practice);
    EXPECT_EQ(AppMode::fromRawValue(QStringLiteral("learn")), AppMode::learn);
    EXPECT_EQ(AppMode::fromRawValue(QStringLiteral("practice")), AppMode::practice);
    EXPECT_EQ(AppMode::fromRawValue(QStringLiteral("Practice")), std::nullopt);
    EXPECT_EQ(AppMode::fromRawValue(QString()), std::nullopt);
    EXPECT_EQ(AppMode(AppMode::practice).id(), QStringLiteral("practice"));
    EXPECT_EQ(AppMode(AppMode::learn).displayName(), QStringLiteral("Learn"));
    EXPECT_EQ(AppMode(AppMode::practice).displayName(), QStringLiteral("Practice"));
}

TEST(SharedValues, BuildNumberIsADecimalIntegerOrZero)
{
    // The whole text must be one integer with an optional sign, so "12a" gives 0 and not 12.
    // Numbers just outside the 64-bit range also give 0 instead of being clamped to the limit.
    const std::pair<const char*, qint64> cases[] = {
        {"412", 412},
        {"1.0.3", 0},
        {"", 0},
        {"+5", 5},
        {"-3", -3},
        {"12a", 0},
        {"1.2", 0},
        {"+", 0},
        {" 7", 0},
        {"9223372036854775807", std::numeric_limits<qint64>::max()},
        {"9223372036854775808", 0},
        {"-9223372036854775808", std::numeric_limits<qint64>::min()},
        {"-9223372036854775809", 0},
    };
    for (const auto& [text, number] : cases)
        EXPECT_EQ(buildNumberFromText(QString::fromLatin1(text)), number) << text;
    EXPECT_EQ(buildNumberFromText(QString::fromUtf8("١٢")), 0);  // digits are ASCII only
    // The value depends on how the program was built, so only its lower bound can be checked.
    EXPECT_GE(currentAppBuildNumber(), 0);
}

TEST(SharedValues, ResultAccentColor)
{
    // The default theme's palette.
    const QColor copper(0xD4, 0x95, 0x6B), good(0xA6, 0xE3, 0xA1), medium(0xF9, 0xE2, 0xAF), low(0xF3, 0x8B, 0xA8);
    struct Case {
        std::optional<double> stars;
        bool starsApply;
        double accuracy;
        QColor expected;
    };
    // Stars decide only if they apply and are above zero: 4.5 gives copper even at 50 percent
    // accuracy, whereas 0, -1, NaN and no value fall back to accuracy. There both bounds are
    // exclusive: 95.1 is good but 95 is medium, and 85.5 is medium but 85 is low. A NaN accuracy
    // ends in the lowest band.
    const Case cases[] = {
        {4.5, true, 50, copper},
        {4.5, false, 96, good},
        {0, true, 90, medium},
        {std::nullopt, true, 80, low},
        {kNaN, true, 96, good},
        {-1, true, 96, good},
        {std::nullopt, false, 95.1, good},
        {std::nullopt, false, 95, medium},
        {std::nullopt, false, 85.5, medium},
        {std::nullopt, false, 85, low},
        {std::nullopt, false, kNaN, low},
        {std::nullopt, false, kInf, good},
    };
    for (const Case& c : cases)
        EXPECT_EQ(resultAccentColor(c.stars, c.starsApply, c.accuracy), c.expected)
            << c.stars.value_or(-99) << " " << c.starsApply << " " << c.accuracy;
}

TEST(SharedValues, StarColorBands)
{
    const QColor learnAccent(0xFF, 0xE0, 0x78), copper(0xD4, 0x95, 0x6B), silver(0xB4, 0xBC, 0xD0),
        low(0xF3, 0x8B, 0xA8);
    // Here, unlike the accuracy bands, a bound belongs to the upper band: 5, 4.5 and 3 each get
    // the better colour, and 4.99, 4.49 and 2.99 the next one down. NaN takes the lowest.
    const std::pair<double, QColor> cases[] = {
        {5, learnAccent}, {7, learnAccent}, {4.99, copper}, {4.5, copper}, {4.49, silver},
        {3, silver},      {2.99, low},      {0, low},       {kNaN, low},
    };
    for (const auto& [stars, color] : cases)
        EXPECT_EQ(starColor(stars), color) << stars;
}

TEST(SharedValues, TildeAbbreviatedPath)
{
    const QString home = QStringLiteral("/Users/ann");
    // Home must match up to a path separator or the end of the path, so /Users/anna is not taken
    // for something inside /Users/ann. A trailing slash is kept.
    const std::pair<const char*, const char*> cases[] = {
        {"/Users/ann", "~"},
        {"/Users/ann/Documents/Backups", "~/Documents/Backups"},
        {"/Users/ann/", "~/"},
        {"/Users/anna/x", "/Users/anna/x"},
        {"/Volumes/Data", "/Volumes/Data"},
        {"/Users", "/Users"},
        {"", ""},
    };
    for (const auto& [path, shown] : cases)
        EXPECT_EQ(tildeAbbreviatedPath(QString::fromLatin1(path), home), QString::fromLatin1(shown)) << path;

    // Without a home given, the user database's entry counts, not $HOME.
    const struct passwd* entry = ::getpwuid(::getuid());
    ASSERT_NE(entry, nullptr);
    // Copied at once, because getpwuid returns a pointer to storage that a later call may
    // overwrite.
    const QString userHome = QString::fromLocal8Bit(entry->pw_dir);
    const QByteArray savedHome = qgetenv("HOME");
    // Makes the two possible sources of the home directory disagree, so the next two checks reveal
    // which one is used.
    qputenv("HOME", "/somewhere/else");
    EXPECT_EQ(tildeAbbreviatedPath(userHome + QStringLiteral("/notes.txt")), QStringLiteral("~/notes.txt"));
    EXPECT_EQ(tildeAbbreviatedPath(QStringLiteral("/somewhere/else/x")), QStringLiteral("/somewhere/else/x"));
    // The checks above use EXPECT, which carries on after a failure, so this restore is still
    // reached and later tests see the old value.
    qputenv("HOME", savedHome);
}

TEST(SharedValuesJson, NumbersAreStrict)
{
    // Wraps the text in an object, since a QJsonDocument holds an object or an array at its top
    // level. "3" is parsed as {"v":3}.
    auto parsed = [](const char* text) {
        return QJsonDocument::fromJson(QByteArray("{\"v\":") + text + "}").object().value(QLatin1String("v"));
    };
    // What counts is the value, not its spelling: 3.0 and 1e3 are whole and pass, 3.5 does not.
    // Strings and booleans are never converted. The largest qint64 must come back exactly, which a
    // detour through double would spoil by rounding, and 1e19 is refused because it exceeds that
    // limit.
    const std::pair<const char*, std::optional<qint64>> integers[] = {
        {"3", 3},
        {"-3", -3},
        {"3.0", 3},
        {"1e3", 1000},
        {"3.5", std::nullopt},
        {"\"3\"", std::nullopt},
        {"true", std::nullopt},
        {"null", std::nullopt},
        {"9223372036854775807", std::numeric_limits<qint64>::max()},
        {"1e19", std::nullopt},
        {"-1e19", std::nullopt},
    };
    for (const auto& [text, value] : integers)
        EXPECT_EQ(json::integerIf(parsed(text)), value) << text;

    EXPECT_EQ(json::toDouble(parsed("2.5")), 2.5);
    EXPECT_EQ(json::toDouble(parsed("7")), 7.0);
    EXPECT_EQ(json::toDouble(parsed("\"2.5\"")), std::nullopt);
    // Built directly, because JSON text has no way to write infinity. For the same reason
    // fromDouble refuses NaN and infinity.
    EXPECT_EQ(json::toDouble(QJsonValue(kInf)), std::nullopt);
    EXPECT_EQ(json::fromDouble(kNaN), std::nullopt);
    EXPECT_EQ(json::fromDouble(-kInf), std::nullopt);
    EXPECT_EQ(json::fromDouble(1.25), QJsonValue(1.25));
}

TEST(SharedValuesJson, DateForms)
{
    // Half a second is exact in binary, so the seconds can be compared without a tolerance.
    const QDateTime date = QDateTime::fromString(QStringLiteral("2024-03-02T11:30:15.500Z"), Qt::ISODateWithMs);
    EXPECT_EQ(json::encodeDate(date, json::DateForm::referenceSeconds), QJsonValue(731071815.5));
    // The fraction is cut off, not rounded up to 16.
    EXPECT_EQ(json::encodeDate(date, json::DateForm::iso8601), QJsonValue(QStringLiteral("2024-03-02T11:30:15Z")));
    EXPECT_EQ(json::decodeDate(QJsonValue(731071815.5), json::DateForm::referenceSeconds), date);
    // Fixes the zero point: the Unix epoch lies 978307200 seconds before it, which puts it at the
    // start of 2001 in UTC. The date above is 1709379015.5 in Unix time, and subtracting 978307200
    // gives 731071815.5.
    EXPECT_EQ(json::decodeDate(QJsonValue(-978307200), json::DateForm::referenceSeconds),
              QDateTime::fromMSecsSinceEpoch(0, Qt::UTC));
    EXPECT_EQ(json::encodeDate(QDateTime(), json::DateForm::iso8601), std::nullopt);

    // The millisecond form keeps what the whole-second form cuts, writes a
    // whole second as that form does, and reads both texts.
    const auto precise = json::DateForm::iso8601Milliseconds;
    EXPECT_EQ(json::encodeDate(date, precise), QJsonValue(QStringLiteral("2024-03-02T11:30:15.500Z")));
    EXPECT_EQ(json::decodeDate(*json::encodeDate(date, precise), precise), date);
    const QDateTime whole = date.addMSecs(-500);
    EXPECT_EQ(json::encodeDate(whole, precise), json::encodeDate(whole, json::DateForm::iso8601));
    EXPECT_EQ(json::decodeDate(QJsonValue(QStringLiteral("2024-03-02T11:30:15Z")), precise), whole);
    EXPECT_EQ(json::decodeDate(QJsonValue(QStringLiteral("2024-03-02T11:30:15.5")), precise), std::nullopt)
        << "a date without its zone";
}
