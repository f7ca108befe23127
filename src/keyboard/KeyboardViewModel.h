#pragma once

#include "keyboard/CharacterResolver.h"
#include "keyboard/Finger.h"
#include "keyboard/KeyboardLayoutDefinition.h"
#include "platform/Scheduler.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <optional>

namespace tavlo {

using KeyCodeSet = QSet<quint16>;
using FingerSet = QSet<Finger>;

// The state behind the on-screen keyboard and the hand overlay: the keys
// held now, the keys of the next keystroke (the character's key, the Shift
// or Option it needs, the dead key to strike first and that key's
// modifiers), which of them is to be pressed now and which come later, the
// key that just typed a wrong character, the fingers to show, and how far
// the hints are dimmed as the typist speeds up.
//
// Knows nothing of the text: it is told the expected character through
// highlightNextCharacter(). Lives on the GUI thread. Every property has its
// own change signal and notifies only on a real change, except `layout`
// (every assignment notifies), keyDown() (always announces the pressed set)
// and the keystroke list (every append or reset notifies). The two delayed
// effects, the error reset and the return of the hints, run through the
// scheduler; a new one replaces the pending one, and destroying the model
// cancels both.
class KeyboardViewModel final : public QObject {
    Q_OBJECT
    Q_PROPERTY(
        tavlo::KeyCodeSet pressedKeyCodes READ pressedKeyCodes WRITE setPressedKeyCodes NOTIFY pressedKeyCodesChanged)
    Q_PROPERTY(tavlo::KeyCodeSet nextKeyCodes READ nextKeyCodes NOTIFY nextKeyCodesChanged)
    Q_PROPERTY(tavlo::KeyCodeSet secondaryNextKeyCodes READ secondaryNextKeyCodes NOTIFY secondaryNextKeyCodesChanged)
    Q_PROPERTY(tavlo::KeyCodeSet deadKeyNextCodes READ deadKeyNextCodes NOTIFY deadKeyNextCodesChanged)
    Q_PROPERTY(tavlo::KeyCodeSet deadKeyModifierCodes READ deadKeyModifierCodes NOTIFY deadKeyModifierCodesChanged)
    Q_PROPERTY(tavlo::KeyCodeSet activeNextKeyCodes READ activeNextKeyCodes NOTIFY activeNextKeyCodesChanged)
    Q_PROPERTY(tavlo::KeyCodeSet dimmedNextKeyCodes READ dimmedNextKeyCodes NOTIFY dimmedNextKeyCodesChanged)
    Q_PROPERTY(tavlo::KeyCodeSet spentStepCodes READ spentStepCodes NOTIFY spentStepCodesChanged)
    Q_PROPERTY(std::optional<quint16> errorKeyCode READ errorKeyCode NOTIFY errorKeyCodeChanged)
    Q_PROPERTY(tavlo::FingerSet highlightedFingers READ highlightedFingers NOTIFY highlightedFingersChanged)
    Q_PROPERTY(tavlo::FingerSet secondaryFingers READ secondaryFingers NOTIFY secondaryFingersChanged)
    Q_PROPERTY(bool chordModifierHeld READ chordModifierHeld NOTIFY chordModifierHeldChanged)
    Q_PROPERTY(bool deadKeyArmed READ deadKeyArmed NOTIFY deadKeyArmedChanged)
    Q_PROPERTY(tavlo::FingerSet displayedFingers READ displayedFingers NOTIFY displayedFingersChanged)
    Q_PROPERTY(tavlo::FingerSet displayedSecondaryFingers READ displayedSecondaryFingers NOTIFY
                   displayedSecondaryFingersChanged)
    Q_PROPERTY(std::optional<tavlo::KeyboardViewModel::OptionHint> nextOptionHint READ nextOptionHint NOTIFY
                   nextOptionHintChanged)
    Q_PROPERTY(tavlo::KeyboardLayoutDefinition layout READ layout WRITE setLayout NOTIFY layoutChanged)
    Q_PROPERTY(double hintDimFactor READ hintDimFactor NOTIFY hintDimFactorChanged)
    Q_PROPERTY(bool prefersReducedMotion READ prefersReducedMotion WRITE setPrefersReducedMotion NOTIFY
                   prefersReducedMotionChanged)
    Q_PROPERTY(QList<double> recentKeystrokeTimes READ recentKeystrokeTimes NOTIFY recentKeystrokeTimesChanged)

public:
    // Shown on the key of a character typed with Option (and no dead key).
    struct OptionHint {
        quint16 keyCode = 0;
        QString glyph;
        friend bool operator==(const OptionHint&, const OptionHint&) = default;
    };

