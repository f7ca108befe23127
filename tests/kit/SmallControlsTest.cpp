/*
 * Drives the small kit controls with real Qt events and hand-moved time, then checks their state,
 * painted pixels, sizes and accessible names. Two kinds of time are in play: the animation driver
 * counts milliseconds and the scheduler seconds, and the shake tests have to move both. Tests that
 * build controls whose look or size matters call pinKitLook before making them. The localized
 * lookup is global, so the test that replaces it puts it back.
 */
#include "KitTestSupport.h"
#include "kit/FilterMenuButton.h"
#include "kit/KeyboardHintButton.h"
#include "kit/LetterChipsRow.h"
#include "kit/PillToggle.h"
#include "kit/SessionKeyChip.h"
#include "kit/ShakeHost.h"
#include "platform/AccessibilityPrefs.h"
#include "platform/Clock.h"
#include "platform/Localized.h"
#include "platform/Scheduler.h"
#include "settings/LocalizationManager.h"
#include "support/ManualAnimationDriver.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace tavlo;

TEST(FilterMenuButton, FaceColourFollowsDisabledThenHover)
{
    const ThemeColors colors = ThemeId(ThemeId::dracula).colors();
    // The flags are disabled, then hovered. Disabled wins, so hovering a disabled button does not
    // change its face colour.
    EXPECT_EQ(FilterMenuButton::faceColor(colors, true, true), colors.dashboardLabelFaint);
    EXPECT_EQ(FilterMenuButton::faceColor(colors, true, false), colors.dashboardLabelFaint);
    EXPECT_EQ(FilterMenuButton::faceColor(colors, false, true), colors.dashboardPrimary);
    EXPECT_EQ(FilterMenuButton::faceColor(colors, false, false), colors.dashboardLabel);
}

TEST(FilterMenuButton, HoverShowsWhileDisabledButTheMenuStaysShut)
{
    test::pinKitLook();
    QWidget window;
    QMenu menu;
    menu.addAction(QStringLiteral("All stages"));
    auto* button = new FilterMenuButton(QStringLiteral("All stages"), &menu, &window);
    button->resize(button->sizeHint());
    window.resize(300, 200);
    window.show();
    QApplication::processEvents();
    button->setDisabled(true);
    // Wherever the platform's pointer starts, it is off the button now.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(button, &leave);

    const QColor fill = ThemeManager::shared().effectiveThemeId().colors().rowActive;
    const QImage before = test::renderAt(*button, 1);
    // Qt withholds mouse and key presses from a disabled widget but still delivers Enter and
    // Leave, so the hover state can change here.
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), button->mapToGlobal(QPointF(2, 2)));
    QApplication::sendEvent(button, &enter);
    EXPECT_TRUE(button->isHovered());
    const QImage hovered = test::renderAt(*button, 1);
    EXPECT_EQ(qAlpha(before.pixel(2, button->height() / 2)), 0);
    const QColor corner = hovered.pixelColor(3, button->height() / 2);
    // The hover fill is the theme's row colour at 60 % of its own alpha. The tolerance of 0.02 is
    // about five steps of an 8-bit channel.
    EXPECT_NEAR(corner.alphaF(), 0.6 * fill.alphaF(), 0.02);

    QTest::mouseClick(button, Qt::LeftButton);
    QTest::keyClick(button, Qt::Key_Space);
    EXPECT_FALSE(menu.isVisible());

    // The same click now opens the menu, which shows that the disabled state kept it shut before.
    button->setDisabled(false);
    QTest::mouseClick(button, Qt::LeftButton);
    // The click has to return with the menu still open; a menu run with a blocking exec() would
    // hold the test here.
    EXPECT_TRUE(menu.isVisible());
    menu.close();
}

