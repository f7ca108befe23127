#include "keyboard/KeyboardViewModel.h"
#include "KeyMappings.h"
#include "keyboard/KeycapLegends.h"
#include "keyboard/LogicalKeyboardLayout.h"
#include "keyboard/PhysicalKeySet.h"
#include "platform/Clock.h"
#include "platform/Scheduler.h"
#include "support/ChangeLog.h"

#include <QMetaProperty>
#include <QSignalSpy>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

using namespace tavlo;
using tavlo::test::ChangeLog;
using tavlo::test::key;

namespace {

using F = Finger;
using Mapping = LogicalKeyboardLayout::KeyMapping;

// The built-in layout with some keys replaced or added.
CharacterResolver builtInWith(const QList<Mapping>& changes)
{
    LogicalKeyboardLayout layout = LogicalKeyboardLayout::builtIn();
    layout.keys.append(changes);  // a later mapping of a code wins
    return CharacterResolver(layout);
}

class KeyboardViewModelTest : public ::testing::Test {
protected:
    void highlight(const char* character, const CharacterResolver& with)
    {
        model.highlightNextCharacter(QString::fromUtf8(character), &with);
    }
    void highlight(const char* character) { highlight(character, builtIn); }
    void release() { model.setPressedKeyCodes({}); }

    // The step sets and the fingers the overlay shows, in one line:
    // "A{0} D{14 61} X{} chord" and "| strong{...} weak{...}".
    QString steps() const
    {
        return "A" + list(model.activeNextKeyCodes()) + " D" + list(model.dimmedNextKeyCodes()) + " X"
               + list(model.spentStepCodes()) + (model.chordModifierHeld() ? " chord" : "")
               + (model.deadKeyArmed() ? " armed" : "");
    }
    QString overlay() const
    {
        return "strong" + fingers(model.displayedFingers()) + " weak" + fingers(model.displayedSecondaryFingers());
    }

    static QString list(const KeyCodeSet& codes)
    {
        QList<quint16> sorted(codes.begin(), codes.end());
        std::sort(sorted.begin(), sorted.end());
        QStringList parts;
        for (quint16 c : sorted)
            parts.append(QString::number(c));
        return '{' + parts.join(' ') + '}';
    }
    static QString fingers(const FingerSet& set)
    {
        QStringList parts;
        for (Finger f : Finger::allCases()) {
            if (set.contains(f))
                parts.append(f.rawValue());
        }
        return '{' + parts.join(' ') + '}';
    }

