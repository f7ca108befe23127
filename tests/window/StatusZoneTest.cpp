/*
 * Drives the chips and bars of a window's bottom strip through mouse, keyboard and accessibility
 * input, then checks what they paint, report and store. The small fixtures build a parent window,
 * a recording sound chooser or a settings model, and open the popover whose rows, sliders and
 * switches the tests look up by object name. Single chips come first, then the sound and font
 * panels, then the three bars, and finally the zone that chooses between them. Language and the
 * standard defaults store are shared by the whole process, so the tests that change them put them
 * back. Where a fade is checked midway, a manual driver moves the animation time.
 */
#include "window/StatusZone.h"
#include "StatusZoneTestSupport.h"
#include "appmodel/AppViewModel.h"
#include "kit/DropdownButton.h"
#include "kit/KitStyle.h"
#include "kit/KitTestSupport.h"
#include "kit/PillToggle.h"
#include "kit/PopoverMenuItem.h"
#include "kit/PopoverSlider.h"
#include "kit/PopoverWindow.h"
#include "kit/SolidPopoverButton.h"
#include "platform/UserDefaults.h"
#include "settings/LocalizationManager.h"
#include "support/ManualAnimationDriver.h"
#include "window/FontDropdown.h"
#include "window/SoundDropdown.h"
#include "window/StatusBarToggle.h"
#include "window/StatusBars.h"
#include "window/StatusPanelParts.h"

#include <QAccessible>
#include <QTest>
#include <gtest/gtest.h>

using namespace tavlo;
using test::RecordingSoundChooser;

namespace {

// Plain parent for the widgets under test. Children created with new and given this window as
// parent are deleted by it, which is why the tests never delete them.
struct Window {
    QWidget window;
    Window()
    {
        test::pinKitLook();
        window.resize(1150, 680);
    }
    // Pumping events right after showing lets pending show and layout work run, so geometry and
    // visibility can be checked on the next line of a test.
    void show()
    {
        window.show();
        QApplication::processEvents();
    }
};

// Precondition: the dropdown has been opened, since the popover is dereferenced without a null
// test. A missing panel comes back as null, so callers assert on the result before using it.
QWidget* soundPanel(SoundDropdown& dropdown)
{
    return dropdown.popoverButton()->popover()->findChild<QWidget*>(QStringLiteral("soundPanel"));
}

// Unlike the sound lookup, this one accepts a button that has no popover and returns null for it.
QWidget* fontPanel(FontDropdown& dropdown)
{
    PopoverWindow* popover = dropdown.button()->popoverButton()->popover();
    return popover ? popover->findChild<QWidget*>(QStringLiteral("fontPanel")) : nullptr;
}

// A shown sound chip over a recording chooser, its panel open.
struct OpenSoundPanel {
    Window w;
    RecordingSoundChooser sounds;
    // The initializer takes the addresses of the chooser and the window, so both members have to
    // stay declared above this one.
    SoundDropdown* chip = new SoundDropdown(&sounds, &w.window);
    QWidget* panel = nullptr;
    OpenSoundPanel()
    {
        chip->move(300, 600);
        w.show();
        // Opening comes after the window is shown, and the lookup after opening, because the panel
        // is searched for inside the popover.
        chip->setOpen(true);
        panel = soundPanel(*chip);
    }
};

// A shown font chip over its own settings; `open()` opens its panel.
struct FontChip {
    // Building the dropdown is left to show(), so a test can first store a font, step or emphasis
    // and see how the panel starts out with it. Until then the dropdown pointer is null and open()
    // must not be called.
    Window w;
    UserDefaults defaults;
    AppViewModel settings{defaults};
    FontDropdown* dropdown = nullptr;
    void show()
    {
        dropdown = new FontDropdown(&settings, &w.window);
        dropdown->move(300, 600);
        w.show();
    }
    // Searches for the panel again at each call, so a test that closes and reopens the dropdown
    // never keeps a pointer from the previous opening.
    QWidget* open()
    {
        dropdown->button()->setOpen(true);
        return fontPanel(*dropdown);
    }
};

}  // namespace

