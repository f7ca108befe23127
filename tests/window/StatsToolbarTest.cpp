// The statistics bar and actions of the toolbar: which controls exist, their
// labels, what each choice calls and in which order, the Export button and
// the Return hint, on a recording model and on the real toolbar.
#include "ToolbarTestSupport.h"
#include "kit/KeyboardHintButton.h"
#include "kit/LanguageDropdown.h"
#include "kit/PopoverMenuItem.h"
#include "learn/LearnEngine.h"
#include "settings/LocalizationManager.h"
#include "stats/models/ProfileViewModel.h"
#include "stats/views/StatsToolbarRules.h"
#include "window/ContentDropdown.h"
#include "window/LayoutDropdown.h"
#include "window/toolbar/ModeDropdown.h"
#include "window/toolbar/StatsToolbarModel.h"
#include "window/toolbar/StatsToolbarView.h"
#include "window/toolbar/TimeSelector.h"
#include "window/toolbar/ToolbarView.h"

#include <QEnterEvent>
#include <QImage>
#include <QPalette>

using namespace tavlo;
using namespace tavlo::test;

namespace {

// Holds the values the bar reads and notes every call; the setters that
// compare in the real models notify only on a change here too.
class RecordingStatsModel final : public StatsToolbarModel {
public:
    // False plays a missing statistics model: selectedTab() then reports allHistory whatever the
    // tab field holds, and isModeTabSelected() is false. The other getters go on returning their
    // fields.
    bool model = true;
    ProfileTab tab = ProfileTab::allHistory;
    // Tests write these lists directly, which emits nothing; a bar that already exists needs a
    // notify() afterwards.
    QStringList learnLanguages, learnLayouts, practiceLanguages, practiceLayouts;
    // An empty optional means no choice was made, which is not the same as an empty string; the
    // bar then shows a general label such as Language.
    std::optional<QString> learnLanguage, learnLayout, practiceLanguage, practiceLayout;
    TrendsPeriod trendsPeriod = TrendsPeriod::month;
    // Zero stands for all years, as in yearLabel and yearRows.
    int year = 0;
    QList<int> years;
    // The layouts a practice language choice offers.
    QHash<QString, QStringList> practiceLayoutsOf;
    // One entry per setter or action call, in order: the method's name and, where it takes one,
    // its argument, with none for an empty optional. Getters are not noted.
    QStringList calls;

    // For tests that change fields directly and so bypass the notification in set().
    void notify() { Q_EMIT changed(); }

    bool hasProfileModel() const override { return model; }
    ProfileTab selectedTab() const override { return model ? tab : ProfileTab(ProfileTab::allHistory); }
    bool isModeTabSelected() const override { return model && tab != ProfileTab::allHistory; }
    QStringList learnAvailableLanguages() const override { return learnLanguages; }
    QStringList learnAvailableLayouts() const override { return learnLayouts; }
    std::optional<QString> learnLanguageFilter() const override { return learnLanguage; }
    std::optional<QString> learnLayoutFilter() const override { return learnLayout; }
    QStringList practiceAvailableLanguages() const override { return practiceLanguages; }
    QStringList practiceAvailableLayouts() const override { return practiceLayouts; }
    std::optional<QString> practiceLanguageFilter() const override { return practiceLanguage; }
    std::optional<QString> practiceLayoutFilter() const override { return practiceLayout; }
    TrendsPeriod period() const override { return trendsPeriod; }
    int calendarYear() const override { return year; }
    QList<int> availableCalendarYears() const override { return years; }

