/*
 * Runs a typing session from start to end. start() snapshots the settings into running_, hooks on
 * the typing view model report ticks, expiry and exhausted text, and the session closes either as
 * a cancel or as a counted finish. Expiry and exhaustion pass through queueFinish() to
 * finishSession(), which picks the ending by minimum limits. Both endings empty running_ through
 * takeRunning() and work from that snapshot. A counted finish shows the result first, then leaves
 * the save and the read of practice bests to background jobs. installCallbacks() must have run for
 * the hooks to reach this object.
 */
#include "engine/SessionLifecycleController.h"

#include "appmodel/AppViewModel.h"
#include "customtext/CustomTextReader.h"
#include "customtext/CustomTextStore.h"
#include "db/Connection.h"
#include "db/DatabaseValue.h"
#include "db/RelaunchRequired.h"
#include "db/SessionStore.h"
#include "db/StatisticsStore.h"
#include "diagnostics/DiagnosticLogger.h"
#include "diagnostics/DiagnosticRecorder.h"
#include "engine/KeyEventService.h"
#include "engine/MouseIdleController.h"
#include "engine/ResultsViewModel.h"
#include "engine/SessionCoordinator.h"
#include "engine/TypingSessionViewModel.h"
#include "keyboard/CharacterResolver.h"
#include "keyboard/KeyboardViewModel.h"
#include "learn/LearnEngine.h"
#include "learn/LearnEventText.h"
#include "model/Curriculum.h"
#include "model/Unicode.h"
#include "platform/BundleInfo.h"
#include "platform/Log.h"
#include "platform/TaskRunner.h"
#include "settings/ThemeManager.h"
#include "sound/TimerSoundService.h"
#include "sync/CustomTextSyncService.h"

#include <QLocale>
#include <algorithm>
#include <cmath>
#include <limits>