TEST(StatusBarToggle, DisabledIsFadedAndInert)
{
    Window w;
    int runs = 0;
    auto* chip = new StatusBarToggle(
        symbol("keyboard"), QStringLiteral("Key Hints"), true, [&] { ++runs; }, &w.window);
    // No layout manages the chip here, so it is sized by hand; the simulated click lands on its
    // centre.
    chip->resize(chip->sizeHint());
    w.show();
    QTest::mouseClick(chip, Qt::LeftButton);
    EXPECT_EQ(runs, 1);
    EXPECT_DOUBLE_EQ(chip->paintOpacity(), 1.0);
    // Disabling has to stop both routes, the mouse click and the direct accessibility press, so
    // the counter stays at the 1 from the first click. The expected opacity is 0.35 * 0.4 = 0.14.
    chip->setEnabled(false);
    chip->setDim(0.4);
    QTest::mouseClick(chip, Qt::LeftButton);
    chip->accessiblePress();
    EXPECT_EQ(runs, 1);
    // The owner's dimming and the chip's own fade multiply.
    EXPECT_DOUBLE_EQ(chip->paintOpacity(), 0.35 * 0.4);
}

TEST(StatusBarToggle, HoverPillComesAndGoesAtOnce)
{
    test::pinKitLook();
    StatusBarToggle chip(symbol("keyboard"), QStringLiteral("Stats"), true, {});
    chip.resize(chip.sizeHint());
    const QPoint edge(chip.width() / 2, 1);  // on the pill, clear of glyph and label
    EXPECT_EQ(qAlpha(test::renderAt(chip, 1).pixel(edge)), 0);
    // Enter and leave events are sent straight to a chip that is never shown, and no animation
    // time passes before the next render. The pill must therefore be at full strength, or gone, as
    // soon as the event returns.
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QApplication::sendEvent(&chip, &enter);
    const QRgb lit = test::renderAt(chip, 1).pixel(edge);
    // 0.08 * 255 is 20.4, so the tolerance of 1 accepts an alpha of 20 or 21 and leaves the
    // rounding direction open.
    EXPECT_NEAR(qAlpha(lit), 0.08 * 255, 1);
    EXPECT_EQ(qRed(lit), qAlpha(lit));  // white, premultiplied
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&chip, &leave);
    EXPECT_EQ(qAlpha(test::renderAt(chip, 1).pixel(edge)), 0);
}

TEST(StatusBarToggle, OnlyTheLabelTurnsAccentWhenOn)
{
    test::pinKitLook();
    StatusBarToggle chip(symbol("keyboard"), QStringLiteral("Key Hints"), true, {});
    // Read after the look is pinned, so the expected colours come from the same theme the chip
    // uses. Both states keep the 0.7 alpha; the base colour is what changes.
    const ThemeColors c = kit::colors();
    EXPECT_EQ(chip.labelColor(), kit::withAlpha(c.textUntyped, 0.7));
    chip.setActive(true);
    EXPECT_EQ(chip.labelColor(), kit::withAlpha(c.learnAccent, 0.7));
}

TEST(StatusBarToggle, AccessibilityValueAndCheckedState)
{
    test::pinKitLook();
    StatusBarToggle toggle(symbol("keyboard"), QStringLiteral("Key Hints"), true, {});
    // The false in the third argument makes this a plain action. It must report an empty value and
    // stay unchecked even after setActive(true), as the last case checks.
    StatusBarToggle action(symbol("trash"), QStringLiteral("Delete Session"), false, {});
    struct Case {
        StatusBarToggle* chip;
        bool active;
        const char* value;
        bool checked;
    };
    for (const Case& c : {Case{&toggle, true, "On", true}, Case{&toggle, false, "Off", false},
                          Case{&action, false, "", false}, Case{&action, true, "", false}}) {
        c.chip->setActive(c.active);
        QAccessibleInterface* a11y = QAccessible::queryAccessibleInterface(c.chip);
        ASSERT_TRUE(a11y);
        EXPECT_EQ(a11y->role(), QAccessible::Button);
        EXPECT_EQ(a11y->text(QAccessible::Name), c.chip->label());
        EXPECT_EQ(a11y->text(QAccessible::Value), QString::fromLatin1(c.value));
        EXPECT_EQ(bool(a11y->state().checked), c.checked);
    }
    LocalizationManager::shared().setAppLanguage(QStringLiteral("de"));
    // The loop left this toggle inactive, so it is switched on again to get the translated word
    // for On.
    toggle.setActive(true);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(&toggle)->text(QAccessible::Value), QStringLiteral("Ein"));
    // The language lives in a shared object, and other tests compare English text. The check above
    // is a non-fatal EXPECT, so this reset runs even when that check fails.
    LocalizationManager::shared().setAppLanguage(QStringLiteral("en"));
}

