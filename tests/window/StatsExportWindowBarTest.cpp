// The statistics bar's Export, as TopBarZone wires it: a mode tab's
// sessions open the export window; All History, which has no export
// context, opens nothing.
#include "engine/RouterFixture.h"

#include "backup/views/StatsExportView.h"
#include "backup/views/StatsExportWindow.h"
#include "engine/SessionCoordinator.h"
#include "stats/models/ProfileViewModel.h"
#include "window/TopBarZone.h"

#include <QToolButton>
#include <gtest/gtest.h>

using namespace tavlo;
using namespace tavlo::test;

namespace {

// Calls the Export callback that TopBarZone hands to its toolbar, with no real toolbar built: a
// factory lambda captures the inputs and the test calls onExportStats itself. The read behind the
// export runs on the same hand-driven task queue as the profile load, so the window exists only
// after completeAll(). Services and window are static state of StatsExportWindow, so the fixture's
// destructor clears both for the next test.
class StatsExportWindowBar : public RouterFixture {
protected:
    ~StatsExportWindowBar() override
    {
        // The order matters: the window is closed, its deferred deletion is delivered by hand, and
        // only then are the services replaced by empty ones.
        StatsExportWindow::closeWindow();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        StatsExportWindow::setServices({});
    }
};

}  // namespace

TEST_F(StatsExportWindowBar, ExportOpensTheWindowFromAModeTabOnly)
{
    storeLearnSession(coordinator->sessionStore(), 1, 30, 95);
    coordinator->handleProfileOpen(false);
    QCoreApplication::sendPostedEvents();
    tasks.completeAll();
    ASSERT_TRUE(coordinator->profileViewModel().isLoaded());

    UserDefaults exportDefaults;
    StatsExportWindow::Services services;
    services.runner = &tasks.runner;
    services.viewModel.defaults = &exportDefaults;
    StatsExportWindow::setServices(services);
    ToolbarInputs captured;
    QWidget host;
    TopBarZone bar(
        *coordinator,
        [&captured](SessionCoordinator&, const ToolbarInputs& inputs, QWidget* parent) {
            captured = inputs;
            return new QWidget(parent);
        },
        &host);
    ASSERT_TRUE(captured.onExportStats);

    coordinator->profileViewModel().setSelectedTab(ProfileTab::allHistory);
    // An unchanged queue length shows that All History does not even start a read, which a missing
    // window alone would not prove.
    const size_t before = tasks.size();
    captured.onExportStats();
    EXPECT_EQ(tasks.size(), before);
    EXPECT_FALSE(StatsExportWindow::isReading());
    EXPECT_EQ(StatsExportWindow::window(), nullptr);

    coordinator->profileViewModel().setSelectedTab(ProfileTab::practiceStats);
    captured.onExportStats();
    ASSERT_TRUE(StatsExportWindow::isReading());
    tasks.completeAll();
    ASSERT_NE(StatsExportWindow::window(), nullptr);
    // Only learn sessions exist: the window opens in Learn.
    EXPECT_EQ(StatsExportWindow::model()->mode(), StatsExportMode::learn);
    EXPECT_EQ(StatsExportWindow::view()->viewModel()->filteredSessions().size(), 1);
}
