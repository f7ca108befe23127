/*
 * Ties a table of practice sessions and a word-set filter bar to whichever history store the
 * practice view model holds at the moment. A choice in the menu writes the filter into that store
 * and then asks the view model to reload; the store's own signals bring the button label and
 * visibility up to date. When the view model announces another store, the table is handed it first
 * and the bar's connections are then moved over. The store may be absent, so each use looks it up
 * afresh and checks it.
 */
#include "stats/views/PracticeSessionHistoryView.h"

#include "customtext/CustomTextStore.h"
#include "db/SessionStore.h"
#include "kit/FilterMenuButton.h"
#include "kit/StatsSection.h"
#include "platform/Localized.h"
#include "stats/PracticeRowText.h"
#include "stats/SessionFormatters.h"
#include "stats/models/HistoryStores.h"
#include "stats/models/PracticeStatsTabViewModel.h"
#include "stats/models/ProfileViewModel.h"
#include "stats/views/FilterToggleItems.h"
#include "stats/views/HistoryFilterBar.h"
#include "stats/views/SessionHistoryModel.h"
#include "stats/views/SessionTablePanel.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QVBoxLayout>

namespace tavlo {
namespace {

constexpr int kPracticeHistorySpacing = 8;
constexpr int kPracticeBarGap = 12;
constexpr int kPracticeHeaderLine = 24;

// A menu item reads "&" as its mnemonic mark.
QString menuText(QString text)
{
    // Doubling the mark keeps it as text: "R&B" becomes "R&&B", which the menu shows as "R&B"
    // without making B a shortcut.
    return text.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

}  // namespace

PracticeSessionHistoryView::PracticeSessionHistoryView(ProfileViewModel& viewModel, SessionStore& sessionStore,
                                                       OnViewSession onViewSession, SpeedUnit speedUnit,
                                                       QWidget* parent)
    : QWidget(parent),
      viewModel_(viewModel),
      sessionStore_(&sessionStore),
      onViewSession_(std::move(onViewSession)),
      speedUnit_(speedUnit),
      menu_(new QMenu(this)),
      filterButton_(new FilterMenuButton(QString(), menu_)),
      clear_(new HistoryClearButton(
          localized(QStringLiteral("profile.filter.wordSet.clear.a11y"), QStringLiteral("Clear word set filter")),
          localized(QStringLiteral("profile.filter.wordSet.clear.help"), QStringLiteral("Clear word set filter"))))
{
    PracticeStatsTabViewModel& practice = viewModel_.practice();
    SessionTablePanel::Parameters parameters;
    parameters.columns = {SessionColumn::date,     SessionColumn::wordSet,  SessionColumn::modifiers,
                          SessionColumn::drill,    SessionColumn::language, SessionColumn::speed,
                          SessionColumn::accuracy, SessionColumn::typos,    SessionColumn::consistency,
                          SessionColumn::duration, SessionColumn::topTypos, SessionColumn::chevron};
    // A new table shows nothing until its own reload has arrived.
    parameters.firstShow = SnapshotController::FirstShow::reload;
    parameters.showMode = false;
    parameters.reload = [&practice] { practice.reloadPracticeHistory(); };
    parameters.loadNextPage = [&practice] { practice.loadNextPracticeHistoryPage(); };
    parameters.deleteSession = [this](const QUuid& id) {
        // The session store is held by a QPointer, so a delete asked for after the store has gone
        // does nothing.
        if (sessionStore_)
            viewModel_.deleteSession(id, *sessionStore_);
    };
    // Takes the member callback because the constructor's parameter was already moved from in the
    // initializer list.
    panel_ = new SessionTablePanel(store(), sessionStore, onViewSession_, speedUnit, viewModel.taskRunner(),
                                   std::move(parameters));

    auto* bar = new QWidget;
    bar->setMinimumHeight(kPracticeHeaderLine);
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(0, 0, 0, 0);
    barRow->setSpacing(kPracticeBarGap);
    barRow->addWidget(filterButton_, 0, Qt::AlignVCenter);
    barRow->addWidget(clear_, 0, Qt::AlignVCenter);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(new StatsSection(LocalizedKey{"profile.sessionHistory.header", "SESSION HISTORY"}, 0.8,
                                       kPracticeHistorySpacing, bar, panel_));

    // The menu is filled at each opening, so its items and check mark come from the store as it is
    // then and need no upkeep in between.
    connect(menu_, &QMenu::aboutToShow, this, &PracticeSessionHistoryView::rebuildMenu);
    connect(clear_, &QAbstractButton::clicked, this, &PracticeSessionHistoryView::clearFilter);
    // Later changes only: the values present now are no moments.
    connect(&practice, &PracticeStatsTabViewModel::practiceLanguageFilterChanged, this,
            [&practice] { practice.reloadPracticeHistory(); });
    connect(&practice, &PracticeStatsTabViewModel::practiceLayoutFilterChanged, this,
            [&practice] { practice.reloadPracticeHistory(); });
    connect(&practice, &PracticeStatsTabViewModel::practiceHistoryChanged, this, [this] {
        panel_->setStore(store());
        connectStore();
    });
    // A custom text's name may arrive or change after the rows were drawn.
    connect(&CustomTextStore::shared(), &CustomTextStore::entriesChanged, this, [this] {
        // Both places show names: the rows in the table, and the filter button when the chosen
        // word set is a custom text.
        panel_->model()->refreshTexts();
        refreshBar();
    });
    connectStore();
}

// Looked up on each call and never cached, since the view model can replace its store. Callers
// must expect null.
PracticeHistoryStore* PracticeSessionHistoryView::store() const
{
    return viewModel_.practice().practiceHistory();
}

void PracticeSessionHistoryView::connectStore()
{
    // Without this, a second call for the same store would run refreshBar twice per change, and a
    // replaced store that still lives would keep calling it.
    for (const auto& connection : std::as_const(storeConnections_))
        disconnect(connection);
    storeConnections_.clear();
    if (PracticeHistoryStore* s = store()) {
        storeConnections_ << connect(s, &PracticeHistoryStore::wordSetFilterChanged, this,
                                     &PracticeSessionHistoryView::refreshBar);
        storeConnections_ << connect(s, &PracticeHistoryStore::availableWordSetsChanged, this,
                                     &PracticeSessionHistoryView::refreshBar);
    }
    // The signals tell of later changes only, so the bar has to be brought in line with the new
    // store here, also when there is none.
    refreshBar();
}

QString PracticeSessionHistoryView::filterLabel() const
{
    const PracticeHistoryStore* s = store();
    if (!s || !s->wordSetFilter())
        return localized(QStringLiteral("profile.filter.wordSet.all"), QStringLiteral("Word Set: All"));
    return wordSetShortLabel(*s->wordSetFilter());
}

void PracticeSessionHistoryView::refreshBar()
{
    const PracticeHistoryStore* s = store();
    filterButton_->setLabel(filterLabel());
    // The two buttons are judged apart: a store with a filter set but no word sets on offer hides
    // the menu button and still shows the clear button, so the filter can be removed.
    filterButton_->setVisible(s && !s->availableWordSets().isEmpty());
    clear_->setVisible(s && s->wordSetFilter().has_value());
}

void PracticeSessionHistoryView::clearFilter()
{
    // The filter is written only if one is set, but the reload below runs regardless. That is what
    // makes choosing "All" again reload the list.
    if (PracticeHistoryStore* s = store(); s && s->wordSetFilter())
        s->setWordSetFilter(std::nullopt);
    viewModel_.practice().reloadPracticeHistory();
}

void PracticeSessionHistoryView::rebuildMenu()
{
    menu_->clear();
    const PracticeHistoryStore* s = store();
    if (!s)
        return;
    // An empty optional equals no id, so without a filter "All" is the checked item and no word
    // set is.
    const std::optional<QString> current = s->wordSetFilter();
    // Every item is a command: the checked one reloads once more.
    addToggleItem(*menu_, menuText(localized(QStringLiteral("profile.filter.option.all"), QStringLiteral("All"))),
                  !current, [this] { clearFilter(); });
    for (const QString& id : sortedWordSetOptions(s->availableWordSets())) {
        // The id is captured by value because the action outlives this loop. The store is looked
        // up again when the item is chosen, as it may have been replaced since the menu was
        // filled; with no store only the reload is asked for.
        addToggleItem(*menu_, menuText(wordSetShortLabel(id)), current == id, [this, id] {
            if (PracticeHistoryStore* target = store())
                target->setWordSetFilter(id);
            viewModel_.practice().reloadPracticeHistory();
        });
    }
}

}  // namespace tavlo
