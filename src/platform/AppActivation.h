#pragma once

#include <QObject>

namespace tavlo {

// Whether the application is the active one (one of its windows has the
// keyboard focus), with a signal for each change. application() follows Qt's
// application state; any other instance is moved by hand with setActive(),
// which is what tests do. GUI thread.
class AppActivation final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isActive READ isActive NOTIFY isActiveChanged)
public:
    // Starts inactive and changes only through setActive().
    explicit AppActivation(QObject* parent = nullptr);

    // The process's instance, created on first use: follows
    // QGuiApplication::applicationStateChanged. A child of the application
    // object: it goes with it.
    static AppActivation& application();

    bool isActive() const { return isActive_; }
    // Emits isActiveChanged and didBecomeActive or didResignActive on a
    // real change only.
    void setActive(bool active);

Q_SIGNALS:
    void isActiveChanged();
    void didBecomeActive();
    void didResignActive();

private:
    bool isActive_ = false;
};

}  // namespace tavlo
