#pragma once

// The main window's change handlers: changes of the observed model values
// become calls on the session coordinator. No QtWidgets here.

#include "model/Language.h"
#include "platform/ChangeDispatcher.h"

#include <QObject>
#include <QString>
#include <functional>
#include <optional>

namespace tavlo {

class AppViewModel;
class KeyboardLayoutProvider;
class LearnEngine;
class SessionCoordinator;
class SessionStore;
class TypingSessionViewModel;
class WordListProvider;

// The models whose values the handlers observe.
struct ChangeSources {
    AppViewModel& app;
    LearnEngine& learnEngine;
    SessionStore& sessionStore;
    TypingSessionViewModel& session;
    WordListProvider& wordLists;
    KeyboardLayoutProvider& layouts;

    // The coordinator's own models.
    static ChangeSources of(SessionCoordinator& coordinator);
};

// What the handlers call on the coordinator; tests record instead.
struct CoordinatorReactions {
    std::function<void()> didSelectStage;
    std::function<void()> didSelectMode;
    std::function<void()> didSelectLayout;
    std::function<void(Language)> selectLanguage;
    std::function<void()> didChangeWordSetOptions;
    std::function<void(bool resetTab)> handleProfileOpen;
    std::function<void()> refreshHasAnySessions;
    std::function<void()> didLoadWordSets;
    std::function<void()> applyLayout;
    // Lights the key of `character` (none clears the light) with the key
    // input's resolver in force at the call.
    std::function<void(const std::optional<QString>& character)> highlightNextCharacter;

    // Calls on `coordinator` while it lives and is set up: until then its
    // set-up reads every setting itself.
    static CoordinatorReactions of(SessionCoordinator& coordinator);
};

// The practice and learn choices: stage, mode, both layouts, language, word
// set, its four add-ons and the three previews of the word set.
class SessionChangeHandlers {
public:
    static void attach(ChangeDispatcher& dispatcher, const ChangeSources& sources,
                       const CoordinatorReactions& reactions);
};

// The statistics screen, the session history, the cursor and the arrival of
// the word sets and layouts loaded in the background.
class ProfileChangeHandlers {
public:
    static void attach(ChangeDispatcher& dispatcher, const ChangeSources& sources,
                       const CoordinatorReactions& reactions);
};

// Both sets on one dispatcher, the session handlers first. Lives as long as
// its owner; the sources must outlive it.
class ChangeHandlers final : public QObject {
    Q_OBJECT
public:
    ChangeHandlers(const ChangeSources& sources, const CoordinatorReactions& reactions, QObject* parent = nullptr);

    // The app's set: the coordinator's models and calls, owned by `owner`.
    static ChangeHandlers* forCoordinator(SessionCoordinator& coordinator, QObject* owner);

    ChangeDispatcher& dispatcher() { return dispatcher_; }

private:
    ChangeDispatcher dispatcher_;
};

}  // namespace tavlo