TEST(PillToggle, KnobTrackAndSlide)
{
    test::pinKitLook();
    // Declared before the toggle, so it is destroyed after the toggle and its animations.
    test::ManualAnimationDriver driver;
    PillToggle toggle(QStringLiteral("Smart Drill"), QColor(0x35, 0x84, 0xe4));
    EXPECT_EQ(toggle.size(), QSize(28, 16));
    // The knob rests 8 from the end of the track: x = 8 when off and 28 - 8 = 20 when on.
    EXPECT_EQ(toggle.knobCentre(), QPointF(8, 8));
    QColor offTrack = ThemeManager::shared().effectiveThemeId().colors().textUntyped;
    // The off track is the untyped text colour with its alpha scaled to 18 %. Colour channels are
    // stored as integers, hence the tolerances below.
    offTrack.setAlphaF(offTrack.alphaF() * 0.18f);
    EXPECT_NEAR(toggle.trackColor().alphaF(), offTrack.alphaF(), 0.01);
    EXPECT_NEAR(toggle.trackColor().redF(), offTrack.redF(), 0.01);

    toggle.show();
    QApplication::processEvents();
    QSignalSpy toggled(&toggle, &PillToggle::toggled);
    QTest::mouseClick(&toggle, Qt::LeftButton);
    // The state and the signal change with the click itself; only the knob and track take the 150
    // ms of the slide.
    EXPECT_TRUE(toggle.isChecked());
    EXPECT_EQ(toggled.size(), 1);
    driver.advance(75);
    // Half the time, half the way: the ease-in-out is symmetric.
    EXPECT_NEAR(toggle.knobCentre().x(), 14, 0.5);
    driver.advance(75);
    QApplication::processEvents();
    EXPECT_EQ(toggle.knobCentre(), QPointF(20, 8));
    EXPECT_EQ(toggle.trackColor(), QColor(0x35, 0x84, 0xe4));

    // The label only names it for assistive technologies.
    EXPECT_TRUE(toggle.findChildren<QLabel*>().isEmpty());
    QAccessibleInterface* a11y = QAccessible::queryAccessibleInterface(&toggle);
    ASSERT_TRUE(a11y);
    EXPECT_EQ(a11y->role(), QAccessible::CheckBox);
    EXPECT_EQ(a11y->text(QAccessible::Name), QStringLiteral("Smart Drill"));
    EXPECT_TRUE(a11y->state().checked);

    // A first state shows at once.
    PillToggle built(QStringLiteral("Sound"), QColor(Qt::blue));
    built.setCheckedWithoutAnimation(true);
    EXPECT_EQ(built.knobCentre(), QPointF(20, 8));
}

namespace {

// A shake host on hand-moved time. Member order matters: the clock must exist before the scheduler
// built on it, and the host comes last so that it is destroyed while the scheduler, preferences
// and driver it uses are still alive.
struct ShakeFixture {
    ManualClock clock;
    ManualScheduler scheduler{clock};
    AccessibilityPrefs prefs;
    test::ManualAnimationDriver driver;
    ShakeHost host{new QLabel(QStringLiteral("stage")), nullptr, &scheduler, &prefs};

    // Moves both clocks: the scheduler's steps and the animations.
    void advance(int milliseconds)
    {
        // Animations move first, so a step reaches its end value before the scheduler starts the
        // next one at the same instant. The final advance by 0 runs the driver once more after the
        // scheduler has acted, without moving time.
        driver.advance(milliseconds);
        scheduler.advance(milliseconds / 1000.0);
        driver.advance(0);
    }
};

}  // namespace

TEST(ShakeEffect, ThreeStepsThenTheTriggerIsReset)
{
    ShakeFixture f;
    f.host.resize(100, 20);
    f.host.setTrigger(true);
    // The three steps end at 80 ms (offset 2), 160 ms (-1.5) and 260 ms (0), and each advance
    // stops exactly on one of these ends.
    f.advance(80);
    EXPECT_NEAR(f.host.offset(), 2, 1e-6);
    EXPECT_TRUE(f.host.trigger());
    f.advance(80);
    EXPECT_NEAR(f.host.offset(), -1.5, 1e-6);
    EXPECT_FALSE(f.host.trigger());  // cleared as the last step starts
    f.advance(100);
    EXPECT_NEAR(f.host.offset(), 0, 1e-6);
    EXPECT_EQ(f.host.child()->x(), 0);
    EXPECT_EQ(f.scheduler.pendingCount(), 0u);
}

