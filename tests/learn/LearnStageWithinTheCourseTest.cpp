// A learn progress file whose stage numbers lie outside the course (edited,
// damaged, written by another version) moves the course to no stage it
// lacks: such a number reads as the course's start, and the file is kept
// aside as any file that does not read whole.
#include "LearnEngineTestSupport.h"

#include "learn/views/LessonPickerRules.h"
#include "model/SessionLimits.h"
#include "platform/AppPaths.h"
#include "platform/Files.h"
#include "stats/LearnCourseRules.h"
#include "stats/models/ProfileLoader.h"
#include "support/LogCapture.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace tavlo;
using namespace tavlo::test;

namespace {

using LearnStageWithinTheCourse = LearnSaveFixture;

TEST_F(LearnStageWithinTheCourse, AFileStageOutsideTheCourseReadsAsTheCourseStart)
{
    struct Case {
        const char* current;
        const char* highest;
        QString menuTitle;
        int reachable;  // stages the menu lets the user pick
        QString stageReached;
    };
    const Case cases[] = {
        {"-2", "5", QStringLiteral("Stage 1"), 6, QStringLiteral("6/17")},
        {"1000", "1000", QStringLiteral("Stage 1"), 1, QStringLiteral("1/17")},
        {"0", "-5", QStringLiteral("Stage 1"), 1, QStringLiteral("1/17")},
        {"17", "16", QStringLiteral("Stage 1"), 16, QStringLiteral("17/17")},
        {"3", "9223372036854775807", QStringLiteral("Stage 4"), 4, QStringLiteral("4/17")},
    };
    const QString folder = AppPaths::applicationSupportDir();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.current << "/" << c.highest);
        QDir(folder).removeRecursively();
        const QByteArray bytes = QByteArray(R"({"languageProgress": {"en|qwerty_en": {"currentGroupIndex": )")
                                 + c.current + R"(, "highestUnlockedGroup": )" + c.highest
                                 + R"(, "bestWpm": {"letter_g0": 31}}}})";
        ASSERT_TRUE(Files::writeAtomically(folder + QStringLiteral("/learn_progress.json"), bytes));

        // The launch: the file read, the engine on its track.
        LogCapture logs;
        make();
        engine->applyProfile(LearnProgress::load(QStringLiteral("default")), QStringLiteral("en"),
                             QStringLiteral("qwerty_en"));
        learnSaveQueue().drain();

        const LessonPickerSnapshot menu = readLessonPickerSnapshot(*engine);
        EXPECT_EQ(LessonPicker::selectorTitle(menu), c.menuTitle);
        int reachable = 0;
        for (int i = 0; i <= LessonPicker::kFinalTestIndex; ++i)
            reachable += LessonPicker::isReachable(menu, i) ? 1 : 0;
        EXPECT_EQ(reachable, c.reachable);
        const LanguageLearnProgress track = engine->currentLanguageProgress();
        EXPECT_EQ(learnOverviewTexts(track, 31, 1, 60, SpeedUnit::wpm).stageReached, c.stageReached);
        EXPECT_EQ(track.bestWpm.value(QStringLiteral("letter_g0")), 31) << "the rest of the track is kept";

        // Kept aside with one log line, as a file that does not read whole.
        EXPECT_EQ(logs.lines(QStringLiteral("com.tavlo.LearnProgress")).size(), 1);
        EXPECT_EQ(QDir(folder).entryList({QStringLiteral("learn_progress.json.damaged-*")}, QDir::Files).size(), 1);
    }
}

// A stage's figures in the file outside what a session can give (edited,
// damaged, another version) read within it as a letter's counts do: the
// stage menu shows no 99 stars or 250 %, the toolbar no best beyond the
// fastest typist.
TEST_F(LearnStageWithinTheCourse, AFilesStageFiguresOutsideTheirDomainReadWithinIt)
{
    const QString folder = AppPaths::applicationSupportDir();
    QDir(folder).removeRecursively();
    const QByteArray track = R"("consecutiveAccurateSessions": -4,)"
                             R"( "bestStars": {"letter_g0": 99, "letter_g1": -2},)"
                             R"( "bestWpm": {"letter_g0": 9223372036854775807, "letter_g1": -5, "letter_g2": 31},)"
                             R"( "bestAccuracy": {"letter_g0": 250, "letter_g1": -1},)"
                             R"( "bestTypos": {"letter_g0": -3},)"
                             R"( "lastSessionWpm": {"letter_g0": -1}, "lastSessionAccuracy": {"letter_g0": 300},)"
                             R"( "lastSessionTyped": {"letter_g0": 4}, "lastSessionCorrect": {"letter_g0": 9},)"
                             R"( "graduation": {"finalTest": {"passed": true, "bestWpm": -8, "bestAccuracy": 101}})";
    ASSERT_TRUE(Files::writeAtomically(folder + QStringLiteral("/learn_progress.json"),
                                       R"({"languageProgress": {"en|qwerty_en": {)" + track + "}}}"));

    LogCapture logs;
    const LearnProgress progress = LearnProgress::load(QStringLiteral("default"));
    make();
    engine->applyProfile(progress, QStringLiteral("en"), QStringLiteral("qwerty_en"));
    learnSaveQueue().drain();

    const LessonPickerSnapshot menu = readLessonPickerSnapshot(*engine);
    EXPECT_EQ(menu.bests[0].stars, 5.0);
    EXPECT_EQ(menu.bests[0].wpm, SessionLimits::kWpm);
    EXPECT_EQ(menu.bests[0].accuracy, 100.0);
    EXPECT_EQ(menu.bests[1].stars, 0.0);
    EXPECT_EQ(menu.bests[1].wpm, 0);
    EXPECT_EQ(menu.bests[1].accuracy, 0.0);
    EXPECT_EQ(ProfileLoader::allTimeBestWpm({}, progress), SessionLimits::kWpm) << "the toolbar's best";

    const LanguageLearnProgress t = engine->currentLanguageProgress();
    EXPECT_EQ(t.consecutiveAccurateSessions, 0);
    EXPECT_EQ(t.bestTypos.value(QStringLiteral("letter_g0")), 0);
    EXPECT_EQ(t.lastSessionWpm.value(QStringLiteral("letter_g0")), 0);
    EXPECT_EQ(t.lastSessionAccuracy.value(QStringLiteral("letter_g0")), 100.0);
    EXPECT_EQ(t.lastSessionCorrect.value(QStringLiteral("letter_g0")), 4) << "more right than typed";
    ASSERT_TRUE(t.graduation);
    EXPECT_EQ(t.graduation->finalTest.bestWpm, 0);
    EXPECT_EQ(t.graduation->finalTest.bestAccuracy, 100.0);
    EXPECT_EQ(t.bestWpm.value(QStringLiteral("letter_g2")), 31) << "the rest of the track is kept";

    EXPECT_EQ(logs.lines(QStringLiteral("com.tavlo.LearnProgress")).size(), 1);
    EXPECT_EQ(QDir(folder).entryList({QStringLiteral("learn_progress.json.damaged-*")}, QDir::Files).size(), 1);
}

}  // namespace
