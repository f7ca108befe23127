#pragma once

#include <QMainWindow>

namespace tavlo {

class AppViewModel;
class TypingAreaView;
class TypingSessionViewModel;

// The main window ("main"): the typing screen and everything around it. Its
// identifier is the object name of the widget and of its QWindow. Its
// background is the theme's window colour.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    static constexpr int kDefaultWidth = 1150;
    static constexpr int kDefaultHeight = 680;
    // Held below the typing area while the keyboard is shown: the on-screen
    // keyboard's height at its smallest scale.
    static constexpr int kKeyboardSpaceHeight = 288;

    explicit MainWindow(QWidget* parent = nullptr);

    // Places the typing area of `session` and `settings` above the space of
    // the on-screen keyboard; once. Both must outlive the window or be gone
    // for good.
    TypingAreaView* placeTypingArea(TypingSessionViewModel& session, AppViewModel& settings);
    TypingAreaView* typingArea() const { return typingArea_; }

protected:
    // Names the native window "main" once it exists.
    void showEvent(QShowEvent* event) override;

private:
    void applyThemeBackground();

    TypingAreaView* typingArea_ = nullptr;
    QWidget* keyboardSpace_ = nullptr;
};

}  // namespace tavlo