namespace tavlo {

TAVLO_LOGGING_CATEGORY(lcLifecycle, "com.tavlo.SessionLifecycleController")

namespace {

using Peak = ReviewPromptService::Peak;
using learn_text::oneDecimal;

QString modeText(AppMode mode)
{
    return mode == AppMode::learn ? QStringLiteral("learn") : QStringLiteral("practice");
}

QString number(qint64 value)
{
    return QString::number(value);
}

// Stars as the shortest decimal that reads back, with ".0" on whole values.
QString starsText(double stars)
{
    QString text = QString::number(stars, 'g', QLocale::FloatingPointShortest);
    // A whole value such as 3 prints as "3" and becomes "3.0", while 3.5 stays as it is. Text with
    // an exponent, and infinity or NaN, get no suffix because ".0" would make them malformed.
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')) && std::isfinite(stars))
        text += QStringLiteral(".0");
    return text;
}

// The first 8 characters of the id as stored (upper case).
QString shortId(const QUuid& id)
{
    // QUuid prints lower-case hex, so the text is raised to upper case before the cut.
    return id.toString(QUuid::WithoutBraces).toUpper().left(8);
}

bool isLineBreak(char32_t c)
{
    // The range covers line feed, vertical tab, form feed and carriage return; the single values
    // are next line, line separator and paragraph separator.
    return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

bool lessByCodePoints(const QString& a, const QString& b)
{
    // QString's own comparison goes by UTF-16 units, which puts characters above U+FFFF (stored as
    // surrogates from 0xD800) ahead of U+E000 to U+FFFF. Comparing the UCS-4 forms gives true code
    // point order.
    return a.toUcs4() < b.toUcs4();
}

// The practice figures the bests read brings back.
struct PracticeBestOutcome {
    LearnSessionDelta delta;
    // The best before this session, kept apart from pbWpm: pbWpm already includes the new result,
    // so it cannot show whether the old best was beaten.
    qint64 storedBestWpm = 0;
    qint64 pbWpm = 0;
    double pbAccuracy = 0;
    qint64 pbTypos = 0;
};

// Merges the stored best with this result, figure by figure, so the bests may come from different
// sessions. Higher wins for speed and accuracy, lower for typos: a stored best of 50 wpm with 3
// typos and a result of 55 wpm with 5 typos give 55 and 3. The delta is built from the stored
// best, before merging.
PracticeBestOutcome practiceBestOutcome(const SessionResult& result, const PracticeBest& best)
{
    PracticeBestOutcome outcome;
    outcome.delta = LearnSessionDelta(result, best);
    outcome.storedBestWpm = best.wpm;
    outcome.pbWpm = std::max(best.wpm, result.wpm);
    outcome.pbAccuracy = std::max(best.accuracy, result.accuracy);
    outcome.pbTypos = best.typos == std::numeric_limits<qint64>::max() ? result.incorrectChars
                                                                       : std::min(best.typos, result.incorrectChars);
    return outcome;
}

}  // namespace

// The coordinator is dereferenced right here for its task runner, so it must not be null at
// construction. Later methods test coordinator_ before using it.
SessionLifecycleController::SessionLifecycleController(SessionCoordinator* coordinator)
    : coordinator_(coordinator), jobs_(coordinator->taskRunner())
{
    // What a running session read since its last store is not lost to the
    // quit.
    jobs_.setQuitStep([this] {
        // Outside an active session there is nothing to store at the quit, so the step does
        // nothing.
        const AppViewModel* app = coordinator_ ? coordinator_->appViewModel() : nullptr;
        if (app && app->isSessionActive())
            coordinator_->storeReadingPosition(sessionReader(*coordinator_));
    });
}

std::shared_ptr<CustomTextReader> SessionLifecycleController::sessionReader(SessionCoordinator& coordinator) const
{
    // While a session runs its own reader is the answer even if it is null, as it is in learn
    // mode. The coordinator's active reader is used only when no session is held.
    return running_ ? running_->reader : coordinator.activeCustomTextReader();
}

// Gives the word set the running session began with, not the one selected now. It is empty when no
// session runs or when the running one is a learn session.
std::optional<QString> SessionLifecycleController::runningWordSetId() const
{
    if (running_ && running_->config.mode == AppMode::practice)
        return running_->config.wordSetId;
    return std::nullopt;
}

SessionLifecycleController::~SessionLifecycleController() = default;

void SessionLifecycleController::log(const QString& line) const
{
    if (coordinator_)
        coordinator_->logger().log(line);
}

// ---- Start ---------------------------------------------------------------

void SessionLifecycleController::installCallbacks()
{
    SessionCoordinator* coordinator = coordinator_;
    if (!coordinator)
        return;
    TypingSessionViewModel& session = coordinator->sessionViewModel();
    // The view model keeps these callbacks, so they hold a weak pointer and do nothing once this
    // controller is gone.
    const QPointer<SessionLifecycleController> weak(this);
    session.onTimerTick = [weak](int n) {
        if (weak)
            weak->handleSecondTick(n);
    };
    // Expiry and exhausted text are queued and not handled in place, so the finish, which reads
    // and may stop the view model, does not run inside that view model's own callback.
    session.onTimerExpired = [weak] {
        if (weak)
            weak->queueFinish(false);
    };
    session.onDeleteAtStart = [weak] {
        if (!weak || !weak->coordinator_)
            return;
        // Deleting at the start cancels at once, without the queue, and only while the app has a
        // session active.
        const AppViewModel* app = weak->coordinator_->appViewModel();
        if (app && app->isSessionActive())
            weak->cancelSession();
    };
    session.onTextExhausted = [weak] {
        if (weak)
            weak->queueFinish(true);
    };
}

void SessionLifecycleController::queueFinish(bool textExhausted)
{
    // Remembers which session asked for the finish without keeping it alive. The invoke uses this
    // object as its context, so Qt drops the call if the controller is destroyed first.
    const std::weak_ptr<RunningSession> session = running_;
    QMetaObject::invokeMethod(
        this,
        [this, session, textExhausted] {
            // A session cancelled or restarted meanwhile is not this one.
            const AppViewModel* app = coordinator_ ? coordinator_->appViewModel() : nullptr;
            // Once a session has been taken, lock() and running_ are both null and compare equal,
            // for instance when expiry and exhausted text were both queued. The isSessionActive()
            // test then decides whether the second call goes on.
            if (session.lock() != running_ || !app || !app->isSessionActive())
                return;
            if (textExhausted)
                finishAfterTextExhausted();
            else
                finishSession();
        },
        Qt::QueuedConnection);
}

void SessionLifecycleController::startFromKeyboard()
{
    start(QStringLiteral("keyboard"));
}

void SessionLifecycleController::startFromMouse()
{
    start(QStringLiteral("mouse"));
}

// The order matters: previews are cleared before the app enters the session, the duration is
// settled before it is logged and handed to the view model, and running_ is set last, once the
// session has begun. The source is logged and also takes part in choosing the learn duration.
void SessionLifecycleController::start(const QString& source)
{
    SessionCoordinator* coordinator = coordinator_;
    AppViewModel* app = coordinator ? coordinator->appViewModel() : nullptr;
    if (!app)
        return;
    // After a restore nothing this process writes is kept: a session would
    // be typed for nothing. The typing area says why.
    if (RelaunchRequired::shared().isRequired()) {
        qCDebug(lcLifecycle) << "No session starts: a restore waits for the relaunch";
        return;
    }
    prepareForStart();
    app->beginSession();
    LearnEngine& learn = coordinator->learnEngine();
    const bool learnMode = app->mode() == AppMode::learn;
    int duration = int(app->selectedDuration());
    // Learn sessions ignore the selected duration. The final test length applies when the test is
    // active and the start came from the keyboard; other learn starts get the normal learn length.
    if (learnMode) {
        const bool fromKeyboard = source == QLatin1String("keyboard");
        duration = learn.isGraduationTestActive() && fromKeyboard ? kFinalTestDuration : kLearnDuration;
    }
    logSessionStart(duration, source);
    coordinator->sessionViewModel().start(duration);
    if (learnMode)
        learn.startSession();
    // From here on the session works from what it began with.
    coordinator->holdSessionText();
    auto session = std::make_shared<RunningSession>();
    // Taken after the learn engine has started, so the snapshot reflects the engine's state for
    // this session. Finish and cancel read mode, profile and drill flags from here, not from the
    // live app.
    session->config = captureConfig(*coordinator);
    // Tells this snapshot from the one takeRunning() makes up when no session is held; the learn
    // engine is evaluated or cancelled only when this is true.
    session->started = true;
    if (!learnMode)
        session->reader = coordinator->activeCustomTextReader();
    running_ = std::move(session);
    coordinator->timerSoundService().prewarm();
}

void SessionLifecycleController::prepareForStart()
{
    SessionCoordinator* coordinator = coordinator_;
    AppViewModel* app = coordinator ? coordinator->appViewModel() : nullptr;
    if (!app)
        return;
    // Theme and font previews are dropped first and do not themselves lead to new text. Each
    // setter is called only if a preview is set.
    ThemeManager& themes = coordinator->themeManager();
    if (themes.previewThemeId())
        themes.setPreviewThemeId(std::nullopt);
    if (app->previewFont())
        app->setPreviewFont(std::nullopt);
    // Has to be read before clearPreviews(), which would leave nothing to detect. Fresh text is
    // prepared only if a preview was active; otherwise the text already on screen is the one
    // typed.
    const bool hadPreview = app->hasActivePreview();
    app->clearPreviews();
    if (hadPreview)
        coordinator->prepareFreshText();
}

// Writes the start twice, as readable log lines and as a diagnostic record, and then records what
// the current layout can type. It runs before the view model starts, so the characters it reads
// are the text about to be typed.
void SessionLifecycleController::logSessionStart(int duration, const QString& source)
{
    SessionCoordinator* coordinator = coordinator_;
    const AppViewModel* app = coordinator ? coordinator->appViewModel() : nullptr;
    if (!app)
        return;
    const LearnEngine& learn = coordinator->learnEngine();
    const bool learnMode = app->mode() == AppMode::learn;
    const bool finalTest = learn.isGraduationTestActive();
    const QString mode = modeText(app->mode());
    const QString lang = app->language().rawValue();
    const QString layout = app->selectedLogicalLayoutId();
    const QString ansiIso =
        app->physicalLayout() == PhysicalLayout::iso ? QStringLiteral("iso") : QStringLiteral("ansi");
    const QString stage =
        finalTest ? QStringLiteral("FinalTest") : number(learn.currentLanguageProgress().currentGroupIndex);

    QStringList characters;
    for (const TypingCharacter& c : coordinator->sessionViewModel().characters())
        characters.append(c.character);

    log(QStringLiteral("========== SESSION START (source=") + source + QStringLiteral(") =========="));
    log(QStringLiteral("  mode=") + mode + QStringLiteral(" lang=") + lang + QStringLiteral(" layout=") + layout
        + QStringLiteral(" duration=") + number(duration) + QStringLiteral("s"));
    const QString content =
        learnMode ? QStringLiteral("stage=") + stage : QStringLiteral("wordSet=") + app->selectedWordSetId();
    log(QStringLiteral("  ") + content + QStringLiteral(" | punct=") + learn_text::truth(app->punctuationEnabled())
        + QStringLiteral(" num=") + learn_text::truth(app->numbersEnabled()) + QStringLiteral(" caps=")
        + learn_text::truth(app->capitalsEnabled()));
    // The log gets the length of the whole text but only the shape of its beginning, so the typed
    // words themselves, which may be the user's own, are not written out.
    log(QStringLiteral("  textLength=") + number(characters.size()) + QStringLiteral(" digest=")
        + textDigest(characters.mid(0, kDigestLength)));

    const QString eventContent = !learnMode  ? app->selectedWordSetId()
                                 : finalTest ? QStringLiteral("FinalTest")
                                             : QStringLiteral("stage_") + stage;
    DiagnosticRecorder::record(
        DiagCategory::session, QStringLiteral("start"),
        {{QStringLiteral("source"), source},
         {QStringLiteral("mode"), mode},
         {QStringLiteral("lang"), lang},
         {QStringLiteral("layout"), layout},
         {QStringLiteral("ansiIso"), ansiIso},
         {QStringLiteral("duration"), number(duration)},
         {QStringLiteral("content"), eventContent},
         {QStringLiteral("punct"), learn_text::flag(app->punctuationEnabled())},
         {QStringLiteral("num"), learn_text::flag(app->numbersEnabled())},
         {QStringLiteral("caps"), learn_text::flag(app->capitalsEnabled())},
         {QStringLiteral("build"),
          BundleInfo::text(BundleInfo::main(), "CFBundleVersion").value_or(QStringLiteral("?"))}});

    // Without a resolver the start record above still stands and only the layout capability record
    // is left out.
    const std::shared_ptr<const CharacterResolver>& resolver = coordinator->keyEventService().characterResolver();
    if (!resolver)
        return;
    const QStringList typeable = resolver->reverseMap().keys();
    DiagnosticRecorder::record(
        DiagCategory::layout, QStringLiteral("capability"),
        {{QStringLiteral("layout"), layout},
         {QStringLiteral("ansiIso"), ansiIso},
         {QStringLiteral("typeable"), number(typeable.size())},
         {QStringLiteral("symbols"), symbolCharacters(typeable).mid(0, kSymbolLimit).join(QString())}});
}

// Reduces text to its shape: letters become L or l by case, digits d, white space a blank, line
// breaks an arrow, and a few ASCII marks stay themselves. "Hi, 5!" gives "Ll, d!"; anything else,
// such as a long dash, becomes a question mark. Only the first scalar of each character counts.
QString SessionLifecycleController::textDigest(const QStringList& characters)
{
    static const QString kKept = QStringLiteral(".,!?;:'\"-");
    QString marks;
    for (const QString& character : characters) {
        const char32_t scalar = text::firstScalar(character);
        const QString first = QString::fromUcs4(&scalar, 1);
        // Must come before the white space test, which also accepts line breaks and would turn
        // them into plain blanks.
        if (isLineBreak(scalar))
            marks += QChar(0x21B5);
        else if (QChar::isSpace(scalar))
            marks += QLatin1Char(' ');
        else if (text::isLetter(first))
            marks += text::isUppercase(first) ? QLatin1Char('L') : QLatin1Char('l');
        else if (text::isNumber(first))
            marks += QLatin1Char('d');
        else if ((text::isPunctuation(first) || text::isSymbol(first)) && scalar < 0x80
                 && kKept.contains(QChar(char16_t(scalar))))
            marks += QChar(char16_t(scalar));
        else
            marks += QLatin1Char('?');
    }
    return QLatin1Char('"') + marks + QLatin1Char('"');
}

// Keeps punctuation and symbols and sorts them by code point, so the caller's cut to kSymbolLimit
// keeps the lowest ones, whatever order the keys came in.
QStringList SessionLifecycleController::symbolCharacters(const QStringList& characters)
{
    QStringList symbols;
    for (const QString& character : characters) {
        if (text::isPunctuation(character) || text::isSymbol(character))
            symbols.append(character);
    }
    std::sort(symbols.begin(), symbols.end(), lessByCodePoints);
    return symbols;
}

// ---- Clock hooks and the cancel ------------------------------------------

void SessionLifecycleController::handleSecondTick(int n)
{
    SessionCoordinator* coordinator = coordinator_;
    if (!coordinator)
        return;
    // A total duration of zero means a session without a time limit. Timed sessions get the tick
    // sound cues, each on one exact value of n; untimed ones get their reading position stored at
    // intervals instead.
    if (coordinator->sessionViewModel().totalDuration() != 0) {
        if (n == kTickStartSeconds)
            coordinator->timerSoundService().startTick();
        else if (n == kTickFadeSeconds)
            coordinator->timerSoundService().fadeOutTick();
    } else if (n > 0 && n % kReadingPositionSeconds == 0) {
        coordinator->storeReadingPosition(sessionReader(*coordinator));
    }
}

// Adds the profile to the captured settings, so the result is filed under the profile in use at
// this moment even if another is chosen before the session ends.
SessionConfig SessionLifecycleController::captureConfig(SessionCoordinator& coordinator) const
{
    SessionConfig config = SessionConfig::capture(*coordinator.appViewModel(), coordinator.learnEngine());
    config.profileId = coordinator.sessionStore().profileId();
    return config;
}

// Hands over the session exactly once: running_ is empty afterwards, so a finish still queued for
// it no longer finds it. If none is held, a snapshot is made from the present settings with
// started set to false, which keeps the callers from evaluating or cancelling a learn session that
// was not started here.
SessionLifecycleController::RunningSession SessionLifecycleController::takeRunning(SessionCoordinator& coordinator)
{
    coordinator.releaseSessionText();
    if (const std::shared_ptr<RunningSession> session = std::exchange(running_, nullptr))
        return *session;
    RunningSession now{captureConfig(coordinator), coordinator.activeCustomTextReader(), false};
    // Learn sessions carry no reader, as in start(), so no reading position is stored on behalf of
    // one.
    if (now.config.mode == AppMode::learn)
        now.reader.reset();
    return now;
}

// Queued so that the flush runs after the calling finish or cancel has stored the reading position
// and let go of the active reader.
void SessionLifecycleController::queueDeferredHeal(SessionCoordinator&)
{
    // The service is asked for when the call runs, through the coordinator
    // that lends it; both gone, nothing is asked.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (SessionCoordinator* coordinator = coordinator_)
                coordinator->customTextSync().flushDeferredHeal();
        },
        Qt::QueuedConnection);
}

