/*
 * Ties changes in the models to the coordinator's reactions. Each block gives the dispatcher a
 * function that reads one value and a handler for it, then names the signal that announces the
 * value. The readers hold references to the models, so those must outlive the dispatcher's
 * entries; the handlers hold copies of the reactions, so `reactions` itself may go after attach()
 * returns.
 */
#include "db/SessionStore.h"
#include "engine/TypingSessionViewModel.h"
#include "keyboard/KeyboardLayoutProvider.h"
#include "settings/AppViewModel.h"
#include "text/WordListProvider.h"
#include "ui/main/ChangeHandlers.h"

namespace tavlo {

void ProfileChangeHandlers::attach(ChangeDispatcher& dispatcher, const ChangeSources& sources,
                                   const CoordinatorReactions& reactions)
{
    AppViewModel& app = sources.app;

    // Opened: fresh figures on the default tab; closed: whether any session
    // is left.
    const ChangeDispatcher::Entry profile = dispatcher.watch(
        [&app] { return app.showProfile(); },
        [reactions](bool shown) {
            if (shown)
                reactions.handleProfileOpen(true);
            else
                reactions.refreshHasAnySessions();
        });
    dispatcher.notifyOn(profile, &app, &AppViewModel::showProfileChanged);

    // The history changed: the flag, then the open statistics in place.
    SessionStore& store = sources.sessionStore;
    // The handler ignores the token's value. With the profile closed only the flag is refreshed;
    // passing false sets this call apart from an opening, which passes true.
    const ChangeDispatcher::Entry history = dispatcher.watch(
        [&store] { return store.reloadToken(); },
        [reactions, &app](qint64) {
            reactions.refreshHasAnySessions();
            if (app.showProfile())
                reactions.handleProfileOpen(false);
        });
    dispatcher.notifyOn(history, &store, &SessionStore::reloadTokenChanged);

    TypingSessionViewModel& session = sources.session;
    // The index is only the trigger: the handler ignores it and asks the session for the expected
    // character at the moment it runs.
    const ChangeDispatcher::Entry cursor = dispatcher.watch(
        [&session] { return session.currentIndex(); },
        [call = reactions.highlightNextCharacter, &session](const auto&) { call(session.expectedCharacter()); });
    dispatcher.notifyOn(cursor, &session, &TypingSessionViewModel::currentIndexChanged);

    // Only a list of more than one counts: the first read holds one at most.
    WordListProvider& wordLists = sources.wordLists;
    const ChangeDispatcher::Entry wordSets = dispatcher.watch(
        [&wordLists] { return wordLists.allWordSets().size(); },
        [call = reactions.didLoadWordSets](qsizetype count) {
            if (count > 1)
                call();
        });
    dispatcher.notifyOn(wordSets, &wordLists, &WordListProvider::allWordSetsChanged);

    KeyboardLayoutProvider& layouts = sources.layouts;
    // Same threshold as the word sets: 0 or 1 layouts call nothing, 2 or more call applyLayout.
    const ChangeDispatcher::Entry layoutList = dispatcher.watch(
        [&layouts] { return layouts.availableLayouts().size(); },
        [call = reactions.applyLayout](qsizetype count) {
            if (count > 1)
                call();
        });
    dispatcher.notifyOn(layoutList, &layouts, &KeyboardLayoutProvider::availableLayoutsChanged);
}

}  // namespace tavlo
