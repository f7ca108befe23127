#pragma once

#include <QEvent>
#include <QList>
#include <QObject>
#include <functional>

class QWindow;

namespace tavlo {

// Watches the input events the application hands to its windows, without
// taking any: one event filter on the application object that always lets
// the event go on. Only deliveries to a QWindow count. Qt passes a key event
// through the application's filters once for every receiver on its way (the
// window, then the focus widget and its parents); the window sees it first,
// so each event is reported exactly once, before any widget acts on it.
// Mouse events of every window of the application are reported the same way.
//
// The monitor is the handle: it watches from creation until it is destroyed.
// GUI thread only; the application object must exist. A handler must not
// destroy its own monitor.
class EventMonitor final : public QObject {
public:
    using Handler = std::function<void(QWindow* window, QEvent* event)>;

    EventMonitor(QList<QEvent::Type> types, Handler handler);
    ~EventMonitor() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QList<QEvent::Type> types_;
    Handler handler_;
};

}  // namespace tavlo
