#pragma once

#include <functional>
#include <memory>

class QWidget;

namespace tavlo {

class AccessibilityPrefs;
class Announcer;
class Random;
class Scheduler;
class JobRunner;

// What the course-complete and graduation screens are built with; each
// missing one is the app's own.
struct CelebrationServices {
    Scheduler* scheduler = nullptr;       // Scheduler::gui()
    Announcer* announcer = nullptr;       // a WidgetAnnouncer on the screen
    Random* random = nullptr;             // Random::system()
    AccessibilityPrefs* prefs = nullptr;  // AccessibilityPrefs::shared()
    const JobRunner* tasks = nullptr;     // JobRunner::shared()

    // Fills in the missing ones; a missing announcer becomes a
    // WidgetAnnouncer on `screen`, kept in `own`.
    void fillIn(QWidget* screen, std::unique_ptr<Announcer>& own);
};

}  // namespace tavlo