TEST(ShakeEffect, FalseDoesNothingAndReduceMotionResetsAtOnce)
{
    ShakeFixture f;
    QSignalSpy changes(&f.host, &ShakeHost::triggerChanged);
    // The trigger is already false, so there is no change to signal.
    f.host.setTrigger(false);
    EXPECT_TRUE(changes.isEmpty());

    // Set after the host was built, so a host that read the preference just once in its
    // constructor would fail here.
    f.prefs.setReduceMotion(true);
    f.host.setTrigger(true);
    EXPECT_FALSE(f.host.trigger());
    // One signal for going to true and one for the reset, both sent before setTrigger returns.
    EXPECT_EQ(changes.size(), 2);
    f.advance(300);
    EXPECT_EQ(f.host.offset(), 0);
    EXPECT_EQ(f.scheduler.pendingCount(), 0u);
}

TEST(ShakeEffect, ARetriggerSnapsToRestAndStartsOver)
{
    ShakeFixture f;
    f.host.setTrigger(true);
    f.advance(80);
    // 120 ms in, the second step is half done, so the offset lies strictly between its ends, 2 and
    // -1.5.
    f.advance(40);
    EXPECT_LT(f.host.offset(), 2);
    EXPECT_GT(f.host.offset(), -1.5);
    f.host.setTrigger(false);  // the owner, mid-run: nothing happens yet
    EXPECT_NE(f.host.offset(), 0);
    // Passing through false makes this a fresh change to true while the first shake is still
    // running.
    f.host.setTrigger(true);
    EXPECT_EQ(f.host.offset(), 0);  // the old shake snapped to rest
    EXPECT_TRUE(f.host.trigger());
    // The full timing starts again from the retrigger. The old run's last step was due 40 ms from
    // here and would spoil these offsets if it were still scheduled.
    f.advance(80);
    EXPECT_NEAR(f.host.offset(), 2, 1e-6);
    f.advance(80);
    EXPECT_NEAR(f.host.offset(), -1.5, 1e-6);
    f.advance(100);
    EXPECT_NEAR(f.host.offset(), 0, 1e-6);
    EXPECT_FALSE(f.host.trigger());
}

TEST(ShakeEffect, AHostDestroyedMidShakeLeavesNothingBehind)
{
    ManualClock clock;
    ManualScheduler scheduler(clock);
    AccessibilityPrefs prefs;
    test::ManualAnimationDriver driver;
    auto host = std::make_unique<ShakeHost>(new QLabel(QStringLiteral("stage")), nullptr, &scheduler, &prefs);
    host->setTrigger(true);
    driver.advance(40);
    host.reset();
    EXPECT_EQ(scheduler.pendingCount(), 0u);
    // Runs both clocks past the end of the shake: a callback or animation that survived would
    // touch the destroyed host.
    scheduler.advance(1);
    driver.advance(200);
}

