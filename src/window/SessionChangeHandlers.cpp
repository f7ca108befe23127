/*
 * Registers with the change dispatcher which model values are watched and which coordinator
 * reaction answers each. An entry pairs a getter with a callback, and notifyOn then ties that
 * entry to the signals that announce the value. Most settings go through watchApp, which drops the
 * value, while the learn stage and the language have entries of their own. Nothing is stored here;
 * the entries live in the dispatcher.
 */
#include "appmodel/AppViewModel.h"
#include "learn/LearnEngine.h"
#include "window/ChangeHandlers.h"

namespace tavlo {
namespace {

// One observed value of the settings model and the call it triggers.
template <typename Getter, typename Signal>
void watchApp(ChangeDispatcher& dispatcher, AppViewModel& app, Getter getter, Signal signal,
              const std::function<void()>& call)
{
    // The getter reads the model when the dispatcher asks, through a reference to app, so the
    // model must outlive the entry. The call is copied into the callback, so the reactions passed
    // to attach may go away afterwards.
    const ChangeDispatcher::Entry entry =
        dispatcher.watch([&app, getter] { return (app.*getter)(); }, [call](const auto&) { call(); });
    dispatcher.notifyOn(entry, &app, signal);
}

}  // namespace

void SessionChangeHandlers::attach(ChangeDispatcher& dispatcher, const ChangeSources& sources,
                                   const CoordinatorReactions& reactions)
{
    AppViewModel& app = sources.app;
    LearnEngine& learn = sources.learnEngine;

    // The stage follows the progress, the track's language and its layout.
    const ChangeDispatcher::Entry stage =
        dispatcher.watch([&learn] { return learn.currentLanguageProgress().currentGroupIndex; },
                         [call = reactions.didSelectStage](qint64) { call(); });
    // One entry hangs on three signals, because the group index belongs to the current language's
    // progress and can differ after a switch of language or layout even when no progress was made.
    dispatcher.notifyOn(stage, &learn, &LearnEngine::progressChanged);
    dispatcher.notifyOn(stage, &learn, &LearnEngine::currentLanguageChanged);
    dispatcher.notifyOn(stage, &learn, &LearnEngine::currentLayoutIdChanged);

    watchApp(dispatcher, app, &AppViewModel::mode, &AppViewModel::modeChanged, reactions.didSelectMode);
    // The physical and the logical layout are separate entries that share one reaction, so a
    // change of either leads to didSelectLayout.
    watchApp(dispatcher, app, &AppViewModel::physicalLayout, &AppViewModel::physicalLayoutChanged,
             reactions.didSelectLayout);
    watchApp(dispatcher, app, &AppViewModel::selectedLogicalLayoutId, &AppViewModel::selectedLogicalLayoutIdChanged,
             reactions.didSelectLayout);

    // Unlike the settings given to watchApp, this reaction needs the new value, so it is watched
    // directly and passes the language on.
    const ChangeDispatcher::Entry language = dispatcher.watch(
        [&app] { return app.language(); }, [call = reactions.selectLanguage](Language next) { call(next); });
    dispatcher.notifyOn(language, &app, &AppViewModel::languageChanged);

    // The text source reads the effective word set and add-ons, so the
    // previews count as well.
    const std::function<void()>& wordSet = reactions.didChangeWordSetOptions;
    watchApp(dispatcher, app, &AppViewModel::selectedWordSetId, &AppViewModel::selectedWordSetIdChanged, wordSet);
    watchApp(dispatcher, app, &AppViewModel::punctuationEnabled, &AppViewModel::punctuationEnabledChanged, wordSet);
    watchApp(dispatcher, app, &AppViewModel::numbersEnabled, &AppViewModel::numbersEnabledChanged, wordSet);
    watchApp(dispatcher, app, &AppViewModel::capitalsEnabled, &AppViewModel::capitalsEnabledChanged, wordSet);
    watchApp(dispatcher, app, &AppViewModel::smartDrillEnabled, &AppViewModel::smartDrillEnabledChanged, wordSet);
    watchApp(dispatcher, app, &AppViewModel::previewWordSetId, &AppViewModel::previewWordSetIdChanged, wordSet);
    watchApp(dispatcher, app, &AppViewModel::previewPunctuation, &AppViewModel::previewPunctuationChanged, wordSet);
    watchApp(dispatcher, app, &AppViewModel::previewSmartDrill, &AppViewModel::previewSmartDrillChanged, wordSet);
}

}  // namespace tavlo
