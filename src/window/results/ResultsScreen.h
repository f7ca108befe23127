#pragma once

#include "window/results/ResultsInputs.h"

class QWidget;

namespace tavlo {

class ResultsView;
class SessionCoordinator;
struct ResultsScreenInputs;
struct ResultsViewServices;

// The results screen inputs of the coordinator's results model, settings
// and learn engine for the result `inputs` names.
ResultsInputs resultsInputsOf(SessionCoordinator& coordinator, const ResultsScreenInputs& inputs);

// The results layer's view of one result: a ResultsView on the results
// model's chime players that follows the model's later figures (bests, the
// day's time, sessions and streak, letter accuracies, text progress), the
// speed unit and, for a live learn session, the engine's new context,
// through its setters. GUI thread.
ResultsView* makeResultsScreen(SessionCoordinator& coordinator, const ResultsScreenInputs& inputs, QWidget* parent);
ResultsView* makeResultsScreen(SessionCoordinator& coordinator, const ResultsScreenInputs& inputs, QWidget* parent,
                               const ResultsViewServices& services);

}  // namespace tavlo
