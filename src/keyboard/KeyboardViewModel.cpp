/*
 * Works out which keys and fingers to light for the next character, given the keys held at the
 * moment. highlightNextCharacter turns the resolver's entry into raw sets, and
 * updateStepHighlights derives the active, dimmed and spent keys and the displayed fingers from
 * them; it runs when a character is highlighted and when the set of pressed keys changes.
 * deadKeyArmed_ carries the progress of a dead-key sequence from one key event to the next.
 * Separately, the times of recent keystrokes set how far hints are dimmed, and scheduled tasks
 * undo the dimming and the error flash.
 */
#include "keyboard/KeyboardViewModel.h"

#include "keyboard/KeycapLegends.h"
#include "platform/Observable.h"

#include <algorithm>
#include <cmath>

namespace tavlo {

namespace {

// The Shift key of the other hand or the AltGr key, and the finger that
// holds it.
struct ModifierKey {
    quint16 keyCode;
    Finger finger;
};

// The Shift opposite the striking hand, so that hand stays free for the key: a left-hand finger
// gets the right Shift held by the right pinky.
ModifierKey otherHandShift(Finger finger)
{
    return finger.isRightHand() ? ModifierKey{KeyboardViewModel::kLeftShift, Finger::leftPinky}
                                : ModifierKey{KeyboardViewModel::kRightShift, Finger::rightPinky};
}

// Only the right Alt (AltGr) reaches levels 3 and 4 on a PC, whichever hand
// strikes the character's key.
ModifierKey altGrKey()
{
    return ModifierKey{KeyboardViewModel::kRightOption, Finger::rightThumb};
}

// The Shift (first, taken on the other hand) and AltGr a key struck by
// `finger` needs: their keys join `next` (and `modifierKeys` when given), the
// fingers that hold them join `fingers`.
void addChordModifiers(Finger finger, bool shift, bool option, KeyCodeSet& next, FingerSet& fingers,
                       KeyCodeSet* modifierKeys)
{
    // A left-hand key that needs both levels adds kRightShift and kRightOption to `next`, and the
    // right pinky and right thumb to `fingers`. The modifiers are recorded apart only for a dead
    // key, whose step has to be told from that of the final key.
    const auto add = [&](ModifierKey modifier) {
        next.insert(modifier.keyCode);
        fingers.insert(modifier.finger);
        if (modifierKeys)
            modifierKeys->insert(modifier.keyCode);
    };
    if (shift)
        add(otherHandShift(finger));
    if (option)
        add(altGrKey());
}

// False for an empty set, so a caller for whom "no keys needed" differs from "none held yet" has
// to test for emptiness first.
bool anyHeld(const KeyCodeSet& keys, const KeyCodeSet& pressed)
{
    return std::any_of(keys.begin(), keys.end(), [&](quint16 k) { return pressed.contains(k); });
}

// Keys of `keys` outside `excluded`: whether there are any, and whether any
// of those is held. Spares building the difference on every keystroke.
bool anyOutside(const KeyCodeSet& keys, const KeyCodeSet& excluded)
{
    return std::any_of(keys.begin(), keys.end(), [&](quint16 k) { return !excluded.contains(k); });
}

bool anyHeldOutside(const KeyCodeSet& keys, const KeyCodeSet& excluded, const KeyCodeSet& pressed)
{
    return std::any_of(keys.begin(), keys.end(),
                       [&](quint16 k) { return !excluded.contains(k) && pressed.contains(k); });
}

// Finger sets as bits (1 << case): the overlay's sets are compared without
// building a set, and one is built only when it changed.
using FingerBits = quint16;

FingerBits bitOf(Finger finger)
{
    // The type has 16 bits, so case values must stay below 16; a higher one would be cut off by
    // the cast and never show up in a comparison.
    return FingerBits(1u << unsigned(Finger::Case(finger)));
}

FingerBits bitsOf(const FingerSet& fingers)
{
    FingerBits bits = 0;
    for (Finger f : fingers)
        bits |= bitOf(f);
    return bits;
}

void setFingersIfChanged(KeyboardViewModel* owner, FingerSet& member, FingerBits bits,
                         void (KeyboardViewModel::*changed)())
{
    // Each finger has its own bit, so equal bits mean equal sets whatever the order of insertion,
    // and nothing is built or emitted.
    if (bitsOf(member) == bits)
        return;
    FingerSet fingers;
    for (Finger f : Finger::allCases()) {
        if (bits & bitOf(f))
            fingers.insert(f);
    }
    setIfChanged(owner, member, std::move(fingers), changed);
}

// Takes `a` by value because unite changes the set it is called on.
KeyCodeSet united(KeyCodeSet a, const KeyCodeSet& b)
{
    return a.unite(b);
}

}  // namespace

KeyboardViewModel::KeyboardViewModel(Scheduler& scheduler, QObject* parent)
    : QObject(parent),
      scheduler_(scheduler),
      layout_(KeyboardLayoutDefinition::builtInDefault()),
      dimResetItem_(scheduler),
      errorResetItem_(scheduler)
{
}

KeyboardViewModel::~KeyboardViewModel() = default;

void KeyboardViewModel::setPressedKeyCodes(const KeyCodeSet& codes)
{
    if (setIfChanged(this, pressedKeyCodes_, codes, &KeyboardViewModel::pressedKeyCodesChanged))
        updateStepHighlights();
}

void KeyboardViewModel::setLayout(const KeyboardLayoutDefinition& layout)
{
    // highlightNextCharacter takes its fingers from this layout, so it has to be called after a
    // change of layout for the highlighted fingers to follow.
    layout_ = layout;
    Q_EMIT layoutChanged();
}

void KeyboardViewModel::setNextKeyCodes(const KeyCodeSet& codes)
{
    setIfChanged(this, nextKeyCodes_, codes, &KeyboardViewModel::nextKeyCodesChanged);
}

void KeyboardViewModel::setPrefersReducedMotion(bool reduced)
{
    setIfChanged(this, prefersReducedMotion_, reduced, &KeyboardViewModel::prefersReducedMotionChanged);
}

// Collects everything in locals and then stores it, so without a character, a resolver or an entry
// the empty locals clear the previous highlight. Example: a key struck by the left pinky that
// needs Shift gives next = {key, right Shift}, secondary = {key}, fingers = {left pinky, right
// pinky} and secondaryFingers = {left pinky}.
void KeyboardViewModel::highlightNextCharacter(const std::optional<QString>& character,
                                               const CharacterResolver* resolver)
{
    const CharacterResolver::ReverseInfo* entry = character && resolver ? resolver->reverseEntry(*character) : nullptr;

    KeyCodeSet next;
    KeyCodeSet secondary;
    KeyCodeSet deadKeys;
    KeyCodeSet deadModifiers;
    FingerSet fingers;
    FingerSet secondaryFingers;
    std::optional<OptionHint> hint;
    if (entry) {
        const auto& fingerOf = layout_.fingerByKeyCode();
        const quint16 key = entry->keyCode;
        // `secondary` holds the key struck last in a chord or dead-key sequence. It stays empty
        // for a plain keystroke, and updateStepHighlights tells the two apart by that.
        const bool indirect = !entry->isDirect() || entry->needsShift || entry->needsOption;
        next.insert(key);
        if (indirect)
            secondary.insert(key);

        if (key == CharacterResolver::kSpaceKeyCode) {
            // Either thumb strikes the space bar; it never takes a modifier.
            fingers = {Finger::leftThumb, Finger::rightThumb};
        } else if (const auto f = fingerOf.constFind(key); f != fingerOf.constEnd()) {
            // A key without a finger in this layout gets neither a finger nor its modifiers, since
            // the side of the Shift is chosen by the striking hand.
            fingers.insert(*f);
            if (indirect)
                secondaryFingers.insert(*f);
            addChordModifiers(*f, entry->needsShift, entry->needsOption, next, fingers, nullptr);
        }

        // The dead key picks its Shift by its own finger, so a sequence across both hands can put
        // both Shift keys into `next`. Only the dead key's modifiers also go into deadModifiers,
        // because they belong to the first step.
        if (entry->deadKeyCode) {
            const quint16 dead = *entry->deadKeyCode;
            next.insert(dead);
            deadKeys.insert(dead);
            if (const auto g = fingerOf.constFind(dead); g != fingerOf.constEnd()) {
                fingers.insert(*g);
                addChordModifiers(*g, entry->deadKeyNeedsShift, entry->deadKeyNeedsOption, next, fingers,
                                  &deadModifiers);
            }
        } else if (entry->needsOption) {
            // Reached only without a dead key: a sequence gives no option hint even when its final
            // key needs Option.
            hint = OptionHint{key, *character};
        }
    }

    setIfChanged(this, nextKeyCodes_, std::move(next), &KeyboardViewModel::nextKeyCodesChanged);
    // Disarmed on every call, not only when the next keys change: two equal
    // characters in a row (é é) need the dead key struck twice.
    setIfChanged(this, deadKeyArmed_, false, &KeyboardViewModel::deadKeyArmedChanged);
    setIfChanged(this, secondaryNextKeyCodes_, std::move(secondary), &KeyboardViewModel::secondaryNextKeyCodesChanged);
    setIfChanged(this, deadKeyNextCodes_, std::move(deadKeys), &KeyboardViewModel::deadKeyNextCodesChanged);
    setIfChanged(this, deadKeyModifierCodes_, std::move(deadModifiers),
                 &KeyboardViewModel::deadKeyModifierCodesChanged);
    setIfChanged(this, highlightedFingers_, std::move(fingers), &KeyboardViewModel::highlightedFingersChanged);
    setIfChanged(this, secondaryFingers_, std::move(secondaryFingers), &KeyboardViewModel::secondaryFingersChanged);
    setIfChanged(this, nextOptionHint_, std::move(hint), &KeyboardViewModel::nextOptionHintChanged);
    // Runs last because it reads the members stored above, and on every call because the dead key
    // was disarmed even if no set changed.
    updateStepHighlights();
}

void KeyboardViewModel::updateStepHighlights()
{
    const KeyCodeSet& pressed = pressedKeyCodes_;
    const KeyCodeSet& next = nextKeyCodes_;
    const KeyCodeSet& secondary = secondaryNextKeyCodes_;
    const KeyCodeSet& deadKeys = deadKeyNextCodes_;
    const KeyCodeSet& deadModifiers = deadKeyModifierCodes_;

    // Armed before the rows below are judged, so the press of the dead key itself already moves
    // the highlight on. The flag stays set after the key is released; otherwise letting go would
    // lead back to the first step.
    if (!deadKeys.isEmpty() && !deadKeyArmed_ && anyHeld(deadKeys, pressed))
        setIfChanged(this, deadKeyArmed_, true, &KeyboardViewModel::deadKeyArmedChanged);

    // The first matching row decides.
    KeyCodeSet active;
    KeyCodeSet dimmed;
    KeyCodeSet spent;
    if (deadKeys.isEmpty()) {
        // Here next minus secondary is the chord's modifiers, or for a plain
        // keystroke the key itself, which lights none of the three sets.
        if (anyHeldOutside(next, secondary, pressed))
            active = secondary;
        else if (anyOutside(next, secondary))
            dimmed = secondary;
    } else if (!deadKeyArmed_) {
        // Example with dead key D, its Shift S and final key B. With nothing held, S is active and
        // D and B are dimmed; with S held, D is active and B and S are dimmed; once D goes down,
        // the last branch makes B active, with D and S both dimmed and spent.
        if (!deadModifiers.isEmpty() && !anyHeld(deadModifiers, pressed)) {
            active = deadModifiers;
            dimmed = united(deadKeys, secondary);
        } else {
            active = deadKeys;
            dimmed = united(secondary, deadModifiers);
        }
    } else {
        active = secondary;
        dimmed = united(deadKeys, deadModifiers);
        spent = dimmed;
    }

    // True when the final key is the one to strike now, which includes the time after a dead key
    // is armed. The test for emptiness is needed because all_of is true for an empty set, and a
    // plain keystroke would then count as a held chord.
    const bool chordHeld = !secondary.isEmpty() && std::all_of(secondary.begin(), secondary.end(), [&](quint16 k) {
        return active.contains(k);
    });

    // Fingers on wrong keys: held keys that are neither modifiers nor part of
    // the next keystroke. The wrong-hand Shift is a modifier, so it counts
    // for nothing.
    FingerBits wrong = 0;
    const auto& fingerOf = layout_.fingerByKeyCode();
    const KeyCodeSet& modifiers = KeycapLegends::modifierKeyCodes();
    for (quint16 key : pressed) {
        if (modifiers.contains(key) || next.contains(key))
            continue;
        // A held key without a finger in this layout adds nothing, so it does not count as wrong
        // below.
        if (const auto f = fingerOf.constFind(key); f != fingerOf.constEnd())
            wrong |= bitOf(*f);
    }
    const FingerBits highlighted = bitsOf(highlightedFingers_);
    const FingerBits displayed = highlighted | wrong;
    // With a wrong key held, the expected fingers turn secondary and the wrong ones stand out. If
    // the left index is expected and the right index holds a wrong key, both are displayed and the
    // left is secondary; if the left index itself holds the wrong key, it is displayed and nothing
    // is secondary. Without a wrong key, the final key's finger is secondary until its turn comes.
    FingerBits displayedSecondary = 0;
    if (wrong != 0)
        displayedSecondary = highlighted & ~wrong;
    else if (!chordHeld)
        displayedSecondary = bitsOf(secondaryFingers_);

    // The local sets are moved from here on, so whatever reads `active`, as chordHeld does, has to
    // be computed above.
    setIfChanged(this, activeNextKeyCodes_, std::move(active), &KeyboardViewModel::activeNextKeyCodesChanged);
    setIfChanged(this, dimmedNextKeyCodes_, std::move(dimmed), &KeyboardViewModel::dimmedNextKeyCodesChanged);
    setIfChanged(this, spentStepCodes_, std::move(spent), &KeyboardViewModel::spentStepCodesChanged);
    setIfChanged(this, chordModifierHeld_, chordHeld, &KeyboardViewModel::chordModifierHeldChanged);
    setFingersIfChanged(this, displayedFingers_, displayed, &KeyboardViewModel::displayedFingersChanged);
    setFingersIfChanged(this, displayedSecondaryFingers_, displayedSecondary,
                        &KeyboardViewModel::displayedSecondaryFingersChanged);
}

void KeyboardViewModel::keyDown(quint16 keyCode)
{
    const qsizetype before = pressedKeyCodes_.size();
    pressedKeyCodes_.insert(keyCode);
    Q_EMIT pressedKeyCodesChanged();
    // A repeated press of a held key leaves the size unchanged. The signal above still goes out,
    // but the derived sets need no new run.
    if (pressedKeyCodes_.size() != before)
        updateStepHighlights();
}

void KeyboardViewModel::releaseAllKeys()
{
    // Disarmed before the keys are cleared, because clearing them runs updateStepHighlights; in
    // the other order it would still show the dead key as spent.
    setIfChanged(this, deadKeyArmed_, false, &KeyboardViewModel::deadKeyArmedChanged);
    if (!pressedKeyCodes_.isEmpty())
        setPressedKeyCodes({});
}

void KeyboardViewModel::flashError(quint16 keyCode)
{
    setIfChanged(this, errorKeyCode_, std::optional<quint16>(keyCode), &KeyboardViewModel::errorKeyCodeChanged);
    errorResetItem_.schedule(kErrorResetDelay, [this, keyCode] {
        // Clears only the error this task was scheduled for; if another key's error has taken its
        // place, that one stays.
        if (errorKeyCode_ == keyCode)
            setIfChanged(this, errorKeyCode_, std::nullopt, &KeyboardViewModel::errorKeyCodeChanged);
    });
}

void KeyboardViewModel::recordKeystroke()
{
    const double now = scheduler_.clock().now();
    QList<double>& times = recentKeystrokeTimes_;
    // A pause longer than kKeystrokeGap starts a new run, so idle time does not enter the speed. A
    // pause of exactly that length continues the run.
    if (!times.isEmpty() && now - times.last() > kKeystrokeGap)
        times.clear();
    times.append(now);
    if (times.size() > kMaxKeystrokeTimes)
        times.remove(0, times.size() - kMaxKeystrokeTimes);
    Q_EMIT recentKeystrokeTimesChanged();

    const qsizetype n = times.size();
    // Speed needs at least three strokes, so the first two of a run leave the factor as it is. k
    // times enclose k-1 intervals, hence k-1 over the span; the 12 turns strokes per second into
    // words per minute at five strokes a word (60 / 5). Strokes 0.3 s apart give 40 and so a
    // factor of 0.75.
    if (n >= 3) {
        const qsizetype k = std::min<qsizetype>(n, kSpeedWindow);
        const double span = now - times.at(n - k);
        // Strokes with the same time would divide by zero, so the factor is then left alone.
        if (span > 0)
            setHintDimFactor(dimFactorForSpeed(double(k - 1) / span * 12.0), false);
    }

    // The motion preference is read when the task runs, not when it is scheduled, so a change in
    // between still counts.
    dimResetItem_.schedule(kHintResetDelay, [this] { setHintDimFactor(0, !prefersReducedMotion_); });
}

void KeyboardViewModel::resetHintDimming()
{
    // Cancelled first so that a reset scheduled by an earlier keystroke does not fire after this
    // one.
    dimResetItem_.cancel();
    recentKeystrokeTimes_.clear();
    Q_EMIT recentKeystrokeTimesChanged();
    setHintDimFactor(0, false);
}

double KeyboardViewModel::dimFactorForSpeed(double wordsPerMinute)
{
    // Maps 25 to 0 and 45 to 1, with steps of one eighth between. For 33, x is 0.4, times 8 is
    // 3.2, rounded 3, so the result is 0.375. Speeds below 26.25 round down to 0.
    const double x = (wordsPerMinute - 25.0) / 20.0;
    if (x >= 1.0)
        return 1.0;
    // std::round takes halves away from zero.
    return std::round(std::max(x, 0.0) * 8.0) / 8.0;
}

void KeyboardViewModel::setHintDimFactor(double factor, bool animated)
{
    // Exact comparison works because the factors are multiples of one eighth, which a double holds
    // exactly. Small changes of speed within a step therefore end here without a signal.
    if (hintDimFactor_ == factor)
        return;
    // Set before the signal so that a slot reads the flag belonging to this change.
    hintDimChangeAnimated_ = animated;
    hintDimFactor_ = factor;
    Q_EMIT hintDimFactorChanged();
}

}  // namespace tavlo
