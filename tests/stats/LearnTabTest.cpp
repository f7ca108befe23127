/*
 * Checks how the learn statistics model turns a list of sessions and a stored progress record into
 * filters, figures, a stage history and key heat. Most tests build rows with learnRow or en, hand
 * them to a LearnFixture, and read the results back at once. A track is one language with one
 * layout, keyed "language|layout", and both the filters and the stored stars and letters go by it.
 * Setting sessions or filters is separate from applying them, so tests that change these by hand
 * call applyLearnFilters or a refresh before reading. Work the model puts on a worker waits in
 * HeldTasks until the test completes it.
 */
#include "StatsTestSupport.h"

#include "keyboard/KeyboardLayoutProvider.h"
#include "model/Curriculum.h"
#include "platform/Files.h"
#include "platform/ResourceLocator.h"
#include "stats/models/LearnProgressTabViewModel.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tavlo;
using namespace tavlo::test;

namespace {

using StatsSession = SessionStore::StatsSession;
using Stats = LearnProgressTabViewModel::LearnStageStats;

// Each row gets its own id, but date and duration are fixed, so rows differ only in what a test
// passes. The 60 seconds let a test read total time as 60 times the number of rows. Tests that
// depend on age overwrite the date afterwards.
StatsSession learnRow(const QString& language, const QString& layout, std::optional<qint64> stage, qint64 wpm = 40,
                      double accuracy = 95, qint64 typos = 0)
{
    StatsSession s;
    s.id = QUuid::createUuid();
    s.date = berlinTime(2025, 5, 1, 9);
    s.wpm = wpm;
    s.accuracy = accuracy;
    s.duration = 60;
    s.wordSetId = QStringLiteral("learn");
    s.language = language;
    s.layoutId = layout;
    s.learnGroupIndex = stage;
    s.incorrectChars = typos;
    return s;
}

// Rows of the track "en|qwerty_en", the one most tests filter to.
StatsSession en(std::optional<qint64> stage, qint64 wpm = 40, double accuracy = 95, qint64 typos = 0)
{
    return learnRow(QStringLiteral("en"), QStringLiteral("qwerty_en"), stage, wpm, accuracy, typos);
}

// The tab with its sessions handed over, as the window model does.
struct LearnFixture {
    // Declared before the tab because the tab is given a pointer to its runner: members are built
    // in this order and destroyed in reverse, so the runner outlives the tab.
    HeldTasks tasks;
    LearnProgressTabViewModel tab{LearnProgressTabViewModel::Dependencies{&tasks.runner, &mondayFirst}};

    // The sessions go in first because the refresh derives the offered languages and layouts from
    // them. It then picks the filters, with the two arguments as preferences only, and brings the
    // figures up to date, so callers can read them without completing a held task.
    void load(const StatsSessionList& sessions, const std::optional<QString>& language = std::nullopt,
              const std::optional<QString>& layout = std::nullopt)
    {
        tab.setLearnSessions(sessions);
        tab.refreshLearnLanguages(language, layout);
    }
};

// Stores progress for a single track only. Its key must have the form "language|layout", or the
// tab will not find it under its filters.
LearnProgress progressWith(const QString& track, QMap<QString, double> stars, QMap<QString, LetterMastery> letters = {})
{
    LearnProgress progress;
    LanguageLearnProgress t;
    t.bestStars = std::move(stars);
    t.letterStats = std::move(letters);
    progress.languageProgress.insert(track, t);
    return progress;
}

// A layout folder holding "two_key": "a" (shifted "A") and "1" (shifted "!"),
// and a provider that reads it.
struct TwoKeyLayout {
    // Declared before the provider, so the folder is deleted only after the provider is gone.
    QTemporaryDir root;
    std::unique_ptr<KeyboardLayoutProvider> provider;

