#pragma once

#include "platform/Background.h"

#include <QObject>
#include <functional>
#include <vector>

namespace tavlo {

class AppViewModel;
class TypingSoundService;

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

    // The settings model, held here until the session coordinator takes it
    // over (its QObject parent owns it).
    AppViewModel* appViewModel() const { return appViewModel_; }
    void setAppViewModel(AppViewModel* model) { appViewModel_ = model; }

    // The key clicks, held here from start-up until the session coordinator
    // takes them over (its QObject parent owns it); the key-event service
    // plays them.
    TypingSoundService* typingSoundService() const { return typingSoundService_; }
    void setTypingSoundService(TypingSoundService* service) { typingSoundService_ = service; }

private:
    void shutDown();

    enum class Readiness { waiting, running, ready };
    std::vector<std::function<void()>> readySteps_;
    Readiness readiness_ = Readiness::waiting;
    AppViewModel* appViewModel_ = nullptr;
    TypingSoundService* typingSoundService_ = nullptr;
    BackgroundTask healthHandBack_;
};

// Makes SIGINT and SIGTERM quit the event loop normally, so settings are
// flushed and windows closed as on a menu quit.
void installQuitOnSignals();

}  // namespace tavlo
