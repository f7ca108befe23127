/*
 * Provides a solid backdrop and an invisible reporter of full-screen state. The reporter filters
 * the events of its top-level widget, attaches again when its parent changes, and sends every
 * reading through report(), which leaves the write to the event loop.
 */
#include "app/views/WindowChrome.h"

#include <QEvent>
#include <QPainter>

namespace tavlo {

VisualEffectBackground::VisualEffectBackground(QWidget* parent) : QWidget(parent)
{
    // Tells Qt not to erase first, which holds only while paintEvent() covers the whole widget
    // with an opaque colour.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QColor VisualEffectBackground::fillColor()
{
    return QColor(0x1e, 0x1e, 0x20);
}

void VisualEffectBackground::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), fillColor());
}

WindowFullScreenReporter::WindowFullScreenReporter(Binding isFullScreen, QWidget* parent)
    : QWidget(parent), binding_(std::move(isFullScreen))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
    attach();
}

bool WindowFullScreenReporter::event(QEvent* event)
{
    if (event->type() == QEvent::ParentChange)
        attach();
    return QWidget::event(event);
}

void WindowFullScreenReporter::attach()
{
    // window() returns the widget itself when it has no parent, and the reporter would then watch
    // itself.
    QWidget* top = parentWidget() ? window() : nullptr;
    if (top == watched_)
        return;
    if (watched_)
        watched_->removeEventFilter(this);
    watched_ = top;
    if (!top) {
        report(false);
        return;
    }
    top->installEventFilter(this);
    report(top->windowState() & Qt::WindowFullScreen);
}

bool WindowFullScreenReporter::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == watched_ && event->type() == QEvent::WindowStateChange)
        report(watched_->windowState() & Qt::WindowFullScreen);
    return QWidget::eventFilter(watched, event);
}

void WindowFullScreenReporter::report(bool fullScreen)
{
    // The binding is compared when the call is delivered, so quick changes are applied in order. A
    // reporter destroyed before that drops the call.
    QMetaObject::invokeMethod(
        this,
        [this, fullScreen] {
            if (binding_.read && binding_.write && binding_.read() != fullScreen)
                binding_.write(fullScreen);
        },
        Qt::QueuedConnection);
}

}  // namespace tavlo