// Decides between a counted finish and a cancel. Both the cursor and the number of correct
// characters must reach their minimum. cancelSession() applies the same two limits before saving,
// so a session turned away here leaves no saved result.
void SessionLifecycleController::finishSession()
{
    SessionCoordinator* coordinator = coordinator_;
    if (!coordinator || !coordinator->appViewModel())
        return;
    const TypingSessionViewModel& session = coordinator->sessionViewModel();
    if (session.currentIndex() < kMinimumCursor) {
        log(QStringLiteral("[SESSION] Timer expired but currentIndex=") + number(session.currentIndex())
            + QStringLiteral(" < min(") + number(kMinimumCursor)
            + QStringLiteral(") \u2014 cancelling instead of saving"));
        cancelSession();
        return;
    }
    // Reaching the cursor minimum is not enough: a text run through with mostly wrong keys gets
    // this far and is still cancelled.
    if (session.correctCharCount() < kMinimumCorrect) {
        log(QStringLiteral("[SESSION] Timer expired but correctChars=") + number(session.correctCharCount())
            + QStringLiteral(" < min(") + number(kMinimumCorrect)
            + QStringLiteral(") \u2014 cancelling (no statistically meaningful typing)"));
        cancelSession();
        return;
    }
    finishCountedSession(*coordinator);
}