    static constexpr quint16 kLeftShift = 56;
    static constexpr quint16 kRightShift = 60;
    static constexpr quint16 kLeftOption = 58;
    static constexpr quint16 kRightOption = 61;
    // A wrong key stays marked this long after its latest flash.
    static constexpr double kErrorResetDelay = 0.7;
    // The hints return to full strength this long after the last keystroke,
    // fading back over kHintReturnAnimationDuration unless motion is reduced.
    static constexpr double kHintResetDelay = 1.0;
    static constexpr double kHintReturnAnimationDuration = 1.0;
    // A longer pause starts the speed measurement afresh.
    static constexpr double kKeystrokeGap = 0.7;
    static constexpr int kMaxKeystrokeTimes = 20;
    // The speed is measured over at most this many of the latest keystrokes.
    static constexpr int kSpeedWindow = 10;

    // "Now" for the keystroke times is the scheduler's clock.
    explicit KeyboardViewModel(Scheduler& scheduler = Scheduler::gui(), QObject* parent = nullptr);
    ~KeyboardViewModel() override;

    const KeyCodeSet& pressedKeyCodes() const { return pressedKeyCodes_; }
    // Runs updateStepHighlights() when the set changes.
    void setPressedKeyCodes(const KeyCodeSet& codes);
    const KeyCodeSet& nextKeyCodes() const { return nextKeyCodes_; }
    // Marks keys as the next ones to press without a character (a preview
    // that points at one key); notifies only when the set differs.
    void setNextKeyCodes(const KeyCodeSet& codes);
    // The character's own key when a modifier or a dead key comes first.
    const KeyCodeSet& secondaryNextKeyCodes() const { return secondaryNextKeyCodes_; }
    const KeyCodeSet& deadKeyNextCodes() const { return deadKeyNextCodes_; }
    const KeyCodeSet& deadKeyModifierCodes() const { return deadKeyModifierCodes_; }
    // Of a multi-key keystroke: the keys to press now, those that come later
    // (drawn dimmed), and the dead-key step already struck.
    const KeyCodeSet& activeNextKeyCodes() const { return activeNextKeyCodes_; }
    const KeyCodeSet& dimmedNextKeyCodes() const { return dimmedNextKeyCodes_; }
    const KeyCodeSet& spentStepCodes() const { return spentStepCodes_; }
    std::optional<quint16> errorKeyCode() const { return errorKeyCode_; }
    const FingerSet& highlightedFingers() const { return highlightedFingers_; }
    const FingerSet& secondaryFingers() const { return secondaryFingers_; }
    // The chord's modifier (or the dead-key step) is done: the character's
    // own key is the one to press now.
    bool chordModifierHeld() const { return chordModifierHeld_; }
    bool deadKeyArmed() const { return deadKeyArmed_; }
    // What the hand overlay shows: strong, and in the weaker style.
    const FingerSet& displayedFingers() const { return displayedFingers_; }
    const FingerSet& displayedSecondaryFingers() const { return displayedSecondaryFingers_; }
    const std::optional<OptionHint>& nextOptionHint() const { return nextOptionHint_; }
    const KeyboardLayoutDefinition& layout() const { return layout_; }
    // Every assignment notifies. The highlights are recomputed by the next
    // highlightNextCharacter(), which the owner calls with the new resolver.
    void setLayout(const KeyboardLayoutDefinition& layout);
    // 0 (full hints) to 1 (most dimmed), in eighths.
    double hintDimFactor() const { return hintDimFactor_; }
    // Whether the latest change of hintDimFactor should be animated: true
    // only for the delayed return to 0 without reduced motion, which views
    // fade over kHintReturnAnimationDuration with an ease-out curve. Read it
    // in the hintDimFactorChanged handler.
    bool hintDimChangeAnimated() const { return hintDimChangeAnimated_; }
    bool prefersReducedMotion() const { return prefersReducedMotion_; }
    void setPrefersReducedMotion(bool reduced);
    // Absolute times (the scheduler clock's now()) of the latest keystrokes,
    // oldest first, at most kMaxKeystrokeTimes.
    const QList<double>& recentKeystrokeTimes() const { return recentKeystrokeTimes_; }

