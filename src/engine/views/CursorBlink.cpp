/*
 * Runs the cursor blink as a chain of single sleeps: step() sets the visibility and then schedules
 * itself again. When the probe reports the window unusable, step() leaves the cursor shown and
 * schedules nothing, and the probe's wake signal resumes the chain through onWake(). So a running
 * loop has either a sleep pending or waitingForWake_ set, and restart() and stop() clear both. A
 * wake is only a hint, because step() asks isUsable() again.
 */
#include "engine/views/CursorBlink.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>
#include <QWindowStateChangeEvent>
#include <limits>

namespace tavlo {

namespace {
constexpr double kLongAgo = -std::numeric_limits<double>::infinity();
const QString kSettings = QStringLiteral("Settings");
}  // namespace

QtWindowUsableProbe::QtWindowUsableProbe(QWidget* widget, QObject* parent) : WindowUsableProbe(parent), widget_(widget)
{
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            Q_EMIT wake();
    });
    // Qt passes null when the application has no focus window; that is no reason to wake.
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* window) {
        if (window)
            Q_EMIT wake();
    });
    // The main window's own state changes; the widget may be placed in it
    // later, so the watch moves with its top-level widget.
    if (widget)
        widget->installEventFilter(this);
}

bool QtWindowUsableProbe::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == widget_ && (event->type() == QEvent::Show || event->type() == QEvent::ParentChange)) {
        QWidget* top = widget_->window();
        if (top != watchedWindow_) {
            if (watchedWindow_)
                watchedWindow_->removeEventFilter(this);
            watchedWindow_ = top;
            if (top != widget_)
                top->installEventFilter(this);
        }
    }
    if (watched == watchedWindow_ && event->type() == QEvent::WindowStateChange) {
        const auto* change = static_cast<QWindowStateChangeEvent*>(event);
        // Leaving the minimised state for any other, maximised included, wakes the blink; going
        // from normal to maximised does not.
        if ((change->oldState() & Qt::WindowMinimized) && !(watchedWindow_->windowState() & Qt::WindowMinimized))
            Q_EMIT wake();
    }
    return false;
}

bool QtWindowUsableProbe::isUsable() const
{
    if (QGuiApplication::applicationState() != Qt::ApplicationActive || !widget_)
        return false;
    const QWidget* top = widget_->window();
    if (!top->isVisible() || top->isMinimized())
        return false;
    // With no focus window at all the answer is still usable, since isSettingsWindow() returns
    // false for null.
    return !isSettingsWindow(QGuiApplication::focusWindow());
}

bool QtWindowUsableProbe::isSettingsWindow(const QWindow* window)
{
    if (!window)
        return false;
    if (window->objectName().contains(kSettings))
        return true;
    for (const QWidget* top : QApplication::topLevelWidgets()) {
        if (top->windowHandle() == window)
            return top->objectName().contains(kSettings)
                   || QString::fromLatin1(top->metaObject()->className()).contains(kSettings);
    }
    return false;
}

CursorBlink::CursorBlink(Scheduler& scheduler, WindowUsableProbe& probe, QObject* parent)
    : QObject(parent), scheduler_(scheduler), probe_(probe), sleep_(scheduler), lastKeystrokeTime_(kLongAgo)
{
    connect(&probe_, &WindowUsableProbe::wake, this, &CursorBlink::onWake);
}

void CursorBlink::start()
{
    active_ = true;
    restart();
}

void CursorBlink::stop()
{
    active_ = false;
    sleep_.cancel();
    waitingForWake_ = false;
    setCursorVisible(true);
}

void CursorBlink::setSuppressed(bool suppressed)
{
    // An equal value must not restart the loop, or repeated calls would keep resetting the blink
    // phase.
    if (suppressed == suppressed_)
        return;
    suppressed_ = suppressed;
    if (active_)
        restart();
}

void CursorBlink::restart()
{
    sleep_.cancel();
    waitingForWake_ = false;
    setCursorVisible(true);
    if (!suppressed_)
        step();
}

void CursorBlink::noteCursorMove(qint64 from, qint64 to)
{
    setCursorVisible(true);
    // The pending sleep is left alone; the next step() reads this time. 5 to 6 or 6 to 5 starts
    // the grace period, while 5 to 9 ends one already running.
    lastKeystrokeTime_ = (to - from == 1 || from - to == 1) ? scheduler_.clock().now() : kLongAgo;
}

void CursorBlink::step()
{
    if (!probe_.isUsable()) {
        setCursorVisible(true);
        waitingForWake_ = true;
        return;
    }
    // For a keystroke at 10.0 and a step at 10.3, elapsed is 0.3 and the next step comes 1.2
    // later, at 11.5, where the cursor goes off. With -inf elapsed is infinite, so the cursor
    // toggles at once.
    const double elapsed = scheduler_.clock().now() - lastKeystrokeTime_;
    if (elapsed < blinkGracePeriod) {
        setCursorVisible(true);
        sleep_.schedule(blinkGracePeriod - elapsed, [this] { step(); });
    } else {
        setCursorVisible(!cursorVisible_);
        sleep_.schedule(blinkInterval, [this] { step(); });
    }
}

void CursorBlink::onWake()
{
    if (!waitingForWake_ || !isRunning())
        return;
    waitingForWake_ = false;
    lastKeystrokeTime_ = kLongAgo;
    step();
}

void CursorBlink::setCursorVisible(bool visible)
{
    if (cursorVisible_ == visible)
        return;
    cursorVisible_ = visible;
    Q_EMIT cursorVisibleChanged();
}

}  // namespace tavlo
