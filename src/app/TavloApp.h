#pragma once

#include "platform/Background.h"

#include <QObject>
#include <functional>
#include <vector>

namespace tavlo {

class AppViewModel;
class SessionCoordinator;

// The application object: runs the start-up steps that need no window, and
// the steps that wait until the main window is up. Subsystems add their
// steps here, in the documented start-up order.
class TavloApp : public QObject {
    Q_OBJECT
public:
    explicit TavloApp(QObject* parent = nullptr);
    ~TavloApp() override;

    static TavloApp* instance();

    // Steps that run once, right after the main window is first shown; a
    // step added once the window is ready runs at once.
    void addMainWindowReadyStep(std::function<void()> step);
    void mainWindowReady();

    // The composition root of the main window, kept for the process (its
    // QObject parent owns it).
    SessionCoordinator* sessionCoordinator() const { return sessionCoordinator_; }
    void setSessionCoordinator(SessionCoordinator* coordinator) { sessionCoordinator_ = coordinator; }
    // The coordinator's settings model; none before it exists.
    AppViewModel* appViewModel() const;

private:
    void shutDown();

    enum class Readiness { waiting, running, ready };
    std::vector<std::function<void()>> readySteps_;
    Readiness readiness_ = Readiness::waiting;
    SessionCoordinator* sessionCoordinator_ = nullptr;
    BackgroundTask healthHandBack_;
};

// Makes SIGINT and SIGTERM quit the event loop normally, so settings are
// flushed and windows closed as on a menu quit.
void installQuitOnSignals();

}  // namespace tavlo
