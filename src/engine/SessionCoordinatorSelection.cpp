// The reactions to the user's choice of stage, mode, layout, language and
// word set, called after the settings model holds the new value.
#include "engine/SessionCoordinator.h"

#include "appmodel/AppViewModel.h"
#include "customtext/CustomTextStore.h"
#include "diagnostics/DiagnosticLogger.h"
#include "engine/SessionLifecycleController.h"
#include "keyboard/KeyboardLayoutProvider.h"
#include "learn/LearnEngine.h"
#include "text/WordListProvider.h"

namespace tavlo {
namespace {

// Brings the learn engine, the library and the shown text in line with a new selection. Without a
// running session the usual order is track, final-test flag, word caches, then a fresh text.
// During a session, a layout or language choice only sets learnTrackFollowsSession_ for the
// engine's part, and followLearnTrackAfterSession catches up later. A stage choice cancels the
// session instead.
QString flagText(bool flag)
{
    return flag ? QStringLiteral("true") : QStringLiteral("false");
}

}  // namespace

void SessionCoordinator::syncGraduationTestFlag()
{
    // Outside learn mode the flag keeps its value; didSelectMode calls this again when learn mode
    // returns.
    if (appViewModel_->mode() != AppMode::learn)
        return;
    // A finished course means the final test, unless the user picked a regular stage to practise
    // again.
    learnEngine_->setIsGraduationTestActive(isCourseFinished() && !learnEngine_->userSelectedRegularStage());
}

void SessionCoordinator::didSelectStage()
{
    logger().log(QStringLiteral("[SELECT] Stage -> ")
                 + QString::number(learnEngine_->currentLanguageProgress().currentGroupIndex));
    syncGraduationTestFlag();
    learnEngine_->invalidateWordCaches();
    // The running session drills the stage left behind.
    if (appViewModel_->isSessionActive())
        lifecycle().cancelSession();
    else
        prepareFreshText();
}

void SessionCoordinator::didSelectMode()
{
    logger().log(QStringLiteral("[SELECT] Mode -> ")
                 + (appViewModel_->mode() == AppMode::practice ? QStringLiteral("practice") : QStringLiteral("learn")));
    syncGraduationTestFlag();
    learnEngine_->invalidateWordCaches();
    // A running session keeps its text here, whereas a stage choice cancels it.
    if (!appViewModel_->isSessionActive())
        prepareFreshText();
}

void SessionCoordinator::didSelectLayout()
{
    const QString layoutId = appViewModel_->selectedLogicalLayoutId();
    const QString language = appViewModel_->language().rawValue();
    logger().log(QStringLiteral("[SELECT] Layout -> ") + layoutId + QStringLiteral(" (lang=") + language
                 + QStringLiteral(")"));
    if (appViewModel_->isSessionActive()) {
        // The engine stays on the session's track until the session is over. Switching it now
        // would change the track under the running session.
        learnTrackFollowsSession_ = true;
    } else {
        learnEngine_->switchLayout(layoutId);
        loadLearnTrackFromHistory(false, *sessionStore_, language, layoutId, true, false);
    }
    // Runs in both cases, so the keyboard follows the choice at once even while the learn track
    // waits.
    applyLayout();
    if (!appViewModel_->isSessionActive())
        prepareFreshText();
}

void SessionCoordinator::selectLanguage(Language language)
{
    // Language changes during a profile switch are ignored, as the profile brings its own language
    // and track.
    if (isSwitchingProfile_)
        return;
    AppViewModel& app = *appViewModel_;
    const QString code = language.rawValue();
    logger().log(QStringLiteral("[SELECT] Language -> ") + code);
    // The font falls back to systemMono only if it is openDyslexic and the new language does not
    // offer it.
    if (app.selectedFont() == TypingFont::openDyslexic
        && !TypingFont::availableFonts(language).contains(TypingFont::openDyslexic))
        app.setSelectedFont(TypingFont::systemMono);
    const bool sessionRuns = app.isSessionActive();
    if (sessionRuns)
        learnTrackFollowsSession_ = true;
    else
        learnEngine_->switchLanguage(code);
    // The layout chosen for the previous language is not carried over: the new language starts on
    // its default. The setting changes during a session too, but the engine's layout does not.
    app.setSelectedLogicalLayoutId(KeyboardLayoutProvider::defaultLayoutId(code));
    if (!sessionRuns)
        learnEngine_->switchLayout(app.selectedLogicalLayoutId());

    // A custom text stays only while it is there and written in the new
    // language.
    const QString wordSetId = app.selectedWordSetId();
    const std::optional<CustomText> custom =
        wordSetId.startsWith(QLatin1String("custom_")) ? customTexts_->entry(wordSetId) : std::nullopt;
    // A custom text in "de" survives a switch to "de" only; a built-in set is replaced by the
    // language's default every time.
    if (!(custom && custom->languageCode == code))
        app.setSelectedWordSetId(wordListProvider_->defaultWordSetId(code));

    // The library is prepared before the early return, so this also happens when a session runs.
    customTexts_->ensureSampleText(code);
    customTexts_->pruneBuiltInTexts(code);
    customTexts_->seedBuiltInTexts(code);
    if (sessionRuns)
        return;
    loadLearnTrackFromHistory(false, *sessionStore_, code, app.selectedLogicalLayoutId(), true, false);
    syncGraduationTestFlag();
    learnEngine_->invalidateWordCaches();
    prepareFreshText();
}

void SessionCoordinator::followLearnTrackAfterSession()
{
    // While a session is active the flag stays set, so a later call can still do the work.
    if (!learnTrackFollowsSession_ || appViewModel_->isSessionActive())
        return;
    learnTrackFollowsSession_ = false;
    const AppViewModel& app = *appViewModel_;
    const QString code = app.language().rawValue();
    const QString layoutId = app.selectedLogicalLayoutId();
    logger().log(QStringLiteral("[SELECT] Learn track after the session -> ") + code + QLatin1Char('|') + layoutId);
    // Language goes before layout, as in selectLanguage, and is skipped if unchanged, as after a
    // plain layout choice.
    if (learnEngine_->currentLanguage() != code)
        learnEngine_->switchLanguage(code);
    learnEngine_->switchLayout(layoutId);
    loadLearnTrackFromHistory(false, *sessionStore_, code, layoutId, true, false);
    syncGraduationTestFlag();
    learnEngine_->invalidateWordCaches();
}

void SessionCoordinator::didChangeWordSetOptions()
{
    const AppViewModel& app = *appViewModel_;
    logger().log(QStringLiteral("[SELECT] WordSet=") + app.selectedWordSetId() + QStringLiteral(" punct=")
                 + flagText(app.punctuationEnabled()) + QStringLiteral(" num=") + flagText(app.numbersEnabled())
                 + QStringLiteral(" caps=") + flagText(app.capitalsEnabled()));
    if (!app.isSessionActive())
        prepareFreshText();
}

void SessionCoordinator::didLoadWordSets()
{
    const AppViewModel& app = *appViewModel_;
    // The text is replaced only on an idle learn screen, not under a session, the results or the
    // statistics.
    if (app.mode() != AppMode::learn || app.isSessionActive() || app.showResults() || app.showProfile())
        return;
    learnEngine_->invalidateWordCaches();
    prepareFreshText();
}

}  // namespace tavlo
