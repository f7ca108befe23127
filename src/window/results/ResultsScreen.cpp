#include "window/results/ResultsScreen.h"

#include "appmodel/AppViewModel.h"
#include "engine/ResultsViewModel.h"
#include "engine/SessionCoordinator.h"
#include "learn/LearnEngine.h"
#include "window/ScreenFactories.h"
#include "window/results/ResultsView.h"

namespace tavlo {

ResultsInputs resultsInputsOf(SessionCoordinator& coordinator, const ResultsScreenInputs& inputs)
{
    const ResultsViewModel& model = coordinator.resultsViewModel();
    ResultsInputs out;
    out.result = inputs.result;
    out.speedUnit = coordinator.appViewModel()->speedUnit();
    out.learn = inputs.learn;
    out.historicalStars = inputs.historicalStars;
    out.isHistorical = inputs.isHistorical;
    out.practice = model.practiceResults();
    out.todayTotalTime = model.todayTotalTime();
    out.sessionsToday = model.sessionsToday();
    out.currentStreak = model.currentStreak();
    out.customTextProgress = model.customTextProgress();
    out.letterAccuracies = model.letterAccuracies();
    return out;
}

ResultsView* makeResultsScreen(SessionCoordinator& coordinator, const ResultsScreenInputs& inputs, QWidget* parent)
{
    return makeResultsScreen(coordinator, inputs, parent, {});
}

ResultsView* makeResultsScreen(SessionCoordinator& coordinator, const ResultsScreenInputs& inputs, QWidget* parent,
                               const ResultsViewServices& services)
{
    ResultsViewModel& model = coordinator.resultsViewModel();
    auto* view = new ResultsView(
        resultsInputsOf(coordinator, inputs),
        std::make_unique<PlayerResultsChimes>(model.starChimePlayer(), model.celebrationPlayer()), services, parent);
    ResultsViewModel* m = &model;
    AppViewModel* app = coordinator.appViewModel();
    // The model moves on to the next result before this view goes: its
    // figures are this view's only while the model shows the same result.
    const QUuid id = inputs.result.id;
    auto mine = [m, id] { return m->result().id == id; };
    QObject::connect(m, &ResultsViewModel::practiceResultsChanged, view, [view, m, mine] {
        if (mine())
            view->setPractice(m->practiceResults());
    });
    auto day = [view, m, mine] {
        if (mine())
            view->setDayFigures(m->todayTotalTime(), m->sessionsToday(), m->currentStreak());
    };
    QObject::connect(m, &ResultsViewModel::todayTotalTimeChanged, view, day);
    QObject::connect(m, &ResultsViewModel::sessionsTodayChanged, view, day);
    QObject::connect(m, &ResultsViewModel::currentStreakChanged, view, day);
    QObject::connect(m, &ResultsViewModel::letterAccuraciesChanged, view, [view, m, mine] {
        if (mine())
            view->setLetterAccuracies(m->letterAccuracies());
    });
    QObject::connect(m, &ResultsViewModel::customTextProgressChanged, view, [view, m, mine] {
        if (mine())
            view->setCustomTextProgress(m->customTextProgress());
    });
    QObject::connect(app, &AppViewModel::speedUnitChanged, view, [view, app] { view->setSpeedUnit(app->speedUnit()); });
    if (inputs.learn) {
        // The screen may be up before its session is evaluated: the
        // engine's context is read again once the evaluation has written
        // every figure, never on one of its figures' changes, which come
        // while the others are still the last session's.
        LearnEngine* engine = &coordinator.learnEngine();
        QObject::connect(engine, &LearnEngine::sessionEvaluated, view, [view, engine, mine] {
            // Not for the next session's evaluation.
            if (mine())
                view->setLearn(engine->makeResultsContext());
        });
    }
    return view;
}

}  // namespace tavlo
