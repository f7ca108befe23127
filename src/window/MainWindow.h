#pragma once

#include <QIcon>
#include <QMainWindow>
#include <QMetaObject>

namespace tavlo {

class ContentView;
class FittingScrollArea;
class SessionCoordinator;
struct ContentViewServices;

// The main window ("main"). Its identifier is the object name of the widget
// and of its QWindow. Native decorations carry the application's name and
// icon; 1150 × 680 is its default and least size, as far as its screen
// holds it: on a smaller screen (or one scaled so that it is smaller) the
// window is held to the screen's available area and its root view, which
// keeps the size it is drawn for, scrolls. Opaque: without a compositor
// nothing would show behind it. Its root view, the ContentView, holds
// everything it shows.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    static constexpr int kDefaultWidth = 1150;
    static constexpr int kDefaultHeight = 680;

    explicit MainWindow(QWidget* parent = nullptr);

    // The application's icon (a key cap), also the desktop entry's.
    static QIcon appIcon();

    // Makes the root view of `coordinator` the scrolled content; once. The
    // coordinator must outlive the window or be gone for good.
    ContentView* installContentView(SessionCoordinator& coordinator, ContentViewServices services);
    ContentView* contentView() const { return contentView_; }
    FittingScrollArea* contentArea() const { return contentArea_; }

    // 1150 × 680, or as much of it as the window's screen holds.
    QSize defaultSizeOnScreen() const;
    // Least size and size held to the screen the window is on, the root
    // view's least size to what a 1150 × 680 window gives it; runs before
    // each show and after each change of screen.
    void fitToScreen();

    void setVisible(bool visible) override;

protected:
    // Names the native window "main" once it exists.
    void showEvent(QShowEvent* event) override;

private:
    void followScreens();

    FittingScrollArea* contentArea_ = nullptr;
    ContentView* contentView_ = nullptr;
    QMetaObject::Connection screenWatch_;
    QMetaObject::Connection areaWatch_;
};

}  // namespace tavlo
