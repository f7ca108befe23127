#include "db/RelaunchRequired.h"

#include <QCoreApplication>

namespace tavlo {

RelaunchRequired& RelaunchRequired::shared()
{
    static RelaunchRequired* instance = [] {
        auto* made = new RelaunchRequired;
        // Its signal is queued to the GUI thread whichever thread made it.
        if (QCoreApplication* app = QCoreApplication::instance())
            made->moveToThread(app->thread());
        return made;
    }();
    return *instance;
}

void RelaunchRequired::require()
{
    set(true);
}

void RelaunchRequired::release()
{
    set(false);
}

void RelaunchRequired::set(bool required)
{
    if (required_.exchange(required) == required)
        return;
    // A restore runs on a worker: the watchers hear it on the GUI thread.
    QMetaObject::invokeMethod(this, &RelaunchRequired::requiredChanged, Qt::QueuedConnection);
}

}  // namespace tavlo