TEST(SoundDropdown, ChipLabelAndIcon)
{
    test::pinKitLook();
    RecordingSoundChooser sounds;
    SoundDropdown chip(&sounds);
    EXPECT_EQ(chip.chipLabel(), QStringLiteral("Soft Linear"));
    EXPECT_EQ(chip.chipIcon(), QStringLiteral("speaker.wave.2"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(&chip)->text(QAccessible::Value), QStringLiteral("Soft Linear"));
    // The chooser's fields are changed directly with no notification, so the chip has to work out
    // label and icon when asked. The two follow different conditions: the label needs sound on and
    // the chosen pack found, while the icon depends on the enabled flag alone. A missing pack thus
    // reads Off beside the speaker with waves.
    sounds.enabled = false;
    EXPECT_EQ(chip.chipLabel(), QStringLiteral("Off"));
    EXPECT_EQ(chip.chipIcon(), QStringLiteral("speaker.slash"));
    // On, but the chosen pack is not among those found.
    sounds.enabled = true;
    sounds.selected = QStringLiteral("gone");
    EXPECT_EQ(chip.chipLabel(), QStringLiteral("Off"));
    EXPECT_EQ(chip.chipIcon(), QStringLiteral("speaker.wave.2"));
}

TEST(SoundDropdown, RowClickSelectsOnlyAnUnselectedPackAndAlwaysPreviews)
{
    OpenSoundPanel f;
    RecordingSoundChooser& sounds = f.sounds;
    SoundDropdown* chip = f.chip;
    QWidget* panel = f.panel;
    ASSERT_TRUE(panel);
    // The first click hits an unselected pack and records a selection followed by a preview. The
    // second finds it already selected and records just the preview. Looking the row up again for
    // the second click keeps the test valid even if selecting rebuilds the rows.
    QTest::mouseClick(panel->findChild<QWidget*>(QStringLiteral("pack:penumbra")), Qt::LeftButton);
    EXPECT_EQ(sounds.calls, QStringList({"select:penumbra", "preview:penumbra"}));
    sounds.calls.clear();
    QTest::mouseClick(panel->findChild<QWidget*>(QStringLiteral("pack:penumbra")), Qt::LeftButton);
    EXPECT_EQ(sounds.calls, QStringList({"preview:penumbra"}));
    EXPECT_TRUE(chip->isOpen());
}

TEST(SoundDropdown, EveryClosingStopsThePreviewOnceAndOpeningNothing)
{
    enum class Way { chip, outsideClick, escape };
    // Each way of closing gets its own window, chooser and chip, so the recorded calls belong to
    // one opening and one closing.
    for (Way way : {Way::chip, Way::outsideClick, Way::escape}) {
        SCOPED_TRACE(static_cast<int>(way));
        Window w;
        RecordingSoundChooser sounds;
        auto* chip = new SoundDropdown(&sounds, &w.window);
        chip->resize(chip->sizeHint());
        chip->move(300, 600);
        w.show();
        QTest::mouseClick(chip, Qt::LeftButton);
        ASSERT_TRUE(chip->isOpen());
        // Opening alone must not start or stop a preview, so an empty list here means the single
        // stop expected below comes from the closing.
        EXPECT_TRUE(sounds.calls.isEmpty());
        // The arrow points 43 right of and 12 above the chip's leading-edge centre.
        EXPECT_EQ(chip->popoverButton()->popover()->arrowTip(), chip->mapToGlobal(QPoint(43, chip->height() / 2 - 12)));
        switch (way) {
        case Way::chip:
            // Sent to the native window instead of the chip, so Qt routes the click as it would
            // real input while a popover is open. The chip's own click must close the popover and
            // not open it again straight away.
            QTest::mouseClick(w.window.windowHandle(), Qt::LeftButton, {}, chip->geometry().center());
            break;
        case Way::outsideClick:
            QTest::mouseClick(w.window.windowHandle(), Qt::LeftButton, {}, QPoint(900, 100));
            break;
        case Way::escape:
            QTest::keyClick(chip->popoverButton()->popover(), Qt::Key_Escape);
            break;
        }
        // Lets queued closing work finish before counting, so a second stop arriving late would
        // also show up in the list.
        QApplication::processEvents();
        EXPECT_FALSE(chip->isOpen());
        EXPECT_EQ(sounds.calls, QStringList({"stop"}));
    }
}

TEST(SoundDropdown, StateIconPriority)
{
    struct Case {
        bool previewing, selected, hovered;
        const char* name;
        qreal px;
        bool accent;
    };
    // Previewing wins over selected, and selected over hovered. A row that is both selected and
    // hovered gives the 11 px checkmark and not the play icon; with all three false the name is
    // empty and the size 0.
    for (const Case& c :
         {Case{true, true, true, "speaker.wave.2.fill", 10, true}, Case{false, true, true, "checkmark", 11, true},
          Case{false, false, true, "play.fill", 9, false}, Case{false, false, false, "", 0, false}}) {
        const PackRowIcon icon = packRowIcon(c.previewing, c.selected, c.hovered);
        EXPECT_EQ(icon.name, QString::fromLatin1(c.name));
        EXPECT_EQ(icon.px, c.px);
        EXPECT_EQ(icon.accent, c.accent);
    }
}

TEST(SoundDropdown, ALateLeaveKeepsTheOtherRowsMark)
{
    RecordingSoundChooser sounds;
    SoundDropdown chip(&sounds);
    // Moving between rows can deliver the new row's enter before the old row's leave. The late
    // leave for cream must not clear the mark, because spring holds it by then; a leave clears the
    // id when it names the row currently marked.
    chip.packHovered(QStringLiteral("cream"), true);
    chip.packHovered(QStringLiteral("spring"), true);
    chip.packHovered(QStringLiteral("cream"), false);
    EXPECT_EQ(chip.hoveredPackId(), QStringLiteral("spring"));
    chip.packHovered(QStringLiteral("spring"), false);
    EXPECT_EQ(chip.hoveredPackId(), std::nullopt);
}

TEST(SoundDropdown, OneColumnPerGroupWithRulesBetween)
{
    OpenSoundPanel f;
    RecordingSoundChooser& sounds = f.sounds;
    QWidget* panel = f.panel;
    ASSERT_TRUE(panel);
    // Taken before setGroups() replaces the chooser's groups, so each pass can cut its prefix from
    // the full set.
    const QList<SoundPackGroup> three = sounds.groupedPacks();
    // This order shrinks the open panel down to no groups and then grows it again, so leftover
    // columns as well as missing ones would change the count.
    for (int n : {3, 1, 0, 2}) {
        SCOPED_TRACE(n);
        sounds.setGroups(three.mid(0, n));
        QApplication::processEvents();
        const auto groups = panel->findChildren<QWidget*>(QStringLiteral("group"));
        // Fatal on mismatch, because the rule check below indexes the second group.
        ASSERT_EQ(groups.size(), n);
        for (QWidget* group : groups)
            EXPECT_EQ(group->width(), 190);
        // Header, volume row and the divider stay, whatever the packs.
        EXPECT_TRUE(panel->findChild<PopoverSlider*>(QStringLiteral("volume")));
        if (n >= 2) {
            // QRect::right() is x + width - 1, hence the extra 1. A column at x 0 and 190 wide has
            // its right at 189; with a one-pixel rule the next starts at 191, and 191 - 189 - 1 =
            // 1.
            EXPECT_EQ(groups[1]->x() - groups[0]->geometry().right() - 1, 1);
        }
    }
}

TEST(SoundDropdown, VolumeSliderAndSwitch)
{
    OpenSoundPanel f;
    RecordingSoundChooser& sounds = f.sounds;
    QWidget* panel = f.panel;
    ASSERT_TRUE(panel);
    auto* slider = panel->findChild<PopoverSlider*>(QStringLiteral("volume"));
    // The chooser's volume is a float, and 0.3f widened to double is not the double 0.3. Comparing
    // with the literal 0.3 would fail, so the expected value takes the same conversion.
    EXPECT_DOUBLE_EQ(slider->value(), static_cast<double>(0.3f));
    // The outermost pixels must give exactly 0 and 1, so pressing either end of the track can
    // reach silence and full volume with no remainder.
    QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(0, slider->height() / 2));
    QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(0, slider->height() / 2));
    EXPECT_EQ(sounds.vol, 0.0f);
    QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(slider->width() - 1, slider->height() / 2));
    QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(slider->width() - 1, slider->height() / 2));
    EXPECT_EQ(sounds.vol, 1.0f);

    auto* quiet = panel->findChild<statuspanel::Glyph*>(QStringLiteral("quiet"));
    auto* loud = panel->findChild<statuspanel::Glyph*>(QStringLiteral("loud"));
    auto* toggle = panel->findChild<PillToggle*>(QStringLiteral("enabled"));
    EXPECT_TRUE(toggle->isChecked());
    QTest::mouseClick(toggle, Qt::LeftButton);
    // The list holds just the switch call, although the volume was changed twice before, so volume
    // changes are not recorded there and are read from vol instead.
    EXPECT_EQ(sounds.calls, QStringList({"setEnabled:0"}));
    EXPECT_DOUBLE_EQ(quiet->opacity(), 0.3);
    EXPECT_DOUBLE_EQ(loud->opacity(), 0.3);
    // Slider and both glyphs dim together, while the switch stays at full opacity because it is
    // the control that turns sound back on.
    EXPECT_DOUBLE_EQ(statuspanel::opacityOf(slider), 0.3);
    EXPECT_DOUBLE_EQ(statuspanel::opacityOf(toggle), 1.0);
    // Still operable while dimmed, and the switch flips back.
    QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(0, slider->height() / 2));
    QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(0, slider->height() / 2));
    EXPECT_EQ(sounds.vol, 0.0f);
    QTest::mouseClick(toggle, Qt::LeftButton);
    EXPECT_TRUE(sounds.enabled);
    EXPECT_DOUBLE_EQ(quiet->opacity(), 1.0);
}

