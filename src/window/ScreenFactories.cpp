/*
 * Builds the window's screens and toolbar from the coordinator's current state.
 * ScreenFactories::standard fills a table of functions that capture nothing and get the
 * coordinator, the actions or inputs, and the parent at each call. OverlayHost calls the overlay
 * ones with actions it has already wired; results and toolbar take prepared inputs instead.
 * Callbacks that may run later hold the coordinator weakly, and connections use the new widget as
 * context, so they end with it.
 */
#include "window/ScreenFactories.h"

#include "appmodel/AppViewModel.h"
#include "engine/ResultsViewModel.h"
#include "engine/SessionCoordinator.h"
#include "engine/TypingSessionViewModel.h"
#include "learn/LearnEngine.h"
#include "learn/views/CelebrationChimes.h"
#include "learn/views/CourseCompleteView.h"
#include "learn/views/GraduationCompletionView.h"
#include "learn/views/UnlockCelebrationView.h"
#include "onboarding/views/LearnOnboardingCard.h"
#include "onboarding/views/PracticeOnboardingCard.h"
#include "stats/views/ProfileView.h"
#include "window/results/ResultsScreen.h"
#include "window/results/ResultsView.h"
#include "window/toolbar/ToolbarView.h"

#include <QPointer>

namespace tavlo {

ResultsScreenInputs ResultsScreenInputs::of(SessionCoordinator& coordinator)
{
    ResultsScreenInputs inputs;
    inputs.result = coordinator.resultsViewModel().result();
    // A historical result is tested before the mode, so an old session opened in learn mode gets
    // stars but no learn context. A fresh result gets the learn context in learn mode and neither
    // of the two in other modes.
    inputs.isHistorical = coordinator.historicalResult().has_value();
    if (inputs.isHistorical)
        inputs.historicalStars = LearnEngine::stars(inputs.result.wpm, inputs.result.accuracy);
    else if (coordinator.appViewModel()->mode() == AppMode::learn)
        inputs.learn = coordinator.learnEngine().makeResultsContext();
    return inputs;
}

ScreenFactories ScreenFactories::standard()
{
    ScreenFactories f;
    f.learnOnboarding = [](SessionCoordinator& c, const OverlayScreenActions& a, QWidget* host) -> QWidget* {
        // The introduction's content and the speed unit are read when the card is built.
        return new LearnOnboardingCard(c, c.learnIntroContent(), c.appViewModel()->speedUnit(), a.onContinue, a.onBack,
                                       {}, host);
    };
    f.practiceOnboarding = [](SessionCoordinator&, const OverlayScreenActions& a, QWidget* host) -> QWidget* {
        // Only onContinue is passed on, as OverlayHost gives this screen no back action.
        return new PracticeOnboardingCard(a.onContinue, nullptr, host);
    };
    f.courseComplete = [](SessionCoordinator& c, const OverlayScreenActions& a, QWidget* host) -> QWidget* {
        // Fetched once into a local, so that the layout, heat and counts moved into the view come
        // from the same call.
        SessionCoordinator::CourseCompleteHeatmap heat = c.courseCompleteHeatmap();
        return new CourseCompleteView(c.sessionStore(), std::move(heat.layout), std::move(heat.heat),
                                      std::move(heat.counts), a.onContinue, a.onBack, c.appViewModel()->speedUnit(),
                                      std::make_unique<OwnCelebrationChimes>(), {}, host);
    };
    f.graduationCompletion = [](SessionCoordinator& c, const OverlayScreenActions& a, QWidget* host) -> QWidget* {
        QPointer<SessionCoordinator> weak = &c;
        // The first three actions come ready from OverlayHost. The fourth reports a choice made in
        // the view back to the coordinator, which makes the selection travel both ways together
        // with the connection below.
        GraduationActions actions{a.onKeepLearning, a.onGoToPractice, a.onBack, [weak](GraduationChoice choice) {
                                      if (weak)
                                          weak->setGraduationChoice(choice);
                                  }};
        // Without a stored graduation the view gets a default GraduationState, so the screen can
        // be built even then.
        auto* view = new GraduationCompletionView(
            c.learnEngine().currentLanguageProgress().graduation.value_or(GraduationState{}), std::move(actions),
            c.graduationChoice(), c.appViewModel()->speedUnit(), std::make_unique<OwnCelebrationChimes>(), {}, host);
        // The arrow keys move the coordinator's choice; the cards follow.
        QObject::connect(&c, &SessionCoordinator::graduationChoiceChanged, view,
                         [view, &c] { view->setSelection(c.graduationChoice()); });
        return view;
    };
    f.unlockCelebration = [](SessionCoordinator& c, const OverlayScreenActions& a, QWidget* host) -> QWidget* {
        // The unlock is dereferenced below, so it has to be present. OverlayHost makes the same
        // test before it calls, but this function does not rely on that.
        if (!c.pendingUnlock())
            return nullptr;
        // The chimes go through the results view model's celebration player, whereas the
        // course-complete and graduation screens each get chimes of their own.
        return new UnlockCelebrationView(
            *c.pendingUnlock(), std::make_unique<CelebrationPlayerChimes>(c.resultsViewModel().celebrationPlayer()),
            a.onContinue, a.onBack, c.appViewModel()->speedUnit(), {}, host);
    };
    f.results = [](SessionCoordinator& c, const ResultsScreenInputs& inputs, QWidget* parent) -> QWidget* {
        return makeResultsScreen(c, inputs, parent);
    };
    f.statistics = [](SessionCoordinator& c, QWidget* parent) -> QWidget* {
        // The view keeps the callback for later, so it must not hold the plain reference.
        QPointer<SessionCoordinator> weak = &c;
        return new ProfileView(
            c.profileViewModel(), *c.appViewModel(), c.sessionStore(), &c.wordListProvider(),
            [weak](const SessionResult& result) {
                if (weak)
                    weak->showHistoricalResult(result);
            },
            {}, parent);
    };
    f.toolbar = [](SessionCoordinator& c, const ToolbarInputs& inputs, QWidget* parent) -> QWidget* {
        // The toolbar works directly on the coordinator's models and stores, while the session
        // inputs are passed in separately and have to be refreshed by signal.
        auto* toolbar = new ToolbarView({*c.appViewModel(), c.layoutProvider(), c.wordListProvider(),
                                         c.customTextStore(), c.learnEngine(), &c.profileViewModel()},
                                        inputs, parent);
        // The session inputs change with these.
        const auto refresh = [toolbar] { toolbar->refresh(); };
        // The toolbar is the context of these connections, so Qt drops them when it is destroyed
        // and the raw pointer in refresh is not used afterwards.
        QObject::connect(&c, &SessionCoordinator::isTypingActiveChanged, toolbar, refresh);
        QObject::connect(&c, &SessionCoordinator::historicalResultChanged, toolbar, refresh);
        QObject::connect(c.appViewModel(), &AppViewModel::showResultsChanged, toolbar, refresh);
        QObject::connect(c.appViewModel(), &AppViewModel::isSessionActiveChanged, toolbar, refresh);
        QObject::connect(&c.sessionViewModel(), &TypingSessionViewModel::totalDurationChanged, toolbar, refresh);
        // The badge's percentage follows the typing in every mode, not only
        // where the course records each key.
        QObject::connect(&c.sessionViewModel(), &TypingSessionViewModel::currentIndexChanged, toolbar,
                         &ToolbarView::refreshProgress);
        return toolbar;
    };
    return f;
}

}  // namespace tavlo
