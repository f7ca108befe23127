#pragma once

#include <QWidget>

namespace tavlo {

class OnboardingFlowState;

// Page 0 of the tour: the application's icon, "Welcome to Tavlo!" with the
// product's name in the onboarding accent, a subtitle and a two-line
// caption. It reads and writes nothing of the flow state. GUI thread.
class OnboardingWelcomeScreen final : public QWidget {
    Q_OBJECT
public:
    explicit OnboardingWelcomeScreen(OnboardingFlowState& state, QWidget* parent = nullptr);

    QWidget* iconSlot() const { return iconSlot_; }
    QWidget* caption() const { return caption_; }

    static constexpr int kIconSlotHeight = 280;
    static constexpr int kIconHeight = 260;
    static constexpr int kCaptionMaxWidth = 480;
    // The content starts this much higher than the chrome places it.
    static constexpr int kRaise = 24;

private:
    QWidget* iconSlot_ = nullptr;
    QWidget* caption_ = nullptr;
};

}  // namespace tavlo