TEST(FontDropdown, FiveFontsWithoutOpenDyslexicForFourLanguages)
{
    FontChip f;
    AppViewModel& settings = f.settings;
    f.show();
    FontDropdown* dropdown = f.dropdown;
    // The first four languages must offer one row fewer than English and German. Closing the
    // dropdown at the end of each pass means the next language is checked through a new opening.
    for (auto [code, rows] : {std::pair{"ru", 5}, {"gr", 5}, {"bg", 5}, {"ua", 5}, {"en", 6}, {"de", 6}}) {
        SCOPED_TRACE(code);
        settings.setLanguage(*Language::fromRawValue(QString::fromLatin1(code)));
        QWidget* panel = f.open();
        ASSERT_TRUE(panel);
        EXPECT_EQ(panel->findChildren<PopoverMenuItem*>().size(), rows);
        dropdown->button()->setOpen(false);
        QApplication::processEvents();
    }
}

TEST(FontDropdown, TheCheckedFontAssignsAndCloses)
{
    FontChip f;
    AppViewModel& settings = f.settings;
    settings.setSelectedFont(TypingFont::firaCode);
    f.show();
    FontDropdown* dropdown = f.dropdown;
    // Rows carry the font's raw value as object name, which is how the test finds one without
    // relying on its position or its displayed text.
    auto* row = f.open()->findChild<PopoverMenuItem*>(TypingFont(TypingFont::firaCode).rawValue());
    ASSERT_TRUE(row && row->isChecked());
    // Choosing the font that is already set must still count as a choice: the popover closes and
    // the stored font stays the same.
    QTest::mouseClick(row, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_FALSE(dropdown->button()->isOpen());
    EXPECT_EQ(settings.selectedFont(), TypingFont::firaCode);
    EXPECT_EQ(dropdown->button()->label(), TypingFont(TypingFont::firaCode).displayName());
}

TEST(FontDropdown, WordEmphasisUnavailableForOpenDyslexic)
{
    FontChip f;
    AppViewModel& settings = f.settings;
    settings.setWordEmphasis(true);
    settings.setSelectedFont(TypingFont::openDyslexic);
    f.show();
    QWidget* panel = f.open();
    auto* toggle = panel->findChild<PillToggle*>(QStringLiteral("wordEmphasis"));
    QWidget* row = panel->findChild<QWidget*>(QStringLiteral("wordEmphasisRow"));
    // The stored emphasis is true, yet the switch shows off and is disabled, because it displays
    // what the current font can do and not the bare setting. The click further down must leave the
    // stored value alone.
    EXPECT_FALSE(toggle->isChecked());
    EXPECT_FALSE(toggle->isEnabled());
    EXPECT_DOUBLE_EQ(statuspanel::opacityOf(row), 0.45);
    EXPECT_EQ(row->toolTip(), QStringLiteral("This font has no bold weight"));
    QTest::mouseClick(toggle, Qt::LeftButton);
    EXPECT_TRUE(settings.wordEmphasis());
    // Another font: the stored value shows again, nothing was written.
    settings.setSelectedFont(TypingFont::jetBrainsMono);
    // These are the same pointers as before the font change, so the open panel has to update its
    // switch and row in place. Rebuilding them would leave this test holding dead widgets.
    EXPECT_TRUE(toggle->isChecked());
    EXPECT_TRUE(toggle->isEnabled());
    EXPECT_DOUBLE_EQ(statuspanel::opacityOf(row), 1.0);
    EXPECT_TRUE(row->toolTip().isEmpty());
    EXPECT_TRUE(settings.wordEmphasis());
}

TEST(FontDropdown, SizeSliderStopsAtWholeStepsAndAssignsEach)
{
    // Halves round away from zero, as std::round does: 2.5 gives 3 and -0.5 gives -1. Rounding
    // halves to even would give 2 and 0 instead.
    for (auto [value, step] : {std::pair{2.5, 3}, {-0.5, -1}, {1.49, 1}, {4.5, 5}})
        EXPECT_EQ(FontDropdown::stepFor(value), step) << value;
    FontChip f;
    AppViewModel& settings = f.settings;
    settings.setFontStep(0);
    f.show();
    auto* slider = f.open()->findChild<PopoverSlider*>(QStringLiteral("size"));
    QList<qint64> steps;
    QObject::connect(&settings, &AppViewModel::fontStepChanged, [&] { steps << settings.fontStep(); });
    // Seven key presses from step 0 reach the upper end at 5. The two extra presses must not emit
    // fontStepChanged, so the list ends after five entries.
    for (int i = 0; i < 7; ++i)
        QTest::keyClick(slider, Qt::Key_Right);
    EXPECT_EQ(steps, QList<qint64>({1, 2, 3, 4, 5}));
    // Wherever this press falls on the track, the slider must come to rest on a whole number, and
    // the stored step must equal it.
    QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(slider->width() * 0.45, slider->height() / 2));
    QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(slider->width() * 0.45, slider->height() / 2));
    EXPECT_EQ(slider->value(), std::round(slider->value()));
    EXPECT_EQ(settings.fontStep(), static_cast<qint64>(slider->value()));
}

