#include "platform/FirstPaintGate.h"

#include "platform/Background.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace tavlo::FirstPaintGate {
namespace {

struct Held {
    std::mutex mutex;
    bool closed = false;
    // Which closing a watch belongs to: a watch left from an earlier one
    // never opens a later one.
    quint64 closing = 0;
    std::vector<std::function<void()>> jobs;
};

Held& held()
{
    static Held* const state = new Held;
    return *state;
}

// Opens the gate (only if `closing` is still the current one, when given)
// and hands what it held to the pool, in the order it came.
void openGate(std::optional<quint64> closing)
{
    std::vector<std::function<void()>> jobs;
    {
        std::lock_guard lock(held().mutex);
        if (!held().closed || (closing && *closing != held().closing))
            return;
        held().closed = false;
        jobs = std::exchange(held().jobs, {});
    }
    for (std::function<void()>& job : jobs)
        sharedPool().start(std::move(job), static_cast<int>(QueueOrder::back));
}

// Opens the gate once the first paint has run (the frame is flushed before
// the event loop's next turn), or when the fallback runs out.
class PaintWatch : public QObject {
public:
    PaintWatch(quint64 closing, int fallbackMilliseconds) : QObject(QCoreApplication::instance()), closing_(closing)
    {
        QCoreApplication::instance()->installEventFilter(this);
        QTimer::singleShot(fallbackMilliseconds, this, [this] { finish(); });
    }

    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !painted_) {
            painted_ = true;
            QCoreApplication::instance()->removeEventFilter(this);
            QMetaObject::invokeMethod(
                this, [this] { finish(); }, Qt::QueuedConnection);
        }
        return QObject::eventFilter(object, event);
    }

private:
    void finish()
    {
        openGate(closing_);
        deleteLater();
    }

    const quint64 closing_;
    bool painted_ = false;
};

}  // namespace

void close(int fallbackMilliseconds)
{
    if (!QCoreApplication::instance())
        return;
    quint64 closing = 0;
    {
        std::lock_guard lock(held().mutex);
        held().closed = true;
        closing = ++held().closing;
    }
    new PaintWatch(closing, fallbackMilliseconds);
}

bool isClosed()
{
    std::lock_guard lock(held().mutex);
    return held().closed;
}

void open()
{
    openGate(std::nullopt);
}

bool hold(std::function<void()>& job)
{
    std::lock_guard lock(held().mutex);
    if (!held().closed)
        return false;
    held().jobs.push_back(std::move(job));
    job = nullptr;
    return true;
}

}  // namespace tavlo::FirstPaintGate
