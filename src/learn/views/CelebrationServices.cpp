/*
 * Replaces each null service with a default, so a screen can use the pointers unchecked
 * afterwards.
 */
#include "learn/views/CelebrationServices.h"

#include "platform/AccessibilityPrefs.h"
#include "platform/JobRunner.h"
#include "platform/Random.h"
#include "platform/Scheduler.h"
#include "platform/views/WidgetAnnouncer.h"

namespace tavlo {

void CelebrationServices::fillIn(QWidget* screen, std::unique_ptr<Announcer>& own)
{
    if (!scheduler)
        scheduler = &Scheduler::gui();
    if (!random)
        random = &Random::system();
    if (!prefs)
        prefs = &AccessibilityPrefs::shared();
    if (!tasks)
        tasks = &JobRunner::shared();
    if (!announcer) {
        // The struct keeps a raw pointer, so `own` has to live as long as the announcer is used.
        own = std::make_unique<WidgetAnnouncer>(screen);
        announcer = own.get();
    }
}

}  // namespace tavlo
