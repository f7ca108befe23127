#pragma once

#include "model/AppMode.h"
#include "onboarding/OnboardingTourNavigator.h"

#include <QPointer>
#include <QWidget>
#include <functional>

class QVariantAnimation;

namespace tavlo {

class CelebrationButton;
class OnboardingActionRow;
class OnboardingFlowState;
class WindowDragHandle;

// The whole content of the tour window: a rounded card of 880 × 544 with
// the page area (484 high), the foot row (with "Skip", which Escape also
// presses, beside the primary button) and a drag strip along the top. Page changes slide (a spring of 0.42 s,
// damping 0.86) from the right going forward and from the left going back,
// or cross-fade over 0.22 s under reduce motion; each page is built anew
// when it is entered. GUI thread.
class OnboardingTourView final : public QWidget {
    Q_OBJECT
public:
    // Builds the page of an index (0…4) over the shared flow state.
    using PageFactory = std::function<QWidget*(int index, OnboardingFlowState& state)>;

    OnboardingTourView(OnboardingFlowState& state, std::function<void(AppMode)> onFinish, PageFactory pages = {},
                       QWidget* parent = nullptr);
    ~OnboardingTourView() override;

    // Pages 0…4: welcome, keyboard match, home keys, the backup page's
    // chrome with its title and an empty body (until that page exists), and
    // the starting path.
    // A page that implements OnboardingPageHooks hears when it starts to go.
    static QWidget* standardPage(int index, OnboardingFlowState& state);

    OnboardingTourNavigator& navigator() { return navigator_; }
    OnboardingActionRow* actionRow() const { return row_; }
    // "Skip": the foot row's secondary button.
    CelebrationButton* skipButton() const;
    WindowDragHandle* dragHandle() const { return dragHandle_; }
    QWidget* pageArea() const { return pageArea_; }
    // The page on show (the entering one during a transition).
    QWidget* currentPage() const { return page_; }
    // The page moving out, while a transition runs.
    QWidget* leavingPage() const { return leaving_; }
    bool isTransitioning() const;

    static constexpr int kCardWidth = 880;
    static constexpr int kCardHeight = 544;
    static constexpr int kPageAreaHeight = 484;
    static constexpr int kFootSide = 28;
    static constexpr int kFootBottom = 22;
    static constexpr int kFootTop = 4;
    static constexpr qreal kCornerRadius = 18;
    static constexpr int kDragStripHeight = 44;
    static constexpr int kCrossFadeMs = 220;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void showPage(bool animated);
    void finishTransition();
    void refreshRow();

    OnboardingFlowState& state_;
    OnboardingTourNavigator navigator_;
    PageFactory pages_;
    QWidget* pageArea_ = nullptr;
    QPointer<QWidget> page_;
    QPointer<QWidget> leaving_;
    OnboardingActionRow* row_ = nullptr;
    WindowDragHandle* dragHandle_ = nullptr;
    QVariantAnimation* transition_ = nullptr;
};

}  // namespace tavlo
