#pragma once

#include <QIcon>
#include <QMainWindow>
#include <functional>

namespace tavlo {

class AppViewModel;
class CustomTextStore;
class KeyboardLayoutProvider;
class ToolbarView;
class WordListProvider;
class KeyboardContainerView;
class KeyboardViewModel;
class TypingAreaView;
class TypingSessionViewModel;

// The main window ("main"): the typing screen and everything around it. Its
// identifier is the object name of the widget and of its QWindow. Its
// background is the theme's window colour. Native decorations carry the
// application's name and icon; 1150 × 680 is its default and least size.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    static constexpr int kDefaultWidth = 1150;
    static constexpr int kDefaultHeight = 680;
    // Held below the typing area while the keyboard is shown: the on-screen
    // keyboard's height at its smallest scale.
    static constexpr int kKeyboardSpaceHeight = 288;

    explicit MainWindow(QWidget* parent = nullptr);

    // The application's icon (a key cap), also the desktop entry's.
    static QIcon appIcon();

    // The background's opacity: opaque for a light theme, in full screen,
    // with the desktop's or the app's Reduce transparency on; else 0.8.
    static qreal backgroundOpacity(bool lightTheme, bool fullScreen, bool systemReduceTransparency,
                                   bool reduceTransparency);

    // "Settings…" (Ctrl+,): opens the settings window. Until the menu bar
    // takes the command over.
    QAction* settingsAction() const { return settingsAction_; }

    // Places the typing area of `session` and `settings` above the space of
    // the on-screen keyboard; once. Both must outlive the window or be gone
    // for good.
    TypingAreaView* placeTypingArea(TypingSessionViewModel& session, AppViewModel& settings);
    TypingAreaView* typingArea() const { return typingArea_; }
    // Puts the on-screen keyboard of `keyboard` and `settings` into the
    // space below the typing area, its clicks going to the two callbacks;
    // once, after placeTypingArea. The space follows the keyboard's height,
    // and the keyboard lies over the typing area while it leaves.
    KeyboardContainerView* placeKeyboard(KeyboardViewModel& keyboard, AppViewModel& settings,
                                         std::function<void(quint16)> onKeyDown,
                                         std::function<void(quint16)> onKeyUp);
    KeyboardContainerView* keyboard() const { return keyboard_; }
    // The row of practice dropdowns above the typing area, until the top bar
    // takes it over; once, after placeTypingArea.
    ToolbarView* placeToolbar(AppViewModel& settings, KeyboardLayoutProvider& layouts, WordListProvider& wordLists,
                              CustomTextStore& customTexts);
    ToolbarView* toolbar() const { return toolbar_; }
    // Puts the status zone along the bottom, under the keyboard; once.
    void placeStatusZone(QWidget* zone);
    QWidget* statusZone() const { return statusZone_; }

protected:
    // Names the native window "main" once it exists.
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyThemeBackground();
    void layOutKeyboard();

    QAction* settingsAction_ = nullptr;
    TypingAreaView* typingArea_ = nullptr;
    QWidget* keyboardSpace_ = nullptr;
    KeyboardContainerView* keyboard_ = nullptr;
    ToolbarView* toolbar_ = nullptr;
    QWidget* statusZone_ = nullptr;
};

}  // namespace tavlo
