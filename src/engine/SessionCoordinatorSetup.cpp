// The coordinator's set-up, run once when the main window first shows, and
// the outside hooks it installs: the diagnostics snapshot, the library
// window's actions and the two cloud mirrors' closures.
#include "engine/SessionCoordinator.h"

#include "appmodel/ProfileService.h"
#include "appmodel/ProfileStore.h"
#include "customtext/CustomTextReader.h"
#include "customtext/CustomTextStore.h"
#include "db/DatabaseLaunch.h"
#include "db/SessionStore.h"
#include "diagnostics/DiagnosticLogger.h"
#include "engine/KeyEventBinder.h"
#include "engine/KeyEventService.h"
#include "engine/MouseIdleController.h"
#include "engine/SessionLifecycleController.h"
#include "keyboard/CharacterResolver.h"
#include "keyboard/KeyboardLayoutProvider.h"
#include "keyboard/LogicalKeyboardLayout.h"
#include "learn/LearnEngine.h"
#include "platform/Observable.h"
#include "settings/AppSettings.h"
#include "sync/CloudSyncService.h"
#include "sync/CustomTextSyncService.h"
#include "text/WordListProvider.h"

namespace tavlo {
namespace {

// Deletion records older than this are dropped at each set-up.
constexpr double kTombstoneMaxAge = 15'552'000;  // 180 days
// The number of example words the summary job asks for beside the count.
constexpr qsizetype kUntypeableExamples = 3;

QString flag(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

}  // namespace

void SessionCoordinator::setup()
{
    // A second call finds isSetUp_ already true and leaves here, so the hooks, callbacks and key
    // monitoring below go in once. The flag turns true at the start: it says that set-up has
    // begun, not that it is finished.
    if (!setIfChanged(this, isSetUp_, true, &SessionCoordinator::isSetUpChanged))
        return;
    AppViewModel& app = *appViewModel_;
    const QString language = app.language().rawValue();

    // Before the library: its window may call them as soon as it loads.
    installOutsideHooks();

    customTexts_->loadIfNeeded();
    customTexts_->ensureSampleText(language);
    customTexts_->pruneBuiltInTexts(language);
    customTexts_->seedBuiltInTexts(language);

    wordListProvider_->preloadCatalog(language);
    layoutProvider_->loadAvailableLayouts();
    sessionStore_->migrateLegacySessionsIfNeeded(*defaults_);

    // The profile list reads and writes the database: never waited for here.
    // A job of the coordinator, so it going drops the load.
    const QString profilesSlot = QStringLiteral("profiles when the database is open");
    auto loadWhenOpen = [this] { loadProfiles(); };
    // A replacement given in services_ takes the place of DatabaseLaunch. Both get the same jobs,
    // slot and action, so loadProfiles() is reached the same way.
    if (services_.whenDatabaseOpen)
        services_.whenDatabaseOpen(jobs_, profilesSlot, loadWhenOpen);
    else
        DatabaseLaunch::whenOpen(jobs_, profilesSlot, loadWhenOpen);

    // This only starts a read. The answer reaches the view model later, so nothing below may count
    // on it.
    refreshHasAnySessions();

    CloudSyncService& sessionSync = cloudSync();
    // A plain pointer is handed over; ownership stays with the coordinator's shared pointer.
    sessionSync.setSessionStoreRef(sessionStore_.get());
    if (sessionSync.hasSyncEngine())
        sessionSync.refreshUnsyncedCount();
    // Turns null when the coordinator is destroyed, so closures kept by other objects can check it
    // before each use. The text generator hook below shares it.
    const QPointer<SessionCoordinator> weak(this);
    sessionSync.onInboundChangesApplied = [weak] {
        if (weak)
            weak->refreshAfterInboundSync();
    };

    {
        // Held by the job: the coordinator may go while it runs.
        const std::shared_ptr<const SessionStore> store = sessionStore_;
        // Runs on the maintenance runner when services_ has one, on the shared runner otherwise.
        // The closing step is empty because nothing here waits for the outcome.
        jobs_.start(
            QStringLiteral("prune tombstones"),
            {.priority = TaskPriority::utility,
             .runner = services_.maintenanceRunner ? JobRunner::of(services_.maintenanceRunner) : JobRunner::shared()},
            [store] { store->pruneTombstones(kTombstoneMaxAge); }, [] {});
    }

    const QString layoutId = app.selectedLogicalLayoutId();
    LearnEngine& learn = *learnEngine_;
    // The engine is moved to the app's language and layout before its progress is read below, so
    // the log and the rebuild decision concern the track in use.
    learn.switchLanguage(language);
    learn.switchLayout(layoutId);

    DiagnosticLogger& log = logger();
    log.log(QStringLiteral("[SETUP] mode=%1 lang=%2 layout=%3 wordSet=%4")
                .arg(app.mode() == AppMode::practice ? QStringLiteral("practice") : QStringLiteral("learn"), language,
                     layoutId, app.selectedWordSetId()));
    // A copy by value. The history load further down does not alter it, so the course-complete
    // check judges the progress as it stood here.
    const LanguageLearnProgress track = learn.currentLanguageProgress();
    log.log(QStringLiteral("[SETUP] active learn track: cur=%1 high=%2 bestStars=%3 letterStats=%4")
                .arg(track.currentGroupIndex)
                .arg(track.highestUnlockedGroup)
                .arg(track.bestStars.size())
                .arg(track.letterStats.size()));
    const bool emptyCache = track.letterStats.isEmpty();
    const bool structuralChange = learn.progress().structuralChangeDetected;
    // Either reason is enough. A track with 20 letter stats and no structural change gives false;
    // the same track with a structural change, or one without letter stats, gives true.
    const bool rebuild = emptyCache || structuralChange;
    if (rebuild) {
        log.log(QStringLiteral("[SETUP] rebuildLearnTrackFromSessions (emptyCache=%1 structuralChange=%2)")
                    .arg(flag(emptyCache), flag(structuralChange)));
    }
    // Called in both cases: `rebuild` is passed on as an argument and does not decide whether the
    // history is loaded.
    loadLearnTrackFromHistory(rebuild, *sessionStore_, language, layoutId, true, false);

    // A finished course opens on the graduation test unless the user picked a regular stage. This
    // is settled before fresh text is prepared, because a learn generator copies its context, the
    // test flag included, when it is made.
    if (app.mode() == AppMode::learn && LearnEngine::isCourseComplete(track) && !learn.userSelectedRegularStage()
        && !learn.isGraduationTestActive())
        learn.setIsGraduationTestActive(true);

    applyLayout();
    // The engine asks for each piece of text here; with the coordinator gone
    // it gets nothing.
    sessionViewModel_->prepareGenerator = [weak]() -> TextGenerator {
        // A callable that returns an empty string, not an empty function, so the engine can call
        // what it gets without a check.
        if (!weak)
            return [] { return QString(); };
        return weak->makeTextGenerator();
    };
    prepareFreshText();

    // Bindings and lifecycle callbacks go in before monitoring starts, so that the first key
    // already finds them.
    keyEventBinder().bind(*keyEventService_);
    lifecycle().installCallbacks();
    keyEventService_->startMonitoring(keyboardViewModel_.get(), sessionViewModel_.get(), keyClicks(),
                                      appViewModel_.get());
    mouseIdle().startMonitoring();

    connectStatistics();
}

// Set-up has this run once the database is open. The service is made on the first call and kept; a
// later call only loads the list again.
void SessionCoordinator::loadProfiles()
{
    if (!profileService_) {
        // The profile store shares the session store's database provider, so both work on the same
        // database.
        profileService_ = std::make_unique<ProfileService>(
            *this, ProfileStore(sessionStore_->dbProvider(), services_.scheduler->clock()), *appViewModel_,
            themeManager(), *services_.scheduler);
        // Emitted once the pointer is set but before the list is loaded: a listener can reach the
        // service, yet must not expect profiles in it.
        Q_EMIT profileServiceChanged();
    }
    profileService_->loadProfiles();
}

// These closures are kept outside the coordinator and may be called after it is gone, so each
// checks a QPointer first. The diagnostics provider then falls back to the basic snapshot, and the
// active-session question is answered with false.
void SessionCoordinator::installOutsideHooks()
{
    const QPointer<SessionCoordinator> weak(this);
    DiagnosticSnapshot::setProvider([weak] {
        // Asked on the GUI thread only (the report hops there first).
        return weak ? weak->diagnosticSnapshot() : DiagnosticSnapshot::basic();
    });
    CustomTextActions::setSelectText([weak](const QString& id) {
        if (weak)
            weak->selectCustomText(id);
    });
    CustomTextActions::setTextDeleted([weak](const QString& id) {
        if (weak)
            weak->customTextDeleted(id);
    });
    // The caller is answered even when the coordinator is gone, so it is not left waiting for a
    // summary.
    CustomTextActions::setUntypeableSummary([weak](const QString& id, CustomTextActions::SummaryCompletion done) {
        if (weak)
            weak->untypeableSummary(id, std::move(done));
        else if (done)
            done(std::nullopt);
    });
    CustomTextSyncService& textSync = *customTextSync_;
    textSync.isTextInActiveSession = [weak](const QString& id) { return weak && weak->isTextInActiveSession(id); };
    textSync.healDeletedSelection = [weak](const QString& id) {
        if (weak)
            weak->healDeletedSelection(id);
    };
    textSync.onInboundChangesApplied = [weak] {
        if (weak)
            weak->afterInboundTextChanges();
    };
}

void SessionCoordinator::selectCustomText(const QString& textId)
{
    AppViewModel& app = *appViewModel_;
    if (app.mode() != AppMode::practice)
        app.setMode(AppMode::practice);
    app.setPreviewWordSetId(std::nullopt);
    // Must be read before the id is set on the next line; afterwards the comparison would hold for
    // any text.
    const bool alreadySelected = app.selectedWordSetId() == textId;
    app.setSelectedWordSetId(textId);
    customTexts_->markUsed(textId, false, true);
    // A text with a language of its own takes the app to that language. A missing code, one that
    // Language does not know, or the current language changes nothing.
    if (const std::optional<CustomText> text = customTexts_->entry(textId); text && text->languageCode) {
        const std::optional<Language> language = Language::fromRawValue(*text->languageCode);
        if (language && *language != app.language())
            app.setLanguage(*language);
    }
    // Picking the selected text again leaves the id as it was, so fresh text is asked for here. An
    // active session keeps its text.
    if (alreadySelected && !app.isSessionActive())
        prepareFreshText();
}

// The session check comes before the selection moves: when the lifecycle controller has no running
// session, isTextInActiveSession() goes by the selected id, which the last step replaces with the
// language's default word set.
void SessionCoordinator::customTextDeleted(const QString& textId)
{
    AppViewModel& app = *appViewModel_;
    // The session typing it ends; one of another text goes on.
    if (isTextInActiveSession(textId))
        lifecycle().cancelSession();
    if (app.selectedWordSetId() == textId)
        app.setSelectedWordSetId(wordListProvider_->defaultWordSetId(app.language().rawValue()));
}

// Looks up the entry, layout and text here, counts on a job and answers through the completion. A
// missing entry, layout or text, an unreadable file and a count of zero all give nullopt.
void SessionCoordinator::untypeableSummary(const QString& textId, CustomTextActions::SummaryCompletion completion)
{
    using Summary = std::optional<CustomTextActions::UntypeableSummary>;
    // Wraps the completion so that an empty one can be called on every path without a check.
    auto done = [completion = std::move(completion)](Summary summary) {
        if (completion)
            completion(std::move(summary));
    };
    const std::optional<CustomText> text = customTexts_->entry(textId);
    if (!text) {
        done(std::nullopt);
        return;
    }
    // A text without a language code is judged by the app's current language.
    const QString language = text->languageCode.value_or(appViewModel_->language().rawValue());
    // The language's default layout, not the one selected in the app; the summary carries its name
    // so the reader knows which was meant.
    const std::optional<LogicalKeyboardLayout> layout =
        layoutProvider_->logicalLayout(KeyboardLayoutProvider::defaultLayoutId(language));
    // Only the store's checked path: an id from a synced record or an archive
    // never names a file outside the library.
    const std::optional<QString> cached = customTexts_->cachedCleanedText(textId);
    const std::optional<QString> path = customTexts_->textFilePath(textId, CustomTextStore::TextFile::cleaned);
    // Cached text is enough without a file path. The job relies on this guard: it dereferences
    // `path` only when nothing was cached.
    if (!layout || (!cached && !path)) {
        done(std::nullopt);
        return;
    }
    struct Counted {
        std::optional<QString> readText;  // read from the file here
        std::optional<CustomTextReader::UntypeableWords> words;
    };
    // The words as read: the text read is cached only while they are the
    // library's still.
    const Read words = customTexts_->textWords(textId).read();
    // The first closure works on its own copies and never touches the coordinator; the second uses
    // `this` to update the library's cache and answer the caller.
    jobs_.start(
        jobs_.uniqueSlot(QStringLiteral("untypeable ") + textId), {},
        [cached, path, layout = *layout]() -> Counted {
            Counted counted;
            std::optional<QString> content = cached;
            if (!content) {
                content = CustomTextStore::readTextFile(*path);
                if (!content)
                    return counted;
                counted.readText = content;
            }
            const CharacterResolver resolver(layout);
            // Transliteration comes first, as in the session's custom text source, so a word it
            // makes typeable is not counted.
            const QString typeable = CustomTextReader::transliterateUntypeable(*content, resolver.reverseMap());
            counted.words = CustomTextReader::untypeableWords(typeable, resolver.reverseMap(), kUntypeableExamples);
            return counted;
        },
        [this, textId, words, layoutName = layout->name, done = std::move(done)](Counted counted) {
            // Saved, deleted or put back meanwhile, the text is no longer
            // the one read.
            const bool unchanged = words.isCurrent() && customTexts_->entry(textId);
            // Text is cached only if it came from the file, is still current and nobody cached it
            // meanwhile. A stale read loses just the caching; its summary is still delivered.
            if (counted.readText && unchanged && !customTexts_->cachedCleanedText(textId))
                customTexts_->cacheCleanedText(textId, *counted.readText);
            // With a count of 0 there is nothing to report; with 5, the summary holds 5 and the
            // example words.
            if (!counted.words || counted.words->count < 1) {
                done(std::nullopt);
                return;
            }
            done(CustomTextActions::UntypeableSummary{counted.words->count, layoutName, counted.words->examples});
        });
}

bool SessionCoordinator::isTextInActiveSession(const QString& textId) const
{
    const AppViewModel& app = *appViewModel_;
    if (!app.isSessionActive())
        return false;
    // The text the session began with, whatever is selected now.
    if (lifecycle_ && lifecycle_->hasRunningSession())
        return lifecycle_->runningWordSetId() == textId;
    // An active session that the lifecycle controller does not hold as running is judged by mode
    // and selection.
    return app.mode() == AppMode::practice && app.selectedWordSetId() == textId;
}

// Unlike customTextDeleted(), this cancels no session; it only moves the selection to the default
// word set, and only if the deleted text was selected.
void SessionCoordinator::healDeletedSelection(const QString& textId)
{
    AppViewModel& app = *appViewModel_;
    if (app.selectedWordSetId() == textId)
        app.setSelectedWordSetId(wordListProvider_->defaultWordSetId(app.language().rawValue()));
}

void SessionCoordinator::afterInboundTextChanges()
{
    const AppViewModel& app = *appViewModel_;
    // The hook does not say which texts changed, so any custom text in use is prepared again.
    // During a session the text stays as it is.
    if (!app.isSessionActive() && app.effectiveWordSetId().startsWith(QLatin1String("custom_")))
        prepareFreshText();
}

}  // namespace tavlo
