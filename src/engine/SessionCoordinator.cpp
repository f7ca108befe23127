#include "engine/SessionCoordinator.h"

#include "engine/OverlayRouter.h"
#include "engine/SessionLifecycleController.h"
#include "engine/TypingSessionViewModel.h"
#include "keyboard/CharacterResolver.h"
#include "keyboard/KeyEventBinder.h"
#include "keyboard/KeyEventService.h"
#include "keyboard/KeyboardLayoutProvider.h"
#include "keyboard/KeyboardViewModel.h"
#include "keyboard/LogicalKeyboardLayout.h"
#include "keyboard/MouseIdleController.h"
#include "platform/AppActivation.h"
#include "platform/Observable.h"
#include "platform/PointerVisibility.h"
#include "platform/Scheduler.h"
#include "settings/AppViewModel.h"

namespace tavlo {

SessionCoordinator::SessionCoordinator(AppViewModel* appViewModel, Services services, QObject* parent)
    : QObject(parent), appViewModel_(appViewModel), services_(std::move(services))
{
    if (!services_.scheduler)
        services_.scheduler = &Scheduler::gui();
    if (!services_.activation)
        services_.activation = &AppActivation::application();
    if (!services_.pointer)
        services_.pointer = &PointerVisibility::application();

    sessionViewModel_ = std::make_unique<TypingSessionViewModel>(*services_.scheduler);
    keyboardViewModel_ = std::make_unique<KeyboardViewModel>(*services_.scheduler);
    keyEventService_ = std::make_unique<KeyEventService>(*services_.activation);
    keyEventService_->setFallbackWindow(services_.placementAnchor);
    layoutProvider_ = std::make_unique<KeyboardLayoutProvider>(
        appViewModel_ ? appViewModel_->selectedLogicalLayoutId() : LogicalKeyboardLayout::builtIn().id);

    connect(sessionViewModel_.get(), &TypingSessionViewModel::currentIndexChanged, this,
            &SessionCoordinator::highlightNextCharacter);
    // The full list may hold the selected layout that the first read lacked.
    connect(layoutProvider_.get(), &KeyboardLayoutProvider::availableLayoutsChanged, this,
            [this] { if (isSetUp_) applyLayout(); });
    if (appViewModel_) {
        connect(appViewModel_, &AppViewModel::selectedLogicalLayoutIdChanged, this, [this] { if (isSetUp_) applyLayout(); });
        connect(appViewModel_, &AppViewModel::physicalLayoutChanged, this, [this] { if (isSetUp_) applyLayout(); });
    }
}

SessionCoordinator::~SessionCoordinator()
{
    // The engine's signals and callbacks and the monitors reach back here:
    // they go first.
    disconnect(sessionViewModel_.get(), nullptr, this, nullptr);
    sessionViewModel_->onTimerTick = nullptr;
    sessionViewModel_->onTimerExpired = nullptr;
    sessionViewModel_->onDeleteAtStart = nullptr;
    sessionViewModel_->onTextExhausted = nullptr;
    keyEventService_.reset();
    mouseIdle_.reset();
}

MouseIdleController& SessionCoordinator::mouseIdle()
{
    if (!mouseIdle_)
        mouseIdle_ = std::make_unique<MouseIdleController>(this, *services_.pointer, *services_.scheduler);
    return *mouseIdle_;
}

OverlayRouter& SessionCoordinator::router()
{
    if (!router_)
        router_ = std::make_unique<OverlayRouter>(this);
    return *router_;
}

KeyEventBinder& SessionCoordinator::keyEventBinder()
{
    if (!keyEventBinder_)
        keyEventBinder_ = std::make_unique<KeyEventBinder>(this);
    return *keyEventBinder_;
}

SessionLifecycleController& SessionCoordinator::lifecycle()
{
    if (!lifecycle_)
        lifecycle_ = std::make_unique<SessionLifecycleController>(this);
    return *lifecycle_;
}

void SessionCoordinator::setIsTypingActive(bool active)
{
    setIfChanged(this, isTypingActive_, active, &SessionCoordinator::isTypingActiveChanged);
}

void SessionCoordinator::setup()
{
    if (!setIfChanged(this, isSetUp_, true, &SessionCoordinator::isSetUpChanged))
        return;
    layoutProvider_->loadAvailableLayouts();
    applyLayout();
    prepareFreshText();
    keyEventBinder().bind(*keyEventService_);
    lifecycle().bindSessionCallbacks();
    keyEventService_->startMonitoring(keyboardViewModel_.get(), sessionViewModel_.get(), services_.sounds,
                                      appViewModel_);
    mouseIdle().startMonitoring();
}

void SessionCoordinator::prepareFreshText()
{
    keyEventService_->clearPendingDeadKey();
    sessionViewModel_->loadText();
    highlightNextCharacter();
}

void SessionCoordinator::applyLayout()
{
    const QString layoutId = appViewModel_ ? appViewModel_->selectedLogicalLayoutId() : QString();
    const PhysicalLayout physical = appViewModel_ ? appViewModel_->physicalLayout() : PhysicalLayout::ansi;
    keyboardViewModel_->setLayout(layoutProvider_->layoutDefinition(layoutId, physical));
    const std::optional<LogicalKeyboardLayout> logical = layoutProvider_->logicalLayout(layoutId);
    keyEventService_->setCharacterResolver(
        std::make_shared<const CharacterResolver>(logical ? *logical : LogicalKeyboardLayout::builtIn()));
    highlightNextCharacter();
}

void SessionCoordinator::highlightNextCharacter()
{
    keyboardViewModel_->highlightNextCharacter(sessionViewModel_->expectedCharacter(),
                                               keyEventService_->characterResolver().get());
}

}  // namespace tavlo