    void setSelectedTab(ProfileTab value) override
    {
        // Noted before the comparison in set(), so a repeated choice still shows up here although
        // it emits no signal. The other comparing setters do the same.
        calls << "setSelectedTab " + value.rawValue();
        set(tab, value);
    }
    void selectLearnLanguage(const QString& code) override
    {
        calls << "selectLearnLanguage " + code;
        set(learnLanguage, std::optional<QString>(code));
    }
    void setLearnLayoutFilter(const QString& id) override
    {
        calls << "setLearnLayoutFilter " + id;
        set(learnLayout, std::optional<QString>(id));
    }
    void applyLearnFilters() override { calls << "applyLearnFilters"; }
    void selectPracticeLanguage(const QString& code) override
    {
        // Language, offered layouts and chosen layout all change before the one notification, so a
        // listener does not see the new language with the old layouts. With the harness data, de
        // leaves the single layout qwertz_de, chosen at once; a code with no entry, such as nds,
        // leaves an empty list and no choice. It notifies even when the language stays the same.
        calls << "selectPracticeLanguage " + code;
        practiceLanguage = code;
        practiceLayouts = practiceLayoutsOf.value(code);
        practiceLayout = practiceLayouts.isEmpty() ? std::nullopt : std::optional<QString>(practiceLayouts.first());
        notify();
    }
    void setPracticeLayoutFilter(const QString& id) override
    {
        calls << "setPracticeLayoutFilter " + id;
        set(practiceLayout, std::optional<QString>(id));
    }
    // Only noted: the bar reads no word set filter back through this model, so there is no field
    // to keep.
    void setPracticeHistoryWordSetFilter(const std::optional<QString>& id) override
    {
        calls << "setPracticeHistoryWordSetFilter " + id.value_or("none");
    }
    void setSelectedWordSetId(const std::optional<QString>& id) override
    {
        calls << "setSelectedWordSetId " + id.value_or("none");
    }
    void recomputePracticeStats() override { calls << "recomputePracticeStats"; }
    void reloadPracticeHistory() override { calls << "reloadPracticeHistory"; }
    void setPeriod(TrendsPeriod value) override
    {
        calls << "setPeriod " + value.rawValue();
        set(trendsPeriod, value);
    }
    void reloadTrends() override { calls << "reloadTrends"; }
    void setCalendarYear(int value) override
    {
        calls << "setCalendarYear " + QString::number(value);
        set(year, value);
    }
    // The bool is written as a number, so closing the statistics is noted as setShowProfile 0.
    void setShowProfile(bool show) override { calls << QStringLiteral("setShowProfile %1").arg(show); }

private:
    // The field is written before the signal, so a listener that reads back gets the new value. An
    // equal value returns early: setting month while the period is month emits nothing.
    template <typename T>
    void set(T& field, const T& value)
    {
        if (field == value)
            return;
        field = value;
        notify();
    }
};

// Member order matters. The window owns the bar and is declared after the fakes and the model, so
// it is destroyed before them and the bar goes while what it refers to is still alive. The bar
// pointer itself owns nothing.
struct BarHarness {
    ToolbarFakes fakes;
    RecordingStatsModel model;
    QWidget window;
    StatsToolbarBar* bar = nullptr;

    BarHarness()
    {
        model.learnLanguages = {"en", "de"};
        model.learnLayouts = {"qwerty_en"};
        model.practiceLanguages = {"en", "de", "nds"};
        model.practiceLayouts = {"qwerty_en", "dvorak_en"};
        // nds is offered as a language above but has no entry here, so choosing it would leave no
        // layouts.
        model.practiceLayoutsOf = {{"en", {"qwerty_en", "dvorak_en"}}, {"de", {"qwertz_de"}}};
        model.years = {2025, 2024};
    }

    // Kept apart from the constructor so that a test can first change the model's fields; the bar
    // then starts from that state without a notification.
    StatsToolbarBar& make()
    {
        bar = new StatsToolbarBar(model, fakes.layouts.get(), &window);
        window.resize(900, 61);
        window.show();
        QCoreApplication::processEvents();
        return *bar;
    }

    // Leaves the panel open, so the caller has to click a row or call setOpen(false). An empty
    // list means that the panel did not open. The rows belong to the panel and should be fetched
    // anew after a rebuild.
    QList<PopoverMenuItem*> rows(DropdownButton* button)
    {
        QWidget* panel = openPanel(button);
        return panel ? panel->findChildren<PopoverMenuItem*>() : QList<PopoverMenuItem*>();
    }
};

QStringList titles(const QList<PopoverMenuItem*>& rows)
{
    QStringList out;
    for (const PopoverMenuItem* row : rows)
        out << row->title();
    return out;
}

// Returns every checked title in row order, so comparing it with a single title also proves that
// no second row is checked.
QStringList checked(const QList<PopoverMenuItem*>& rows)
{
    QStringList out;
    for (const PopoverMenuItem* row : rows)
        if (row->isChecked())
            out << row->title();
    return out;
}

// Null when no row has the title; otherwise the first match.
PopoverMenuItem* rowTitled(const QList<PopoverMenuItem*>& rows, const QString& title)
{
    for (PopoverMenuItem* row : rows)
        if (row->title() == title)
            return row;
    return nullptr;
}

}  // namespace

// ---- rules