void SessionLifecycleController::finishAfterTextExhausted()
{
    SessionCoordinator* coordinator = coordinator_;
    if (!coordinator)
        return;
    // Here the text ran out and not the clock, so the session has to be stopped before its figures
    // are read.
    coordinator->sessionViewModel().stop();
    finishSession();
}

// Ends the session without showing results. A session that reached both minimums is still saved,
// directly to the session store and not to the statistics files that a finish also writes. The
// reading position is stored before the active reader is cleared, and fresh text is prepared only
// after the app has left the session.
void SessionLifecycleController::cancelSession()
{
    SessionCoordinator* coordinator = coordinator_;
    AppViewModel* app = coordinator ? coordinator->appViewModel() : nullptr;
    if (!app)
        return;
    coordinator->timerSoundService().fadeOutTick();
    // running_ is empty from here on, so the steps below use this copy. That is also why the
    // reader is passed on from it and not looked up through sessionReader().
    const RunningSession running = takeRunning(*coordinator);
    const SessionConfig& config = running.config;
    const bool learnRan = running.started && config.mode == AppMode::learn;
    const TypingSessionViewModel& session = coordinator->sessionViewModel();
    if (session.currentIndex() >= kMinimumCursor && session.correctCharCount() >= kMinimumCorrect) {
        const SessionResult result = session.makeResult(true, config);
        // Synchronously: nothing else follows a cancel that could wait for it.
        coordinator->sessionStore().saveSession(result, config.profileId);
        DiagnosticRecorder::record(DiagCategory::session, QStringLiteral("cancel"),
                                   {{QStringLiteral("mode"), modeText(config.mode)},
                                    {QStringLiteral("lang"), config.languageCode},
                                    {QStringLiteral("layout"), config.layoutId},
                                    {QStringLiteral("charsBeforeCancel"), number(session.currentIndex())},
                                    {QStringLiteral("wpm"), number(result.wpm)}});
    }
    coordinator->storeReadingPosition(running.reader);
    queueDeferredHeal(*coordinator);
    coordinator->clearActiveCustomTextReader();
    app->endSession();
    LearnEngine& learn = coordinator->learnEngine();
    if (config.mode == AppMode::practice) {
        // The overrides are flushed into the progress first; saving before the flush would write
        // the progress without them.
        if (config.smartDrill) {
            learn.flushPracticeEMAOverrides();
            LearnProgress::saveNow(learn.progress());
        }
    } else if (learnRan) {
        learn.cancelSession();
    }
    coordinator->followLearnTrackAfterSession();
    coordinator->prepareFreshText();
    exitTypingMode();
}

