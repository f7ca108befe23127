// The results screen of a learn session names its stage, and stands it by
// that stage's bests, as the course reads it: a session of a stage the
// course lacks (taken in from another computer or an archive) is shown with
// no stage and no stage bests, never "STAGE 1001 / 17".
#include "engine/LifecycleFixture.h"
#include "model/Curriculum.h"
#include "platform/AccessibilityPrefs.h"
#include "support/TempHome.h"
#include "window/CentreStage.h"
#include "window/ContentView.h"
#include "window/MainWindow.h"
#include "window/results/ResultsTiles.h"
#include "window/results/ResultsView.h"

#include <QApplication>
#include <gtest/gtest.h>

using namespace tavlo;
using namespace tavlo::test;

namespace {

// A coordinator behind a shown window in learn mode. Both introductions are marked as seen before
// the mode is set, so that neither covers the results.
class LearnStageWithinTheCourse : public LifecycleFixture {
protected:
    LearnStageWithinTheCourse()
    {
        AccessibilityPrefs::shared().setReduceMotion(true);
        makeLifecycle();
        app().setHasSeenLearnOnboarding(true);
        app().setHasSeenPracticeOnboarding(true);
        app().setMode(AppMode::learn);
        root = window.installContentView(*coordinator, {});
        window.resize(1150, 800);
        window.show();
        QApplication::processEvents();
    }
    // Hides the window while the coordinator and the members are still there; they are destroyed
    // only after this body.
    ~LearnStageWithinTheCourse() override { window.hide(); }

    // Starts from the view model's present result, so that fields not named here keep its values,
    // and then sets what ties a session to the course: the index, the phase, the language and the
    // layout.
    SessionResult learnSession(const QDateTime& date, qint64 index, const QString& phase, qint64 wpm)
    {
        SessionResult r = coordinator->resultsViewModel().result();
        // A new id each time, so that saved sessions stay apart and one can be deleted without the
        // others.
        r.id = QUuid::createUuid();
        r.date = date;
        r.wordSetId = QStringLiteral("learn");
        r.language = QStringLiteral("en");
        r.layoutId = QStringLiteral("qwerty_en");
        r.wpm = wpm;
        r.accuracy = 99;
        r.duration = 60;
        r.learnGroupIndex = index;
        r.curriculumPhaseId = phase;
        return r;
    }

    TempHome home;
    MainWindow window;
    ContentView* root = nullptr;
};

}  // namespace

TEST_F(LearnStageWithinTheCourse, AStoredSessionIsStoodByTheBestsOfTheStageItCountsFor)
{
    // A fixed day, with the earlier sessions one and two days before it, so that they come before
    // the session shown.
    const QDateTime day(QDate(2025, 5, 2), QTime(9, 0), Qt::UTC);
    // Earlier sessions: stage 6 at 90 wpm, the capitals stage at 44.
    ASSERT_TRUE(coordinator->sessionStore().saveSession(learnSession(day.addDays(-2), 5, Curriculum::phaseId(5), 90)));
    ASSERT_TRUE(coordinator->sessionStore().saveSession(
        learnSession(day.addDays(-1), Curriculum::capitalsStage, Curriculum::phaseId(Curriculum::capitalsStage), 44)));
    struct Case {
        const char* name;
        qint64 index;
        QString phase;
        std::optional<qint64> best;
    };
    // The phase outweighs the index. Index 5 with its own phase stands by 90, but with the
    // capitals phase by 44, and with a phase the course lacks by nothing, although index 5 alone
    // would have a best.
    const Case cases[] = {
        {"stage 1000", 1000, Curriculum::phaseId(1000), std::nullopt},
        {"a letter group of 1000 at stage 6's index", 5, QStringLiteral("letter_g1000"), std::nullopt},
        {"the phase decides", 5, Curriculum::phaseId(Curriculum::capitalsStage), 44},
        {"stage 6", 5, Curriculum::phaseId(5), 90},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // 30 wpm is below both earlier bests, so the shown session cannot itself become the
        // expected number.
        const SessionResult stored = learnSession(day, c.index, c.phase, 30);
        ASSERT_TRUE(coordinator->sessionStore().saveSession(stored));

        coordinator->showHistoricalResult(stored);
        // Runs the tasks the fixture holds back, then the events that are waiting, before the view
        // is looked at.
        tasks.completeAll();
        QApplication::processEvents();
        auto* view = qobject_cast<ResultsView*>(root->centreStage()->resultsView());
        ASSERT_TRUE(view);
        // Makes sure that the view belongs to this case and is not one left by the case before.
        ASSERT_EQ(view->inputs().result.id, stored.id);
        EXPECT_EQ(view->inputs().practice.pbWpm, c.best);
        // Leaves just the two earlier sessions for the next case to be compared with.
        coordinator->sessionStore().deleteSession(stored.id);
    }
}

TEST(LearnStageWithinTheCourseTile, TheStageTileNamesTheStageTheSessionCountsFor)
{
    struct Case {
        const char* name;
        std::optional<qint64> index;
        std::optional<QString> phase;
        QString caption;
        TileValueKind kind;
    };
    // The caption counts from 1, so index 16 reads "STAGE 17 / 17". In the last case the capitals
    // phase gives 12, where index 5 would have given 6. An index or a phase outside the course
    // leaves the bare word "STAGE" and a dash.
    const Case cases[] = {
        {"stage 1000", 1000, Curriculum::phaseId(1000), QStringLiteral("STAGE"), TileValueKind::noDataDash},
        {"stage -1", -1, std::nullopt, QStringLiteral("STAGE"), TileValueKind::noDataDash},
        {"a letter group of 1000 at the final test's index", 16, QStringLiteral("letter_g1000"),
         QStringLiteral("STAGE"), TileValueKind::noDataDash},
        {"a letter group past the letters at the capitals' index", Curriculum::capitalsStage,
         QStringLiteral("letter_g16"), QStringLiteral("STAGE"), TileValueKind::noDataDash},
        {"the final test", 16, Curriculum::phaseId(16), QStringLiteral("STAGE 17 / 17"), TileValueKind::finalBadge},
        {"the phase decides", 5, Curriculum::phaseId(Curriculum::capitalsStage), QStringLiteral("STAGE 12 / 17"),
         TileValueKind::noDataDash},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResultsInputs in;
        in.learn = LearnResultsContext{};
        // A label that agrees with none of the expected captions, so a caption taken from it
        // instead of from the session would fail.
        in.learn->stageLabel = QStringLiteral("Stage 1 of 17");
        in.result.learnGroupIndex = c.index;
        in.result.curriculumPhaseId = c.phase;
        const TileSpec tile = results::tileSpec(ResultsTileSlot::stage, in, ThemeColors{});
        EXPECT_EQ(tile.caption, c.caption);
        EXPECT_EQ(tile.kind, c.kind);
    }
}
