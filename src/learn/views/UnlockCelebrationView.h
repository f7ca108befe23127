#pragma once

#include "keyboard/views/ScaledKeyboardView.h"
#include "learn/UnlockCelebration.h"
#include "platform/Scheduler.h"
#include "settings/SpeedUnit.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

namespace tavlo {

class AccessibilityPrefs;
class Announcer;
class CelebrationScaffold;
class CelebrationSoundPlayer;
class CornerConfettiView;
class Random;
class UnlockKeyboardView;

// What the unlock screen asks of its chime player.
class UnlockChimes {
public:
    virtual ~UnlockChimes() = default;
    // Starts the engine and arms its idle stop, so the chime finds it running.
    virtual void warmUp() = 0;
    // The unlock chime (the fifth), when the player has it.
    virtual void playUnlockChime() = 0;
};

// The app's chimes: a CelebrationSoundPlayer (the results model's), held
// weakly. A player without its five buffers stays silent.
class CelebrationPlayerChimes final : public UnlockChimes {
public:
    explicit CelebrationPlayerChimes(CelebrationSoundPlayer& player);
    void warmUp() override;
    void playUnlockChime() override;

private:
    QPointer<CelebrationSoundPlayer> player_;
};

// The texts of the screen, derived from the celebration at each call: the
// headline, the subtitle (the default sentence when the unlock's own is
// empty), what is announced, and the chip row's spoken label, which reads
// in the system's language rather than the interface's.
struct UnlockScreenTexts {
    QString headline;
    QString subtitle;
    QString announcement;
    QString lettersLabel;

    static UnlockScreenTexts of(const UnlockCelebration& celebration);
};

// What the screen is built with; each missing one is the app's own.
struct UnlockCelebrationServices {
    Scheduler* scheduler = nullptr;  // Scheduler::gui()
    Announcer* announcer = nullptr;  // a WidgetAnnouncer on the screen
    Random* random = nullptr;        // Random::system()
    KeyboardViewServices keyboard;   // prefs (reduce motion), glyphs, themes
};

// The card shown after a learn session that opened new keys: the headline,
// a keycap chip per new letter, the subtitle, the keyboard picture with the
// goal line pulled 26 pt up into it (only the goal line without focus
// keys), and Back / Continue, in a celebration scaffold 640 wide. On its
// first show it warms the player up, announces the unlock, raises the hands
// after 1 s and fires the corner confetti with the unlock chime after
// 0.26 s (at once, without particles, under Reduce Motion). The two delays
// belong to the screen: destroying it cancels them, a minimise does not.
// Installs no key handling (the router owns Return and Escape). GUI thread.
class UnlockCelebrationView final : public QWidget {
    Q_OBJECT
public:
    static constexpr double kHandsDelay = 1.0;
    static constexpr double kConfettiDelay = 0.26;
    static constexpr int kConfettiPerCorner = 32;

    UnlockCelebrationView(UnlockCelebration celebration, std::unique_ptr<UnlockChimes> chimes,
                          std::function<void()> onContinue, std::function<void()> onBack, SpeedUnit speedUnit,
                          UnlockCelebrationServices services = {}, QWidget* parent = nullptr);
    ~UnlockCelebrationView() override;

    const UnlockCelebration& celebration() const { return celebration_; }
    bool confettiActive() const { return confetti_ != nullptr; }
    bool handsShown() const { return handsShown_; }
    CelebrationScaffold* scaffold() const { return scaffold_; }
    // None without focus keys.
    UnlockKeyboardView* keyboard() const { return keyboard_; }
    CornerConfettiView* confetti() const { return confetti_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildContent(SpeedUnit speedUnit);
    void appear();
    void activateConfetti();
    void showHands();

    UnlockCelebration celebration_;
    std::unique_ptr<UnlockChimes> chimes_;
    UnlockCelebrationServices services_;
    AccessibilityPrefs* prefs_;
    std::unique_ptr<Announcer> ownAnnouncer_;
    CelebrationScaffold* scaffold_ = nullptr;
    UnlockKeyboardView* keyboard_ = nullptr;
    CornerConfettiView* confetti_ = nullptr;
    bool appeared_ = false;
    bool handsShown_ = false;
    ScheduledItem confettiTask_;
    ScheduledItem handsTask_;
};

}  // namespace tavlo
