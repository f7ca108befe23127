/*
 * Checks the texts shown for a typing session: word set, learn stage, duration, layout and date.
 * Many cases are plain tables of input and label, but some labels read shared state: the installed
 * language, the registered layout names, the system locale and zone, and the custom text library.
 * That library loads in the background at the first request, so its tests write the index under a
 * temporary home, ask once, let the work finish and ask again.
 */
#include "stats/SessionFormatters.h"
#include "keyboard/LayoutDisplayNames.h"
#include "model/SessionSummary.h"
#include "platform/AppPaths.h"
#include "platform/Files.h"
#include "settings/LocalizedText.h"
#include "support/TempHome.h"

#include <QCoreApplication>
#include <QThreadPool>
#include <gtest/gtest.h>

using namespace tavlo;

namespace {

const QString kFallback = QStringLiteral("Custom Text (unavailable)");

// Lets background loads finish and their hand-backs run.
void deliverBackgroundWork()
{
    // One round waits for the pool and then runs what it posted to this thread. Rounds repeat
    // because such a hand-back may start new pool work.
    for (int round = 0; round < 3; ++round) {
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

// Needs a TempHome alive in the caller, so that the index lands in the temporary directory. A
// failed ASSERT here leaves only this helper, not the calling test.
void writeLibraryIndex(const QByteArray& json)
{
    ASSERT_TRUE(
        Files::writeAtomically(AppPaths::applicationSupportDir() + QStringLiteral("/CustomTexts/index.json"), json));
}

}  // namespace

TEST(SessionFormatters, WordSetShortLabels)
{
    // A known ending decides the label, whatever language stands before it. en_book_quotes also
    // ends in _quotes, so the longer ending has to win. Ids without a known ending come back as
    // they are, and a custom id reads as the fallback while no library is loaded.
    const std::pair<const char*, QString> cases[] = {
        {"learn", QStringLiteral("Learn")},
        {"en_200", QStringLiteral("Top 200")},
        {"en_1k", QStringLiteral("Top 1K")},
        {"_de_10k", QStringLiteral("Top 10K")},
        {"de_misspelled", QStringLiteral("Misspelled")},
        {"fr_quotes", QStringLiteral("Quotes")},
        {"en_book_quotes", QStringLiteral("Books")},
        {"english", QStringLiteral("english")},
        {"en_", QStringLiteral("en_")},
        {"", QString()},
        {"custom_0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D", kFallback},
    };
    for (const auto& [id, expected] : cases)
        EXPECT_EQ(wordSetShortLabel(QString::fromLatin1(id)), expected) << id;
}

TEST(SessionFormatters, CustomTextNameOnceTheLibraryHasLoaded)
{
    test::TempHome home;
    const QString moby = QStringLiteral("custom_0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D");
    const QString deleted = QStringLiteral("custom_9e8d7c6b-5a4f-4e3d-8c2b-1a0f9e8d7c6b");
    writeLibraryIndex(R"([
  {"id": "custom_0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D", "name": "Moby Dick", "createdAt": "2024-03-01T10:00:00Z",
   "updatedAt": "2024-03-01T10:00:00Z", "order": 0, "wordCount": 120, "profileId": "default"},
  {"id": "custom_9e8d7c6b-5a4f-4e3d-8c2b-1a0f9e8d7c6b", "name": "Old Notes", "createdAt": "2024-02-01T10:00:00Z",
   "updatedAt": "2024-02-02T10:00:00Z", "deletedAt": "2024-02-02T10:00:00Z", "profileId": "someone-else"}
])");

    // The first ask starts the load and shows the fallback meanwhile.
    EXPECT_EQ(wordSetShortLabel(moby), kFallback);
    deliverBackgroundWork();
    EXPECT_EQ(wordSetShortLabel(moby), QStringLiteral("Moby Dick"));
    EXPECT_EQ(wordSetShortLabel(deleted), QStringLiteral("Old Notes"));  // any profile, tombstones too
    // A well-formed id that the loaded index does not hold keeps the fallback.
    EXPECT_EQ(wordSetShortLabel(QStringLiteral("custom_11111111-2222-4333-8444-555555555555")), kFallback);

    // The library is read once; later asks do not read the file again.
    writeLibraryIndex(R"([{"id": "custom_0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D", "name": "Renamed"}])");
    EXPECT_EQ(wordSetShortLabel(moby), QStringLiteral("Moby Dick"));
    deliverBackgroundWork();
    EXPECT_EQ(wordSetShortLabel(moby), QStringLiteral("Moby Dick"));
}

TEST(SessionFormatters, CustomTextFallbackWhenTheIndexIsDamaged)
{
    test::TempHome home;
    // The index breaks off inside a key, so it cannot be parsed; the label must stay the fallback
    // after the load too.
    writeLibraryIndex("[{\"id\": \"custom_0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D\", \"na");
    EXPECT_EQ(wordSetShortLabel(QStringLiteral("custom_0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D")), kFallback);
    deliverBackgroundWork();
    EXPECT_EQ(wordSetShortLabel(QStringLiteral("custom_0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D")), kFallback);
}

TEST(SessionFormatters, LearnStageTitlesAndLabels)
{
    // Indexes count from 0. Letter stages show their letters, which depend on the language; 16 and
    // 17 both read as the final test, and a negative index has no title.
    const struct {
        qint64 index;
        const char* language;
        QString title;
    } titles[] = {
        {16, "en", QStringLiteral("Final Test")},
        {17, "de", QStringLiteral("Final Test")},
        {11, "en", QStringLiteral("Capitals")},
        {15, "ru", QStringLiteral("Numbers")},
        {0, "en", QStringLiteral("e t n o")},
        {1, "de", QStringLiteral("a h")},
        {10, "xx", QStringLiteral("j x q z")},  // an unknown language reads English
        {-1, "en", QString()},
    };
    for (const auto& t : titles)
        EXPECT_EQ(learnStageTitle(t.index, QString::fromLatin1(t.language)), t.title) << t.index << t.language;

    // A key is read as a whole number and shown one higher, so 3 and +3 both give Stage 4. -1
    // gives Stage 0 without a dash, as that index has no title. A space or a decimal part makes
    // the key no number, and it is shown as it stands. So is the largest 64-bit value, where
    // adding 1 would overflow.
    const std::pair<const char*, QString> labels[] = {
        {"unknown", QStringLiteral("Older Sessions")},
        {"abc", QStringLiteral("abc")},
        {"+3", QStringLiteral("Stage 4 — r l")},
        {"3", QStringLiteral("Stage 4 — r l")},
        {"11", QStringLiteral("Stage 12 — Capitals")},
        {"16", QStringLiteral("Stage 17 — Final Test")},
        {"-1", QStringLiteral("Stage 0")},
        {" 3", QStringLiteral(" 3")},
        {"3.0", QStringLiteral("3.0")},
        {"", QString()},
        {"9223372036854775807", QStringLiteral("9223372036854775807")},
    };
    for (const auto& [key, expected] : labels)
        EXPECT_EQ(learnStageLabel(QString::fromLatin1(key), QStringLiteral("en")), expected) << key;
}

TEST(SessionFormatters, Durations)
{
    // Seconds are cut, not rounded, to whole minutes: 7260.9 is 2 hours and 60.9 seconds, hence 2h
    // 1m. A zero part is dropped, but 0m stays when nothing else is left.
    const std::pair<double, QString> long_[] = {
        {0, QStringLiteral("0m")},       {59, QStringLiteral("0m")},        {59.9, QStringLiteral("0m")},
        {60, QStringLiteral("1m")},      {3599, QStringLiteral("59m")},     {3600, QStringLiteral("1h")},
        {3660, QStringLiteral("1h 1m")}, {7260.9, QStringLiteral("2h 1m")}, {36000, QStringLiteral("10h")},
    };
    for (const auto& [seconds, expected] : long_)
        EXPECT_EQ(formatStatsDuration(seconds), expected) << seconds;

    // The short form differs below a minute: more than 0 but under 60 seconds reads <1m, while 0
    // and negative values read 0m.
    const std::pair<double, QString> short_[] = {
        {0, QStringLiteral("0m")},   {-5, QStringLiteral("0m")}, {0.5, QStringLiteral("<1m")},
        {30, QStringLiteral("<1m")}, {60, QStringLiteral("1m")}, {7260.9, QStringLiteral("2h 1m")},
    };
    for (const auto& [seconds, expected] : short_)
        EXPECT_EQ(formatStatsDurationShort(seconds), expected) << seconds;
}

TEST(SessionFormatters, TranslatedTextsKeepTheirArguments)
{
    LangState::install(QStringLiteral("de"), QLocale(QStringLiteral("de_DE")));
    EXPECT_EQ(formatStatsDuration(3660), QStringLiteral("1 Std. 1 Min."));
    EXPECT_EQ(learnStageLabel(QStringLiteral("3"), QStringLiteral("en")), QStringLiteral("Stufe 4 — r l"));
    EXPECT_EQ(wordSetShortLabel(QStringLiteral("en_1k")), QStringLiteral("Top 1K"));
}

TEST(SessionFormatters, RowLabels)
{
    LayoutDisplayNames::registerName(QStringLiteral("qwerty_en"), QStringLiteral("QWERTY (US)"));
    // An empty registered name counts as none, so dvorak_en falls back to its id below.
    LayoutDisplayNames::registerName(QStringLiteral("dvorak_en"), QString());

    SessionSummary s;
    s.language = QStringLiteral("en");
    s.layoutId = QStringLiteral("qwerty_en");
    s.wordSetId = QStringLiteral("learn");
    EXPECT_EQ(s.contentLabel(), QStringLiteral("Learn"));
    // The stage index matters only while the word set is learn. It is still 16 when the set
    // becomes en_200, and the label ignores it.
    s.learnGroupIndex = 2;
    EXPECT_EQ(s.contentLabel(), QStringLiteral("s i"));
    s.learnGroupIndex = 16;
    EXPECT_EQ(s.contentLabel(), QStringLiteral("Final Test"));
    s.wordSetId = QStringLiteral("en_200");
    EXPECT_EQ(s.contentLabel(), QStringLiteral("Top 200"));

    // Without a registered layout name, the id is upper-cased and its underscores become single
    // spaces, with the outer ones dropped: _foo__bar_ gives FOO BAR.
    const struct {
        const char* language;
        const char* layout;
        QString label;
    } cases[] = {
        {"en", "qwerty_en", QStringLiteral("English · QWERTY (US)")},
        {"gr", "greek_gr", QStringLiteral("Greek · GREEK GR")},
        {"ja", "qwerty_en", QStringLiteral("Japanese · QWERTY (US)")},  // named by the system locale
        {"xx", "dvorak_en", QStringLiteral("XX · DVORAK EN")},          // no name anywhere; empty registered name
        {"en", "_foo__bar_", QStringLiteral("English · FOO BAR")},
    };
    for (const auto& c : cases) {
        s.language = QString::fromLatin1(c.language);
        s.layoutId = QString::fromLatin1(c.layout);
        EXPECT_EQ(s.languageLayoutLabel(), c.label) << c.language << " " << c.layout;
    }
}

// The suite runs with TZ=Asia/Tokyo (UTC+9) and the system locale en_US.
TEST(SessionFormatters, DatesInTheSystemLocaleAndZone)
{
    const QDateTime probe = QDateTime::fromString(QStringLiteral("2024-01-01T00:00:00Z"), Qt::ISODate);
    ASSERT_EQ(probe.toLocalTime().offsetFromUtc(), 9 * 3600) << "test needs TZ=Asia/Tokyo";
    ASSERT_EQ(QLocale::system().name(), QStringLiteral("en_US")) << "test needs LC_ALL=en_US.UTF-8";
    // The in-app language does not decide the month names.
    LangState::install(QStringLiteral("de"), QLocale(QStringLiteral("de_DE")));

    // Nine hours later it is 05:05 on 1 January 2025, so the day, month and year all move with the
    // zone.
    const QDateTime newYear = QDateTime::fromString(QStringLiteral("2024-12-31T20:05:00Z"), Qt::ISODate);
    // en_US writes its times 12-hour.
    EXPECT_EQ(sessionDateTimeText(newYear), QStringLiteral("Jan 1, 5:05 AM"));
    EXPECT_EQ(sessionDateFormatter().string(newYear), QStringLiteral("Jan 1, 2025"));
    const QDateTime march = QDateTime::fromString(QStringLiteral("2024-03-05T05:30:00Z"), Qt::ISODate);
    EXPECT_EQ(sessionDateTimeText(march), QStringLiteral("Mar 5, 2:30 PM"));
    EXPECT_EQ(sessionDateFormatter().string(march), QStringLiteral("Mar 5, 2024"));
    // Both calls must return the same object, so the formatter is shared and not built per call.
    EXPECT_EQ(&sessionDateFormatter(), &sessionDateFormatter());
}