    TwoKeyLayout()
    {
        // EXPECT is used here because the fatal ASSERT macros return from the function, which a
        // constructor does not allow.
        EXPECT_TRUE(QDir(root.path()).mkdir(QStringLiteral("Layouts")));
        LogicalKeyboardLayout layout;
        layout.id = QStringLiteral("two_key");
        layout.name = QStringLiteral("Two keys");
        layout.layoutFamily = QStringLiteral("test");
        layout.language = QStringLiteral("en");
        layout.compatiblePhysical = {QStringLiteral("ansi"), QStringLiteral("iso")};
        layout.keys = {{0, QStringLiteral("a"), QStringLiteral("A"), std::nullopt, std::nullopt},
                       {18, QStringLiteral("1"), QStringLiteral("!"), std::nullopt, std::nullopt}};
        // The file is named after the layout's id, and that same id is what the provider is asked
        // for below.
        EXPECT_TRUE(Files::writeAtomically(root.filePath(QStringLiteral("Layouts/two_key.json")), layout.encode()));
        // Set before the provider is constructed, so that anything it reads while starting up
        // already comes from this folder.
        ResourceLocator::shared().setRootOverride(root.path());
        provider = std::make_unique<KeyboardLayoutProvider>(QStringLiteral("two_key"));
    }
    // The locator is shared by the whole process, so an override left behind would point later
    // tests at a deleted folder. This body runs before the members are destroyed, while the folder
    // still exists.
    ~TwoKeyLayout() { ResourceLocator::shared().clearRootOverride(); }
};

}  // namespace

// Preferences and stored stars alone must not produce anything: without sessions the preferred
// "en" and "qwerty_en" are not offered, both filters stay unset, and the stored 4 stars do not
// reach the average.
TEST(LearnTab, EmptyProfile)
{
    LearnFixture f;
    f.tab.setLearnProgress(progressWith(QStringLiteral("en|qwerty_en"), {{QStringLiteral("letter_g0"), 4}}));
    f.load({}, QStringLiteral("en"), QStringLiteral("qwerty_en"));
    const LearnProgressTabViewModel& t = f.tab;
    EXPECT_TRUE(t.learnAvailableLanguages().isEmpty());
    EXPECT_TRUE(t.learnAvailableLayouts().isEmpty());
    // Both are optionals, so this fails as soon as either of them holds a value, even an empty
    // string.
    EXPECT_FALSE(t.learnLanguageFilter() || t.learnLayoutFilter());
    EXPECT_EQ(t.filteredTotalLearnSessions(), 0);
    EXPECT_EQ(t.filteredTotalLearnTime(), 0);
    EXPECT_EQ(t.filteredLearnBestWpm(), 0);
    EXPECT_EQ(t.filteredLearnAvgWpm(), 0);
    EXPECT_EQ(t.filteredLearnAvgAccuracy(), 0);
    EXPECT_EQ(t.filteredAvgLearnStars(), 0);
    EXPECT_FALSE(t.filteredLearnChartData());
    EXPECT_TRUE(t.filteredLearnChartEntries().isEmpty());
    EXPECT_TRUE(t.filteredLearnStageStats().isEmpty());
    EXPECT_FALSE(t.selectedLanguageProgress());
    EXPECT_EQ(t.finalTestStatus(), LearnProgressTabViewModel::FinalTestStatus{});
}