TEST(StatusBarView, HintChipsOnlyWithTheKeyboard)
{
    Window w;
    // With this driver in place, animation progress depends on advance() and not on the wall
    // clock, so the dim value right after a press can be checked reliably.
    test::ManualAnimationDriver driver;
    UserDefaults defaults;
    AppViewModel settings(defaults);
    RecordingSoundChooser sounds;
    settings.setShowKeyboard(true);
    auto* bar = new StatusBarView(&settings, &sounds, &w.window);
    bar->resize(1150, 40);
    w.show();
    EXPECT_TRUE(bar->keyHints()->isVisible());
    EXPECT_TRUE(bar->fingerHints()->isVisible());
    QTest::mouseClick(bar->showKeyboard(), Qt::LeftButton);
    EXPECT_FALSE(settings.showKeyboard());
    EXPECT_FALSE(bar->keyHints()->isVisible());
    EXPECT_FALSE(bar->fingerHints()->isVisible());
    // The mouse hid the hint chips; the accessibility press brings them back. They count as
    // visible immediately, while their dim value still starts low.
    bar->showKeyboard()->accessiblePress();
    EXPECT_TRUE(bar->keyHints()->isVisible());
    // They fade in on the keyboard's spring.
    EXPECT_LT(bar->keyHints()->dim(), 0.5);
    // Long enough for the spring to settle at exactly 1.0. Positions are compared after that: key
    // hints sit to the right of the sound chip, finger hints to the left of the keyboard chip.
    driver.advance(2000);
    EXPECT_DOUBLE_EQ(bar->keyHints()->dim(), 1.0);
    EXPECT_GT(bar->keyHints()->x(), bar->soundDropdown()->x());
    EXPECT_LT(bar->fingerHints()->x(), bar->showKeyboard()->x());
}

