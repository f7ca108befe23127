// The course-complete and graduation screens on the real coordinator inside
// the main window, from the learn tracks of the app's fixture homes.
#include "engine/LifecycleFixture.h"
#include "engine/OverlayRouter.h"
#include "kit/CelebrationActionRow.h"
#include "learn/views/CourseCompleteView.h"
#include "learn/views/GraduationCompletionView.h"
#include "platform/AccessibilityPrefs.h"
#include "stats/views/KeyboardHeatmapView.h"
#include "support/SourcePaths.h"
#include "support/TempHome.h"
#include "window/ContentView.h"
#include "window/MainWindow.h"
#include "window/OverlayHost.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace tavlo;
using namespace tavlo::test;

namespace {

// The coordinator belongs to the base fixture and the window to this class, so the window and its
// content are destroyed while the coordinator they were built on is still alive.
class CelebrationEndToEnd : public LifecycleFixture {
protected:
    ~CelebrationEndToEnd() override { window.hide(); }

    // The track of a fixture home (course finished; graduated or not), learn
    // mode, the introductions seen.
    void start(const QString& home, bool seenCourseComplete, GraduationChoice held = GraduationChoice::practice)
    {
        // QFile::copy neither creates folders nor overwrites, so the folder is made and any
        // earlier file removed before the fixture's track is put in place. All this comes before
        // the profile is loaded below.
        const QString target = *LearnProgress::filePath(QStringLiteral("default"));
        QDir().mkpath(QFileInfo(target).path());
        QFile::remove(target);
        ASSERT_TRUE(QFile::copy(test::sourcePath(QStringLiteral("tests/window/data/homes/")) + home
                                    + QStringLiteral("/data/Tavlo/learn_progress.json"),
                                target));
        AccessibilityPrefs::shared().setReduceMotion(true);
        makeLifecycle(false);
        app().setHasSeenLearnOnboarding(true);
        app().setHasSeenPracticeOnboarding(true);
        // False lets a finished course open its course-complete screen; true passes over it, which
        // the graduation test needs.
        app().setHasSeenCourseComplete(seenCourseComplete);
        app().setMode(AppMode::learn);
        learn().applyProfile(LearnProgress::load(QStringLiteral("default")), QStringLiteral("en"),
                             QStringLiteral("qwerty_en"));
        coordinator->setGraduationChoice(held);
        root = window.installContentView(*coordinator, {});
        window.show();
        // Showing the window posts events; they are run here so that the set-up is judged after
        // them. A failed ASSERT leaves only start(), so the tests assert the screen themselves.
        QApplication::processEvents();
        ASSERT_TRUE(coordinator->isSetUp());
    }

    // The router's answer and the widget really on the host are read separately, and the tests
    // check both.
    ContentScreen screen() { return coordinator->router().currentScreen(); }
    QWidget* shown() { return root->overlayHost()->screenWidget(); }

    TempHome home;
    MainWindow window;
    ContentView* root = nullptr;
};

class CourseCompleteViewEndToEnd : public CelebrationEndToEnd {};
class GraduationScreenEndToEnd : public CelebrationEndToEnd {};

}  // namespace

TEST_F(CourseCompleteViewEndToEnd, OpensWithTheTracksHeatmapAndContinueStartsTheFinalTest)
{
    start(QStringLiteral("course-complete"), false);
    ASSERT_EQ(screen(), ContentScreen::courseComplete);
    auto* view = qobject_cast<CourseCompleteView*>(shown());
    ASSERT_TRUE(view);
    ASSERT_TRUE(view->heatmap());
    // "shift" from the capitals colours both Shift keys alike.
    EXPECT_NE(view->heatmap()->keyFill(56), view->heatmap()->keyFill(49));
    // Equality alone would also hold if every key had the same fill; the difference from key 49
    // rules that out.
    EXPECT_EQ(view->heatmap()->keyFill(56), view->heatmap()->keyFill(60));

    // No events are run after the press, so the flag, the final test and the screen must all have
    // changed by the time it returns.
    view->findChild<CelebrationActionRow*>()->primaryButton()->accessiblePress();
    EXPECT_TRUE(app().hasSeenCourseComplete());
    EXPECT_TRUE(learn().isGraduationTestActive());
    EXPECT_EQ(screen(), ContentScreen::typing);
}

TEST_F(GraduationScreenEndToEnd, OpensOnPracticeTheArrowsMoveItAndReturnKeepsLearning)
{
    // Holding keepLearning beforehand shows that the opening screen sets the choice to practice,
    // rather than finding it there.
    start(QStringLiteral("graduation"), true, GraduationChoice::keepLearning);
    // The set-up makes a finished course's final test current; the screen
    // comes once the passed test has ended.
    learn().setIsGraduationTestActive(false);
    QApplication::processEvents();
    ASSERT_EQ(screen(), ContentScreen::graduationCompletion);
    auto* view = qobject_cast<GraduationCompletionView*>(shown());
    ASSERT_TRUE(view);
    EXPECT_EQ(view->selection(), GraduationChoice::practice);
    EXPECT_EQ(coordinator->graduationChoice(), GraduationChoice::practice);

    // Passing false moves the choice from practice to keepLearning, and the open view has to
    // follow without events being run.
    coordinator->router().selectGraduationChoice(false);
    EXPECT_EQ(view->selection(), GraduationChoice::keepLearning);
    EXPECT_EQ(view->primaryButton()->accessibleText(), QStringLiteral("Keep Learning"));

    // Return acts on the choice now selected: with keepLearning the mode stays learn and typing
    // comes back, with the celebrated rank recorded in the track.
    coordinator->router().handleReturn();
    EXPECT_EQ(learn().currentLanguageProgress().graduation->celebratedRank, 1);
    EXPECT_EQ(app().mode(), AppMode::learn);
    EXPECT_EQ(screen(), ContentScreen::typing);
}