TEST(StatsToolbarRules, ControlsFollowTabModelAndYears)
{
    using T = ProfileTab;
    struct Case {
        ProfileTab tab;
        bool model;
        int years;
        StatsBarControls expected;  // tab, learn, practice, period, year
    };
    // All three tabs, with and without a model, for zero, one and two years: 18 rows. The year
    // button depends on All History and at least two years but not on the model, while the period
    // button needs the model too. Without a model the mode tabs lose their filters and keep only
    // the tab button.
    const Case cases[] = {
        {T::allHistory, true, 0, {true, false, false, true, false}},
        {T::allHistory, true, 1, {true, false, false, true, false}},
        {T::allHistory, true, 2, {true, false, false, true, true}},
        {T::allHistory, false, 0, {true, false, false, false, false}},
        {T::allHistory, false, 1, {true, false, false, false, false}},
        {T::allHistory, false, 2, {true, false, false, false, true}},
        {T::learnProgress, true, 0, {true, true, false, false, false}},
        {T::learnProgress, true, 1, {true, true, false, false, false}},
        {T::learnProgress, true, 2, {true, true, false, false, false}},
        {T::learnProgress, false, 0, {true, false, false, false, false}},
        {T::learnProgress, false, 1, {true, false, false, false, false}},
        {T::learnProgress, false, 2, {true, false, false, false, false}},
        {T::practiceStats, true, 0, {true, false, true, false, false}},
        {T::practiceStats, true, 1, {true, false, true, false, false}},
        {T::practiceStats, true, 2, {true, false, true, false, false}},
        {T::practiceStats, false, 0, {true, false, false, false, false}},
        {T::practiceStats, false, 1, {true, false, false, false, false}},
        {T::practiceStats, false, 2, {true, false, false, false, false}},
    };
    for (const Case& c : cases) {
        // Names the table row in a failure, since all the rows share one expectation.
        SCOPED_TRACE((c.tab.rawValue() + QStringLiteral(" model %1 years %2").arg(c.model).arg(c.years)).toStdString());
        EXPECT_EQ(statsBarControls(c.tab, c.model, c.years), c.expected);
    }
    // Export needs a model and the Learn or Practice tab; the hint is always there.
    EXPECT_EQ(statsActionControls(true, true), (StatsActionControls{true, true}));
    // The second argument says whether a mode tab is selected, the first whether a model exists;
    // lacking either one is enough to drop Export.
    EXPECT_EQ(statsActionControls(true, false), (StatsActionControls{false, true}));
    EXPECT_EQ(statsActionControls(false, true), (StatsActionControls{false, true}));
}

TEST(StatsToolbarRules, LanguageNamesFlagsAndCapitalisation)
{
    EXPECT_EQ(languageName("de"), "German");
    // The app's own code for Greek is gr; the ISO 639 code would be el.
    EXPECT_EQ(languageName("gr"), "Greek");
    EXPECT_EQ(languageFlag("de"), QString::fromUtf8("🇩🇪"));
    EXPECT_TRUE(languageFlag("gr").has_value());
    // Not one of the typing languages: ICU's name, every word capitalised,
    // in the locale's language; no flag.
    EXPECT_EQ(languageName("nds", QLocale(QLocale::English)), "Low German");
    EXPECT_EQ(languageName("nds", QLocale(QLocale::French)), "Bas-Allemand");
    EXPECT_EQ(languageFlag("nds"), std::nullopt);
    // No name anywhere: the code in capitals.
    EXPECT_EQ(languageName("qx"), "QX");
    EXPECT_EQ(languageFlag("qx"), std::nullopt);

    // Each pair holds one rule: a hyphen starts a new word as a space does, the rest of a word is
    // lowered (LOW becomes Low), leading and doubled spaces stay, an empty string stays empty, and
    // a first letter outside ASCII is raised too.
    const std::pair<const char*, const char*> words[] = {
        {"bas allemand", "Bas Allemand"},   {"anglo-saxon", "Anglo-Saxon"},
        {"LOW german", "Low German"},       {"", ""},
        {"  two  spaces", "  Two  Spaces"}, {"ñandú", "Ñandú"},
    };
    for (const auto& [in, out] : words)
        EXPECT_EQ(capitalizedWords(QString::fromUtf8(in)), QString::fromUtf8(out)) << in;
}

TEST(StatsToolbarRules, LayoutNamesYearLabelsAndRows)
{
    ToolbarFakes fakes;
    EXPECT_EQ(layoutName("qwerty_en", fakes.layouts.get()), "QWERTY (US)");
    EXPECT_EQ(layoutName("qwertz_de", fakes.layouts.get()), "QWERTZ DE");
    // A null provider is allowed; the layout still gets a readable name, here QWERTZ DE for
    // qwertz_de.
    EXPECT_EQ(layoutName("qwertz_de", nullptr), "QWERTZ DE");

    EXPECT_EQ(yearLabel(0), "All");
    EXPECT_EQ(yearLabel(2025), "2025");
    // The years stay in the order given, here deliberately unsorted, and the row for all years
    // with value 0 is put in front. Only the row equal to the second argument, 2023, is checked.
    const QList<YearRow> rows = yearRows({2025, 2023, 2024}, 2023);
    EXPECT_EQ(rows,
              (QList<YearRow>{{0, "All", false}, {2025, "2025", false}, {2023, "2023", true}, {2024, "2024", false}}));
    // Even without years the row for all years is there, so first() is valid, and it is checked
    // because 0 is the selection.
    EXPECT_TRUE(yearRows({}, 0).first().checked);
}