TEST(StatusBarView, OverlayAndSessionDimming)
{
    Window w;
    UserDefaults defaults;
    AppViewModel settings(defaults);
    settings.setShowKeyboard(true);
    settings.setHasAnySessions(false);
    RecordingSoundChooser sounds;
    auto* bar = new StatusBarView(&settings, &sounds, &w.window);
    w.show();
    EXPECT_FALSE(bar->stats()->isEnabled());
    EXPECT_DOUBLE_EQ(bar->stats()->paintOpacity(), 0.35);
    // The stats chip has to follow this change while the bar is already showing, without being
    // rebuilt.
    settings.setHasAnySessions(true);
    EXPECT_TRUE(bar->stats()->isEnabled());

    struct Case {
        bool overlay, session;
        qreal left, stats;
    };
    // The two flags act on separate groups. An overlay dims the font, sound, hint and keyboard
    // chips to 0.4 and lets clicks pass through; a session does the same to stats alone. With both
    // set the groups are each at 0.4, not multiplied together.
    for (const Case& c :
         {Case{false, false, 1, 1}, Case{true, false, 0.4, 1}, Case{false, true, 1, 0.4}, Case{true, true, 0.4, 0.4}}) {
        SCOPED_TRACE(testing::Message() << c.overlay << c.session);
        bar->setOverlayVisible(c.overlay);
        bar->setSessionActive(c.session);
        EXPECT_DOUBLE_EQ(statuspanel::opacityOf(bar->fontDropdown()), c.left);
        EXPECT_DOUBLE_EQ(statuspanel::opacityOf(bar->soundDropdown()), c.left);
        EXPECT_DOUBLE_EQ(bar->keyHints()->paintOpacity(), c.left);
        EXPECT_DOUBLE_EQ(bar->showKeyboard()->paintOpacity(), c.left);
        EXPECT_EQ(bar->showKeyboard()->testAttribute(Qt::WA_TransparentForMouseEvents), c.overlay);
        EXPECT_EQ(bar->fontDropdown()->testAttribute(Qt::WA_TransparentForMouseEvents), c.overlay);
        EXPECT_DOUBLE_EQ(bar->stats()->paintOpacity(), c.stats);
        EXPECT_EQ(bar->stats()->testAttribute(Qt::WA_TransparentForMouseEvents), c.session);
        // A Stats action that still arrives during a session changes nothing.
        bar->stats()->accessiblePress();
        // An accessibility press is not stopped by mouse transparency, so the action itself must
        // check for a session. Without one the profile opens; the reset below lets the next case
        // start from false again.
        EXPECT_EQ(settings.showProfile(), !c.session);
        settings.setShowProfile(false);
    }
}