// The last step of both endings, called after the app has left the session. It undoes what typing
// did to the cursor, the active flag and the hint dimming.
void SessionLifecycleController::exitTypingMode()
{
    SessionCoordinator* coordinator = coordinator_;
    if (!coordinator)
        return;
    coordinator->mouseIdle().showCursor();
    coordinator->setIsTypingActive(false);
    coordinator->keyboardViewModel().resetHintDimming();
}

// ---- The finish ------------------------------------------------------------

void SessionLifecycleController::finishCountedSession(SessionCoordinator& coordinator)
{
    AppViewModel& app = *coordinator.appViewModel();
    LearnEngine& learn = coordinator.learnEngine();
    const TypingSessionViewModel& session = coordinator.sessionViewModel();
    const RunningSession running = takeRunning(coordinator);
    const SessionConfig& config = running.config;
    const bool learnRan = running.started && config.mode == AppMode::learn;
    const bool practice = config.mode == AppMode::practice;
    const bool finalTest = learnRan && config.finalTestActive;

    SessionResult result = session.makeResult(false, config);
    // Replaced before anything reads the result, so the results screen, the saved row and the
    // learn evaluation agree on one accuracy. A final test keeps its raw figure, as does a session
    // for which the engine returns no blend.
    if (learnRan && !config.finalTestActive) {
        if (const std::optional<double> blended = learn.blendedAccuracy(result.accuracy))
            result.accuracy = *blended;
    }
    const qint64 stage = result.learnGroupIndex.value_or(0);
    const QString phase = Curriculum::phaseId(stage);
    LearnChange change;
    if (learnRan) {
        // Taken as a copy before the evaluation below, which may change the progress; read any
        // later, before and after would be equal and no unlock or star gain could be seen.
        const LanguageLearnProgress track = learn.currentLanguageProgress();
        change.highestBefore = track.highestUnlockedGroup;
        change.starsBefore = track.bestStars.value(phase, 0);
    }

    const QString stageText = practice ? QStringLiteral("-") : number(stage);
    log(QStringLiteral("========== SESSION END =========="));
    log(QStringLiteral("  result: wpm=") + number(result.wpm) + QStringLiteral(" acc=") + oneDecimal(result.accuracy)
        + QStringLiteral("% correct=") + number(result.correctChars) + QStringLiteral(" errors=")
        + number(result.incorrectChars) + QStringLiteral(" duration=") + oneDecimal(result.duration)
        + QStringLiteral("s"));
    log(QStringLiteral("  context: mode=") + modeText(config.mode) + QStringLiteral(" lang=") + result.language
        + QStringLiteral(" layout=") + result.layoutId + QStringLiteral(" wordSet=") + result.wordSetId
        + QStringLiteral(" stage=") + stageText);
    DiagnosticRecorder::record(DiagCategory::session, QStringLiteral("end"),
                               {{QStringLiteral("mode"), modeText(config.mode)},
                                {QStringLiteral("lang"), result.language},
                                {QStringLiteral("layout"), result.layoutId},
                                {QStringLiteral("wordSet"), result.wordSetId},
                                {QStringLiteral("stage"), stageText},
                                {QStringLiteral("wpm"), number(result.wpm)},
                                {QStringLiteral("acc"), oneDecimal(result.accuracy)},
                                {QStringLiteral("correct"), number(result.correctChars)},
                                {QStringLiteral("errors"), number(result.incorrectChars)},
                                {QStringLiteral("dur"), oneDecimal(result.duration)}});

    std::optional<double> stars;
    std::optional<CustomTextResultProgress> progress;
    if (practice) {
        stars = LearnEngine::stars(result.wpm, result.accuracy);
        // The result's progress is that of the text it is filed under.
        const std::shared_ptr<CustomTextReader> reader =
            running.reader && running.reader->textId() == result.wordSetId ? running.reader : nullptr;
        const std::optional<CustomText> entry =
            reader ? coordinator.customTextStore().entry(reader->textId()) : std::nullopt;
        // Words typed are read from the session itself and serve both the place in the text and
        // the figures shown.
        const qint64 wordsTyped = session.wordsTyped();
        // Counted in the words the text has now.
        const std::optional<SessionCoordinator::ReadingPlace> place =
            reader ? coordinator.readingPlace(*reader, wordsTyped) : std::nullopt;
        // Requires a text that still exists and a non-empty word count, which also keeps the
        // fraction below from dividing by zero.
        if (entry && place && place->wordCount > 0) {
            const qint64 reached = reader->sessionStartCursor() + wordsTyped;
            // A resuming reader ends at its place in the whole text: place 150 of 600 words gives
            // a fraction of 0.25. Otherwise the words typed count, capped at the length: 250 typed
            // in a text of 200 gives 200 and a fraction of 1.0.
            const qint64 endCursor = reader->isResuming() ? place->place : std::min(place->wordCount, wordsTyped);
            const bool completed = reader->isResuming() ? endCursor >= place->wordCount : reached >= place->wordCount;
            result.customTextEndCursor = endCursor;
            result.customTextWordCount = place->wordCount;
            result.customTextWordsTyped = wordsTyped;
            progress = CustomTextResultProgress{.name = entry->name,
                                                .fraction = double(endCursor) / double(place->wordCount),
                                                .wordsTyped = wordsTyped,
                                                .completed = completed};
        }
    }

    // Set before the app switches to the results, and before updatePracticeBests(), which ties its
    // job to the result shown at that moment.
    coordinator.resultsViewModel().setResult(result, stars, progress);
    coordinator.storeReadingPosition(running.reader);
    queueDeferredHeal(coordinator);
    coordinator.clearActiveCustomTextReader();
    app.endSessionAndShowResults();
    exitTypingMode();
    startSave(coordinator, result, config.profileId);

    FinishFacts facts{
        .mode = config.mode, .finalTest = finalTest, .wpm = result.wpm, .accuracy = result.accuracy, .stars = stars};
    if (practice) {
        updatePracticeBests(result, config.profileId);
        if (config.smartDrill) {
            learn.flushPracticeEMAOverrides();
            LearnProgress::save(learn.progress());
        }
    } else if (learnRan) {
        // The two evaluations exclude each other. Only the final test yields a pass or fail for
        // the review facts, and only a normal stage passes its change on to them.
        if (finalTest) {
            log(QStringLiteral("[LEARN] Final Test evaluation: wpm=") + number(result.wpm) + QStringLiteral(" acc=")
                + oneDecimal(result.accuracy) + QStringLiteral("%"));
            learn.evaluateFinalTest(result);
            facts.finalTestResult = learn.lastFinalTestResult();
        } else {
            learn.evaluateSession(result);
        }
        // Read again after the evaluation under the same phase key as before, so the two halves of
        // the change can be compared.
        const LanguageLearnProgress track = learn.currentLanguageProgress();
        change.highestAfter = track.highestUnlockedGroup;
        change.starsAfter = track.bestStars.value(phase, 0);
        logLearnChange(coordinator, result, change);
        if (!finalTest)
            facts.learnChange = change;
    }
    coordinator.followLearnTrackAfterSession();

    // A result of 0 wpm does not count as a first session.
    if (result.wpm > 0)
        coordinator.markHasAnySessions();
    coordinator.refreshAfterSession(coordinator.scheduler().clock().nowDate(), true);
    const ReviewInput review = reviewInput(facts);
    coordinator.reviewPrompt().recordFinishedSession(review.wasPoor, result.wpm, review.peak);
}

