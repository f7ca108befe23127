/*
 * Keeps one statistics tab in a margin-free layout, matching the view model. Loading and tab
 * changes run rebuild(), which removes the old tab and, once loaded, builds the selected one. A
 * new speed unit rebuilds the Practice tab or is handed to the Learn tab; the All History tab gets
 * the app view model itself when built.
 */
#include "ui/main/StatsTabHost.h"

#include "appmodel/AppViewModel.h"
#include "stats/models/ProfileViewModel.h"
#include "stats/views/LearnProgressTab.h"
#include "text/WordListProvider.h"

#include <QVBoxLayout>

namespace tavlo {
namespace {

constexpr int kBlockGap = 12;

}  // namespace

StatsTabHost::StatsTabHost(ProfileViewModel& viewModel, AppViewModel& appViewModel, SessionStore& sessionStore,
                           WordListProvider* wordListProvider, OnViewSession onViewSession,
                           StatsTabHostFactories factories, QWidget* parent)
    : QWidget(parent)
    , viewModel_(viewModel)
    , appViewModel_(appViewModel)
    , sessionStore_(sessionStore)
    , wordListProvider_(wordListProvider)
    , onViewSession_(std::move(onViewSession))
    , factories_(std::move(factories))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    connect(&viewModel_, &ProfileViewModel::isLoadedChanged, this, &StatsTabHost::rebuild);
    connect(&viewModel_, &ProfileViewModel::selectedTabChanged, this, &StatsTabHost::rebuild);
    connect(&appViewModel_, &AppViewModel::speedUnitChanged, this, [this] {
        if (viewModel_.isLoaded() && viewModel_.selectedTab() == ProfileTab::practiceStats)
            rebuild();
        // The Learn tab takes the unit in place, keeping its scroll and hover.
        if (auto* learn = qobject_cast<LearnProgressTab*>(tab_.data()))
            learn->setSpeedUnit(appViewModel_.speedUnit());
    });
    // The signals report later changes only, so the present state is built here.
    rebuild();
}

void StatsTabHost::rebuild()
{
    if (QWidget* old = tab_) {
        layout()->removeWidget(old);
        // deleteLater() waits for the event loop; until then the old tab is still a child and
        // would be drawn along with the new one.
        old->hide();
        old->deleteLater();
    }
    // Cleared before the early return, so currentTab() gives null while nothing is loaded.
    tab_ = nullptr;
    if (!viewModel_.isLoaded())
        return;
    QWidget* tab = nullptr;
    switch (static_cast<ProfileTab::Case>(viewModel_.selectedTab())) {
    case ProfileTab::allHistory:
        tab = new AllHistoryTab(viewModel_, appViewModel_, sessionStore_, onViewSession_, kBlockGap,
                                factories_.allHistory, this);
        break;
    case ProfileTab::practiceStats:
        tab = new PracticeStatsTab(viewModel_, sessionStore_, wordListProvider_, onViewSession_,
                                   appViewModel_.speedUnit(), factories_.practice, this);
        break;
    case ProfileTab::learnProgress:
        // A factory's widget need not be a LearnProgressTab; the cast in the unit handler then
        // gives null and no unit is passed on.
        tab = factories_.learnTab ? factories_.learnTab(this)
                                  : new LearnProgressTab(viewModel_, sessionStore_, onViewSession_,
                                                         appViewModel_.speedUnit(), this);
        break;
    }
    // Covers a factory that returns null and a selection outside the cases.
    if (!tab)
        tab = new QWidget(this);
    tab_ = tab;
    layout()->addWidget(tab);
    tab->show();
}

}  // namespace tavlo