TEST(ResultsStatusBar, ChipsRunTheirCallbacks)
{
    test::pinKitLook();
    UserDefaults defaults;
    AppViewModel settings(defaults);
    QStringList calls;
    ResultsStatusBarView bar(
        &settings, [&] { calls << "stats"; }, [&] { calls << "delete"; });
    // Pressed in the reverse of the constructor's argument order, so swapped callbacks would give
    // the wrong sequence.
    bar.deleteSession()->accessiblePress();
    bar.stats()->accessiblePress();
    EXPECT_EQ(calls, QStringList({"delete", "stats"}));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(bar.deleteSession())->text(QAccessible::Value), QString());
    // Without a delete action the chip stays and does nothing.
    ResultsStatusBarView bare(&settings, {}, {});
    // Calling an empty std::function throws, so the chip has to test for it. The press still
    // reports true, meaning it was accepted even though nothing ran.
    EXPECT_TRUE(bare.deleteSession()->accessiblePress());
}

TEST(StatsStatusBar, ChipsRunTheirCallbacksAndStatsFlipsTheProfile)
{
    test::pinKitLook();
    UserDefaults defaults;
    AppViewModel settings(defaults);
    settings.setShowProfile(true);
    QStringList calls;
    StatsStatusBarView bar(
        &settings, [&] { calls << "feature"; }, [&] { calls << "support"; });
    EXPECT_TRUE(bar.stats()->isActive());
    bar.requestFeature()->accessiblePress();
    bar.contactSupport()->accessiblePress();
    // Stats has no callback in this bar. Its press clears showProfile in the settings, and the
    // chip's active state must follow, while the recorded calls stay at two.
    bar.stats()->accessiblePress();
    EXPECT_EQ(calls, QStringList({"feature", "support"}));
    EXPECT_FALSE(settings.showProfile());
    EXPECT_FALSE(bar.stats()->isActive());
}

TEST(StatusZone, VisibilityTable)
{
    struct Case {
        bool results, profile, typing;
        StatusZoneVisibility expected;
    };
    // Results win over both other inputs, so their bar shows even during typing. Otherwise typing
    // hides everything, then the profile picks the stats bar, and with nothing set the typing bar
    // shows. At most one of the first three flags is true, and the last two are true exactly when
    // one of them is.
    for (const Case& c : {
             Case{true, false, true, {false, false, true, true, true}},
             Case{true, true, false, {false, false, true, true, true}},
             Case{false, false, true, {false, false, false, false, false}},
             Case{false, true, true, {false, false, false, false, false}},
             Case{false, true, false, {false, true, false, true, true}},
             Case{false, false, false, {true, false, false, true, true}},
         }) {
        EXPECT_EQ(statusZoneVisibility(c.results, c.profile, c.typing), c.expected)
            << c.results << c.profile << c.typing;
    }
}

