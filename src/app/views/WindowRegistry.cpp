/*
 * Maps identifiers to widgets, builds them on demand and watches their show and close events. Both
 * registerWindow forms fill entries_; adopt turns an entry into a live widget that is named and
 * filtered, and openWindow runs adopt before it shows anything. eventFilter only queues the
 * follow-up work: the shown callback, or afterClose, which calls quit_ when no window carrying the
 * menu bar is visible. Entries hold a QPointer, so a destroyed window empties its entry and the
 * next openWindow calls make again.
 */
#include "app/views/WindowRegistry.h"

#include "platform/Log.h"

#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QShowEvent>
#include <QWindow>

TAVLO_LOGGING_CATEGORY(lcWindowRegistry, "com.tavlo.WindowRegistry")

namespace tavlo {

WindowRegistry::WindowRegistry(QObject* parent) : QObject(parent)
{
    globalMenu_ = [](QWidget* closing) {
        // QMainWindow::menuBar() creates an empty bar when there is none, so menuWidget() is asked
        // first.
        auto* main = qobject_cast<QMainWindow*>(closing);
        return main && main->menuWidget() && main->menuBar()->isNativeMenuBar();
    };
    quit_ = [] { QCoreApplication::quit(); };
}

WindowRegistry& WindowRegistry::shared()
{
    static auto* instance = new WindowRegistry(QCoreApplication::instance());
    return *instance;
}

void WindowRegistry::registerWindow(const QString& identifier, QWidget* window, bool carriesMenuBar,
                                    std::function<void()> shown)
{
    registerWindow(identifier, Window{[window] { return window; }, carriesMenuBar, std::move(shown)});
    // Watched from now on, so its first appearance counts too.
    adopt(identifier, entries_[identifier]);
}

void WindowRegistry::registerWindow(const QString& identifier, Window window)
{
    Entry& entry = entries_[identifier];
    // Registering an identifier again replaces its entry. The earlier widget is not deleted, but
    // its events no longer come here.
    if (entry.widget)
        entry.widget->removeEventFilter(this);
    entry = Entry{std::move(window), nullptr};
}

void WindowRegistry::adopt(const QString& identifier, Entry& entry)
{
    if (entry.widget || !entry.spec.make)
        return;
    QWidget* widget = entry.spec.make();
    if (!widget)
        return;
    entry.widget = widget;
    widget->setObjectName(identifier);
    widget->installEventFilter(this);
    // The native handle may not exist yet; eventFilter names it at the first show in that case.
    if (QWindow* handle = widget->windowHandle())
        handle->setObjectName(identifier);
}

QWidget* WindowRegistry::openWindow(const QString& identifier)
{
    const auto it = entries_.find(identifier);
    if (it == entries_.end()) {
        qCWarning(lcWindowRegistry).noquote() << "no window" << identifier;
        return nullptr;
    }
    adopt(identifier, *it);
    QWidget* widget = it->widget;
    if (!widget)
        return nullptr;
    // Clears only the minimised bit, so a maximised window comes back maximised.
    widget->setWindowState(widget->windowState() & ~Qt::WindowMinimized);
    widget->show();
    widget->raise();
    widget->activateWindow();
    return widget;
}

QWidget* WindowRegistry::window(const QString& identifier) const
{
    const auto it = entries_.constFind(identifier);
    return it == entries_.constEnd() ? nullptr : it->widget.data();
}

QString WindowRegistry::identifierOf(const QObject* widget) const
{
    for (auto it = entries_.constBegin(); it != entries_.constEnd(); ++it) {
        if (it->widget == widget)
            return it.key();
    }
    return {};
}

bool WindowRegistry::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::Show && event->type() != QEvent::Close)
        return false;
    const QString identifier = identifierOf(watched);
    const auto entry = entries_.constFind(identifier);
    if (identifier.isEmpty() || entry == entries_.constEnd())
        return false;
    auto* widget = static_cast<QWidget*>(watched);
    if (event->type() == QEvent::Show && !event->spontaneous()) {
        // Qt names a native window "<objectName>Window".
        if (QWindow* handle = widget->windowHandle())
            handle->setObjectName(identifier);
        // The widget is the context object, so the queued call is dropped if the widget is
        // destroyed first.
        if (entry->spec.shown)
            QMetaObject::invokeMethod(widget, entry->spec.shown, Qt::QueuedConnection);
    } else if (event->type() == QEvent::Close) {
        // The filter runs before the widget handles the close, so the outcome is still unknown
        // here.
        if (!entry->spec.carriesMenuBar || globalMenu_(widget))
            return false;
        // Decided once the close has taken effect (a window may refuse it).
        QMetaObject::invokeMethod(
            this, [this, closing = QPointer<QWidget>(widget)] { afterClose(closing); }, Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
}

void WindowRegistry::afterClose(QPointer<QWidget> closing)
{
    if (closing && closing->isVisible())
        return;
    for (const Entry& entry : std::as_const(entries_)) {
        // isVisible() stays true for a minimised window, so one of those also keeps the app
        // running.
        if (entry.spec.carriesMenuBar && entry.widget && entry.widget->isVisible())
            return;
    }
    quit_();
}

}  // namespace tavlo
