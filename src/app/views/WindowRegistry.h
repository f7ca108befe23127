#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

namespace tavlo {

// The application's windows by identifier ("main", "TavloCustomTextsWindow"),
// opened through openWindow. A window that hides on close is kept: opening
// shows it again and brings it forward. One deleted on close (the library
// window) is built anew at the next opening. Each window and its QWindow are
// named with its identifier.
//
// It also keeps the process from running on invisible: without a global menu
// bar exported by the desktop, closing a window that carries the menu bar
// (the main and the library window, whose Window menu reopens the main
// window) quits when no other such window stays open, whatever auxiliary
// windows are up. With a global menu bar the app keeps running and its menu
// reopens the main window. GUI thread.
class WindowRegistry final : public QObject {
    Q_OBJECT
public:
    struct Window {
        std::function<QWidget*()> make;  // builds it on the first opening
        bool carriesMenuBar = false;
        std::function<void()> shown{};  // after each appearance, one turn later
    };

    explicit WindowRegistry(QObject* parent = nullptr);
    static WindowRegistry& shared();

    // A window already built (kept for the process) or built on first use.
    void registerWindow(const QString& identifier, QWidget* window, bool carriesMenuBar,
                        std::function<void()> shown = {});
    void registerWindow(const QString& identifier, Window window);

    // Shows, un-minimises, raises and activates the window; none (logged)
    // for an identifier nothing registered.
    QWidget* openWindow(const QString& identifier);
    // The window when it exists.
    QWidget* window(const QString& identifier) const;
    bool contains(const QString& identifier) const { return entries_.contains(identifier); }

    // Whether the desktop shows the app's menu outside its windows; by
    // default the closing window's menu bar says (QMenuBar::isNativeMenuBar).
    using GlobalMenuCheck = std::function<bool(QWidget* closing)>;
    void setGlobalMenuCheck(GlobalMenuCheck check) { globalMenu_ = std::move(check); }
    // Called instead of QCoreApplication::quit (tests).
    void setQuit(std::function<void()> quit) { quit_ = std::move(quit); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Entry {
        Window spec;
        QPointer<QWidget> widget;
    };
    void adopt(const QString& identifier, Entry& entry);
    void afterClose(QPointer<QWidget> closing);
    QString identifierOf(const QObject* widget) const;

    QHash<QString, Entry> entries_;
    GlobalMenuCheck globalMenu_;
    std::function<void()> quit_;
};

}  // namespace tavlo