TEST(StatusZone, AShownBarFadesInAndAHiddenOneGoesAtOnce)
{
    Window w;
    test::ManualAnimationDriver driver;
    UserDefaults defaults;
    AppViewModel settings(defaults);
    RecordingSoundChooser sounds;
    auto* zone = new StatusZone(&settings, &sounds, {}, &w.window);
    zone->resize(1150, zone->sizeHint().height());
    w.show();
    EXPECT_TRUE(zone->typingBar()->isVisible());
    // The bar present at start-up is at full opacity at once; the fade belongs to bars that come
    // back later.
    EXPECT_DOUBLE_EQ(zone->barOpacity(zone->typingBar()), 1.0);

    // An open popover closes with its bar.
    zone->typingBar()->soundDropdown()->setOpen(true);
    // Hiding has no fade, so no time is advanced before checking. The bar takes its sound popover
    // with it, and that closing is what records the single stop.
    zone->setTypingActive(true);
    QApplication::processEvents();
    EXPECT_FALSE(zone->typingBar()->isVisible());
    EXPECT_FALSE(zone->typingBar()->soundDropdown()->isOpen());
    EXPECT_EQ(sounds.calls, QStringList({"stop"}));
    EXPECT_FALSE(zone->visibility().band);

    zone->setTypingActive(false);
    EXPECT_TRUE(zone->typingBar()->isVisible());
    EXPECT_DOUBLE_EQ(statuspanel::opacityOf(zone->typingBar()), 0.0);
    // Partway through the fade. The wide range from 0.2 to 0.8 leaves the easing curve free while
    // still ruling out a jump to either end; the next step brings the total to 110, by which time
    // the fade must be over.
    driver.advance(50);
    const qreal halfway = statuspanel::opacityOf(zone->typingBar());
    EXPECT_GT(halfway, 0.2);
    EXPECT_LT(halfway, 0.8);
    driver.advance(60);
    EXPECT_DOUBLE_EQ(zone->barOpacity(zone->typingBar()), 1.0);
    // The opacity effect has to be removed when the fade ends, since a widget that keeps a
    // graphics effect goes on being painted through it.
    EXPECT_FALSE(zone->typingBar()->graphicsEffect());

    // The results bar shows while typing is still active.
    zone->setTypingActive(true);
    settings.setShowResults(true);
    EXPECT_TRUE(zone->resultsBar()->isVisible());
    EXPECT_TRUE(zone->visibility().hairline);
    EXPECT_TRUE(zone->visibility().band);
    // Typing is still active here, so turning results off and the profile on is not enough to show
    // the stats bar. It appears when typing ends on the next line.
    settings.setShowResults(false);
    settings.setShowProfile(true);
    zone->setTypingActive(false);
    EXPECT_FALSE(zone->resultsBar()->isVisible());
    EXPECT_TRUE(zone->statsBar()->isVisible());
    EXPECT_FALSE(zone->typingBar()->isVisible());
}

TEST(StatusZone, DeleteAsksUnlessTheConfirmationIsSkipped)
{
    test::pinKitLook();
    UserDefaults defaults;
    AppViewModel settings(defaults);
    QStringList calls;
    StatusZoneActions actions;
    actions.deleteShownResult = [&] { calls << "delete"; };
    actions.confirmDeleteShownResult = [&] { calls << "confirm"; };
    // A null chooser is enough here, because the test presses nothing but the delete chip of the
    // results bar.
    StatusZone zone(&settings, nullptr, actions);
    const QString key = QStringLiteral("skipDeleteResultConfirmation");
    // The flag is kept in the standard store, not in the local object given to the settings. It is
    // removed here so a value left from elsewhere cannot decide the first press, and removed again
    // at the end.
    UserDefaults::standard().remove(key);
    zone.resultsBar()->deleteSession()->accessiblePress();
    EXPECT_TRUE(calls.isEmpty());  // no results shown
    settings.setShowResults(true);
    zone.resultsBar()->deleteSession()->accessiblePress();
    // The flag is read at each press, not once at construction. A missing key and an explicit
    // false both ask first, and true deletes directly, which gives confirm, delete, confirm.
    UserDefaults::standard().setBool(key, true);
    zone.resultsBar()->deleteSession()->accessiblePress();
    UserDefaults::standard().setBool(key, false);
    zone.resultsBar()->deleteSession()->accessiblePress();
    UserDefaults::standard().remove(key);
    EXPECT_EQ(calls, QStringList({"confirm", "delete", "confirm"}));
}
