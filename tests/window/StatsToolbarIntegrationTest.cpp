// The statistics bar over the real statistics model, on a small history
// written to a database file: the choices made in its popovers reach the
// tab models.
#include "ToolbarTestSupport.h"
#include "db/DatabaseManager.h"
#include "db/DatabasePool.h"
#include "kit/PopoverMenuItem.h"
#include "stats/WindowFixture.h"
#include "support/TempHome.h"
#include "window/toolbar/StatsToolbarModel.h"
#include "window/toolbar/StatsToolbarView.h"

using namespace tavlo;
using namespace tavlo::test;

namespace {

// Opens the button's panel and returns the row with exactly this title, or null when the panel
// does not open or holds no such row. The test passes the row straight to click(), so the choice
// travels as a user's would: row, bar, ProfileStatsToolbarModel, then the tab model behind it.
PopoverMenuItem* pick(DropdownButton* button, const QString& title)
{
    QWidget* panel = openPanel(button);
    if (!panel)
        return nullptr;
    for (PopoverMenuItem* row : panel->findChildren<PopoverMenuItem*>())
        if (row->title() == title)
            return row;
    return nullptr;
}

}  // namespace

TEST(StatsToolbarIntegration, PracticeTabLanguageAndLayoutReachTheTabModels)
{
    TempHome home;
    // A fixed time keeps the migration independent of the wall clock.
    ManualClock migrationClock{1'700'000'000.0};
    auto database = std::make_shared<DatabasePool>(home.file("history.sqlite"), DatabaseManager::configuration());
    // The schema must be in place before the fixture saves its first session to this database.
    DatabaseManager::makeMigrator(migrationClock).migrate(*database);
    WindowFixture f(database);
    f.save(practiceAt(berlinTime(2025, 5, 28, 10), 50, "en"));
    f.save(practiceAt(berlinTime(2025, 5, 29, 10), 55, "de"));
    // The only session on this layout, with a speed unlike the other two (50 and 55), so a single
    // result of 61 later proves that both the language and the layout filter took effect.
    SessionResult qwertz = practiceAt(berlinTime(2025, 5, 30, 10), 61, "de");
    qwertz.layoutId = QStringLiteral("qwertz_de");
    f.save(qwertz);
    f.save(learnAt(berlinTime(2025, 5, 31, 10), 2, 30));
    f.load();

    UserDefaults defaults;
    AppViewModel app(defaults);
    ProfileStatsToolbarModel model(f.model.get(), app);
    QWidget window;
    // With no layout provider the names come from layoutName with a null provider, so the expected
    // titles below are made the same way.
    auto* bar = new StatsToolbarBar(model, nullptr, &window);
    window.resize(900, 61);
    window.show();
    QCoreApplication::processEvents();

    click(pick(bar->tabButton(), QStringLiteral("Practice")));
    settle();
    EXPECT_EQ(f.model->selectedTab(), ProfileTab::practiceStats);
    ASSERT_NE(bar->languageButton(), nullptr);
    EXPECT_EQ(bar->languageButton()->objectName(), "practiceLanguage");

    click(pick(bar->languageButton(), QStringLiteral("German")));
    // The work started by the choice runs only when the test completes it; settle() comes after,
    // so the bar is checked on the finished result.
    f.tasks.completeAll();
    settle();
    EXPECT_EQ(f.model->practice().practiceLanguageFilter(), QStringLiteral("de"));
    EXPECT_EQ(f.model->practice().practiceAvailableLayouts(), (QStringList{"qwerty_de", "qwertz_de"}));
    EXPECT_EQ(bar->languageButton()->label(), "German");

    click(pick(bar->layoutButton(), layoutName(QStringLiteral("qwertz_de"), nullptr)));
    f.tasks.completeAll();
    settle();
    EXPECT_EQ(f.model->practice().practiceLayoutFilter(), QStringLiteral("qwertz_de"));
    ASSERT_EQ(f.model->practice().filteredPracticeSessions().size(), 1);
    EXPECT_EQ(f.model->practice().filteredPracticeSessions().first().wpm, 61);
    EXPECT_EQ(bar->layoutButton()->label(), layoutName(QStringLiteral("qwertz_de"), nullptr));
    // The learn tab keeps its own filter.
    EXPECT_EQ(f.model->learn().learnLanguageFilter(), QStringLiteral("en"));
}
