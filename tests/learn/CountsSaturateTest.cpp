// A letter's or a pair's counts in the learn progress file (edited, damaged,
// or grown over years) take one more key at the largest count: held there,
// never wrapped.
#include "LearnEngineTestSupport.h"

#include "platform/AppPaths.h"
#include "platform/Files.h"
#include "stats/LetterMasteryRows.h"
#include "support/LogCapture.h"

#include <QDir>
#include <gtest/gtest.h>
#include <limits>

using namespace tavlo;
using namespace tavlo::test;

namespace {

using CountsSaturate = LearnSaveFixture;

}  // namespace

TEST_F(CountsSaturate, ALearnFilesLargestCountsTakeOneMoreKey)
{
    constexpr qint64 largest = std::numeric_limits<qint64>::max();
    make();
    LearnProgress progress = LearnProgress::defaultProgress(QStringLiteral("default"));
    LanguageLearnProgress& track = progress.languageProgress[QStringLiteral("en|qwerty_en")];
    track.letterStats.insert(QStringLiteral("e"), LetterMastery{.correct = largest, .total = largest});
    track.bigramStats.insert(QStringLiteral("te"), BigramMastery{.correct = largest, .total = largest});
    engine->applyProfile(progress, QStringLiteral("en"), QStringLiteral("qwerty_en"));

    engine->startSession();
    engine->recordKeystroke(QStringLiteral("t"), QStringLiteral("t"), true, QStringLiteral("e"));
    engine->recordKeystroke(QStringLiteral("e"), QStringLiteral("e"), true, std::nullopt);

    const LanguageLearnProgress after = engine->currentLanguageProgress();
    EXPECT_EQ(after.letterStats.value(QStringLiteral("e")).total, largest);
    EXPECT_EQ(after.letterStats.value(QStringLiteral("e")).correct, largest);
    EXPECT_EQ(after.bigramStats.value(QStringLiteral("te")).total, largest);
    EXPECT_EQ(after.letterStats.value(QStringLiteral("t")).total, 1);
}

// A learn progress file whose letter or pair counts lie outside their domain
// (edited, damaged, written by another version) reads with each value held
// within it, as a stage number outside the course is: never a letter typed
// -7 times or at 500 %. The file is kept aside as any file that does not
// read whole, and the rest of the track stays.
TEST_F(CountsSaturate, ALearnFilesCountsOutsideTheirDomainReadWithinIt)
{
    const QString folder = AppPaths::applicationSupportDir();
    QDir(folder).removeRecursively();
    const QByteArray letters =
        R"("letterStats": {"e": {"correct": 50, "total": 10, "avgTimeMs": 200, "recentAccuracy": 90},)"
        R"( "n": {"correct": -3, "total": -7, "avgTimeMs": -20, "recentAccuracy": 250, "drillSessions": -4,)"
        R"( "watchRemaining": -1}, "s": {"correct": 5, "total": 9, "recentAccuracy": -1}},)"
        R"( "practiceLetterStats": {"e": {"correct": 3, "total": -2}},)"
        R"( "bigramStats": {"en": {"correct": 9, "total": 2, "avgTransitionMs": -5}})";
    ASSERT_TRUE(Files::writeAtomically(folder + QStringLiteral("/learn_progress.json"),
                                       R"({"languageProgress": {"en|qwerty_en": {"bestWpm": {"letter_g0": 31}, )"
                                           + letters + "}}}"));

    LogCapture logs;
    const LearnProgress progress = LearnProgress::load(QStringLiteral("default"));
    make();
    engine->applyProfile(progress, QStringLiteral("en"), QStringLiteral("qwerty_en"));
    learnSaveQueue().drain();

    // The statistics window's letter table of the stage.
    LetterMasteryInputs table;
    table.learnProgress = progress;
    table.language = QStringLiteral("en");
    table.overrideLetters = QStringList{"e", "n", "s"};
    QMap<QString, LetterMasteryRow> rows;
    for (const LetterMasteryRow& row : letterMasteryRows(table))
        rows.insert(row.character, row);
    EXPECT_EQ(rows.value("e").accuracy, 100.0);
    EXPECT_EQ(rows.value("e").typed, 10);
    EXPECT_EQ(rows.value("n").accuracy, std::nullopt);
    EXPECT_EQ(rows.value("n").typed, 0);
    EXPECT_EQ(rows.value("n").avgTimeMs, 0);

    // What the engine drills and watches by.
    const LanguageLearnProgress track = engine->currentLanguageProgress();
    const LetterMastery n = track.letterStats.value(QStringLiteral("n"));
    EXPECT_EQ((std::array{n.correct, n.total, n.drillSessions, n.watchRemaining}), (std::array<qint64, 4>{}));
    EXPECT_EQ(n.recentAccuracy, 100);
    EXPECT_EQ(track.letterStats.value(QStringLiteral("s")).recentAccuracy, 0);
    EXPECT_EQ(track.practiceLetterStats.value(QStringLiteral("e")).total, 0);
    EXPECT_EQ(track.practiceLetterStats.value(QStringLiteral("e")).correct, 0);
    const BigramMastery en = track.bigramStats.value(QStringLiteral("en"));
    EXPECT_EQ(en.correct, 2);
    EXPECT_EQ(en.total, 2);
    EXPECT_EQ(en.avgTransitionMs, 0);
    EXPECT_EQ(track.bestWpm.value(QStringLiteral("letter_g0")), 31) << "the rest of the track is kept";

    EXPECT_EQ(logs.lines(QStringLiteral("com.tavlo.LearnProgress")).size(), 1);
    EXPECT_EQ(QDir(folder).entryList({QStringLiteral("learn_progress.json.damaged-*")}, QDir::Files).size(), 1);
}
