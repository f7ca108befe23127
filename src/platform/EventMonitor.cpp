/*
 * Filters the application object's events for as long as the monitor lives and hands the chosen
 * types to a handler, always letting delivery go on.
 */
#include "platform/EventMonitor.h"

#include "platform/Background.h"

#include <QCoreApplication>
#include <QWindow>
#include <utility>

namespace tavlo {

EventMonitor::EventMonitor(QList<QEvent::Type> types, Handler handler)
    : types_(std::move(types)), handler_(std::move(handler))
{
    Q_ASSERT_X(isGuiThread(), "EventMonitor", "created off the GUI thread");
    if (auto* application = QCoreApplication::instance())
        application->installEventFilter(this);
}

EventMonitor::~EventMonitor()
{
    // The application object may already be gone when a long-lived monitor is destroyed.
    if (auto* application = QCoreApplication::instance())
        application->removeEventFilter(this);
}

bool EventMonitor::eventFilter(QObject* watched, QEvent* event)
{
    // Every event of the GUI thread passes here: the type test comes first.
    if (!types_.contains(event->type()) || !watched->isWindowType() || !handler_)
        return false;
    // The isWindowType() test above is what makes this cast valid.
    handler_(static_cast<QWindow*>(watched), event);
    return false;
}

}  // namespace tavlo
