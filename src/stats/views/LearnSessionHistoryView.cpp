/*
 * Puts a stage filter bar over a session table and keeps both tied to the learn history store that
 * the view model currently holds. A choice in the menu or the clear button first writes the stage
 * filter into that store, then asks the learn model to reload; the store's change signals bring
 * the bar up to date. The model may replace the store or have none, so store() is asked anew for
 * each use and the signal connections move to the new one. The stage labels depend on the learn
 * language filter, which therefore refreshes the bar as well as the rows.
 */
#include "stats/views/LearnSessionHistoryView.h"

#include "db/SessionStore.h"
#include "kit/FilterMenuButton.h"
#include "kit/StatsSection.h"
#include "platform/Localized.h"
#include "stats/SessionFormatters.h"
#include "stats/models/HistoryStores.h"
#include "stats/models/LearnProgressTabViewModel.h"
#include "stats/models/ProfileViewModel.h"
#include "stats/views/FilterToggleItems.h"
#include "stats/views/HistoryFilterBar.h"
#include "stats/views/SessionTablePanel.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QVBoxLayout>

namespace tavlo {
namespace {

constexpr int kLearnHistorySpacing = 8;
constexpr int kLearnBarGap = 12;
constexpr int kLearnHeaderLine = 24;

// A menu item reads "&" as its mnemonic mark.
QString learnMenuText(QString text)
{
    // "A&B" becomes "A&&B", which the menu draws as "A&B"; unescaped, it would lose the sign and
    // underline the B.
    return text.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

}  // namespace

// The menu is declared before the button in the class, so it is already made when the button
// receives it. The initialisers run in declaration order, whatever order they are written in.
LearnSessionHistoryView::LearnSessionHistoryView(ProfileViewModel& viewModel, SessionStore& sessionStore,
                                                 OnViewSession onViewSession, SpeedUnit speedUnit, QWidget* parent)
    : QWidget(parent),
      viewModel_(viewModel),
      sessionStore_(&sessionStore),
      onViewSession_(std::move(onViewSession)),
      speedUnit_(speedUnit),
      menu_(new QMenu(this)),
      filterButton_(new FilterMenuButton(QString(), menu_)),
      clear_(new HistoryClearButton(
          localized(QStringLiteral("profile.filter.stage.clear.help"), QStringLiteral("Clear stage filter")),
          localized(QStringLiteral("profile.filter.stage.clear.help"), QStringLiteral("Clear stage filter"))))
{
    LearnProgressTabViewModel& learn = viewModel_.learn();
    SessionTablePanel::Parameters parameters;
    parameters.columns = {SessionColumn::date,     SessionColumn::session, SessionColumn::drill,
                          SessionColumn::language, SessionColumn::stars,   SessionColumn::speed,
                          SessionColumn::accuracy, SessionColumn::typos,   SessionColumn::consistency,
                          SessionColumn::topTypos, SessionColumn::chevron};
    // A new table shows nothing until its own reload has arrived.
    parameters.firstShow = SnapshotController::FirstShow::reload;
    parameters.showMode = false;
    // The lambda refers to the model object itself, not to the local name, so it stays valid after
    // the constructor returns for as long as the view model lives.
    parameters.reload = [&learn] { learn.reloadLearnHistory(); };
    parameters.loadNextPage = [&learn] { learn.loadNextLearnHistoryPage(); };
    parameters.deleteSession = [this](const QUuid& id) {
        // The guarded pointer turns null when the session store is destroyed; a deletion asked for
        // after that does nothing.
        if (sessionStore_)
            viewModel_.deleteLearnSession(id, *sessionStore_);
    };
    parameters.titleFor = [](SessionColumn column) {
        return column == SessionColumn::session
                   ? localized(QStringLiteral("profile.table.column.stage"), QStringLiteral("STAGE"))
                   : QString();
    };
    // Takes the member `onViewSession_`, because the parameter of nearly the same name has been
    // moved from by now.
    panel_ = new SessionTablePanel(store(), sessionStore, onViewSession_, speedUnit, viewModel.taskRunner(),
                                   std::move(parameters));

    auto* bar = new QWidget;
    // Both buttons can be hidden at once; the minimum height keeps the header line from collapsing
    // then.
    bar->setMinimumHeight(kLearnHeaderLine);
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(0, 0, 0, 0);
    barRow->setSpacing(kLearnBarGap);
    barRow->addWidget(filterButton_, 0, Qt::AlignVCenter);
    barRow->addWidget(clear_, 0, Qt::AlignVCenter);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(new StatsSection(LocalizedKey{"profile.sessionHistory.header", "SESSION HISTORY"}, 0.8,
                                       kLearnHistorySpacing, bar, panel_));

    // The items are made at each opening, so they match the stages, filter and language of that
    // moment and need no upkeep in between.
    connect(menu_, &QMenu::aboutToShow, this, &LearnSessionHistoryView::rebuildMenu);
    connect(clear_, &QAbstractButton::clicked, this, &LearnSessionHistoryView::clearFilter);
    // Later changes only: the values present now are no moments.
    connect(&learn, &LearnProgressTabViewModel::learnLanguageFilterChanged, this, [this, &learn] {
        // The button's label may name letters of the filter's language, so it is renewed here; the
        // layout filter below does not enter the label and only reloads.
        refreshBar();
        learn.reloadLearnHistory();
    });
    connect(&learn, &LearnProgressTabViewModel::learnLayoutFilterChanged, this,
            [&learn] { learn.reloadLearnHistory(); });
    connect(&learn, &LearnProgressTabViewModel::learnHistoryChanged, this, [this] {
        // The panel and the bar must switch together, or the bar would filter one store while the
        // table shows another.
        panel_->setStore(store());
        connectStore();
    });
    connectStore();
}

void LearnSessionHistoryView::setSpeedUnit(SpeedUnit unit)
{
    speedUnit_ = unit;
    panel_->setSpeedUnit(unit);
}

LearnHistoryStore* LearnSessionHistoryView::store() const
{
    return viewModel_.learn().learnHistory();
}

QString LearnSessionHistoryView::stageLanguage() const
{
    return viewModel_.learn().learnLanguageFilter().value_or(QStringLiteral("en"));
}

// Drops the connections to the previous store, which would otherwise go on refreshing the bar if
// it is still alive. Without a store the list stays empty, and the closing refresh hides both
// buttons.
void LearnSessionHistoryView::connectStore()
{
    for (const auto& connection : std::as_const(storeConnections_))
        disconnect(connection);
    storeConnections_.clear();
    if (LearnHistoryStore* s = store()) {
        storeConnections_ << connect(s, &LearnHistoryStore::stageFilterChanged, this,
                                     &LearnSessionHistoryView::refreshBar);
        storeConnections_ << connect(s, &LearnHistoryStore::availableStagesChanged, this,
                                     &LearnSessionHistoryView::refreshBar);
    }
    refreshBar();
}

QString LearnSessionHistoryView::filterLabel() const
{
    const LearnHistoryStore* s = store();
    if (!s || !s->stageFilter())
        return localized(QStringLiteral("profile.filter.stage.all"), QStringLiteral("Stage: All"));
    return learnStageLabel(*s->stageFilter(), stageLanguage());
}

void LearnSessionHistoryView::refreshBar()
{
    const LearnHistoryStore* s = store();
    filterButton_->setLabel(filterLabel());
    // The two buttons have separate conditions. With a filter set but no stages on offer, the menu
    // button hides while the clear button stays, so the filter can still be removed.
    filterButton_->setVisible(s && !s->availableStages().isEmpty());
    clear_->setVisible(s && s->stageFilter().has_value());
}

// The filter is written only if one is set, but the reload runs in either case, so choosing "All"
// again still fetches the list.
void LearnSessionHistoryView::clearFilter()
{
    if (LearnHistoryStore* s = store(); s && s->stageFilter())
        s->setStageFilter(std::nullopt);
    viewModel_.learn().reloadLearnHistory();
}

void LearnSessionHistoryView::rebuildMenu()
{
    menu_->clear();
    const LearnHistoryStore* s = store();
    if (!s)
        return;
    const std::optional<QString> current = s->stageFilter();
    // The items name the letters of the button's language.
    const QString language = stageLanguage();
    addToggleItem(*menu_, learnMenuText(localized(QStringLiteral("profile.filter.option.all"), QStringLiteral("All"))),
                  !current, [this] { clearFilter(); });
    for (const QString& key : s->availableStages()) {
        // Comparing an empty optional with a key is false, so without a filter only "All" is
        // marked. The key is captured by value because the loop's reference ends before the click.
        addToggleItem(*menu_, learnMenuText(learnStageLabel(key, language)), current == key, [this, key] {
            // Looked up at the click, since the store may have been replaced after the menu was
            // built. The filter goes in before the reload so that the reload can use it.
            if (LearnHistoryStore* target = store())
                target->setStageFilter(key);
            viewModel_.learn().reloadLearnHistory();
        });
    }
}

}  // namespace tavlo
