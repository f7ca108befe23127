#pragma once

#include "keyboard/views/HandOverlayView.h"
#include "onboarding/OnboardingHomeCaptions.h"
#include "onboarding/views/OnboardingPageHooks.h"
#include "platform/Scheduler.h"

#include <QEasingCurve>
#include <QWidget>
#include <memory>

class QGraphicsOpacityEffect;
class QVariantAnimation;

namespace tavlo {

class Announcer;
class HandOverlayDriver;
class KeyboardViewModel;
class OnboardingFlowState;
class OnboardingKeyboardPreview;

// One caption of the home-keys page: lines of words, key chips and a full
// stop that hugs the chip before it, each line a centred flow of at most
// 620 px. One accessible element reading the caption's text, hidden while
// faded out. GUI thread.
class OnboardingHandsCaption;

// Page 2 of the tour: the chosen keyboard with F and J lit and a caption
// naming them. When the tour reveals the hand position, the hands slide on,
// the home row and the space bar light up at 0.55 s, the second caption
// fades in and is announced at 1.3 s; Back undoes it. The steps run on a
// Scheduler; leaving the page or deleting it cancels them. GUI thread.
class OnboardingHandsScreen final : public QWidget, public OnboardingPageHooks {
    Q_OBJECT
public:
    static constexpr double kRestDelay = 0.55;
    static constexpr double kCaptionDelay = 0.75;  // after the rest step

    // Without an announcer the page speaks through its own window.
    OnboardingHandsScreen(OnboardingFlowState& state, Scheduler& scheduler = Scheduler::gui(),
                          Announcer* announcer = nullptr, QWidget* parent = nullptr);
    ~OnboardingHandsScreen() override;

    void applyFlowState();
    void beginReveal();
    void endReveal();
    void announceRestingHands();
    void pageWillLeave() override;

    bool showRevealedCaption() const { return showRevealedCaption_; }
    bool hasPendingStep() const { return reveal_.isPending(); }
    KeyboardViewModel* keyboardModel() const { return model_; }
    OnboardingKeyboardPreview* preview() const { return preview_; }
    QWidget* anchorCaption() const;
    QWidget* revealedCaption() const;
    // The opacity each caption is drawn at now.
    qreal anchorOpacity() const;
    qreal revealedOpacity() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    HandOverlayInputs overlayInputs() const;
    void rebuildCaptions();
    void setShowRevealedCaption(bool show, int durationMs, QEasingCurve curve);
    void fadeAnchor(bool shown, bool animated);
    void updatePreviewName();

    OnboardingFlowState& state_;
    Scheduler& scheduler_;
    std::unique_ptr<Announcer> ownAnnouncer_;
    Announcer* announcer_;
    KeyboardViewModel* model_;
    OnboardingKeyboardPreview* preview_ = nullptr;
    std::unique_ptr<HandOverlayDriver> overlay_;
    std::unique_ptr<HandGlyphImages> images_;
    OnboardingHandsCaption* anchor_ = nullptr;
    OnboardingHandsCaption* revealed_ = nullptr;
    QVariantAnimation* anchorFade_ = nullptr;
    QVariantAnimation* revealedFade_ = nullptr;
    ScheduledItem reveal_;
    quint64 generation_ = 0;
    bool showRevealedCaption_ = false;
    bool shown_ = false;
};

}  // namespace tavlo
