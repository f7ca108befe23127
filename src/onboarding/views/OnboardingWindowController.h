#pragma once

#include "model/AppMode.h"
#include "onboarding/views/OnboardingTourView.h"

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

namespace tavlo {

class AppLanguageObserver;
class OnboardingFlowState;

// The tour's frameless window: 880 × 544, the rounded card alone (a mask,
// since no compositor may draw transparency), titled "Welcome to Tavlo" for
// assistive technology and the window list. A close request of the window
// system ends the tour with practice; closes of Qt's own (the finish, a
// quit) close it and apply nothing. GUI thread.
class OnboardingWindow final : public QWidget {
    Q_OBJECT
public:
    explicit OnboardingWindow(std::function<void()> onCloseRequest, QWidget* parent = nullptr);

    // Its fixed size (the tour's, or less on a smaller screen, where the
    // pages scroll) and the card's shape with it.
    void setCardSize(QSize size);

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    std::function<void()> onCloseRequest_;
};

// Owns the tour window and, through the finish callback's hold, the flow
// state. The content is rebuilt on a change of interface language; the
// state, and with it the page, stays. `onFinish` is called at most once.
class OnboardingWindowController final : public QObject {
    Q_OBJECT
public:
    OnboardingWindowController(std::shared_ptr<OnboardingFlowState> state, std::function<void(AppMode)> onFinish,
                               OnboardingTourView::PageFactory pages = {}, QObject* parent = nullptr);
    ~OnboardingWindowController() override;

    OnboardingWindow* window() const { return window_; }
    // The tour view of the moment (a new one after a language change).
    OnboardingTourView* tourView() const;
    OnboardingFlowState& state() const { return *state_; }

    // Closes the window without a finish (Qt's own close).
    void close();

private:
    void finishOnce(AppMode mode);

    std::shared_ptr<OnboardingFlowState> state_;
    std::function<void(AppMode)> onFinish_;
    bool finishing_ = false;
    QPointer<OnboardingWindow> window_;
    AppLanguageObserver* observer_ = nullptr;
};

}  // namespace tavlo
