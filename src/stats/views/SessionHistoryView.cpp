/*
 * Assembles the history block: it fills a Parameters object with a column list and callbacks,
 * builds the table panel from it, and stacks the filter bar and panel in one StatsSection. Paging,
 * reloading and deletion run from the panel through those callbacks into the view model. Filter
 * changes travel the other way, as a signal that gives the panel its store again. The view model
 * is held by reference, so it must outlive this widget.
 */
#include "stats/views/SessionHistoryView.h"

#include "db/SessionStore.h"
#include "kit/StatsSection.h"
#include "stats/models/AllHistoryTabViewModel.h"
#include "stats/models/ProfileViewModel.h"
#include "stats/views/HistoryFilterBar.h"
#include "stats/views/SessionTablePanel.h"

#include <QVBoxLayout>

namespace tavlo {
namespace {

constexpr int kHistorySectionSpacing = 8;

}  // namespace

SessionHistoryView::SessionHistoryView(ProfileViewModel& viewModel, SessionStore& sessionStore,
                                       OnViewSession onViewSession, SpeedUnit speedUnit, QWidget* parent)
    : QWidget(parent),
      viewModel_(viewModel),
      sessionStore_(&sessionStore),
      onViewSession_(std::move(onViewSession)),
      speedUnit_(speedUnit),
      filterBar_(new HistoryFilterBar(viewModel.allHistory()))
{
    AllHistoryTabViewModel& history = viewModel_.allHistory();
    SessionTablePanel::Parameters parameters;
    // The history set has no wordSet, duration or modifiers column, though the row painter can
    // draw those too.
    parameters.columns = {SessionColumn::date,        SessionColumn::mode,     SessionColumn::session,
                          SessionColumn::drill,       SessionColumn::language, SessionColumn::stars,
                          SessionColumn::speed,       SessionColumn::accuracy, SessionColumn::typos,
                          SessionColumn::consistency, SessionColumn::topTypos, SessionColumn::chevron};
    parameters.firstShow = SnapshotController::FirstShow::takeOver;
    parameters.showMode = true;
    // The capture refers to the model object itself, not to the local name, so these callbacks
    // stay usable after the constructor returns.
    parameters.reload = [&history] { history.reloadHistory(); };
    parameters.loadNextPage = [&history] { history.loadNextHistoryPage(); };
    parameters.deleteSession = [this](const QUuid& id) {
        // The QPointer turns null once the store is destroyed, so a late deletion request does
        // nothing.
        if (sessionStore_)
            viewModel_.deleteSession(id, *sessionStore_);
    };
    // This reads the member because the constructor parameter was already moved from in the
    // initializer list.
    panel_ = new SessionTablePanel(history.filter(), sessionStore, onViewSession_, speedUnit, viewModel.taskRunner(),
                                   std::move(parameters));
    // With the panel as context object, the connection ends when the panel is destroyed.
    connect(&history, &AllHistoryTabViewModel::filterChanged, panel_,
            [this] { panel_->setStore(viewModel_.allHistory().filter()); });

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(new StatsSection(LocalizedKey{"profile.sessionHistory.header", "SESSION HISTORY"}, 0.8,
                                       kHistorySectionSpacing, filterBar_, panel_));
}

void SessionHistoryView::setSpeedUnit(SpeedUnit unit)
{
    speedUnit_ = unit;
    panel_->setSpeedUnit(unit);
}

}  // namespace tavlo
