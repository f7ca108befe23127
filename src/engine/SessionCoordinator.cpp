/*
 * Builds the objects behind a typing session, owns most of them and connects them. The constructor
 * first fills in missing services and then creates the models in dependency order, since later
 * ones take settings, a scheduler or a selection from earlier ones. Helpers that need the
 * coordinator itself are created on first use. Text, layout and key resolver meet in
 * highlightNextCharacter, which has to run after any of them changes. The destructor cuts the
 * paths that lead back here before the members are destroyed.
 */
#include "engine/SessionCoordinator.h"

#include "appmodel/ProfileService.h"
#include "customtext/CustomTextReader.h"
#include "customtext/CustomTextStore.h"
#include "db/SessionStore.h"
#include "db/StatisticsStore.h"
#include "diagnostics/DiagnosticLogger.h"
#include "engine/ConfirmDeleteAlert.h"
#include "engine/KeyEventBinder.h"
#include "engine/KeyEventService.h"
#include "engine/MouseIdleController.h"
#include "engine/OverlayRouter.h"
#include "engine/ResultsViewModel.h"
#include "engine/ReviewPromptService.h"
#include "engine/SessionLifecycleController.h"
#include "keyboard/CharacterResolver.h"
#include "keyboard/KeyboardLayoutProvider.h"
#include "keyboard/KeyboardViewModel.h"
#include "keyboard/LogicalKeyboardLayout.h"
#include "learn/LearnEngine.h"
#include "platform/AppActivation.h"
#include "platform/Background.h"
#include "platform/JobRunner.h"
#include "platform/Observable.h"
#include "platform/PointerVisibility.h"
#include "platform/Random.h"
#include "platform/ReleaseOffGui.h"
#include "platform/Scheduler.h"
#include "settings/AppSettings.h"
#include "settings/SettingDeclarations.h"
#include "settings/ThemeManager.h"
#include "sound/TimerSoundService.h"
#include "stats/models/ProfileViewModel.h"
#include "sync/CloudSyncService.h"
#include "sync/CustomTextSyncService.h"
#include "text/WordListProvider.h"

#include <QCoreApplication>