// Expects to run after the evaluation, since it reads the current bests from the engine. Unlock
// and star lines appear only on a strict rise, for example from stage 3 to 4; equal values log
// nothing. The line with the bests is written each time.
void SessionLifecycleController::logLearnChange(SessionCoordinator& coordinator, const SessionResult& result,
                                                const LearnChange& change)
{
    const qint64 stage = result.learnGroupIndex.value_or(0);
    const LanguageLearnProgress track = coordinator.learnEngine().currentLanguageProgress();
    const QString phase = Curriculum::phaseId(stage);
    if (change.highestAfter > change.highestBefore)
        log(QStringLiteral("[LEARN] \u2705 UNLOCKED stage ") + number(change.highestAfter) + QStringLiteral(" (was ")
            + number(change.highestBefore) + QStringLiteral(")"));
    if (change.starsAfter > change.starsBefore)
        log(QStringLiteral("[LEARN] \u2B50 New best stars on stage ") + number(stage) + QStringLiteral(": ")
            + starsText(change.starsBefore) + QStringLiteral(" -> ") + starsText(change.starsAfter));
    log(QStringLiteral("[LEARN] Stage ") + number(stage) + QStringLiteral(" PB now: stars=")
        + starsText(change.starsAfter) + QStringLiteral(" wpm=") + number(track.bestWpm.value(phase, 0))
        + QStringLiteral(" acc=") + oneDecimal(track.bestAccuracy.value(phase, 0)) + QStringLiteral("%"));
}

