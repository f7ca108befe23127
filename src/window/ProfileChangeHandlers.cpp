/*
 * Connects changes in the profile, the session history, the typing position and the two loaded
 * lists to the coordinator's reactions. Each watch pairs a getter with a handler that receives the
 * value, and notifyOn ties the watch to the signal that announces a change. The handlers outlive
 * attach: they hold copies of the reactions but references to the watched objects, which therefore
 * have to live as long as the watches can run.
 */
#include "appmodel/AppViewModel.h"
#include "db/SessionStore.h"
#include "engine/TypingSessionViewModel.h"
#include "keyboard/KeyboardLayoutProvider.h"
#include "text/WordListProvider.h"
#include "window/ChangeHandlers.h"

namespace tavlo {
namespace {

// `call` whenever the count of a list loaded as a whole changes to more
// than one.
template <typename Count, typename Sender, typename Signal>
void watchCountAboveOne(ChangeDispatcher& dispatcher, Count count, const Sender* sender, Signal signal,
                        const std::function<void()>& call)
{
    // The handler keeps its own copy of `call`, since the reference passed in may end with this
    // function. A change from 1 to 12 calls it; a change from 12 to 1 does not.
    const ChangeDispatcher::Entry entry = dispatcher.watch(std::move(count), [call](qsizetype n) {
        if (n > 1)
            call();
    });
    dispatcher.notifyOn(entry, sender, signal);
}

}  // namespace

void ProfileChangeHandlers::attach(ChangeDispatcher& dispatcher, const ChangeSources& sources,
                                   const CoordinatorReactions& reactions)
{
    AppViewModel& app = sources.app;

    // Opened: fresh figures on the default tab; closed: whether any session
    // is left.
    const ChangeDispatcher::Entry profile = dispatcher.watch([&app] { return app.showProfile(); },
                                                             [reactions](bool shown) {
                                                                 // True asks for the opening behaviour; the history
                                                                 // watch below passes false to refresh statistics
                                                                 // that are already open.
                                                                 if (shown)
                                                                     reactions.handleProfileOpen(true);
                                                                 else
                                                                     reactions.refreshHasAnySessions();
                                                             });
    dispatcher.notifyOn(profile, &app, &AppViewModel::showProfileChanged);

    // The history changed: the flag, then the open statistics in place.
    SessionStore& store = sources.sessionStore;
    // The token's value is not used; a change in it is enough to say that the history is
    // different.
    const ChangeDispatcher::Entry history = dispatcher.watch([&store] { return store.reloadToken(); },
                                                             [reactions, &app](qint64) {
                                                                 // The flag is refreshed whether or not the profile
                                                                 // is open. Closed statistics are left alone, because
                                                                 // opening them loads fresh figures anyway.
                                                                 reactions.refreshHasAnySessions();
                                                                 if (app.showProfile())
                                                                     reactions.handleProfileOpen(false);
                                                             });
    dispatcher.notifyOn(history, &store, &SessionStore::reloadTokenChanged);

    TypingSessionViewModel& session = sources.session;
    // The position is what is watched, but the reaction gets the expected character, read from the
    // session when the handler runs.
    const ChangeDispatcher::Entry cursor = dispatcher.watch(
        [&session] { return session.currentIndex(); },
        [call = reactions.highlightNextCharacter, &session](const auto&) { call(session.expectedCharacter()); });
    dispatcher.notifyOn(cursor, &session, &TypingSessionViewModel::currentIndexChanged);

    // Only a list of more than one counts: the first read holds one at most.
    WordListProvider& wordLists = sources.wordLists;
    // The getter returns only the size, so replacing the word sets with the same number of others
    // gives an equal value.
    watchCountAboveOne(
        dispatcher, [&wordLists] { return wordLists.allWordSets().size(); }, &wordLists,
        &WordListProvider::allWordSetsChanged, reactions.didLoadWordSets);
    KeyboardLayoutProvider& layouts = sources.layouts;
    // Same rule for the layouts: applyLayout runs from here only with at least two available, not
    // on the short first read.
    watchCountAboveOne(
        dispatcher, [&layouts] { return layouts.availableLayouts().size(); }, &layouts,
        &KeyboardLayoutProvider::availableLayoutsChanged, reactions.applyLayout);
}

}  // namespace tavlo
