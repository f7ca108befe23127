#pragma once

#include <QIcon>
#include <QMainWindow>

namespace tavlo {

class ContentView;
class SessionCoordinator;
struct ContentViewServices;

// The main window ("main"). Its identifier is the object name of the widget
// and of its QWindow. Native decorations carry the application's name and
// icon; 1150 × 680 is its default and least size. Opaque: without a
// compositor nothing would show behind it. Its root view, the ContentView,
// holds everything it shows.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    static constexpr int kDefaultWidth = 1150;
    static constexpr int kDefaultHeight = 680;

    explicit MainWindow(QWidget* parent = nullptr);

    // The application's icon (a key cap), also the desktop entry's.
    static QIcon appIcon();

    // Makes the root view of `coordinator` the central widget; once. The
    // coordinator must outlive the window or be gone for good.
    ContentView* installContentView(SessionCoordinator& coordinator, ContentViewServices services);
    ContentView* contentView() const { return contentView_; }

protected:
    // Names the native window "main" once it exists.
    void showEvent(QShowEvent* event) override;

private:
    ContentView* contentView_ = nullptr;
};

}  // namespace tavlo
