#pragma once

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

class QWindow;

namespace tavlo {

class AppActivation;
class AppViewModel;
class KeyClickSounds;
class KeyEventBinder;
class KeyEventService;
class KeyboardLayoutProvider;
class KeyboardViewModel;
class LearnKeystrokeRecorder;
class MouseIdleController;
class OverlayRouter;
class PointerVisibility;
class Scheduler;
class SessionLifecycleController;
class TypingSessionViewModel;

// What the coordinator is built with; each missing one is the app's own.
struct SessionCoordinatorServices {
    Scheduler* scheduler = nullptr;             // Scheduler::gui()
    AppActivation* activation = nullptr;         // AppActivation::application()
    PointerVisibility* pointer = nullptr;        // PointerVisibility::application()
    KeyClickSounds* sounds = nullptr;            // none: keys do not click
    LearnKeystrokeRecorder* learnRecorder = nullptr;  // none: nothing recorded
    // The window that stands in for the main window until one is set.
    std::function<QWindow*()> placementAnchor;
};

// The composition root of the main window: owns the typing engine, the
// on-screen keyboard's model, the layout provider and the key input, and
// creates on first use the screen router, the session lifecycle, the key
// binder and the pointer hiding. Keeps the keyboard's highlights on the
// engine's next character and the key input's resolver on the selected
// layout.
//
// One per process, on the GUI thread. The settings model is not owned (it
// must outlive the coordinator or be gone for good); the services passed in
// must outlive it.
class SessionCoordinator final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isTypingActive READ isTypingActive WRITE setIsTypingActive NOTIFY isTypingActiveChanged)
    Q_PROPERTY(bool isSetUp READ isSetUp NOTIFY isSetUpChanged)
public:
    using Services = SessionCoordinatorServices;

    // Builds the graph; nothing starts before setup().
    explicit SessionCoordinator(AppViewModel* appViewModel, Services services = {}, QObject* parent = nullptr);
    ~SessionCoordinator() override;

    AppViewModel* appViewModel() const { return appViewModel_; }
    TypingSessionViewModel& sessionViewModel() const { return *sessionViewModel_; }
    KeyboardViewModel& keyboardViewModel() const { return *keyboardViewModel_; }
    KeyboardLayoutProvider& layoutProvider() const { return *layoutProvider_; }
    KeyEventService& keyEventService() const { return *keyEventService_; }
    LearnKeystrokeRecorder* learnRecorder() const { return services_.learnRecorder; }
    Scheduler& scheduler() const { return *services_.scheduler; }

    MouseIdleController& mouseIdle();
    OverlayRouter& router();
    KeyEventBinder& keyEventBinder();
    SessionLifecycleController& lifecycle();

    // The user is typing in a running session.
    bool isTypingActive() const { return isTypingActive_; }
    void setIsTypingActive(bool active);
    bool isSetUp() const { return isSetUp_; }

    // Once: the layout, the first text, the key callbacks, the session
    // callbacks and the key and mouse monitors. Later calls do nothing.
    void setup();
    // A new text from the engine's source, no dead key pending, the next key
    // lit.
    void prepareFreshText();
    // The selected layout on the keyboard and in the key input (the built-in
    // one when the provider lacks it), then the next key lit.
    void applyLayout();

    // The mouse went down on a key of the on-screen keyboard: the key shows
    // pressed and clicks; a modifier does nothing more; Return closes the
    // results when they show; Delete deletes a character; any other key,
    // while no results show, starts a session when none runs and types the
    // key's plain output like a typed key (dead keys included).
    void onScreenKeyDown(quint16 keyCode);
    // That key was released: it is no longer pressed, and the key-up click
    // plays.
    void onScreenKeyUp(quint16 keyCode);

Q_SIGNALS:
    void isTypingActiveChanged();
    void isSetUpChanged();

private:
    void highlightNextCharacter();

    QPointer<AppViewModel> appViewModel_;
    Services services_;
    std::unique_ptr<TypingSessionViewModel> sessionViewModel_;
    std::unique_ptr<KeyboardViewModel> keyboardViewModel_;
    std::unique_ptr<KeyEventService> keyEventService_;
    std::unique_ptr<KeyboardLayoutProvider> layoutProvider_;
    // Created on first use, gone before what they act on.
    std::unique_ptr<MouseIdleController> mouseIdle_;
    std::unique_ptr<OverlayRouter> router_;
    std::unique_ptr<KeyEventBinder> keyEventBinder_;
    std::unique_ptr<SessionLifecycleController> lifecycle_;
    bool isTypingActive_ = false;
    bool isSetUp_ = false;
};

}  // namespace tavlo