    ManualClock clock{1000.0};
    ManualScheduler scheduler{clock};
    KeyboardViewModel model{scheduler};
    CharacterResolver builtIn{LogicalKeyboardLayout::builtIn()};
};

TEST_F(KeyboardViewModelTest, CapitalOnALeftHandKeyWaitsForTheRightShift)
{
    highlight("A");
    EXPECT_EQ(list(model.nextKeyCodes()), "{0 60}");
    EXPECT_EQ(list(model.secondaryNextKeyCodes()), "{0}");
    EXPECT_EQ(fingers(model.highlightedFingers()), "{leftPinky rightPinky}");
    EXPECT_EQ(fingers(model.secondaryFingers()), "{leftPinky}");
    EXPECT_EQ(model.nextOptionHint(), std::nullopt);

    const QString waiting = "A{} D{0} X{}";
    const QString waitingOverlay = "strong{leftPinky rightPinky} weak{leftPinky}";
    EXPECT_EQ(steps(), waiting);
    EXPECT_EQ(overlay(), waitingOverlay);

    model.keyDown(KeyboardViewModel::kRightShift);
    EXPECT_EQ(steps(), "A{0} D{} X{} chord");
    EXPECT_EQ(overlay(), "strong{leftPinky rightPinky} weak{}");

    // The same hand's Shift neither activates the key nor counts as wrong,
    // and the letter's own key held alone does not stand for the chord.
    for (quint16 held : {KeyboardViewModel::kLeftShift, quint16(0)}) {
        SCOPED_TRACE(held);
        model.setPressedKeyCodes({held});
        EXPECT_EQ(steps(), waiting);
        EXPECT_EQ(overlay(), waitingOverlay);
    }
}

TEST_F(KeyboardViewModelTest, NextKeysFingersAndOptionHints)
{
    const CharacterResolver resolver = builtInWith({
        key(14, "e", {}, "\u20AC"),            // € with Option on a left-hand key
        key(31, "o", {}, "\u00F8", "\u00D8"),  // Ø with Shift+Option on a right-hand key
        key(49, " ", "\u2423"),                // ␣ with Shift+Space
        key(105, "\u00B6", "\u00A4"),          // a key the keyboard has no finger for
        key(106, "\u00B4"),                    // a dead acute without a finger
        key(12, "q", {}, "\u03B9"),            // ι only through Option
        key(39, "'", "\"", "\u00A8"),          // Option diaeresis on a right-hand key
    });
    struct Case {
        const char* character;
        const char* next;
        const char* secondary;
        const char* fingers;
        const char* secondaryFingers;
        const char* deadKeys;
        const char* deadModifiers;
        std::optional<quint16> hintKey;
    };
    const Case cases[] = {
        {"a", "{0}", "{}", "{leftPinky}", "{}", "{}", "{}", {}},
        {"J", "{38 56}", "{38}", "{leftPinky rightIndex}", "{rightIndex}", "{}", "{}", {}},
        {"\u20AC", "{14 61}", "{14}", "{leftMiddle rightThumb}", "{leftMiddle}", "{}", "{}", 14},
        // Shift on the other hand; AltGr always, even for a right-hand key.
        {"\u00D8", "{31 56 61}", "{31}", "{leftPinky rightThumb rightRing}", "{rightRing}", "{}", "{}", 31},
        // The space bar: both thumbs and never a modifier.
        {" ", "{49}", "{}", "{leftThumb rightThumb}", "{}", "{}", "{}", {}},
        {"\u2423", "{49}", "{49}", "{leftThumb rightThumb}", "{}", "{}", "{}", {}},
        // No finger for the key: no Shift either.
        {"\u00A4", "{105}", "{105}", "{}", "{}", "{}", "{}", {}},
        // A dead key without a finger: the character's key alone is fingered.
        {"\u00E9", "{14 106}", "{14}", "{leftMiddle}", "{leftMiddle}", "{106}", "{}", {}},
        // A dead key needing Option: no option hint, even though the dead
        // key's modifier is Option.
        {"\u00E4", "{0 39 61}", "{0}", "{leftPinky rightThumb rightPinky}", "{leftPinky}", "{39}", "{61}", {}},
        // Option for the character's own key after a dead key: still none.
        {"\u03CA", "{12 39 61}", "{12}", "{leftPinky rightThumb rightPinky}", "{leftPinky}", "{39}", "{61}", {}},
        // A dead-key character: its dead key, then the space bar.
        {"^", "{22 49 56}", "{49}", "{leftPinky leftThumb rightThumb rightIndex}", "{}", "{22}", "{56}", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.character);
        highlight(c.character, resolver);
        EXPECT_EQ(list(model.nextKeyCodes()), c.next);
        EXPECT_EQ(list(model.secondaryNextKeyCodes()), c.secondary);
        EXPECT_EQ(fingers(model.highlightedFingers()), c.fingers);
        EXPECT_EQ(fingers(model.secondaryFingers()), c.secondaryFingers);
        EXPECT_EQ(list(model.deadKeyNextCodes()), c.deadKeys);
        EXPECT_EQ(list(model.deadKeyModifierCodes()), c.deadModifiers);
        if (c.hintKey)
            EXPECT_EQ(model.nextOptionHint(),
                      (KeyboardViewModel::OptionHint{*c.hintKey, QString::fromUtf8(c.character)}));
        else
            EXPECT_EQ(model.nextOptionHint(), std::nullopt);
    }
}

TEST_F(KeyboardViewModelTest, NothingToTypeClearsEveryHighlight)
{
    const auto cleared = [&] {
        return model.nextKeyCodes().isEmpty() && model.secondaryNextKeyCodes().isEmpty()
               && model.deadKeyNextCodes().isEmpty() && model.deadKeyModifierCodes().isEmpty()
               && model.highlightedFingers().isEmpty() && model.secondaryFingers().isEmpty()
               && model.displayedFingers().isEmpty() && !model.nextOptionHint() && steps() == "A{} D{} X{}";
    };
    const CharacterResolver withHint = builtInWith({key(14, "e", {}, "\u20AC")});
    for (int way = 0; way < 3; ++way) {
        SCOPED_TRACE(way);
        highlight("\u20AC", withHint);
        ASSERT_FALSE(cleared());
        if (way == 0)
            highlight("\u2603");  // no key types it
        else if (way == 1)
            model.highlightNextCharacter(std::nullopt, &builtIn);  // end of the text
        else
            model.highlightNextCharacter(QStringLiteral("a"), nullptr);
        EXPECT_TRUE(cleared());
    }
}

TEST_F(KeyboardViewModelTest, DeadKeyNeedingOptionLightsItsThreeSteps)
{
    // Option+E is a dead acute, as on a Mac.
    const CharacterResolver resolver = builtInWith({key(14, "e", {}, "\u00B4")});
    highlight("\u00E1", resolver);
    EXPECT_EQ(list(model.nextKeyCodes()), "{0 14 61}");
    EXPECT_EQ(steps(), "A{61} D{0 14} X{}");

    model.keyDown(KeyboardViewModel::kRightOption);
    EXPECT_EQ(steps(), "A{14} D{0 61} X{}");

    model.keyDown(14);
    EXPECT_EQ(steps(), "A{0} D{14 61} X{14 61} chord armed");
    // Held keys of the keystroke itself are no wrong keys.
    EXPECT_EQ(overlay(), "strong{leftPinky leftMiddle rightThumb} weak{}");

    // Letting go of the dead key keeps it spent until the letter is typed.
    release();
    EXPECT_EQ(steps(), "A{0} D{14 61} X{14 61} chord armed");
}

TEST_F(KeyboardViewModelTest, SameDeadKeySequenceTwiceNeedsTheDeadKeyAgain)
{
    const CharacterResolver resolver = builtInWith({key(39, "\u00B4", "\"")});
    highlight("\u00E9", resolver);
    const QString deadKeyFirst = "A{39} D{14} X{}";
    EXPECT_EQ(steps(), deadKeyFirst);

    model.keyDown(39);
    release();
    EXPECT_EQ(steps(), "A{14} D{39} X{39} chord armed");
    model.keyDown(14);
    release();

    // The cursor moves on to a second é: the dead key comes first again.
    highlight("\u00E9", resolver);
    EXPECT_EQ(steps(), deadKeyFirst);

    // A resign while armed disarms too.
    model.keyDown(39);
    ASSERT_TRUE(model.deadKeyArmed());
    model.releaseAllKeys();
    EXPECT_EQ(steps(), deadKeyFirst);
}

TEST_F(KeyboardViewModelTest, WrongKeysShowTheirFingersStrongly)
{
    highlight("a");
    model.keyDown(38);  // j, not part of the next keystroke
    EXPECT_EQ(overlay(), "strong{leftPinky rightIndex} weak{leftPinky}");

    // Modifiers never count as wrong keys: the right Super and Menu, which
    // have fingers, included.
    model.setPressedKeyCodes({KeyboardViewModel::kRightOption, 55, 62, KeycapLegends::kMenuKeyCode});
    EXPECT_EQ(overlay(), "strong{leftPinky} weak{}");
}

TEST_F(KeyboardViewModelTest, NotifiesOnlyWhatChanged)
{
    ChangeLog log(model);

    // Releasing with nothing held and nothing armed is silent.
    model.releaseAllKeys();
    EXPECT_EQ(log.take(), QStringList());

    // The same highlight twice: the second notifies nothing.
    highlight("A");
    EXPECT_FALSE(log.take().isEmpty());
    highlight("A");
    EXPECT_EQ(log.take(), QStringList());

    // keyDown always announces the pressed set; a repeat changes nothing else.
    model.keyDown(KeyboardViewModel::kRightShift);
    EXPECT_EQ(log.take(), (QStringList{"pressedKeyCodes", "activeNextKeyCodes", "dimmedNextKeyCodes",
                                       "chordModifierHeld", "displayedSecondaryFingers"}));
    model.keyDown(KeyboardViewModel::kRightShift);
    EXPECT_EQ(log.take(), QStringList{"pressedKeyCodes"});
    model.setPressedKeyCodes({KeyboardViewModel::kRightShift});
    EXPECT_EQ(log.take(), QStringList());

    // Layout assignments always notify; plain settable flags only on change.
    model.setLayout(model.layout());
    model.setPrefersReducedMotion(false);
    EXPECT_EQ(log.take(), QStringList{"layout"});
    model.setPrefersReducedMotion(true);
    EXPECT_EQ(log.take(), QStringList{"prefersReducedMotion"});
}

TEST_F(KeyboardViewModelTest, ErrorFlashLastsFromTheLatestFlash)
{
    model.flashError(0);
    scheduler.advance(0.5);
    model.flashError(11);
    EXPECT_EQ(model.errorKeyCode(), 11);
    scheduler.advance(0.69);  // the first flash's reset would have run by now
    EXPECT_EQ(model.errorKeyCode(), 11);
    scheduler.advance(0.02);
    EXPECT_EQ(model.errorKeyCode(), std::nullopt);

    // The same key flashed again keeps it marked 0.7 s from the new flash.
    model.flashError(5);
    scheduler.advance(0.6);
    model.flashError(5);
    scheduler.advance(0.6);
    EXPECT_EQ(model.errorKeyCode(), 5);
    scheduler.advance(0.2);
    EXPECT_EQ(model.errorKeyCode(), std::nullopt);
}

TEST_F(KeyboardViewModelTest, DestroyedModelLeavesNoPendingWork)
{
    auto owned = std::make_unique<KeyboardViewModel>(scheduler);
    owned->flashError(3);
    owned->recordKeystroke();
    EXPECT_EQ(scheduler.pendingCount(), 2u);
    owned.reset();
    EXPECT_EQ(scheduler.pendingCount(), 0u);
    scheduler.advance(2.0);
}

TEST_F(KeyboardViewModelTest, DimFactorForSpeed)
{
    const std::pair<double, double> cases[] = {
        {0, 0}, {25, 0}, {26.25, 0.125}, {27.4, 0.125}, {35, 0.5}, {44, 1}, {45, 1}, {90, 1},
    };
    for (const auto& [speed, factor] : cases) {
        SCOPED_TRACE(speed);
        EXPECT_EQ(KeyboardViewModel::dimFactorForSpeed(speed), factor);
    }
}

TEST_F(KeyboardViewModelTest, HintsDimWithSpeedFromTheThirdKeystroke)
{
    // Evenly spaced keystrokes: interval i seconds is 12 / i words a minute.
    const std::pair<double, double> runs[] = {{0.48, 0}, {0.4, 0.25}, {12.0 / 35, 0.5}, {12.0 / 45, 1}};
    for (const auto& [interval, factor] : runs) {
        SCOPED_TRACE(interval);
        model.resetHintDimming();
        model.recordKeystroke();
        scheduler.advance(interval);
        model.recordKeystroke();
        EXPECT_EQ(model.hintDimFactor(), 0);
        scheduler.advance(interval);
        model.recordKeystroke();
        EXPECT_EQ(model.hintDimFactor(), factor);
    }

    // A pause over 0.7 s starts the list afresh and leaves the factor; the
    // window is the last ten of at most twenty times.
    model.resetHintDimming();
    for (int i = 0; i < 25; ++i) {
        model.recordKeystroke();
        scheduler.advance(i < 15 ? 0.1 : 0.2);
    }
    EXPECT_EQ(model.recentKeystrokeTimes().size(), 20);
    EXPECT_EQ(model.hintDimFactor(), 1);  // 9 intervals of 0.2 s: 60 wpm
    scheduler.advance(0.6);               // 0.8 s after the last keystroke
    model.recordKeystroke();
    EXPECT_EQ(model.recentKeystrokeTimes(), QList<double>{clock.now()});
    EXPECT_EQ(model.hintDimFactor(), 1);
}

TEST_F(KeyboardViewModelTest, HintsReturnOneSecondAfterTheLastKeystroke)
{
    for (bool reduced : {false, true}) {
        SCOPED_TRACE(reduced);
        model.setPrefersReducedMotion(reduced);
        for (int i = 0; i < 3; ++i) {
            model.recordKeystroke();
            scheduler.advance(0.2);
        }
        ASSERT_EQ(model.hintDimFactor(), 1);
        scheduler.advance(0.79);
        EXPECT_EQ(model.hintDimFactor(), 1);
        QSignalSpy changed(&model, &KeyboardViewModel::hintDimFactorChanged);
        scheduler.advance(0.02);
        EXPECT_EQ(model.hintDimFactor(), 0);
        EXPECT_EQ(changed.count(), 1);
        EXPECT_EQ(model.hintDimChangeAnimated(), !reduced);
        // The return leaves the times; the next keystroke, after the pause,
        // empties them.
        EXPECT_EQ(model.recentKeystrokeTimes().size(), 3);
        scheduler.advance(1.0);
    }
}

TEST_F(KeyboardViewModelTest, ResetHintDimmingIsImmediateAndCancelsTheReturn)
{
    for (int i = 0; i < 3; ++i) {
        model.recordKeystroke();
        scheduler.advance(0.2);
    }
    ASSERT_EQ(model.hintDimFactor(), 1);
    model.resetHintDimming();
    EXPECT_EQ(model.hintDimFactor(), 0);
    EXPECT_FALSE(model.hintDimChangeAnimated());
    EXPECT_TRUE(model.recentKeystrokeTimes().isEmpty());
    EXPECT_EQ(scheduler.pendingCount(), 0u);

    QSignalSpy times(&model, &KeyboardViewModel::recentKeystrokeTimesChanged);
    QSignalSpy factor(&model, &KeyboardViewModel::hintDimFactorChanged);
    model.resetHintDimming();
    EXPECT_EQ(times.count(), 1);  // the list always announces itself
    EXPECT_EQ(factor.count(), 0);
}

}  // namespace
