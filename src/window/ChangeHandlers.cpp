/*
 * Ties the change handlers to a running session coordinator. forCoordinator takes the models to
 * observe and the calls to make from the coordinator, and the constructor attaches both handler
 * sets to one dispatcher with them. Every call passes through a guard that drops it when the
 * coordinator is gone or not yet set up.
 */
#include "window/ChangeHandlers.h"

#include "engine/KeyEventService.h"
#include "engine/SessionCoordinator.h"
#include "keyboard/KeyboardViewModel.h"
#include "learn/LearnEngine.h"

#include <QPointer>

namespace tavlo {
namespace {

// `action` on the coordinator while it lives and is set up.
template <typename... Args, typename Action>
std::function<void(Args...)> onCoordinator(SessionCoordinator& coordinator, Action action)
{
    // Holds a weak pointer and no reference, because the function may be called after the
    // coordinator was destroyed; the pointer then reads as null and the call does nothing.
    return [weak = QPointer<SessionCoordinator>(&coordinator), action](Args... args) {
        if (weak && weak->isSetUp())
            action(*weak, args...);
    };
}

}  // namespace

ChangeSources ChangeSources::of(SessionCoordinator& coordinator)
{
    // appViewModel() gives a pointer, so it must not be null here; the struct holds plain
    // references.
    return ChangeSources{.app = *coordinator.appViewModel(),
                         .learnEngine = coordinator.learnEngine(),
                         .sessionStore = coordinator.sessionStore(),
                         .session = coordinator.sessionViewModel(),
                         .wordLists = coordinator.wordListProvider(),
                         .layouts = coordinator.layoutProvider()};
}

CoordinatorReactions CoordinatorReactions::of(SessionCoordinator& coordinator)
{
    using C = SessionCoordinator;
    CoordinatorReactions r;
    r.didSelectStage = onCoordinator(coordinator, [](C& c) { c.didSelectStage(); });
    r.didSelectMode = onCoordinator(coordinator, [](C& c) { c.didSelectMode(); });
    r.didSelectLayout = onCoordinator(coordinator, [](C& c) { c.didSelectLayout(); });
    // Args stands only in the return type and can't be deduced from the lambda, so calls with a
    // parameter name it.
    r.selectLanguage =
        onCoordinator<Language>(coordinator, [](C& c, Language language) { c.selectLanguage(language); });
    r.didChangeWordSetOptions = onCoordinator(coordinator, [](C& c) { c.didChangeWordSetOptions(); });
    r.handleProfileOpen = onCoordinator<bool>(coordinator, [](C& c, bool resetTab) { c.handleProfileOpen(resetTab); });
    r.refreshHasAnySessions = onCoordinator(coordinator, [](C& c) { c.refreshHasAnySessions(); });
    r.didLoadWordSets = onCoordinator(coordinator, [](C& c) { c.didLoadWordSets(); });
    r.applyLayout = onCoordinator(coordinator, [](C& c) { c.applyLayout(); });
    // The resolver is fetched inside the lambda, at each call, so one replaced later is still
    // picked up.
    r.highlightNextCharacter =
        onCoordinator<const std::optional<QString>&>(coordinator, [](C& c, const std::optional<QString>& character) {
            c.keyboardViewModel().highlightNextCharacter(character, c.keyEventService().characterResolver().get());
        });
    return r;
}

ChangeHandlers::ChangeHandlers(const ChangeSources& sources, const CoordinatorReactions& reactions, QObject* parent)
    : QObject(parent)
{
    SessionChangeHandlers::attach(dispatcher_, sources, reactions);
    ProfileChangeHandlers::attach(dispatcher_, sources, reactions);
}

ChangeHandlers* ChangeHandlers::forCoordinator(SessionCoordinator& coordinator, QObject* owner)
{
    // With a null `owner` the caller has to delete the object.
    return new ChangeHandlers(ChangeSources::of(coordinator), CoordinatorReactions::of(coordinator), owner);
}

}  // namespace tavlo
