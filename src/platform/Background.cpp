#include "platform/Background.h"

namespace tavlo {

void runInBackground(std::function<void()> work, WorkPriority priority)
{
    QThreadPool::globalInstance()->start(std::move(work), static_cast<int>(priority));
}

void runOnGuiThread(std::function<void()> work)
{
    if (auto* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, std::move(work), Qt::QueuedConnection);
}

bool isGuiThread()
{
    auto* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

}  // namespace tavlo
