#pragma once

#include <QObject>
#include <functional>
#include <vector>

namespace tavlo {

// The application object: runs the start-up steps that need no window, and
// the steps that wait until the main window is up. Subsystems add their
// steps here, in the documented start-up order.
class TavloApp : public QObject {
    Q_OBJECT
public:
    explicit TavloApp(QObject* parent = nullptr);
    ~TavloApp() override;

    static TavloApp* instance();

    // Steps that run once, right after the main window is first shown.
    void addMainWindowReadyStep(std::function<void()> step);
    void mainWindowReady();

private:
    void shutDown();

    std::vector<std::function<void()>> readySteps_;
    bool readyRan_ = false;
};

// Makes SIGINT and SIGTERM quit the event loop normally, so settings are
// flushed and windows closed as on a menu quit.
void installQuitOnSignals();

}  // namespace tavlo
