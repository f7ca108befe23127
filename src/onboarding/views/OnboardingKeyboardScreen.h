#pragma once

#include <QWidget>

class QButtonGroup;
class QComboBox;
class QPushButton;

namespace tavlo {

class KeyboardViewModel;
class OnboardingFlowState;
class OnboardingKeyboardPreview;

// Page 1 of the tour: the keyboard preview with the Return key marked, then
// three pickers (typing language, logical layout, the Return key's shape).
// Every pick goes straight into the flow state, nothing into the settings.
// The pickers react to the user's picks only, never to their own refills.
// The page owns the preview's keyboard model. GUI thread.
class OnboardingKeyboardScreen final : public QWidget {
    Q_OBJECT
public:
    explicit OnboardingKeyboardScreen(OnboardingFlowState& state, QWidget* parent = nullptr);
    ~OnboardingKeyboardScreen() override;

    KeyboardViewModel* keyboardModel() const { return model_; }
    OnboardingKeyboardPreview* preview() const { return preview_; }
    QComboBox* languagePicker() const { return languages_; }
    QComboBox* layoutPicker() const { return layouts_; }
    QPushButton* wideButton() const { return wide_; }
    QPushButton* tallButton() const { return tall_; }
    // The Return-key control (both buttons); carries the tooltip.
    QWidget* returnKeyControl() const { return returnKey_; }

    // How often the preview was synced (tests).
    int syncCount() const { return syncs_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void fillLanguages();
    void followState();
    void syncPreview();
    void refillLayouts();

    OnboardingFlowState& state_;
    KeyboardViewModel* model_;
    OnboardingKeyboardPreview* preview_ = nullptr;
    QComboBox* languages_ = nullptr;
    QComboBox* layouts_ = nullptr;
    QWidget* returnKey_ = nullptr;
    QPushButton* wide_ = nullptr;
    QPushButton* tall_ = nullptr;
    QButtonGroup* shapes_ = nullptr;
    bool shown_ = false;
    int syncs_ = 0;
};

}  // namespace tavlo