// ---- choices

TEST(StatsToolbarChoices, EachChoiceCallsTheModelInOrderAndRepeatsAsTheSettersAllow)
{
    // The calls expected from a choice on a fresh model, and those from the same choice made again
    // on the state the first one left.
    struct Case {
        const char* name;
        std::function<void(StatsToolbarModel&)> choose;
        QStringList first;
        QStringList repeat;
    };
    // Both word set filters are reset after the layout is set and before the recompute and the
    // reload, so those two run on the final filters. Moved earlier, they would still work with the
    // old word set.
    const QStringList practiceLayout = {"setPracticeLayoutFilter dvorak_en", "setPracticeHistoryWordSetFilter none",
                                        "setSelectedWordSetId none", "recomputePracticeStats", "reloadPracticeHistory"};
    // Only period and year depend on the current value. A fresh model stands at month and 0: week
    // is set and reloaded, then only reloaded, while 2024 is set once and 0 not at all. As the
    // recorder notes a call before comparing, a missing entry means that the choose function
    // itself held the call back.
    const Case cases[] = {
        {"tab",
         [](StatsToolbarModel& m) { chooseStatsTab(m, ProfileTab::learnProgress); },
         {"setSelectedTab Learn"},
         {"setSelectedTab Learn"}},
        {"learn language",
         [](StatsToolbarModel& m) { chooseLearnLanguage(m, "de"); },
         {"selectLearnLanguage de"},
         {"selectLearnLanguage de"}},
        {"learn layout",
         [](StatsToolbarModel& m) { chooseLearnLayout(m, "qwertz_de"); },
         {"setLearnLayoutFilter qwertz_de", "applyLearnFilters"},
         {"setLearnLayoutFilter qwertz_de", "applyLearnFilters"}},
        {"practice language",
         [](StatsToolbarModel& m) { choosePracticeLanguage(m, "en"); },
         {"selectPracticeLanguage en"},
         {"selectPracticeLanguage en"}},
        {"practice layout", [](StatsToolbarModel& m) { choosePracticeLayout(m, "dvorak_en"); }, practiceLayout,
         practiceLayout},
        {"period",
         [](StatsToolbarModel& m) { chooseTrendsPeriod(m, TrendsPeriod::week); },
         {"setPeriod 7 Days", "reloadTrends"},
         {"reloadTrends"}},
        {"year", [](StatsToolbarModel& m) { chooseCalendarYear(m, 2024); }, {"setCalendarYear 2024"}, {}},
        {"all years", [](StatsToolbarModel& m) { chooseCalendarYear(m, 0); }, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingStatsModel model;
        c.choose(model);
        EXPECT_EQ(model.calls, c.first);
        // Only the notes are cleared; the chosen values stay, which is what makes the second
        // choice a repeat.
        model.calls.clear();
        c.choose(model);
        EXPECT_EQ(model.calls, c.repeat);
    }

    // Without a statistics model a tab choice calls nothing.
    RecordingStatsModel bare;
    // The recorder would note setSelectedTab even without a model, so an empty list proves that
    // chooseStatsTab checks for the model first.
    bare.model = false;
    chooseStatsTab(bare, ProfileTab::practiceStats);
    EXPECT_TRUE(bare.calls.isEmpty());
}

// ---- the bar

TEST(StatsToolbarBar, LabelsPerTabAndFiltersWithoutAChoice)
{
    BarHarness h;
    StatsToolbarBar& bar = h.make();
    EXPECT_EQ(bar.tabButton()->label(), QString::fromUtf8("Stats — Trends"));
    // The recorder's defaults: month reads 30 Days and year 0 reads All. The year button is there
    // because the harness offers two years.
    EXPECT_EQ(bar.periodButton()->label(), "30 Days");
    EXPECT_EQ(bar.yearButton()->label(), "All");
    // A control that the current tab does not have is reported as null, not as a hidden button.
    EXPECT_EQ(bar.languageButton(), nullptr);

    // The setter emits at once and the next lines read the bar without running events, so the bar
    // has to rebuild within the signal.
    h.model.setSelectedTab(ProfileTab::learnProgress);
    EXPECT_EQ(bar.tabButton()->label(), QString::fromUtf8("Stats — Learn"));
    EXPECT_EQ(bar.periodButton(), nullptr);
    EXPECT_EQ(bar.yearButton(), nullptr);
    ASSERT_NE(bar.languageButton(), nullptr);
    EXPECT_EQ(bar.languageButton()->label(), "Language");
    EXPECT_EQ(bar.layoutButton()->label(), "Layout");
    EXPECT_EQ(bar.languageButton()->objectName(), "learnLanguage");
    const QList<PopoverMenuItem*> languages = h.rows(bar.languageButton());
    EXPECT_EQ(titles(languages), (QStringList{"English", "German"}));
    EXPECT_TRUE(checked(languages).isEmpty());
    // rows() left the panel open and no row was clicked, so it is closed by hand before the tab
    // changes.
    bar.languageButton()->setOpen(false);

    h.model.setSelectedTab(ProfileTab::practiceStats);
    EXPECT_EQ(bar.tabButton()->label(), QString::fromUtf8("Stats — Practice"));
    EXPECT_EQ(bar.languageButton()->objectName(), "practiceLanguage");
    // Plain field writes emit nothing, so both are set first and one notify() shows them together.
    h.model.practiceLanguage = "nds";
    h.model.practiceLayout = "dvorak_en";
    h.model.notify();
    // Compared through languageName and not a literal, because the name of nds comes from ICU in
    // the current language.
    EXPECT_EQ(bar.languageButton()->label(), languageName("nds"));
    EXPECT_EQ(bar.layoutButton()->label(), "A Dvorak");
    const QList<PopoverMenuItem*> layouts = h.rows(bar.layoutButton());
    EXPECT_EQ(titles(layouts), (QStringList{"QWERTY (US)", "A Dvorak"}));
    EXPECT_EQ(checked(layouts), QStringList{"A Dvorak"});
    bar.layoutButton()->setOpen(false);
    settle();
}

TEST(StatsToolbarBar, PopoverRowsCallTheModelAndClose)
{
    BarHarness h;
    StatsToolbarBar& bar = h.make();

    QList<PopoverMenuItem*> tabs = h.rows(bar.tabButton());
    EXPECT_EQ(titles(tabs), (QStringList{"Trends", "Learn", "Practice"}));
    EXPECT_EQ(checked(tabs), QStringList{"Trends"});
    click(rowTitled(tabs, "Practice"));
    settle();
    // The whole list is compared, so the click must cause this one call and no other.
    EXPECT_EQ(h.model.calls, QStringList{"setSelectedTab Practice"});
    EXPECT_FALSE(bar.tabButton()->isOpen());

    // A language that offers other layouts rebuilds the layout button at once.
    h.model.calls.clear();
    // Kept only to compare addresses after the rebuild; it must not be dereferenced then.
    DropdownButton* oldLayout = bar.layoutButton();
    QList<PopoverMenuItem*> languages = h.rows(bar.languageButton());
    EXPECT_EQ(languages.first()->leadingText(), QString::fromUtf8("🇺🇸"));
    // A language without a flag has no leading text at all, as opposed to an empty one.
    EXPECT_EQ(rowTitled(languages, languageName("nds"))->leadingText(), std::nullopt);
    click(rowTitled(languages, "German"));
    settle();
    // The bar makes no layout call of its own: the model picks the first layout of the new
    // language, here qwertz_de, and the bar only shows it.
    EXPECT_EQ(h.model.calls, QStringList{"selectPracticeLanguage de"});
    EXPECT_NE(bar.layoutButton(), oldLayout);
    EXPECT_EQ(bar.languageButton()->label(), "German");
    EXPECT_EQ(bar.layoutButton()->label(), "QWERTZ DE");
    EXPECT_EQ(titles(h.rows(bar.layoutButton())), QStringList{"QWERTZ DE"});
    bar.layoutButton()->setOpen(false);

    // The same layout again: the recompute and reload run again.
    h.model.calls.clear();
    click(h.rows(bar.layoutButton()).first());
    settle();
    // The five calls of a practice layout choice: the layout, the two word set resets, the
    // recompute and the reload.
    EXPECT_EQ(h.model.calls.size(), 5);
    EXPECT_EQ(h.model.calls.last(), "reloadPracticeHistory");
    EXPECT_FALSE(bar.layoutButton()->isOpen());

    // Trends: the same period reloads, the same year changes nothing.
    h.model.setSelectedTab(ProfileTab::allHistory);
    // Cleared after the tab switch, because the recorder noted that call as well.
    h.model.calls.clear();
    QList<PopoverMenuItem*> periods = h.rows(bar.periodButton());
    EXPECT_EQ(titles(periods), (QStringList{"1 Day", "7 Days", "30 Days", "365 Days"}));
    EXPECT_EQ(checked(periods), QStringList{"30 Days"});
    click(rowTitled(periods, "30 Days"));
    settle();
    // month is already set, so setPeriod is left out and only the reload remains.
    EXPECT_EQ(h.model.calls, QStringList{"reloadTrends"});
    EXPECT_FALSE(bar.periodButton()->isOpen());

    h.model.calls.clear();
    QList<PopoverMenuItem*> years = h.rows(bar.yearButton());
    EXPECT_EQ(titles(years), (QStringList{"All", "2025", "2024"}));
    EXPECT_EQ(checked(years), QStringList{"All"});
    // The first row is All, value 0, which is already selected: the popover closes but the model
    // is not called.
    click(years.first());
    settle();
    EXPECT_TRUE(h.model.calls.isEmpty());
    EXPECT_FALSE(bar.yearButton()->isOpen());
    // The last row is 2024, as the harness lists 2025 first and the rows keep that order.
    click(h.rows(bar.yearButton()).last());
    settle();
    EXPECT_EQ(h.model.calls, QStringList{"setCalendarYear 2024"});
    EXPECT_EQ(bar.yearButton()->label(), "2024");
}

TEST(StatsToolbarBar, WithoutAStatisticsModelOnlyTheTrendsTabButtonAndTheYears)
{
    BarHarness h;
    h.model.model = false;
    // The field says Practice, but without a model selectedTab() answers allHistory, so the bar
    // must show Trends.
    h.model.tab = ProfileTab::practiceStats;
    StatsToolbarBar& bar = h.make();
    EXPECT_EQ(bar.tabButton()->label(), QString::fromUtf8("Stats — Trends"));
    // The tab and the year button; the period button needs a model.
    EXPECT_EQ(bar.findChildren<DropdownButton*>().size(), 2);
    ASSERT_NE(bar.yearButton(), nullptr);

    const QList<PopoverMenuItem*> tabs = h.rows(bar.tabButton());
    click(rowTitled(tabs, "Learn"));
    settle();
    // A click on another tab still closes the popover, though there is no model to take the
    // choice.
    EXPECT_TRUE(h.model.calls.isEmpty());
    EXPECT_FALSE(bar.tabButton()->isOpen());

    // A single year leaves nothing to choose between, so the year button goes and only the tab
    // button stays.
    h.model.years = {2025};
    h.model.notify();
    EXPECT_EQ(bar.yearButton(), nullptr);
    EXPECT_EQ(bar.findChildren<DropdownButton*>().size(), 1);
}

TEST(StatsToolbarBar, AGermanInterfaceShowsGermanTitles)
{
    // The localization manager is shared by the whole process, so the language set here must be
    // put back before the test ends or later tests would read German labels.
    LocalizationManager::shared().setAppLanguage(QStringLiteral("de"));
    BarHarness h;
    h.model.tab = ProfileTab::learnProgress;
    StatsToolbarBar& bar = h.make();
    EXPECT_EQ(bar.tabButton()->label(), QString::fromUtf8("Statistik — Lernen"));
    EXPECT_EQ(titles(h.rows(bar.tabButton())), (QStringList{"Trends", "Lernen", QString::fromUtf8("Üben")}));
    bar.tabButton()->setOpen(false);
    // Also a check of its own: the bar that already exists must change its labels when the
    // language does, without being built again by the test.
    LocalizationManager::shared().setAppLanguage(std::nullopt);
    EXPECT_EQ(bar.tabButton()->label(), QString::fromUtf8("Stats — Learn"));
    settle();
}

// ---- actions

TEST(StatsToolbarActions, ExportOnModeTabsHoverFillTooltipAndAction)
{
    RecordingStatsModel model;
    int exports = 0;
    // A dark ground, as in the app, under the faint white fill.
    QWidget window;
    window.setAutoFillBackground(true);
    QPalette ground = window.palette();
    // Black keeps the red value low, so a faint white layer raises it measurably; on a white
    // ground it could not rise.
    ground.setColor(QPalette::Window, Qt::black);
    window.setPalette(ground);
    auto* actions = new StatsToolbarActions(
        model, [&exports] { ++exports; }, &window);
    window.resize(400, 61);
    window.show();
    QCoreApplication::processEvents();
    // The model starts on All History, which has no Export, while the Return hint is there on
    // every tab.
    EXPECT_EQ(actions->exportButton(), nullptr);
    ASSERT_NE(actions->returnHint(), nullptr);

    model.setSelectedTab(ProfileTab::learnProgress);
    StatsExportButton* button = actions->exportButton();
    ASSERT_NE(button, nullptr);
    model.setSelectedTab(ProfileTab::practiceStats);
    // Going from one mode tab to the other keeps the same button object, so a pointer to it stays
    // valid across that switch.
    EXPECT_EQ(actions->exportButton(), button);
    QCoreApplication::processEvents();
    // QRect::right() is the last pixel inside, x + width - 1, hence the extra 1. A button at x 10
    // with width 50 has right() 59; a hint at 68 gives 68 - 59 - 1 = 8, the true gap.
    EXPECT_EQ(actions->returnHint()->x() - button->geometry().right() - 1, StatsToolbarActions::kExportGap);
    EXPECT_TRUE(button->toolTip().startsWith("Export these stats to a JSON or CSV file"));
    EXPECT_EQ(button->text(), "Export");

    // The fill shows only between entering and leaving.
    const QPoint probe(2, button->height() / 2);
    const auto shade = [button, probe] { return button->grab().toImage().pixelColor(probe).red(); };
    // Sent first so that the test starts without hover wherever the real pointer happens to be;
    // the same event is used again below.
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(button, &leave);
    EXPECT_FALSE(button->isHovered());
    const int plain = shade();
    const QPointF at(probe);
    QEnterEvent enter(at, at, button->mapToGlobal(at));
    QCoreApplication::sendEvent(button, &enter);
    EXPECT_TRUE(button->isHovered());
    // The margin of 10 keeps a tiny colour difference from passing as the fill. After leaving, the
    // shade must match the first value exactly.
    EXPECT_GT(shade(), plain + 10);
    QCoreApplication::sendEvent(button, &leave);
    EXPECT_FALSE(button->isHovered());
    EXPECT_EQ(shade(), plain);

    click(button);
    EXPECT_EQ(exports, 1);

    click(actions->returnHint());
    EXPECT_EQ(model.calls.last(), "setShowProfile 0");

    model.setSelectedTab(ProfileTab::allHistory);
    // Run before looking for children, so that a deletion put off to the event loop has happened:
    // the accessor must be null and no old button may be left in the tree.
    settle();
    EXPECT_EQ(actions->exportButton(), nullptr);
    EXPECT_TRUE(actions->findChildren<StatsExportButton*>().isEmpty());

    // No action given: a click does nothing, and nothing breaks.
    auto* bare = new StatsToolbarActions(model, {}, &window);
    // The tab was All History when the second widget was made, so this change is what gives it an
    // Export button. Both widgets listen to the same model.
    model.setSelectedTab(ProfileTab::learnProgress);
    ASSERT_NE(bare->exportButton(), nullptr);
    bare->exportButton()->show();
    click(bare->exportButton());
    // Still the one click from before: the second widget did not reach the first one's action.
    EXPECT_EQ(exports, 1);
    settle();
}

// ---- on the toolbar

namespace {

// The view is handed these members, so the harness must outlive it. The tests keep that order by
// declaring the view after the harness.
struct FaceHarness {
    ToolbarFakes fakes;
    LearnEngine learn{LearnEngine::Services{&fakes.defaults}};
    ProfileViewModel profile;

    // Without a profile the toolbar gets null, but the member still exists, so a test can change
    // its tab and see that the toolbar does not follow.
    std::unique_ptr<ToolbarView> make(bool withProfile)
    {
        auto view = std::make_unique<ToolbarView>(ToolbarModels{*fakes.settings, *fakes.layouts, *fakes.words,
                                                                *fakes.texts, learn, withProfile ? &profile : nullptr},
                                                  ToolbarInputs{});
        view->resize(1150, 61);
        view->show();
        QCoreApplication::processEvents();
        return view;
    }
};

// One sum over the controls of the practice side, so zero means that all of them are gone. The Esc
// hint is looked up by object name because the Return hint has the same class.
int practiceControls(QWidget* view)
{
    return int(view->findChildren<ModeDropdown*>().size() + view->findChildren<LanguageDropdown*>().size()
               + view->findChildren<LayoutDropdown*>().size() + view->findChildren<ContentDropdown*>().size()
               + view->findChildren<TimeSelector*>().size()
               + view->findChildren<KeyboardHintButton*>(QStringLiteral("escHint")).size());
}

}  // namespace

TEST(StatsToolbarFace, TheToolbarHoldsExactlyTheControlsOfTheTable)
{
    for (const bool withProfile : {true, false}) {
        FaceHarness h;
        auto view = h.make(withProfile);
        EXPECT_GT(practiceControls(view.get()), 0);
        // This switch swaps the practice controls for the statistics bar; the count is taken right
        // after it, with no events run, so the old controls must already be out of the tree.
        h.fakes.settings->setShowProfile(true);
        EXPECT_EQ(practiceControls(view.get()), 0);
        ASSERT_NE(view->statsBar(), nullptr);
        for (const ProfileTab tab : ProfileTab::allCases()) {
            h.profile.setSelectedTab(tab);
            for (const QList<int>& years : {QList<int>{}, QList<int>{2025}, QList<int>{2025, 2024}}) {
                h.fakes.settings->setAvailableCalendarYears(years);
                SCOPED_TRACE(
                    (tab.rawValue() + QStringLiteral(" profile %1 years %2").arg(withProfile).arg(years.size()))
                        .toStdString());
                // Without a profile the tab set above does not reach the toolbar, which stays on
                // All History; the expectation has to follow what is shown, not what was set.
                const ProfileTab shown = withProfile ? tab : ProfileTab(ProfileTab::allHistory);
                // The rule function, itself held to a fixed table in StatsToolbarRules, gives the
                // expected set, so this test checks only that the toolbar obeys it.
                const StatsBarControls c = statsBarControls(shown, withProfile, int(years.size()));
                // Counts by object name through the whole view, so a button left over from an
                // earlier round would show as a second one.
                const auto count = [&view](const char* name) {
                    return int(view->findChildren<DropdownButton*>(QString::fromLatin1(name)).size());
                };
                EXPECT_EQ(count("statsTab"), 1);
                // The two filters come and go as a pair, so the sum is either 2 or 0.
                EXPECT_EQ(count("learnLanguage") + count("learnLayout"), c.learnFilters ? 2 : 0);
                EXPECT_EQ(count("practiceLanguage") + count("practiceLayout"), c.practiceFilters ? 2 : 0);
                EXPECT_EQ(count("statsPeriod"), c.periodButton ? 1 : 0);
                EXPECT_EQ(count("statsYear"), c.yearButton ? 1 : 0);
                EXPECT_EQ(view->findChildren<StatsExportButton*>().size(),
                          withProfile && tab != ProfileTab::allHistory ? 1 : 0);
                EXPECT_EQ(view->findChildren<KeyboardHintButton*>(QStringLiteral("returnHint")).size(), 1);
            }
        }
        settle();
    }
}

TEST(StatsToolbarFace, AStatisticsModelThatGoesAwayLeavesTheBareTrendsBar)
{
    ToolbarFakes fakes;
    // Held in a unique_ptr so that it can be destroyed while the toolbar model, which has only its
    // plain pointer, and both widgets live on.
    auto profile = std::make_unique<ProfileViewModel>();
    profile->setSelectedTab(ProfileTab::practiceStats);
    ProfileStatsToolbarModel model(profile.get(), *fakes.settings);
    QWidget window;
    auto* bar = new StatsToolbarBar(model, fakes.layouts.get(), &window);
    auto* actions = new StatsToolbarActions(model, {}, &window);
    window.show();
    ASSERT_NE(bar->languageButton(), nullptr);
    ASSERT_NE(actions->exportButton(), nullptr);

    // From here the toolbar model must act as if it never had a profile: the tab falls back to All
    // History, and the filters and Export go.
    profile.reset();
    settle();
    EXPECT_EQ(bar->tabButton()->label(), QString::fromUtf8("Stats — Trends"));
    EXPECT_EQ(bar->languageButton(), nullptr);
    EXPECT_EQ(actions->exportButton(), nullptr);
    // Its choices now reach nothing and break nothing.
    chooseStatsTab(model, ProfileTab::learnProgress);
    choosePracticeLayout(model, QStringLiteral("qwerty_en"));
    chooseTrendsPeriod(model, TrendsPeriod::week);
    // The Learn choice above had no model to land in, so the reported tab is still the fallback.
    EXPECT_EQ(model.selectedTab(), ProfileTab::allHistory);

    // Made first, it goes first with the window that holds the bar, which
    // then builds nothing.
    auto page = std::make_unique<QWidget>();
    auto* owned = new ProfileViewModel(page.get());
    owned->setSelectedTab(ProfileTab::learnProgress);
    // Creation order is the point: Qt deletes children in the order they were added, so the
    // profile goes first, then this model, then the bar. The bar therefore still exists when the
    // profile disappears and must get through that while its page is being destroyed.
    auto* ownedModel = new ProfileStatsToolbarModel(owned, *fakes.settings, page.get());
    new StatsToolbarBar(*ownedModel, fakes.layouts.get(), page.get());
    page->show();
    page.reset();
    settle();
}

TEST(StatsToolbarFace, TheReturnHintClosesTheStatisticsAndBringsThePickersBack)
{
    FaceHarness h;
    auto view = h.make(true);
    h.fakes.settings->setShowProfile(true);
    ASSERT_NE(view->statsActions(), nullptr);
    // Takes the real path: the hint calls the toolbar's own statistics model, which turns
    // showProfile off in the settings, and the toolbar answers that change.
    click(view->statsActions()->returnHint());
    EXPECT_FALSE(h.fakes.settings->showProfile());
    settle();
    EXPECT_EQ(view->statsBar(), nullptr);
    // Checked besides the accessor, since a cleared pointer alone would not show that the old bar
    // has left the widget tree.
    EXPECT_TRUE(view->findChildren<StatsToolbarBar*>().isEmpty());
    EXPECT_NE(view->modeDropdown(), nullptr);
    EXPECT_GT(practiceControls(view.get()), 0);
}