TEST(KeyboardHintButton, AnEmptyAccentStillShowsTheDash)
{
    test::pinKitLook();
    KeyboardHintButton empty(symbol("return"), QStringLiteral("Return"), QString(), 1.0, {});
    KeyboardHintButton full(symbol("return"), QStringLiteral("Return"), QStringLiteral("continue"), 1.0, {});
    const QFontMetricsF fm(UiFont::system(14));
    // Adds up the fixed widths and the measured key text, with the gaps on both sides of the dash
    // but not the dash itself. The hint must be wider by the dash; the - 1 below allows for one
    // pixel of rounding.
    const qreal withoutDash = 8 + 12 + 6 + std::ceil(fm.horizontalAdvance(QStringLiteral("Return"))) + 6 + 6 + 8;
    EXPECT_GE(empty.sizeHint().width(), withoutDash + std::ceil(fm.horizontalAdvance(QStringLiteral("—"))) - 1);
    EXPECT_GT(full.sizeHint().width(), empty.sizeHint().width());
    EXPECT_EQ(QAccessible::queryAccessibleInterface(&full)->text(QAccessible::Name),
              QStringLiteral("Return — continue"));
    int clicks = 0;
    KeyboardHintButton clickable(symbol("escape"), QStringLiteral("esc"), QStringLiteral("close"), 1.0,
                                 [&] { ++clicks; });
    clickable.show();
    QTest::mouseClick(&clickable, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
}

TEST(KeyboardHintButton, ALanguageChangeMeasuresTheDashAgain)
{
    test::pinKitLook();
    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    auto* hint = new KeyboardHintButton(symbol("return"), QStringLiteral("Return"), QStringLiteral("continue"), 1, {});
    layout->addWidget(hint);
    // The stretch takes the spare width, so the hint stays at its preferred width and a new
    // measurement shows in width().
    layout->addStretch();
    window.resize(600, 60);
    window.show();
    QApplication::processEvents();
    const int before = hint->width();

    // Only the dash gets a longer translation, so any growth comes from measuring it again.
    setLocalizedLookup([](const QString& key, const QString& fallback) {
        return key == QStringLiteral("—") ? QStringLiteral("— — —") : fallback;
    });
    Q_EMIT LocalizationManager::shared().updateCounterChanged();
    // A changed size hint reaches the layout through posted events, so the width is read after
    // these have been processed.
    QApplication::processEvents();
    QApplication::processEvents();
    // Restored before the check, so the replaced lookup does not leak into later tests.
    setLocalizedLookup(nullptr);
    EXPECT_GT(hint->width(), before);
}

TEST(SessionKeyChip, SpaceIsShownAsTheWordSmallerAndFainter)
{
    test::pinKitLook();
    struct Case {
        QString letter;
        bool word;
    };
    // A single space or the word in any of these letter cases counts as the space key, and the
    // word is then shown in lower case. Two spaces are an ordinary text.
    for (const Case& c :
         {Case{QStringLiteral(" "), true}, Case{QStringLiteral("space"), true}, Case{QStringLiteral("SPACE"), true},
          Case{QStringLiteral("Space"), true}, Case{QStringLiteral("a"), false}, Case{QStringLiteral("  "), false}}) {
        SCOPED_TRACE(c.letter.toStdString());
        SessionKeyChip chip(c.letter, Qt::gray, QColor(200, 100, 0), 13, 4, 1);
        EXPECT_EQ(chip.showsSpaceWord(), c.word);
        EXPECT_EQ(chip.shownText(), c.word ? QStringLiteral("space") : c.letter);
        EXPECT_EQ(chip.shownFont().pixelSize(), c.word ? 11 : 13);
        EXPECT_NEAR(chip.shownColor().alphaF(), c.word ? 0.85 : 1.0, 0.01);
    }
    SessionKeyChip tiny(QStringLiteral(" "), Qt::gray, Qt::white, 9, 4, 1);
    // At 9 pixels the word loses one pixel, at 13 it loses two.
    EXPECT_EQ(tiny.shownFont().pixelSize(), 8);
}

TEST(LetterChips, OneChipPerLetterAndAnEmptyRow)
{
    test::pinKitLook();
    LetterChipsRow row({QStringLiteral("f"), QStringLiteral("j"), QStringLiteral(" ")}, Qt::gray, Qt::white, 12);
    // Stops the test here if chips are missing, since the lines below index up to 2.
    ASSERT_EQ(row.chips().size(), 3);
    row.show();
    row.adjustSize();
    QApplication::processEvents();
    EXPECT_EQ(row.chips()[2]->shownText(), QStringLiteral("space"));
    // QRect::right() is the last pixel inside, one less than x plus width, hence the extra - 1. A
    // chip from 0 to 19 and the next at 24 give 24 - 19 - 1 = 4.
    EXPECT_EQ(row.chips()[1]->x() - row.chips()[0]->geometry().right() - 1, 4);

    LetterChipsRow empty({}, Qt::gray, Qt::white, 12);
    EXPECT_TRUE(empty.chips().isEmpty());
    EXPECT_EQ(empty.sizeHint().width(), 0);
}
