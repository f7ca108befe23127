// The results screen of the main window shows each result with the bests as
// they stand after that session.
#include "engine/LifecycleFixture.h"
#include "engine/OverlayRouter.h"
#include "platform/AccessibilityPrefs.h"
#include "settings/SettingDeclarations.h"
#include "support/TempHome.h"
#include "window/CentreStage.h"
#include "window/ContentView.h"
#include "window/MainWindow.h"
#include "window/TopBarZone.h"
#include "window/results/ResultsFigureViews.h"
#include "window/results/ResultsFigures.h"
#include "window/results/ResultsView.h"
#include "window/toolbar/ToolbarView.h"

#include <QApplication>
#include <gtest/gtest.h>

using namespace tavlo;
using namespace tavlo::test;

namespace {

class ResultsTrue : public LifecycleFixture {
protected:
    ResultsTrue()
    {
        AccessibilityPrefs::shared().setReduceMotion(true);
        Setting::set(Setting::hasAppliedFirstLaunchDefaults, true, defaults);
        Setting::set(Setting::language, QStringLiteral("en"), defaults);
        Setting::set(Setting::selectedLogicalLayoutId, QStringLiteral("qwerty_en"), defaults);
        makeLifecycle();
        app().setHasSeenLearnOnboarding(true);
        app().setHasSeenPracticeOnboarding(true);
        app().setMode(AppMode::learn);
        root = window.installContentView(*coordinator, {});
        window.resize(1150, 800);
        window.show();
        QApplication::processEvents();
        useText(QStringLiteral("hello world "));
    }
    ~ResultsTrue() override { window.hide(); }

    // A learn session of `correct` right keys and `wrong` wrong ones, as
    // the key input hands them to the typing and the course, ended by the
    // clock; the window then shows its results.
    void learnSession(int correct, int wrong)
    {
        lifecycle().startFromKeyboard();
        for (int i = 0; i < correct + wrong; ++i) {
            const QString expected = *engine().expectedCharacter();
            // The wrong keys first, as a poor start.
            const QString typed = i < wrong ? QStringLiteral("#") : expected;
            learn().recordKeystroke(expected, typed, typed == expected, std::nullopt);
            engine().typeCharacter(typed);
        }
        runOut();
        tasks.completeAll();
        QApplication::processEvents();
        ASSERT_EQ(coordinator->router().currentScreen(), ContentScreen::results);
    }
    ResultsView* shownView() const { return qobject_cast<ResultsView*>(root->centreStage()->resultsView()); }
    // Speed, accuracy and typos under PERSONAL BEST.
    QStringList personalBests() const
    {
        QStringList values;
        // None shown: no column.
        if (const ResultsColumnView* column = shownView()->personalBestColumn()) {
            for (const auto* row : column->rows())
                values << row->spec().value;
        }
        return values;
    }

    TempHome home;
    MainWindow window;
    ContentView* root = nullptr;
};

}  // namespace

TEST_F(ResultsTrue, TheLearnResultsShowTheBestsAfterTheirOwnSession)
{
    // 37 % accuracy, then a clean session.
    learnSession(37, 63);
    const SessionResult poor = results().result();
    ASSERT_NEAR(poor.accuracy, 37, 0.5);
    EXPECT_EQ(personalBests(), (QStringList{QString::number(poor.wpm), results::accuracyText(poor.accuracy), "63"}));
    coordinator->router().closeResults();
    QApplication::processEvents();

    learnSession(60, 0);
    const SessionResult clean = results().result();
    ASSERT_EQ(clean.accuracy, 100);
    ASSERT_GT(clean.wpm, poor.wpm);
    ASSERT_EQ(shownView()->inputs().result.id, clean.id);
    EXPECT_EQ(personalBests(), (QStringList{QString::number(clean.wpm), results::accuracyText(100), "0"}));
}

TEST_F(ResultsTrue, ATextsProgressBadgeFollowsTheTyping)
{
    // A resumed text of 200 words, read up to w50.
    QStringList words;
    for (int i = 0; i < 200; ++i)
        words << QStringLiteral("w%1").arg(i);
    const QString id = addText(1, words, 50, QStringLiteral("resume"));
    store().loadIfNeeded();
    app().setMode(AppMode::practice);
    app().setSelectedDuration(0);
    app().setSelectedWordSetId(id);
    engine().prepareGenerator = [this] { return coordinator->makeTextGenerator(); };
    coordinator->prepareFreshText();
    QApplication::processEvents();
    auto* toolbar = qobject_cast<ToolbarView*>(root->topBar()->toolbar());
    ASSERT_TRUE(toolbar);
    ASSERT_EQ(toolbar->badgeProgressText()->text(), QStringLiteral("· 25%"));

    lifecycle().startFromKeyboard();
    // Twenty words on, half of them with a typo: the place is where the
    // typing stands, right or wrong.
    for (int typed = 0; typed < 20;) {
        const QString next = *engine().expectedCharacter();
        engine().typeCharacter(typed % 2 && next != QLatin1String(" ") ? QStringLiteral("#") : next);
        typed += next == QLatin1String(" ");
    }
    EXPECT_EQ(toolbar->badgeProgressText()->text(), QStringLiteral("· 35%"));
}
