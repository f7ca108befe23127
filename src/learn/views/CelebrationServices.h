#pragma once

#include <functional>
#include <memory>

class QWidget;

namespace tavlo {

class AccessibilityPrefs;
class Announcer;
class CornerConfettiView;
class Random;
class Scheduler;
class TaskRunner;

// What the course-complete and graduation screens are built with; each
// missing one is the app's own.
struct CelebrationServices {
    Scheduler* scheduler = nullptr;       // Scheduler::gui()
    Announcer* announcer = nullptr;       // a WidgetAnnouncer on the screen
    Random* random = nullptr;             // Random::system()
    AccessibilityPrefs* prefs = nullptr;  // AccessibilityPrefs::shared()
    const TaskRunner* tasks = nullptr;    // TaskRunner::shared()

    // Fills in the missing ones; a missing announcer becomes a
    // WidgetAnnouncer on `screen`, kept in `own`.
    void fillIn(QWidget* screen, std::unique_ptr<Announcer>& own);
};

// A corner confetti shower over `host`, bursting at once (delay 0) with the
// default colours and calling `onEmit` when it does; shown on top.
CornerConfettiView* showCornerConfetti(QWidget* host, Scheduler* scheduler, Random* random,
                                       AccessibilityPrefs* prefs, int perCorner, std::function<void()> onEmit);

} // namespace tavlo