namespace tavlo {
namespace {

// An object that work on worker threads may hold last: whoever lets go of
// it last, it is deleted on the GUI thread. Once the application is gone
// (a job released at exit) there is no loop to hand it to.
template <typename T>
std::shared_ptr<T> guiDeleted(T* object)
{
    // On a worker thread the deletion is posted to the object's own event loop, so T must be a
    // QObject that lives on the GUI thread. An immediate delete there could run while the GUI
    // thread is delivering an event to it.
    return std::shared_ptr<T>(object, [](T* p) {
        if (isGuiThread() || !QCoreApplication::instance())
            delete p;
        else
            p->deleteLater();
    });
}

}  // namespace

SessionCoordinator::SessionCoordinator(AppViewModelServices appServices, Services services, QObject* parent)
    : QObject(parent), services_(std::move(services))
{
    // The defaults are written back into services_, so the code below and the lazy getters can
    // dereference these pointers without testing them.
    if (!services_.scheduler)
        services_.scheduler = &Scheduler::gui();
    if (!services_.activation)
        services_.activation = &AppActivation::application();
    if (!services_.pointer)
        services_.pointer = &PointerVisibility::application();
    // Resolved before the typing sounds' services are completed below, because those fall back to
    // the same settings store.
    defaults_ = services_.defaults ? services_.defaults : &Setting::standardStore();
    customTexts_ = services_.customTexts ? services_.customTexts : &CustomTextStore::shared();
    customTextSync_ = services_.customTextSync ? services_.customTextSync : &CustomTextSyncService::shared();
    random_ = services_.random ? services_.random : &Random::system();
    if (!services_.typingSounds.defaults)
        services_.typingSounds.defaults = defaults_;
    if (!services_.tasks)
        services_.tasks = &JobRunner::shared();
    // Must follow the fallback above, as it dereferences the runner.
    jobs_.setRunner(*services_.tasks);
    if (!services_.logger)
        services_.logger = &DiagnosticLogger::shared();
    if (!services_.themes)
        services_.themes = &ThemeManager::shared();
    if (!services_.reviewPrompt)
        services_.reviewPrompt = &ReviewPromptService::shared();
    if (!services_.cloudSync)
        services_.cloudSync = &CloudSyncService::shared();

    // The session and keyboard models share one scheduler, so a scheduler passed in drives the
    // timing of both.
    sessionViewModel_ = std::make_unique<TypingSessionViewModel>(*services_.scheduler);
    keyboardViewModel_ = std::make_unique<KeyboardViewModel>(*services_.scheduler);
    // Its chimes idle-stop on the coordinator's scheduler; the first
    // reference date is that scheduler's now.
    resultsViewModel_ = std::make_unique<ResultsViewModel>(ResultsViewModelServices{.scheduler = services_.scheduler});
    keyEventService_ = std::make_unique<KeyEventService>(*services_.activation);
    // The anchor is passed on as it was given; it has no fallback above.
    keyEventService_->setFallbackWindow(services_.placementAnchor);
    // Takes the services after their settings store was filled in, so the sounds read the same
    // settings as the coordinator.
    typingSoundService_ = std::make_unique<TypingSoundService>(services_.typingSounds);
    // A borrowed pointer, unlike the typing sounds above, which the coordinator creates and owns.
    timerSoundService_ = services_.timerSounds ? services_.timerSounds : &TimerSoundService::shared();
    statisticsStore_ = std::make_shared<StatisticsStore>();
    // Starts as profile "default", reload token 0, statistics stale. Its
    // provider is asked only when the store works.
    sessionStore_ = guiDeleted(new SessionStore(SessionStore::Dependencies{
        .dbProvider = services_.dbProvider, .cloudSync = services_.cloudSync, .readChunkRunner = {}}));
    // The statistics window's model, with its three tabs; it reads nothing
    // before its first load.
    ProfileViewModel::Dependencies statistics;
    // Only the job runner and the logger are set; the other dependencies keep their own defaults.
    statistics.runner = services_.tasks;
    statistics.logger = services_.logger;
    profileViewModel_ = std::make_unique<ProfileViewModel>(statistics);
    // The engine shares the coordinator's settings and takes its time from the scheduler's clock,
    // so both follow the same time source. It is held through guiDeleted because a worker may
    // release it last.
    learnEngine_ =
        guiDeleted(new LearnEngine(LearnEngineServices{.defaults = defaults_, .clock = &services_.scheduler->clock()}));
    // Moves the store from its starting profile to the one saved in the settings, before anything
    // here could ask it for sessions.
    sessionStore_->setProfileId(AppSettings::activeProfileId(*defaults_));
    // Created before the layout and word list providers, which start from the selections it
    // reports.
    appViewModel_ = std::make_unique<AppViewModel>(*defaults_, appServices);
    layoutProvider_ = std::make_unique<KeyboardLayoutProvider>(appViewModel_->selectedLogicalLayoutId());
    // In learn mode the second set is built from the language: a raw value of "en" gives "en_1k".
    // In other modes it is the selected set, which can differ from the effective one while a
    // preview is on.
    const QString secondWordSet = appViewModel_->mode() == AppMode::learn
                                      ? appViewModel_->language().rawValue() + QLatin1String("_1k")
                                      : appViewModel_->selectedWordSetId();
    wordListProvider_ = guiDeleted(new WordListProvider(appViewModel_->effectiveWordSetId(), secondWordSet));
    // The library keeps the position on its word; the text shown follows.
    connect(customTexts_, &CustomTextStore::textWordsChanged, this, &SessionCoordinator::followCustomTextChange);
    // Both signals lead to the same slot, so a changed text and a moved position are handled in
    // one place. The library can outlive the coordinator; Qt drops these connections when the
    // coordinator is destroyed.
    connect(customTexts_, &CustomTextStore::textPositionChanged, this, &SessionCoordinator::followCustomTextChange);

    // The layout choices, the arrival of the full layout list and the
    // cursor reach applyLayout and the next key through the main window's
    // change handlers.
}

SessionCoordinator::~SessionCoordinator()
{
    // A result deleted on its screen while its save was not in: the row goes
    // once it is, without the statistics, which go with the coordinator.
    for (auto it = deletionsWaiting_.cbegin(); it != deletionsWaiting_.cend(); ++it)
        deleteStoredSession(it.key(), it.value());
    // The profile service reaches back through the coordinator interface;
    // the engine's signals and callbacks and the monitors too: they go
    // first.
    profileService_.reset();
    // Disconnecting covers signals only. The four callbacks are plain function members and have to
    // be cleared one by one, or the view model could still call into a coordinator that is being
    // torn down.
    disconnect(sessionViewModel_.get(), nullptr, this, nullptr);
    sessionViewModel_->onTimerTick = nullptr;
    sessionViewModel_->onTimerExpired = nullptr;
    sessionViewModel_->onDeleteAtStart = nullptr;
    sessionViewModel_->onTextExhausted = nullptr;
    // Released here rather than with the other members, so that neither can deliver an event while
    // those are being destroyed. Resetting mouseIdle_ does nothing if it was never created.
    keyEventService_.reset();
    mouseIdle_.reset();
}

// Created on the first call and kept, so the pointer and scheduler must already be filled in; the
// constructor sees to that. Like the other lazy getters here, it has no lock and belongs on one
// thread.
MouseIdleController& SessionCoordinator::mouseIdle()
{
    if (!mouseIdle_)
        mouseIdle_ = std::make_unique<MouseIdleController>(this, *services_.pointer, *services_.scheduler);
    return *mouseIdle_;
}

OverlayRouter& SessionCoordinator::router()
{
    // The router is given the coordinator itself, so it is not created until someone asks for it.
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
    // Creating it on demand means that even the first exitTypingMode call finds a controller to
    // forward to.
    if (!lifecycle_) {
        lifecycle_ = std::make_unique<SessionLifecycleController>(this);
    }
    return *lifecycle_;
}

void SessionCoordinator::setIsTypingActive(bool active)
{
    setIfChanged(this, isTypingActive_, active, &SessionCoordinator::isTypingActiveChanged);
}

void SessionCoordinator::setHistoricalResult(const std::optional<SessionResult>& result)
{
    // Assigned and announced without a comparison, so setting the same result again still
    // notifies. The setters after this one stay silent on an equal value.
    historicalResult_ = result;
    Q_EMIT historicalResultChanged();
}

void SessionCoordinator::setGraduationChoice(GraduationChoice choice)
{
    setIfChanged(this, graduationChoice_, choice, &SessionCoordinator::graduationChoiceChanged);
}

void SessionCoordinator::setLearnIntroStep(LearnIntroStep step)
{
    setIfChanged(this, learnIntroStep_, step, &SessionCoordinator::learnIntroStepChanged);
}

void SessionCoordinator::setPendingUnlock(const std::optional<UnlockCelebration>& celebration)
{
    setIfChanged(this, pendingUnlock_, celebration, &SessionCoordinator::pendingUnlockChanged);
}

void SessionCoordinator::setConfirmDeleteAlert(std::unique_ptr<ConfirmDeleteAlert> alert)
{
    // The previous alert is destroyed by the move, so references to it end here; a null pointer
    // just removes it. No signal is sent.
    confirmDeleteAlert_ = std::move(alert);
}

KeyClickSounds* SessionCoordinator::keyClicks() const
{
    // Sounds passed in as a service take precedence over the coordinator's own. The caller gets a
    // borrowed pointer either way and must not delete it.
    return services_.sounds ? services_.sounds : typingSoundService_.get();
}

void SessionCoordinator::prepareFreshText()
{
    // Dropping the reader makes the next request for a custom text build a new one, even for the
    // same text id.
    activeCustomTextReader_.reset();
    // A dead key typed before the change would otherwise combine with the first key of the new
    // text.
    keyEventService_->clearPendingDeadKey();
    // Has to come before the highlight, which reads the expected character from the text just
    // loaded.
    sessionViewModel_->loadText();
    highlightNextCharacter();
}

void SessionCoordinator::applyLayout()
{
    const QString layoutId = appViewModel_->selectedLogicalLayoutId();
    // The drawn keyboard depends on the logical and the physical layout together, while the
    // resolver below needs the logical one alone.
    keyboardViewModel_->setLayout(layoutProvider_->layoutDefinition(layoutId, appViewModel_->physicalLayout()));
    const std::optional<LogicalKeyboardLayout> logical = layoutProvider_->logicalLayout(layoutId);
    // Replaced before the highlight is refreshed, because the highlight uses this resolver to find
    // its key; the other order would mark a key by the old layout. A layout id the provider cannot
    // resolve falls back to the built-in layout, so there is always a resolver to set.
    keyEventService_->setCharacterResolver(
        std::make_shared<const CharacterResolver>(logical ? *logical : LogicalKeyboardLayout::builtIn()));
    highlightNextCharacter();
}

void SessionCoordinator::exitTypingMode()
{
    lifecycle().exitTypingMode();
}

std::shared_ptr<CustomTextReader> SessionCoordinator::customTextReader(const QString& textId)
{
    // Reused only for the same text, so repeated calls share one reader and its state. Another id
    // builds a new reader, which then takes its place.
    if (activeCustomTextReader_ && activeCustomTextReader_->textId() == textId)
        return activeCustomTextReader_;
    // Can come back null. The reader kept so far then stays in place, and the caller receives the
    // null pointer and has to check it.
    std::shared_ptr<CustomTextReader> reader = CustomTextReader::make(*customTexts_, textId, *random_);
    if (reader)
        activeCustomTextReader_ = reader;
    return reader;
}

void SessionCoordinator::highlightNextCharacter()
{
    // The resolver is lent for the length of this call. The keyboard model gets no share in its
    // ownership, and a later applyLayout may replace it.
    keyboardViewModel_->highlightNextCharacter(sessionViewModel_->expectedCharacter(),
                                               keyEventService_->characterResolver().get());
}

}  // namespace tavlo