// Walks the rules that pick a language and then a layout. A preference counts only if sessions
// exist for it, next comes the current filter under the same condition, and last the first offered
// entry. Offered entries are distinct and sorted: the rows come as fr, en, en, de and are offered
// as de, en, fr.
TEST(LearnTab, LanguageAndLayoutChoices)
{
    const StatsSessionList sessions = {
        learnRow("fr", "azerty_fr", 0),
        learnRow("en", "qwerty_en", 0),
        learnRow("en", "dvorak_en", 0),
        learnRow("de", "qwertz_de", 0),
    };
    struct Case {
        const char* name;
        std::optional<QString> language;  // the filters before the refresh
        std::optional<QString> layout;
        std::optional<QString> preferredLanguage;
        std::optional<QString> preferredLayout;
        std::optional<QString> chosenLanguage;
        std::optional<QString> chosenLayout;
        // The change signals expected from the refresh, in the order they are sent. A filter that
        // keeps its value is absent.
        QStringList notified;
    };
    const Case cases[] = {
        {"a preferred language with sessions wins, with its one layout",
         "de",
         "qwertz_de",
         "fr",
         std::nullopt,
         "fr",
         "azerty_fr",
         {"learnAvailableLanguages", "learnAvailableLayouts", "learnLanguageFilter", "learnLayoutFilter"}},
        {"a preferred language without sessions leaves the filter",
         "de",
         "qwertz_de",
         "es",
         std::nullopt,
         "de",
         "qwertz_de",
         {"learnAvailableLanguages", "learnAvailableLayouts"}},
        {"a filter without sessions gives the first language",
         "it",
         std::nullopt,
         std::nullopt,
         std::nullopt,
         "de",
         "qwertz_de",
         {"learnAvailableLanguages", "learnAvailableLayouts", "learnLanguageFilter", "learnLayoutFilter"}},
        {"a preferred layout",
         "en",
         "qwerty_en",
         std::nullopt,
         "dvorak_en",
         "en",
         "dvorak_en",
         {"learnAvailableLanguages", "learnAvailableLayouts", "learnLayoutFilter"}},
        {"a layout still offered stays",
         "en",
         "qwerty_en",
         std::nullopt,
         "qwertz_de",
         "en",
         "qwerty_en",
         {"learnAvailableLanguages", "learnAvailableLayouts"}},
        {"a layout no longer offered gives the first",
         "en",
         "qwertz_de",
         "en",
         std::nullopt,
         "en",
         "dvorak_en",
         {"learnAvailableLanguages", "learnAvailableLayouts", "learnLayoutFilter"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LearnFixture f;
        f.tab.setLearnSessions(sessions);
        f.tab.setLearnLanguageFilter(c.language);
        f.tab.setLearnLayoutFilter(c.layout);
        // Recording starts after the starting filters are set, so only what the refresh itself
        // sends is logged.
        ChangeLog changes(f.tab);
        f.tab.refreshLearnLanguages(c.preferredLanguage, c.preferredLayout);
        EXPECT_EQ(f.tab.learnAvailableLanguages(), (QStringList{"de", "en", "fr"}));
        EXPECT_EQ(f.tab.learnLanguageFilter(), c.chosenLanguage);
        EXPECT_EQ(f.tab.learnLayoutFilter(), c.chosenLayout);
        // Each track has exactly one row, so a count of 1 shows that language and layout were both
        // applied. With "en" alone it would be 2.
        EXPECT_EQ(f.tab.filteredTotalLearnSessions(), 1);
        QStringList notified = changes.take();
        // Drops the signals of the recomputed figures, which leaves those about the choices for
        // comparison.
        notified.removeIf([](const QString& name) {
            return name.startsWith(QLatin1String("filtered")) || name == QLatin1String("finalTestStatus")
                   || name == QLatin1String("selectedLanguageProgress");
        });
        EXPECT_EQ(notified, c.notified);
    }
}

// Covers the stars given for speed and accuracy first, then the totals, stage bests and chart of a
// small mixed list.
TEST(LearnTab, FilteredFiguresAndStageBests)
{
    struct StarCase {
        qint64 wpm;
        double accuracy;
        double stars;
    };
    // The pairs sit around 50 wpm and just below 98 %. One wpm less costs half a star at 97.9 % (4
    // to 3.5) but nothing at 100 %, where both give 5.
    for (const StarCase& c :
         {StarCase{50, 100, 5}, StarCase{49, 100, 5}, StarCase{50, 97.9, 4}, StarCase{49, 97.9, 3.5}}) {
        SCOPED_TRACE(testing::Message() << c.wpm << " wpm, " << c.accuracy << " %");
        LearnFixture f;
        f.load({en(4, c.wpm, c.accuracy)});
        EXPECT_EQ(f.tab.filteredLearnStageStats().value(4).bestStars, c.stars);
    }

    LearnFixture f;
    // Newest first; the one without a stage counts in the totals only.
    StatsSession unstaged = en(std::nullopt, 30, 80);
    unstaged.date = berlinTime(2025, 5, 3, 9);
    StatsSession fast = en(3, 55, 91, 9);
    fast.date = berlinTime(2025, 5, 2, 9);
    // The German row is the fastest and most accurate, so if it slipped past the language filter,
    // the best speed would read 90 instead of 55.
    const StatsSessionList sessions = {unstaged, fast, en(3, 20, 99, 4), learnRow("de", "qwertz_de", 3, 90, 100)};
    f.load(sessions, QStringLiteral("en"));
    const LearnProgressTabViewModel& t = f.tab;
    EXPECT_EQ(t.filteredLearnSessions().size(), 3);
    EXPECT_EQ(t.filteredTotalLearnSessions(), 3);
    // Three rows of 60 seconds. The averages below are (30 + 55 + 20) / 3 = 35 wpm and (80 + 91 +
    // 99) / 3 = 90 %, so the row without a stage is included.
    EXPECT_EQ(t.filteredTotalLearnTime(), 180);
    EXPECT_EQ(t.filteredLearnBestWpm(), 55);
    EXPECT_DOUBLE_EQ(t.filteredLearnAvgWpm(), 35);
    EXPECT_DOUBLE_EQ(t.filteredLearnAvgAccuracy(), 90);
    // Stars 4 from the first, 2 from the second; the fastest session's own
    // accuracy beside its speed.
    EXPECT_EQ(t.filteredLearnStageStats(), (LearnProgressTabViewModel::StageStatsMap{{3, Stats{55, 99, 4, 4, 91}}}));
    // Fatal on a mismatch, because first() and last() below must not be called on an empty list.
    ASSERT_EQ(t.filteredLearnChartEntries().size(), 3);
    // The chart runs oldest first, the reverse of the session list: its first entry is the row of
    // 1 May and its last the one of 3 May.
    EXPECT_EQ(t.filteredLearnChartEntries().first(), (ChartEntry{sessions.at(2).date, 20, 99}));
    EXPECT_EQ(t.filteredLearnChartEntries().last(), (ChartEntry{unstaged.date, 30, 80}));
    EXPECT_EQ(t.filteredLearnChartData(), ProfileChartData::build(t.filteredLearnChartEntries(), 3, mondayFirst()));

    // An equal map stays quiet; the chart always notifies.
    ChangeLog changes(f.tab);
    f.tab.applyLearnFilters();
    EXPECT_EQ(changes.take(), (QStringList{"filteredLearnSessions", "filteredLearnChartData",
                                           "filteredLearnChartEntries", "finalTestStatus"}));
}

// The average takes the stored best stars of each session's stage, so a stage weighs as often as
// it was practised. Sessions whose stage has no stars above 0 are left out of the divisor too.
TEST(LearnTab, StoredStarsOncePerFilteredSession)
{
    struct Case {
        const char* name;
        StatsSessionList sessions;
        QMap<QString, double> stored;
        double average;
    };
    // First case: stage 5 has nothing stored, so (3 + 3 + 3) / 3 = 3, where counting it would give
    // 2.25. Second: (4 + 2 + 2 + 2) / 4 = 2.5, where once per stage would give 3. Third: nothing
    // is left to divide by, and the result is 0. Stages in the course are stored under "letter_g"
    // keys, others under "idx_" with their number.
    const Case cases[] = {
        {"three of stage 2 and one of stage 5", {en(2), en(2), en(2), en(5)}, {{"letter_g2", 3}}, 3},
        {"stages outside the course", {en(17), en(-1), en(-1), en(-1)}, {{"idx_17", 4}, {"idx_-1", 2}}, 2.5},
        {"nothing stored above 0", {en(2), en(std::nullopt)}, {{"letter_g2", 0}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LearnFixture f;
        f.tab.setLearnProgress(progressWith(QStringLiteral("en|qwerty_en"), c.stored));
        f.load(c.sessions, QStringLiteral("en"));
        EXPECT_DOUBLE_EQ(f.tab.filteredAvgLearnStars(), c.average);
        // Without a language filter there is no track to read.
        f.tab.setLearnLanguageFilter(std::nullopt);
        f.tab.refreshLearnLayouts(std::nullopt);
        EXPECT_FALSE(f.tab.selectedLanguageProgress());
        EXPECT_EQ(f.tab.filteredAvgLearnStars(), 0);
    }

    // Without a layout filter the track is the course's layout of the
    // language ("qwerty_it"), not the keyboard's default ("italiano_it").
    LearnFixture f;
    LearnProgress progress = progressWith(QStringLiteral("it|qwerty_it"), {{"letter_g0", 5}});
    // The other track exists but is empty, so choosing it by mistake would still give a progress
    // record, only one without stars.
    progress.languageProgress.insert(QStringLiteral("it|italiano_it"), LanguageLearnProgress());
    // If the two defaults were ever the same layout, the checks below could not tell which of them
    // was used.
    ASSERT_NE(Curriculum::defaultLayoutId(QStringLiteral("it")),
              KeyboardLayoutProvider::defaultLayoutId(QStringLiteral("it")));
    f.tab.setLearnProgress(progress);
    // Layout "x" belongs to neither track. The session still counts because no layout filter is
    // set, and its stage 0 leads to the stars under "letter_g0".
    f.tab.setLearnSessions({learnRow("it", "x", 0)});
    f.tab.setLearnLanguageFilter(QStringLiteral("it"));
    f.tab.applyLearnFilters();
    ASSERT_TRUE(f.tab.selectedLanguageProgress());
    EXPECT_EQ(f.tab.selectedLanguageProgress()->bestStars.value(QStringLiteral("letter_g0")), 5);
    EXPECT_EQ(f.tab.filteredAvgLearnStars(), 5);
}

// Only sessions of stage 16 count, and the conditions of a flag must be met within one session.
// Different sessions may set different flags.
TEST(LearnTab, FinalTestStatusFlagsAreIndependent)
{
    using Status = LearnProgressTabViewModel::FinalTestStatus;
    struct Case {
        const char* name;
        StatsSessionList sessions;
        Status status;
    };
    // In the first case 41 wpm and 100 % come from different sessions, so they do not combine into
    // the last two flags, while 40 wpm at 100 % in a single session sets all three. The fast and
    // flawless rows of the last case set none, because their stage is 15 or absent.
    const Case cases[] = {
        {"41 at 97.5 and 35 at 100", {en(16, 41, 97.5), en(16, 35, 100)}, {true, false, false}},
        {"40 at 100", {en(16, 40, 100)}, {true, true, true}},
        {"one passes, another gets honours", {en(16, 30, 97), en(16, 45, 98.5)}, {true, true, false}},
        {"other stages and none", {en(15, 90, 100), en(std::nullopt, 90, 100)}, {false, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LearnFixture f;
        f.load(c.sessions);
        EXPECT_EQ(f.tab.finalTestStatus(), c.status);
    }
}

// Removal hands back the removed session, or nothing for an unknown id. It changes the list and
// the total at once, while the figures follow when the held task has run.
TEST(LearnTab, RemovingSessions)
{
    LearnFixture f;
    const StatsSession kept = en(1);
    const StatsSession removed = en(2, 80);
    f.load({kept, removed});
    // The total is set on its own rather than counted from the list, which is why the test can
    // later make the two disagree.
    f.tab.setTotalLearnSessions(2);

    // A practice session's id: nothing found, the count stays; the figures
    // are computed again all the same (on a worker).
    QSignalSpy recomputed(&f.tab, &LearnProgressTabViewModel::filteredLearnSessionsChanged);
    EXPECT_FALSE(f.tab.removeLearnSession(QUuid::createUuid()));
    EXPECT_EQ(f.tab.totalLearnSessions(), 2);
    f.tasks.completeAll();
    EXPECT_EQ(recomputed.count(), 1);

    EXPECT_EQ(f.tab.removeLearnSession(removed.id), removed);
    EXPECT_EQ(idsOf(f.tab.learnSessions()), QList<QUuid>{kept.id});
    f.tasks.completeAll();
    // The removed session had 80 wpm, so the best drops to the 40 of the one that is left.
    EXPECT_EQ(f.tab.filteredLearnBestWpm(), 40);
    EXPECT_EQ(f.tab.totalLearnSessions(), 1);
    // The total is already 0 while one session is still listed. Removing that session must leave
    // it at 0 and not take it to -1.
    f.tab.setTotalLearnSessions(0);
    EXPECT_EQ(f.tab.removeLearnSession(kept.id), kept);
    EXPECT_EQ(f.tab.totalLearnSessions(), 0);
}

// Tells apart which setters drop the cached stage bundles and which signals they send. The two do
// not go together: the same physical layout sends nothing yet empties the cache, and the layout
// definition sends its signal but leaves the cache filled.
TEST(LearnTab, InputsThatEmptyTheStageCaches)
{
    LearnFixture f;
    f.load({en(3)}, QStringLiteral("en"));
    // Asking for a bundle is what fills the cache. Every case calls this first, so an empty cache
    // afterwards can only come from the setter under test.
    const auto cacheFilled = [&] {
        f.tab.stageHeatBundle(3, QStringLiteral("en"));
        return !f.tab.stageHeatBundleCache().isEmpty();
    };
    struct Case {
        const char* name;
        std::function<void()> assign;
        QStringList notified;
        bool emptied;
    };
    // Declared outside the cases because their lambdas capture it by reference and run later, in
    // the loop.
    const KeyboardLayoutDefinition definition = KeyboardLayoutDefinition::builtInDefault();
    // The cases share one tab and build on each other: the first relies on ansi being the starting
    // shape, and iso stays set from the second on.
    const Case cases[] = {
        {"the same physical layout", [&] { f.tab.setPhysicalLayout(PhysicalLayout::ansi); }, {}, true},
        {"another physical layout", [&] { f.tab.setPhysicalLayout(PhysicalLayout::iso); }, {"physicalLayout"}, true},
        {"the learn progress, equal",
         [&] { f.tab.setLearnProgress(f.tab.learnProgress()); },
         {"learnProgress", "selectedLanguageProgress"},
         true},
        {"the layout provider, the same",
         [&] { f.tab.setLayoutProvider(f.tab.layoutProvider()); },
         {"layoutProvider"},
         true},
        {"the layout definition", [&] { f.tab.setLayoutDefinition(definition); }, {"layoutDefinition"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(cacheFilled());
        ChangeLog changes(f.tab);
        c.assign();
        EXPECT_EQ(changes.take(), c.notified);
        EXPECT_EQ(f.tab.stageHeatBundleCache().isEmpty(), c.emptied);
    }
}

// The rows are limited to the filtered language and layout, but the stage menu covers all layouts
// of the language.
TEST(LearnTab, HistoryOfTheTrackWithItsStageMenu)
{
    GuardedStore s;
    // The minute sets the age, so the newest-first order expected below is unknown (3), b (2), a
    // (1). The id is returned so that rows can be compared by it.
    const auto save = [&](const QString& language, const QString& layout, std::optional<qint64> stage, int minute) {
        SessionResult r = resultAt(berlinTime(2025, 5, 1, 9, minute).toUTC(), 40, QStringLiteral("learn"));
        r.language = language;
        r.layoutId = layout;
        r.learnGroupIndex = stage;
        s.save(r);
        return r.id;
    };
    const QUuid a = save("en", "qwerty_en", 3, 1);
    const QUuid b = save("en", "qwerty_en", 3, 2);
    const QUuid unknown = save("en", "qwerty_en", std::nullopt, 3);
    save("en", "dvorak_en", 5, 4);
    // Another language: its stage 7 must not turn up in the menu.
    save("de", "qwertz_de", 7, 5);
    s.seal();
    LearnFixture f;
    f.tab.setLearnLanguageFilter(QStringLiteral("en"));
    f.tab.setLearnLayoutFilter(QStringLiteral("qwerty_en"));
    LearnHistoryStore& history = *f.tab.learnHistory();

    // Nothing is read before the window model hands over its store.
    f.tab.reloadLearnHistory();
    f.tab.loadNextLearnHistoryPage();
    EXPECT_EQ(f.tasks.size(), 0u);
    f.tab.setSessionStore(s.store.get());

    struct Case {
        std::optional<QString> stage;
        QList<QUuid> rows;
    };
    // "unknown" selects sessions saved without a stage. "x" is no stage at all and acts like no
    // filter, giving all three rows.
    const Case cases[] = {
        {std::nullopt, {unknown, b, a}},
        {"unknown", {unknown}},
        {"5", {}},  // offered: a stage of another layout of the language
        {"x", {unknown, b, a}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stage.value_or("none").toStdString());
        history.setStageFilter(c.stage);
        f.tab.reloadLearnHistory();
        // Completes the task queued last, which is the read that this reload has just started.
        f.tasks.complete(f.tasks.size() - 1);
        EXPECT_EQ(idsOf(history.sessions()), c.rows);
        EXPECT_EQ(history.availableStages(), (QStringList{"3", "5", "unknown"}));
    }
}

// Heat is correct / (correct + errors) per character, summed over the sessions of one stage and
// track. The count is the same divisor.
TEST(StageHeat, HeatAndCountsOfTheStageTrack)
{
    LearnFixture f;
    StatsSession s1 = en(3);
    // "z" has neither hits nor errors. It must be missing from the results, as 0 / 0 has no
    // accuracy.
    s1.correctByCharacter = {{"a", 2}, {"b", 2}, {"z", 0}};
    s1.errorsByCharacter = {{"a", 1}, {"z", 0}};
    StatsSession s2 = en(3);
    s2.correctByCharacter = {{"a", 1}};
    // Another stage, language or layout, and no stage, add nothing.
    StatsSession otherStage = en(4);
    StatsSession otherLayout = learnRow("en", "dvorak_en", 3);
    StatsSession noStage = en(std::nullopt);
    for (StatsSession* s : {&otherStage, &otherLayout, &noStage})
        s->errorsByCharacter = {{"a", 9}};
    f.load({s1, s2, otherStage, otherLayout, noStage}, QStringLiteral("en"));
    f.tab.setLearnLayoutFilter(std::nullopt);  // resolved as the course layout, qwerty_en
    f.tab.applyLearnFilters();

    // For "a", 2 + 1 correct and 1 error give 3 / 4 = 0.75 out of 4 samples. For "b", 2 of 2 give
    // 1.0.
    EXPECT_EQ(f.tab.stageHeatData(3, "en"), (QMap<QString, double>{{"a", 0.75}, {"b", 1.0}}));
    EXPECT_EQ(f.tab.stageSampleCounts(3, "en"), (QMap<QString, qint64>{{"a", 4}, {"b", 2}}));
    // A layout passed in takes the place of the filter: colemak_en has no sessions, while
    // dvorak_en has only the 9 errors on "a", which gives 0.0 and not a missing entry.
    EXPECT_TRUE(f.tab.stageHeatData(3, "en", QStringLiteral("colemak_en")).isEmpty());
    EXPECT_EQ(f.tab.stageHeatData(3, "en", QStringLiteral("dvorak_en")), (QMap<QString, double>{{"a", 0.0}}));
}

// The "shift" entry gathers the characters typed with Shift. Its heat is the plain mean of their
// accuracies, not weighted by samples, while its count is their sum.
TEST(StageHeat, ShiftEntryFromTheLayoutsShiftedLabels)
{
    // Declared before the fixture so that it is destroyed after it, since the tab is handed the
    // provider as a raw pointer.
    TwoKeyLayout keys;
    LearnFixture f;
    StatsSession s = learnRow("en", "two_key", 11);
    s.correctByCharacter = {{"A", 1}, {"!", 6}, {"a", 4}};
    s.errorsByCharacter = {{"A", 1}};
    const LearnProgress progress =
        progressWith(QStringLiteral("en|two_key"), {},
                     {{"A", LetterMastery{3, 4}}, {"!", LetterMastery{1, 2}}, {"1", LetterMastery{1, 1}}});
    f.tab.setLearnProgress(progress);
    f.load({s}, QStringLiteral("en"));
    ASSERT_EQ(f.tab.learnLayoutFilter(), QStringLiteral("two_key"));

    // Without a provider there is no Shift key to heat.
    EXPECT_FALSE(f.tab.stageHeatData(11, "en").contains("shift"));
    EXPECT_FALSE(f.tab.lifetimeAccuracy("en").accuracy.contains("shift"));

    f.tab.setLayoutProvider(keys.provider.get());
    const LearnStageHeatBundle bundle = f.tab.stageHeatBundle(11, "en");
    // "A" has 1 of 2 and "!" has 6 of 6, so (0.5 + 1.0) / 2 = 0.75, where pooling the samples
    // would give 7 / 8. The count is 2 + 6 = 8; the four plain "a" stay out.
    EXPECT_DOUBLE_EQ(bundle.stageHeat.value("shift"), 0.75);
    EXPECT_EQ(bundle.stageCounts.value("shift"), 8);
    // From the stored letters: "A" 3 of 4 and "!" 1 of 2, with 4 + 2 = 6 samples. "1" needs no
    // Shift and is ignored.
    EXPECT_DOUBLE_EQ(bundle.lifetimeAccuracy.value("shift"), (0.75 + 0.5) / 2);
    EXPECT_EQ(bundle.lifetimeCounts.value("shift"), 6);
    EXPECT_EQ(bundle, f.tab.stageHeatBundle(11, "en"));  // from the cache
}

// A character needs Shift if it is some key's shifted label and no key's plain one. Empty labels
// add nothing.
TEST(StageHeat, CharactersThatNeedShift)
{
    LearnFixture f;
    const auto definition = [](const QString& id, PhysicalLayout physical, KeyLabels labels) {
        return KeyboardLayoutDefinition(id, id, physical, {}, std::move(labels));
    };
    // "!" is printed plainly by another key; the decomposed "É" is NFC.
    const KeyboardLayoutDefinition ansi = definition(
        "t", PhysicalLayout::ansi,
        {{0, {"a", "A", {}, {}}}, {18, {"1", "!", {}, {}}}, {19, {"!", "", {}, {}}}, {20, {"e", "E\u0301", {}, {}}}});
    EXPECT_EQ(f.tab.shiftRequiredCharacters(ansi), (QSet<QString>{"A", "\u00C9"}));
    // The same id on the other shape is its own keyboard.
    const KeyboardLayoutDefinition iso = definition("t", PhysicalLayout::iso, {{10, {"<", ">", {}, {}}}});
    EXPECT_EQ(f.tab.shiftRequiredCharacters(iso), QSet<QString>{">"});
    // Asked again after the iso keyboard of the same id: results remembered by id alone would now
    // give ">" here.
    EXPECT_EQ(f.tab.shiftRequiredCharacters(ansi), (QSet<QString>{"A", "\u00C9"}));
}

// Both lifetime figures span the stages of the track: drills come from the sessions, accuracy from
// the stored letters.
TEST(StageHeat, LifetimeAccuracyAndDrillCounts)
{
    LearnFixture f;
    StatsSession twice = en(2);
    twice.drilledLetters = {"q", "q", "w"};
    StatsSession once = en(5);
    once.drilledLetters = {"q"};
    StatsSession elsewhere = learnRow("en", "dvorak_en", 2);
    elsewhere.drilledLetters = {"q"};
    f.load({twice, once, elsewhere}, QStringLiteral("en"), QStringLiteral("qwerty_en"));
    // A letter repeated within a session counts each time: "q" is 2 + 1 = 3 over stages 2 and 5.
    // The dvorak_en session would make it 4.
    EXPECT_EQ(f.tab.lifetimeDrillCounts("en"), (QMap<QString, qint64>{{"q", 3}, {"w", 1}}));

    // No progress: no letters.
    EXPECT_EQ(f.tab.lifetimeAccuracy("en"), LearnProgressTabViewModel::LifetimeAccuracy{});
    // "x" has no attempts, so it must appear in neither map.
    f.tab.setLearnProgress(
        progressWith(QStringLiteral("en|qwerty_en"), {}, {{"e", LetterMastery{9, 10}}, {"x", LetterMastery{0, 0}}}));
    const auto lifetime = f.tab.lifetimeAccuracy("en");
    EXPECT_EQ(lifetime.accuracy.keys(), QStringList{"e"});
    EXPECT_DOUBLE_EQ(lifetime.accuracy.value("e"), 0.9);  // a fraction
    EXPECT_EQ(lifetime.counts, (QMap<QString, qint64>{{"e", 10}}));
}

// First checks which keyboard a stage is drawn on, then how long a computed bundle is kept.
TEST(StageHeat, TheStagesKeyboardAndTheCachedBundle)
{
    TwoKeyLayout keys;
    LearnFixture f;
    StatsSession onTwoKeys = learnRow("en", "two_key", 4);
    onTwoKeys.correctByCharacter = {{"a", 1}};
    StatsSession onQwerty = en(4);
    onQwerty.errorsByCharacter = {{"a", 1}};
    f.load({onTwoKeys, onQwerty}, QStringLiteral("en"), QStringLiteral("qwerty_en"));
    const KeyboardLayoutDefinition own = KeyboardLayoutDefinition::builtInDefault();
    f.tab.setLayoutDefinition(own);

    // Without a provider: the model's own definition.
    EXPECT_EQ(f.tab.stageLayoutDefinition(4, false, QStringLiteral("en")), own);
    f.tab.setLayoutProvider(keys.provider.get());
    // The newest session of the stage in any filter, then the layout filter.
    EXPECT_EQ(f.tab.stageLayoutDefinition(4, false, QStringLiteral("en"))->id(), QStringLiteral("two_key_ansi"));
    // No German session exists, so the filter's qwerty_en is next. The folder holds only two_key,
    // and the fallback keyboard results.
    EXPECT_EQ(f.tab.stageLayoutDefinition(4, false, QStringLiteral("de"))->id(), QStringLiteral("fallback_ansi"));
    f.tab.setLearnLayoutFilter(std::nullopt);
    EXPECT_EQ(f.tab.stageLayoutDefinition(4, true, std::nullopt), own);

    // A bundle stays cached until the filters are applied again.
    f.tab.setLearnLayoutFilter(QStringLiteral("qwerty_en"));
    f.tab.applyLearnFilters();
    EXPECT_EQ(f.tab.stageHeatBundle(4, "en").stageHeat, (QMap<QString, double>{{"a", 0.0}}));
    // The list took its own copy of this session, so the edit reaches the tab only through
    // setLearnSessions below.
    onQwerty.errorsByCharacter.clear();
    onQwerty.correctByCharacter = {{"a", 3}};
    f.tab.setLearnSessions({onTwoKeys, onQwerty});
    // The new sessions would give 1.0. The old 0.0 shows that handing them over does not drop the
    // bundle.
    EXPECT_EQ(f.tab.stageHeatBundle(4, "en").stageHeat, (QMap<QString, double>{{"a", 0.0}}));
    f.tab.setLearnLayoutFilter(QStringLiteral("two_key"));
    f.tab.applyLearnFilters();
    EXPECT_EQ(f.tab.stageHeatBundle(4, "en").stageCounts, (QMap<QString, qint64>{{"a", 1}}));
    f.tab.setLearnLayoutFilter(std::nullopt);
    f.tab.applyLearnFilters();
    // With the filters applied again, the edited session is finally read: 3 correct, no errors.
    EXPECT_EQ(f.tab.stageHeatBundle(4, "en", QStringLiteral("qwerty_en")).stageCounts,
              (QMap<QString, qint64>{{"a", 3}}));
}
