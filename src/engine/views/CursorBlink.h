#pragma once

#include "platform/Scheduler.h"

#include <QObject>
#include <QPointer>

class QWidget;
class QWindow;

namespace tavlo {

// Whether the typing window can be seen and typed in, and a signal for the
// moments it may have become so again.
class WindowUsableProbe : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual bool isUsable() const = 0;

Q_SIGNALS:
    // The application became active, a window left the minimised state, or
    // a window took the keyboard focus.
    void wake();
};

// The probe of the running app: usable while the application is active, the
// window of `widget` exists and is not minimised, and the focus window is not
// the settings window.
class QtWindowUsableProbe final : public WindowUsableProbe {
    Q_OBJECT
public:
    explicit QtWindowUsableProbe(QWidget* widget, QObject* parent = nullptr);
    bool isUsable() const override;

    // A window whose identifier, or whose widget's class, names Settings.
    static bool isSettingsWindow(const QWindow* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> widget_;
    QPointer<QWidget> watchedWindow_;
};

// The blink of the typing cursor: solid for a grace period after a one-step
// move, then on and off every half second; solid while suppressed, and while
// the window is not usable, until the probe wakes it. GUI thread; time is the
// scheduler's clock.
class CursorBlink final : public QObject {
    Q_OBJECT
public:
    static constexpr double blinkGracePeriod = 1.5;
    static constexpr double blinkInterval = 0.5;

    // The probe must outlive the blink.
    CursorBlink(Scheduler& scheduler, WindowUsableProbe& probe, QObject* parent = nullptr);

    bool cursorVisible() const { return cursorVisible_; }
    // Between start and stop, and not suppressed.
    bool isRunning() const { return active_ && !suppressed_; }

    // The loop runs between start and stop (the view shown and hidden).
    void start();
    void stop();
    // A change restarts the loop; while set the cursor stays solid.
    void setSuppressed(bool suppressed);
    bool suppressed() const { return suppressed_; }
    // The cursor moved: it shows at once, and a move of exactly one position
    // holds it solid for the grace period.
    void noteCursorMove(qint64 from, qint64 to);

Q_SIGNALS:
    void cursorVisibleChanged();

private:
    void restart();
    void step();
    void onWake();
    void setCursorVisible(bool visible);

    Scheduler& scheduler_;
    WindowUsableProbe& probe_;
    ScheduledItem sleep_;
    bool cursorVisible_ = true;
    bool suppressed_ = false;
    bool active_ = false;
    bool waitingForWake_ = false;
    // When the cursor last moved by exactly one; -inf is "long ago".
    double lastKeystrokeTime_;
};

}  // namespace tavlo