    // Recomputes the next-key sets, fingers and option hint for the expected
    // character (none at the end of the text) through `resolver` (null when
    // there is none); an absent character or resolver, or a character the
    // resolver cannot type, clears them. Always disarms the dead key: this
    // runs when the cursor moves or a text or resolver is installed, never
    // between a dead key and its letter, so a pending arm is never the new
    // character's. Then runs updateStepHighlights().
    void highlightNextCharacter(const std::optional<QString>& character, const CharacterResolver* resolver);
    // Derives the active, dimmed and spent sets, chordModifierHeld and the
    // displayed fingers from the held keys and the next keystroke; arms the
    // dead key once it is held.
    void updateStepHighlights();
    // Adds a held key (the pressed set always notifies) and recomputes when
    // it was not held yet.
    void keyDown(quint16 keyCode);
    // Disarms the dead key and releases every key; notifies nobody when
    // there is nothing to do.
    void releaseAllKeys();
    // Marks the key that typed a wrong character for kErrorResetDelay; a
    // later flash replaces it and restarts the delay.
    void flashError(quint16 keyCode);
    // Records a keystroke for hint dimming and (re)schedules the return of
    // the hints kHintResetDelay from now.
    void recordKeystroke();
    // Full hints at once, no animation, no pending return, no keystroke times.
    void resetHintDimming();

    // The dimming for a typing speed in words per minute: 0 up to 25, 1 from
    // 45 on, linear in between, rounded to eighths with halves away from 0.
    static double dimFactorForSpeed(double wordsPerMinute);

Q_SIGNALS:
    void pressedKeyCodesChanged();
    void nextKeyCodesChanged();
    void secondaryNextKeyCodesChanged();
    void deadKeyNextCodesChanged();
    void deadKeyModifierCodesChanged();
    void activeNextKeyCodesChanged();
    void dimmedNextKeyCodesChanged();
    void spentStepCodesChanged();
    void errorKeyCodeChanged();
    void highlightedFingersChanged();
    void secondaryFingersChanged();
    void chordModifierHeldChanged();
    void deadKeyArmedChanged();
    void displayedFingersChanged();
    void displayedSecondaryFingersChanged();
    void nextOptionHintChanged();
    void layoutChanged();
    void hintDimFactorChanged();
    void prefersReducedMotionChanged();
    void recentKeystrokeTimesChanged();

private:
    void setHintDimFactor(double factor, bool animated);

    Scheduler& scheduler_;
    KeyCodeSet pressedKeyCodes_;
    KeyCodeSet nextKeyCodes_;
    KeyCodeSet secondaryNextKeyCodes_;
    KeyCodeSet deadKeyNextCodes_;
    KeyCodeSet deadKeyModifierCodes_;
    KeyCodeSet activeNextKeyCodes_;
    KeyCodeSet dimmedNextKeyCodes_;
    KeyCodeSet spentStepCodes_;
    std::optional<quint16> errorKeyCode_;
    FingerSet highlightedFingers_;
    FingerSet secondaryFingers_;
    bool chordModifierHeld_ = false;
    bool deadKeyArmed_ = false;
    FingerSet displayedFingers_;
    FingerSet displayedSecondaryFingers_;
    std::optional<OptionHint> nextOptionHint_;
    KeyboardLayoutDefinition layout_;
    double hintDimFactor_ = 0;
    bool hintDimChangeAnimated_ = false;
    bool prefersReducedMotion_ = false;
    QList<double> recentKeystrokeTimes_;
    // Last, so they are cancelled before any state they touch goes.
    ScheduledItem dimResetItem_;
    ScheduledItem errorResetItem_;
};

}  // namespace tavlo