// Works from the given facts alone. Accuracy below 85 or speed below 12 makes a session poor, so
// 84.9% at 60 wpm is poor while 85% at 12 wpm is not. At most one peak is set, chosen by the kind
// of session.
SessionLifecycleController::ReviewInput SessionLifecycleController::reviewInput(const FinishFacts& facts)
{
    ReviewInput input;
    input.wasPoor = facts.accuracy < 85 || facts.wpm < 12;
    const bool passed = facts.finalTestResult && facts.finalTestResult->passed;
    if (facts.finalTest) {
        // A failed final test is poor however fast and accurate it was.
        input.wasPoor = input.wasPoor || !passed;
        if (passed)
            input.peak = Peak::learnGraduation;
    } else if (facts.mode == AppMode::practice) {
        // All limits are inclusive and must hold together: 3.5 stars, 97% and 30 wpm is a peak,
        // the same at 96.9% is not.
        if (facts.stars && *facts.stars >= 3.5 && facts.accuracy >= 97 && facts.wpm >= 30)
            input.peak = Peak::practiceHigh;
    } else if (const std::optional<LearnChange>& change = facts.learnChange) {
        // An unlock alone is no peak; the stage must also stand at 2 stars or more. A learn
        // session that was not started here has no change and so never gets this far.
        if (change->highestAfter > change->highestBefore && change->starsAfter >= 2.0)
            input.peak = Peak::learnUnlock;
    }
    return input;
}

// ---- Background work -------------------------------------------------------

