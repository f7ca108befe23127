#pragma once

#include "settings/SpeedUnit.h"
#include "stats/models/StatsVocabulary.h"
#include "stats/views/AllHistoryTab.h"
#include "stats/views/OnViewSession.h"
#include "stats/views/PracticeStatsTab.h"

#include <QPointer>
#include <QWidget>
#include <functional>

namespace tavlo {

class AppViewModel;
class ProfileViewModel;
class SessionStore;
class WordListProvider;

// What the host builds its tabs with beyond the models; each empty factory
// gives the real tab's own defaults (a Learn tab factory replaces the whole
// tab).
struct StatsTabHostFactories {
    AllHistoryTabFactories allHistory;
    PracticeStatsTabFactories practice;
    std::function<QWidget*(QWidget* parent)> learnTab;
};

// The statistics layer until the statistics screen exists: nothing while
// the window model is not loaded, then the tab of `selectedTab`, made anew
// when the tab changes, and the Practice tab also when the speed unit does
// (it keeps the unit it was built with; the Learn tab takes the new one in
// place). A replaced tab is hidden and deleted later, as it may be in
// one of its own handlers. The models, the store and the provider must
// outlive the host. GUI thread.
class StatsTabHost final : public QWidget {
    Q_OBJECT
public:
    StatsTabHost(ProfileViewModel& viewModel, AppViewModel& appViewModel, SessionStore& sessionStore,
                 WordListProvider* wordListProvider, OnViewSession onViewSession,
                 StatsTabHostFactories factories = {}, QWidget* parent = nullptr);

    // None before the model is loaded.
    QWidget* currentTab() const { return tab_; }

private:
    void rebuild();

    ProfileViewModel& viewModel_;
    AppViewModel& appViewModel_;
    SessionStore& sessionStore_;
    QPointer<WordListProvider> wordListProvider_;
    OnViewSession onViewSession_;
    StatsTabHostFactories factories_;
    QPointer<QWidget> tab_;
};

}  // namespace tavlo
