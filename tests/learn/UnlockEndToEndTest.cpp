// The unlock from typing to the celebration and back, on the real
// coordinator inside the main window: a learn track one session short of
// opening stage 3.
#include "engine/LifecycleFixture.h"
#include "engine/OverlayRouter.h"
#include "keyboard/views/UnlockKeyboardView.h"
#include "kit/CelebrationActionRow.h"
#include "learn/views/UnlockCelebrationView.h"
#include "platform/AccessibilityPrefs.h"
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

enum : quint16 { kSpace = 49, kReturn = 36 };

class UnlockCelebrationViewEndToEnd : public LifecycleFixture {
protected:
    UnlockCelebrationViewEndToEnd()
    {
        // The fixture's track: stage 2 of the English course open.
        const QString target = *LearnProgress::filePath(QStringLiteral("default"));
        QDir().mkpath(QFileInfo(target).path());
        QFile::remove(target);
        EXPECT_TRUE(QFile::copy(test::dataPath(QStringLiteral("learn-progress-stage2.json")), target));
        AccessibilityPrefs::shared().setReduceMotion(true);
        makeLifecycle(false);
        app().setHasSeenLearnOnboarding(true);
        app().setHasSeenPracticeOnboarding(true);
        app().setMode(AppMode::learn);
        learn().applyProfile(LearnProgress::load(QStringLiteral("default")), QStringLiteral("en"),
                             QStringLiteral("qwerty_en"));
        root = window.installContentView(*coordinator, {});
        window.show();
        // The root view's first show queued the set-up, which installs the
        // learn drill.
        QApplication::processEvents();
        EXPECT_TRUE(coordinator->isSetUp());
    }
    ~UnlockCelebrationViewEndToEnd() override { window.hide(); }

    ContentScreen screen() { return coordinator->router().currentScreen(); }
    void click(quint16 code)
    {
        coordinator->onScreenKeyDown(code);
        coordinator->onScreenKeyUp(code);
    }

    static QString headline(QWidget& screen)
    {
        for (QWidget* child : screen.findChildren<QWidget*>()) {
            const auto* control = dynamic_cast<AccessibleControl*>(child);
            if (control && control->accessibleRole() == QAccessible::Heading)
                return control->accessibleText();
        }
        return {};
    }

    TempHome home;
    MainWindow window;
    ContentView* root = nullptr;
};

}  // namespace

TEST_F(UnlockCelebrationViewEndToEnd, ADrillTypedWellOpensTheStageAndContinueReturnsToTyping)
{
    ASSERT_EQ(learn().currentGroupIndex(), 1);
    ASSERT_EQ(screen(), ContentScreen::typing);

    // A minute of the drill without a mistake, 150 keys clicked on the
    // on-screen keyboard: 30 WPM.
    const KeyboardLayoutDefinition& layout = coordinator->keyboardViewModel().layout();
    for (int i = 0; i < 150; ++i) {
        const std::optional<QString> expected = engine().expectedCharacter();
        ASSERT_TRUE(expected) << i;
        // The space bar has no label.
        const QSet<quint16> codes = *expected == u" " ? QSet<quint16>{kSpace} : layout.keyCodes({*expected});
        ASSERT_EQ(codes.size(), 1) << qPrintable(*expected);
        click(*codes.begin());
    }
    ASSERT_TRUE(app().isSessionActive());
    runOut();
    tasks.completeAll();
    ASSERT_EQ(screen(), ContentScreen::results);
    EXPECT_EQ(learn().currentGroupIndex(), 2);
    EXPECT_FALSE(root->overlayHost()->screenWidget());

    // Return on the results brings the celebration of stage 3.
    click(kReturn);
    ASSERT_EQ(screen(), ContentScreen::unlockCelebration);
    auto* view = qobject_cast<UnlockCelebrationView*>(root->overlayHost()->screenWidget());
    ASSERT_TRUE(view);
    EXPECT_EQ(view->celebration().unlockedStageNumber, 3);
    EXPECT_EQ(headline(*view), QStringLiteral("Stage 3 Unlocked!"));
    EXPECT_EQ(view->size(), root->overlayHost()->size());
    ASSERT_TRUE(view->keyboard());
    EXPECT_FALSE(view->keyboard()->keySets().focusedKeyCodes.isEmpty());
    EXPECT_TRUE(view->accessibleDescription().startsWith(QStringLiteral("Stage 3 unlocked. ")));

    // Continue clears the unlock and the typing screen comes back.
    view->findChild<CelebrationActionRow*>()->primaryButton()->accessiblePress();
    EXPECT_FALSE(coordinator->pendingUnlock());
    EXPECT_EQ(screen(), ContentScreen::typing);
    EXPECT_FALSE(root->overlayHost()->screenWidget());
}