void SessionLifecycleController::startSave(SessionCoordinator& coordinator, const SessionResult& result,
                                           const QString& profileId)
{
    // Held by the work, which may outlive the coordinator (what it holds is
    // let go on the GUI thread).
    const std::shared_ptr<StatisticsStore> files = coordinator.sharedStatisticsStore();
    const std::shared_ptr<SessionStore> store = coordinator.sharedSessionStore();
    DiagnosticLogger* logger = &coordinator.logger();
    const QUuid id = result.id;
    // Marked before the job starts, so there is no moment at which the save is under way but not
    // listed as pending.
    pendingSaves_.insert(id);
    // A write of the history: reads that must count the session wait for it.
    // A change the user asked for: made even when the coordinator goes or the
    // app quits before a worker takes it.
    jobs_.start(
        QStringLiteral("save ") + id.toString(), {.writes = {store->history()}, .runsToEnd = true},
        [result, files, store, profileId, logger] { return saveResult(result, *files, *store, profileId, *logger); },
        [this, id](bool stored) {
            // Removed before the signal goes out, so a slot that looks at the pending saves no
            // longer finds this one. This happens for a failed save too; the flag carries the
            // outcome.
            pendingSaves_.remove(id);
            Q_EMIT resultSaved(id, stored);
        });
}

// The body of the save job. It works only on what it is passed and touches no member, so it does
// not depend on the controller still existing.
bool SessionLifecycleController::saveResult(const SessionResult& result, StatisticsStore& files, SessionStore& store,
                                            const QString& profileId, DiagnosticLogger& logger)
{
    // The files are written first and their outcome is not part of the return value, which speaks
    // for the session store alone.
    files.saveSession(result);
    const bool stored = store.saveSession(result, profileId);
    // A failure is shown to the user by the store's incident; the line says
    // what happened, never that it was saved.
    logger.log((stored ? QStringLiteral("[DB] Session saved id=") : QStringLiteral("[DB] Session save FAILED id="))
               + shortId(result.id) + QStringLiteral(" profileId=") + profileId);
    return stored;
}

// Reads the stored bests in the background and fills them into the results already on screen. If
// the read fails or there is no database, the outcome is empty and the results stay as they were.
void SessionLifecycleController::updatePracticeBests(const SessionResult& result, const QString& profileId)
{
    SessionCoordinator* coordinator = coordinator_;
    if (!coordinator)
        return;
    const std::shared_ptr<SessionStore> store = coordinator->sharedSessionStore();
    // Leaves its own row out, so it need not wait for the save; shown only
    // while the results show this result.
    jobs_.start(
        QStringLiteral("bests"), {.reads = {coordinator->resultsViewModel().shown()}},
        [store, result, profileId]() -> std::optional<PracticeBestOutcome> {
            // A database error ends here as an empty outcome, so it does not leave the job as an
            // exception.
            try {
                const std::shared_ptr<DatabaseWriter> db = store->dbProvider()();
                if (!db)
                    return std::nullopt;
                // Compares like with like: same language, target duration, layout, word set and
                // profile. Passing this result's id leaves its own row out, since otherwise a save
                // that finished first would make the session its own best.
                const PracticeBest best = db->read([&](Connection& c) {
                    return store->fetchPracticeBest(c, result.language, result.targetDuration, result.layoutId,
                                                    result.wordSetId, DatabaseUuid::toStored(result.id), std::nullopt,
                                                    profileId);
                });
                return practiceBestOutcome(result, best);
            } catch (const std::exception& e) {
                qCWarning(lcLifecycle).noquote()
                    << "practice bests not read:" << privatePayload(QString::fromUtf8(e.what()));
                return std::nullopt;
            }
        },
        [this, result](std::optional<PracticeBestOutcome> outcome) {
            SessionCoordinator* coordinator = coordinator_;
            if (!outcome || !coordinator)
                return;
            ResultsViewModel& results = coordinator->resultsViewModel();
            // Changes a copy of the present figures and sets it back, so fields not touched here
            // keep their values.
            PracticeResults figures = results.practiceResults();
            figures.pbWpm = outcome->pbWpm;
            figures.pbAccuracy = outcome->pbAccuracy;
            figures.pbTypos = outcome->pbTypos;
            figures.delta = outcome->delta;
            results.setPracticeResults(figures);

            // A first session has a stored best of 0 and does not count as a new best. With 50
            // stored, 51 wpm counts and 50 does not.
            const bool newBest = outcome->storedBestWpm > 0 && outcome->storedBestWpm < result.wpm;
            if (!newBest || LearnEngine::stars(result.wpm, result.accuracy) < 4.0)
                return;
            ReviewPromptService& review = coordinator->reviewPrompt();
            const std::optional<Peak> pending = review.pendingPeak();
            // The personal best replaces an empty, practiceHigh or learnUnlock peak. Others, such
            // as a pending graduation, are left in place.
            if (!pending || *pending == Peak::practiceHigh || *pending == Peak::learnUnlock) {
                review.setPendingPeak(Peak::practicePB);
                log(QStringLiteral("[REVIEW] peak upgraded: practicePB"));
            }
        });
}

}  // namespace tavlo
