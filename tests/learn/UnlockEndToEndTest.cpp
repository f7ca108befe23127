// The unlock from typing to the celebration and back, on the real
// coordinator: a learn track one session short of opening stage 3.
#include "engine/LifecycleFixture.h"
#include "engine/OverlayRouter.h"
#include "learn/views/UnlockCelebrationView.h"
#include "learn/views/UnlockKeyboardView.h"
#include "platform/Announcer.h"
#include "support/TempHome.h"
#include "ui/kit/CelebrationActionRow.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace tavlo;
using namespace tavlo::test;

namespace {

class UnlockCelebrationViewEndToEnd : public LifecycleFixture {
protected:
    UnlockCelebrationViewEndToEnd()
    {
        // The track of the fixture: stage 2 of the English course open.
        const QString target = *LearnProgress::filePath(QStringLiteral("default"));
        QDir().mkpath(QFileInfo(target).path());
        QFile::remove(target);
        EXPECT_TRUE(QFile::copy(QStringLiteral(TAVLO_TEST_DATA_DIR "/learn-progress-stage2.json"), target));
        makeLifecycle(false);
        app().setHasSeenLearnOnboarding(true);
        app().setHasSeenPracticeOnboarding(true);
        app().setMode(AppMode::learn);
        learn().applyProfile(LearnProgress::load(QStringLiteral("default")), QStringLiteral("en"),
                             QStringLiteral("qwerty_en"));
        coordinator->setup();
    }

    OverlayRouter& router() { return coordinator->router(); }
    ContentScreen screen() { return router().currentScreen(); }

    // What the main window builds for the celebration screen.
    std::unique_ptr<UnlockCelebrationView> celebrationScreen()
    {
        OverlayRouter* r = &router();
        return std::make_unique<UnlockCelebrationView>(
            *coordinator->pendingUnlock(), std::make_unique<CelebrationPlayerChimes>(results().celebrationPlayer()),
            [r] { r->continueFromUnlockCelebration(); }, [r] { r->backFromUnlockCelebration(); }, app().speedUnit(),
            UnlockCelebrationServices{.scheduler = &scheduler, .announcer = &announcer});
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
    RecordingAnnouncer announcer;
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
        const QSet<quint16> codes = *expected == u" " ? QSet<quint16>{49} : layout.keyCodes({*expected});
        ASSERT_EQ(codes.size(), 1) << qPrintable(*expected);
        coordinator->onScreenKeyDown(*codes.begin());
        coordinator->onScreenKeyUp(*codes.begin());
    }
    ASSERT_TRUE(app().isSessionActive());
    runOut();
    tasks.completeAll();
    ASSERT_EQ(screen(), ContentScreen::results);
    EXPECT_EQ(learn().currentGroupIndex(), 2);

    // Return on the results brings the celebration of stage 3.
    router().handleReturn();
    ASSERT_EQ(screen(), ContentScreen::unlockCelebration);
    ASSERT_TRUE(coordinator->pendingUnlock());
    EXPECT_EQ(coordinator->pendingUnlock()->unlockedStageNumber, 3);

    std::unique_ptr<UnlockCelebrationView> view = celebrationScreen();
    view->resize(1150, 680);
    view->show();
    EXPECT_EQ(headline(*view), QStringLiteral("Stage 3 Unlocked!"));
    ASSERT_TRUE(view->keyboard());
    EXPECT_FALSE(view->keyboard()->keySets().focusedKeyCodes.isEmpty());
    ASSERT_EQ(announcer.announcements.size(), 1);
    EXPECT_TRUE(announcer.announcements[0].startsWith(QStringLiteral("Stage 3 unlocked. ")));

    // Continue clears the unlock and the typing screen comes back.
    view->findChild<CelebrationActionRow*>()->primaryButton()->accessiblePress();
    EXPECT_FALSE(coordinator->pendingUnlock());
    EXPECT_EQ(screen(), ContentScreen::typing);
    view.reset();
    scheduler.advance(2);
}
