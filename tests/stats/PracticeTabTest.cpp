/*
 * Checks the practice statistics tab from the sessions it is given to the figures, filters,
 * history and word-set aggregates it exposes. Each test builds a PracticeFixture, whose load hands
 * over the sessions, settles the language and layout filters and then recomputes, so the results
 * can be read straight away. selectPracticeLanguage and removePracticeSession leave their
 * recomputation to a worker instead; the fixture holds those tasks until a test completes them,
 * and the figures must not be read before that. Only the removal test uses a real session store;
 * the others work on rows built in memory.
 */
#include "StatsTestSupport.h"

#include "stats/models/PracticeStatsTabViewModel.h"

#include <gtest/gtest.h>

using namespace tavlo;
using namespace tavlo::test;

namespace {

using StatsSession = SessionStore::StatsSession;
using TypoKey = PracticeWordSetAggregate::TopTypoKey;

// The field order matters: many tests fill this by position, as in {"de", "qwertz_de"} or {"en",
// "qwerty_en", "en_1k", 50}, while others name single fields and keep the defaults for the rest.
// The default language and layout belong together, so rows built from defaults pass one and the
// same filter.
struct Spec {
    QString language = QStringLiteral("en");
    QString layout = QStringLiteral("qwerty_en");
    QString wordSet = QStringLiteral("en_1k");
    qint64 wpm = 40;
    qint64 targetDuration = 60;
    double accuracy = 95;
    double consistency = 80;
};

StatsSession practiceRow(const Spec& r, int minutesAgo = 0)
{
    StatsSession s;
    s.id = QUuid::createUuid();
    // Counts back from noon in minutes, so a larger minutesAgo gives an older row.
    s.date = berlinTime(2025, 5, 1, 12).addSecs(-60 * minutesAgo);
    s.wpm = r.wpm;
    s.accuracy = r.accuracy;
    s.consistency = r.consistency;
    // The time typed stays at 60 seconds whatever target a test asks for. That keeps the two
    // apart: total time must add up this field, while personal bests are grouped by
    // targetDuration.
    s.duration = 60;
    s.targetDuration = r.targetDuration;
    s.wordSetId = r.wordSet;
    s.language = r.language;
    s.layoutId = r.layout;
    return s;
}

// Newest first, one a minute.
StatsSessionList rows(const QList<Spec>& list)
{
    StatsSessionList sessions;
    for (int i = 0; i < list.size(); ++i)
        sessions.append(practiceRow(list.at(i), i));
    return sessions;
}

// Takes the session by value and returns it, so a fresh practiceRow can be given its key counts
// inside a list initialiser.
StatsSession withKeys(StatsSession s, CharacterCounts correct, CharacterCounts errors)
{
    s.correctByCharacter = std::move(correct);
    s.errorsByCharacter = std::move(errors);
    return s;
}

struct PracticeFixture {
    HeldTasks tasks;
    // The tab keeps a pointer to the runner, so tasks has to be declared first: members are built
    // in order and destroyed in reverse, which leaves the runner alive for the whole life of the
    // tab.
    PracticeStatsTabViewModel tab{PracticeStatsTabViewModel::Dependencies{&tasks.runner, &mondayFirst}};

    // What the window model does after a refresh.
    void load(const StatsSessionList& sessions, const std::optional<QString>& language = std::nullopt,
              const std::optional<QString>& layout = std::nullopt)
    {
        // The sessions come first because the available languages and layouts are read from them.
        // The refresh may then choose filters, and the recomputation must come last to count only
        // the rows that pass them.
        tab.setPracticeSessions(sessions);
        tab.refreshPracticeLanguages(language, layout);
        tab.recomputePracticeStats();
    }
};

}  // namespace

TEST(PracticeTab, EmptyTab)
{
    PracticeFixture f;
    f.load({});
    const PracticeStatsTabViewModel& t = f.tab;
    EXPECT_EQ(t.totalPracticeSessions(), 0);
    EXPECT_EQ(t.totalPracticeTime(), 0);
    EXPECT_EQ(t.bestWpm(), 0);
    EXPECT_EQ(t.avgWpm(), 0);
    EXPECT_EQ(t.avgWpmLast10(), 0);
    EXPECT_EQ(t.avgAccuracy(), 0);
    EXPECT_EQ(t.avgConsistency(), 0);
    EXPECT_TRUE(t.personalBests().isEmpty());
    EXPECT_FALSE(t.practiceChartData());
    EXPECT_TRUE(t.practiceChartEntries().isEmpty());
    EXPECT_TRUE(t.practiceErrorFrequency().isEmpty());
    EXPECT_TRUE(t.practiceAccuracyByLetter().isEmpty());
    EXPECT_TRUE(t.practiceAvailableLanguages().isEmpty());
    EXPECT_TRUE(t.practiceAvailableLayouts().isEmpty());
    // The condition looks at whether either optional holds a value, not at the text inside: with
    // no sessions there is no first language to choose.
    EXPECT_FALSE(t.practiceLanguageFilter() || t.practiceLayoutFilter());
    // Without a session store the history reads nothing.
    f.tab.reloadPracticeHistory();
    f.tab.loadNextPracticeHistoryPage();
    EXPECT_EQ(f.tasks.size(), 0u);
}

TEST(PracticeTab, LanguageAndLayoutFilters)
{
    // The German layouts are given in reverse alphabetical order, so the expected "neo_de" shows
    // that the first layout is the first by name and not the most recently used.
    const StatsSessionList sessions = rows({{"de", "qwertz_de"}, {"de", "neo_de"}, {"en", "qwerty_en"}});
    struct Case {
        const char* name;
        std::optional<QString> language;  // before the refresh
        std::optional<QString> preferred;
        std::optional<QString> chosenLanguage;
        std::optional<QString> chosenLayout;
    };
    // A preference wins if it has sessions; otherwise a filter already set is kept, even one
    // without sessions; only when neither applies is the first available language taken. The
    // layout follows from the chosen language, so "it", which has no sessions, ends without one.
    const Case cases[] = {
        {"no preference, no filter: the first language and its first layout", {}, {}, "de", "neo_de"},
        {"a preferred language", {}, "en", "en", "qwerty_en"},
        {"a preferred language without sessions keeps a set filter", "en", "fr", "en", "qwerty_en"},
        {"a preferred language without sessions, no filter", {}, "fr", "de", "neo_de"},
        {"a set filter without sessions stays", "it", {}, "it", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PracticeFixture f;
        // The filter must be set before load, because the refresh inside load decides whether to
        // keep it.
        f.tab.setPracticeLanguageFilter(c.language);
        f.load(sessions, c.preferred);
        EXPECT_EQ(f.tab.practiceAvailableLanguages(), (QStringList{"de", "en"}));
        EXPECT_EQ(f.tab.practiceLanguageFilter(), c.chosenLanguage);
        EXPECT_EQ(f.tab.practiceLayoutFilter(), c.chosenLayout);
        // Language and layout filter together: "de" has two sessions but only one with "neo_de",
        // and "en" has one. "it" matches none.
        EXPECT_EQ(f.tab.totalPracticeSessions(), c.chosenLanguage == "it" ? 0 : 1);
    }

    PracticeFixture f;
    // Both preferences have sessions, so "qwertz_de" is taken in place of "neo_de", the first by
    // name.
    f.load(sessions, QStringLiteral("de"), QStringLiteral("qwertz_de"));
    EXPECT_EQ(f.tab.practiceLayoutFilter(), QStringLiteral("qwertz_de"));
    // Every assignment of the language refreshes the layouts, equal or not.
    f.tab.setPracticeSessions(sessions + rows({{"de", "colemak_de"}}));
    // Recording starts after the new sessions are set, so the log holds only what the assignment
    // below causes. The new layout shows up in the list, while language and chosen layout keep
    // their values and stay silent.
    ChangeLog changes(f.tab);
    f.tab.setPracticeLanguageFilter(QStringLiteral("de"));
    EXPECT_EQ(f.tab.practiceAvailableLayouts(), (QStringList{"colemak_de", "neo_de", "qwertz_de"}));
    EXPECT_EQ(changes.take(), QStringList{"practiceAvailableLayouts"});

    // A language the layout was never used with clears it at once, then the
    // choice sets its first layout; the word-set choices go.
    f.tab.practiceHistory()->setWordSetFilter(QStringLiteral("de_1k"));
    f.tab.setSelectedWordSetId(QStringLiteral("de_1k"));
    QSignalSpy layouts(&f.tab, &PracticeStatsTabViewModel::practiceLayoutFilterChanged);
    f.tab.selectPracticeLanguage(QStringLiteral("en"));
    f.tasks.completeAll();  // the figures come from a worker
    // One signal for clearing "qwertz_de" and one for setting "qwerty_en"; a single signal would
    // mean the old layout was still in force while the language had already changed.
    EXPECT_EQ(layouts.count(), 2);
    EXPECT_EQ(f.tab.practiceLayoutFilter(), QStringLiteral("qwerty_en"));
    EXPECT_FALSE(f.tab.practiceHistory()->wordSetFilter());
    EXPECT_FALSE(f.tab.selectedWordSetId());
    EXPECT_EQ(f.tab.totalPracticeSessions(), 1);

    // All languages: both filters none, every session counts.
    f.tab.selectPracticeLanguage(std::nullopt);
    f.tasks.completeAll();
    EXPECT_FALSE(f.tab.practiceLanguageFilter() || f.tab.practiceLayoutFilter());
    // Layouts are offered only within a language, so dropping the language filter empties the list
    // even though the sessions use four different layouts.
    EXPECT_TRUE(f.tab.practiceAvailableLayouts().isEmpty());
    EXPECT_EQ(f.tab.totalPracticeSessions(), 4);
}

TEST(PracticeTab, Figures)
{
    PracticeFixture f;
    // Newest first: the 60-second tie goes to the newer session; 45 and 0
    // have no personal best.
    StatsSessionList sessions = rows({{.wpm = 41, .targetDuration = 60, .consistency = 0},
                                      {.wpm = 40, .targetDuration = 15, .accuracy = 90},
                                      {.wpm = 41, .targetDuration = 60},
                                      {.wpm = 90, .targetDuration = 45},
                                      {.wpm = 95, .targetDuration = 0}});
    f.load(sessions);
    const PracticeStatsTabViewModel& t = f.tab;
    EXPECT_EQ(t.totalPracticeSessions(), 5);
    // Five rows of 60 seconds typed. The targets would add up to 180.
    EXPECT_EQ(t.totalPracticeTime(), 300);
    EXPECT_EQ(t.bestWpm(), 95);
    // The speeds 41, 40, 41, 90 and 95 add up to 307. With fewer than ten sessions the last-ten
    // average covers the same rows.
    EXPECT_DOUBLE_EQ(t.avgWpm(), 307.0 / 5);
    EXPECT_DOUBLE_EQ(t.avgWpmLast10(), t.avgWpm());
    EXPECT_DOUBLE_EQ(t.avgAccuracy(), 94);
    // The row with consistency 0 counts like the others: (0 + 4 * 80) / 5 = 64. Leaving it out
    // would give 80.
    EXPECT_DOUBLE_EQ(t.avgConsistency(), 64);
    EXPECT_EQ(t.personalBests().keys(), (QList<qint64>{15, 60}));
    // Compared by id because both 60-second rows have 41 wpm; the speed alone could not tell which
    // of them was kept.
    EXPECT_EQ(t.personalBests().value(60).id, sessions.at(0).id);
    EXPECT_EQ(t.personalBests().value(15).id, sessions.at(1).id);
    ASSERT_EQ(t.practiceChartEntries().size(), 5);
    // The chart runs oldest first, the reverse of the input, so its first entry is the last
    // session with its speed of 95 and its accuracy of 95.
    EXPECT_EQ(t.practiceChartEntries().first(), (ChartEntry{sessions.last().date, 95, 95}));
    EXPECT_EQ(t.practiceChartData(), ProfileChartData::build(t.practiceChartEntries(), 5, mondayFirst()));

    // Speeds 40 and 41: a mean that is no whole number.
    f.load(rows({{.wpm = 40}, {.wpm = 41}}));
    EXPECT_DOUBLE_EQ(t.avgWpm(), 40.5);
    // Twelve: the ten newest.
    QList<Spec> twelve;
    for (int i = 0; i < 12; ++i)
        twelve.append(Spec{.wpm = 10 * (i + 1)});
    f.load(rows(twelve));
    // The newest row has 10 wpm and each older one 10 more. The ten newest average (10 + ... +
    // 100) / 10 = 55; taking the ten oldest would give 75.
    EXPECT_DOUBLE_EQ(t.avgWpmLast10(), 55);
    EXPECT_DOUBLE_EQ(t.avgWpm(), 65);
}

TEST(PracticeTab, PerKeyFigures)
{
    PracticeFixture f;
    // Errors are summed over both sessions and divided by the largest sum: "a" has 3 + 1 = 4 and
    // becomes 1.0, "b" 2 / 4, "k" 1 / 4. Keys with zero errors stay in the map at 0. Accuracy is
    // correct over all strokes, for "k" (5 + 4) / (9 + 1) = 0.9.
    const StatsSessionList sessions = {
        withKeys(practiceRow({}), {{"k", 5}, {"z", 0}}, {{"a", 3}, {"b", 2}, {"c", 0}, {"k", 1}, {"z", 0}}),
        withKeys(practiceRow({}), {{"k", 4}}, {{"a", 1}}),
    };
    f.load(sessions);
    EXPECT_EQ(f.tab.practiceErrorFrequency(),
              (QMap<QString, double>{{"a", 1.0}, {"b", 0.5}, {"c", 0.0}, {"k", 0.25}, {"z", 0.0}}));
    EXPECT_DOUBLE_EQ(f.tab.practiceAccuracyByLetter().value("k"), 0.9);
    EXPECT_EQ(f.tab.practiceSampleCountsByLetter().value("k"), 10);
    EXPECT_EQ(f.tab.practiceAccuracyByLetter().keys(), f.tab.practiceSampleCountsByLetter().keys());
    // "z" has neither correct strokes nor errors, so there is nothing to divide by and it gets no
    // entry.
    EXPECT_FALSE(f.tab.practiceAccuracyByLetter().contains("z"));

    // With no errors at all the largest sum is 0, so the result is empty instead of a map of
    // zeros.
    f.load({withKeys(practiceRow({}), {{"k", 5}}, {{"a", 0}})});
    EXPECT_TRUE(f.tab.practiceErrorFrequency().isEmpty());
}

TEST(PracticeTab, ARemovedSessionLeavesTheHistoryToo)
{
    GuardedStore s;
    QList<QUuid> newestFirst;
    for (int i = 0; i < 3; ++i) {
        SessionResult r = resultAt(berlinTime(2025, 5, 1, 9 + i).toUTC(), 40 + i);
        s.save(r);
        newestFirst.prepend(r.id);
    }
    s.seal();
    PracticeFixture f;
    f.tab.setSessionStore(s.store.get());
    f.load(onWorker([&] { return s.store->fetchStatsSessions(); }));
    f.tab.reloadPracticeHistory();
    // load queues nothing, so the first held task is the history's read. The list is filled only
    // once it completes.
    f.tasks.complete(0);
    ASSERT_EQ(idsOf(f.tab.practiceHistory()->sessions()), newestFirst);
    EXPECT_EQ(f.tab.practiceHistory()->availableWordSets(), QStringList{"en_1k"});

    f.tab.removePracticeSession(newestFirst.at(0));
    // The row leaves both lists before any task is completed; only the figures wait for the
    // worker.
    EXPECT_EQ(idsOf(f.tab.practiceSessions()), newestFirst.mid(1));
    EXPECT_EQ(idsOf(f.tab.practiceHistory()->sessions()), newestFirst.mid(1));
    // The figures come from a worker.
    f.tasks.completeAll();
    EXPECT_EQ(f.tab.totalPracticeSessions(), 2);
    EXPECT_EQ(f.tab.bestWpm(), 41);

    // Another kind of session: nothing goes, the figures stay.
    QSignalSpy recomputed(&f.tab, &PracticeStatsTabViewModel::filteredPracticeSessionsChanged);
    f.tab.removePracticeSession(QUuid::createUuid());
    f.tasks.completeAll();
    // The recomputation still runs and signals for an unknown id, so the signal alone does not
    // mean that a session was removed.
    EXPECT_EQ(recomputed.count(), 1);
    EXPECT_EQ(f.tab.totalPracticeSessions(), 2);
}

TEST(WordSetAggregates, OneAggregatePerWordSetInPickerOrder)
{
    PracticeFixture f;
    // The rows all keep the default language and layout, so "de_1k" passes the "en" filter as
    // well: the word-set id plays no part in filtering.
    f.load(rows({{.wordSet = "custom_AB12"},
                 {.wordSet = "en_quotes"},
                 {.wordSet = "en_1k", .wpm = 41},
                 {.wordSet = "de_1k"},
                 {.wordSet = "en_200"},
                 {.wordSet = "en_1k", .wpm = 42, .accuracy = 90}}));
    // Ids follow their sort order: 1000 for "en_1k", 999997 for quotes, 9999999 for a custom text.
    // "de_1k" comes before "en_1k" although its row is the older one.
    EXPECT_EQ(f.tab.availableWordSetIds(), (QStringList{"en_200", "de_1k", "en_1k", "en_quotes", "custom_AB12"}));
    const PracticeWordSetAggregate a = f.tab.wordSetAggregates().value("en_1k");
    EXPECT_EQ(a.wordSetId, QStringLiteral("en_1k"));
    EXPECT_EQ(a.displayName, QStringLiteral("Top 1K"));
    EXPECT_EQ(a.sortOrder, 1000);
    EXPECT_EQ(a.sessions, 2);
    EXPECT_EQ(a.bestWpm, 42);
    EXPECT_DOUBLE_EQ(a.avgWpm, 41.5);
    EXPECT_DOUBLE_EQ(a.avgAccuracy, 92.5);
    EXPECT_EQ(a.totalTime, 120);
    EXPECT_EQ(f.tab.wordSetAggregates().value("custom_AB12").sortOrder, 9999999);
    EXPECT_EQ(f.tab.wordSetAggregates().value("en_quotes").sortOrder, 999997);
}

TEST(WordSetAggregates, TopTypoKeys)
{
    // "k": 9 correct, 3 typos; "n": typos only; "p" and "q" at one accuracy
    // with 2 and 4 typos; "c" only correct; "z" errors summing to 0.
    StatsSession one = withKeys(practiceRow({.wordSet = "en_200"}), {{"k", 9}, {"p", 2}, {"c", 5}},
                                {{"k", 3}, {"n", 1}, {"p", 2}, {"z", 0}});
    StatsSession two = withKeys(practiceRow({.wordSet = "en_1k"}), {{"q", 4}}, {{"q", 4}});
    // The values are key, strokes, accuracy in percent and typos. Lowest accuracy comes first; "q"
    // and "p" are both at 50, and the one with more typos leads. "k" has 9 of 12 right, hence 75.
    // Keys without typos, "c" and "z", are left out.
    const TopTypoKeyList expected = {{"n", 1, 0.0, 1}, {"q", 8, 50.0, 4}, {"p", 4, 50.0, 2}, {"k", 12, 75.0, 3}};
    EXPECT_EQ(PracticeStatsTabViewModel::topTypoKeys({one, two}, 10), expected);
    EXPECT_EQ(PracticeStatsTabViewModel::topTypoKeys({one, two}, 2), expected.mid(0, 2));
    EXPECT_TRUE(PracticeStatsTabViewModel::topTypoKeys({practiceRow({})}, 10).isEmpty());

    // At most ten, the lowest accuracies, for each word set and for all.
    StatsSession many = practiceRow({.wordSet = "en_200"});
    // Gives "a" to "l" one typo each and 0 to 11 correct strokes, so accuracy rises with the
    // letter. Together with "n" and "p" from the other session, 14 keys have typos, enough to
    // reach the limit of ten.
    for (int i = 0; i < 12; ++i) {
        const QString key = QString(QChar(u'a' + i));
        many.correctByCharacter.insert(key, i);
        many.errorsByCharacter.insert(key, 1);
    }
    PracticeFixture f;
    f.load({many, one});
    EXPECT_EQ(f.tab.allPracticeTopTypoKeys().size(), 10);
    const TopTypoKeyList ofSet = f.tab.wordSetAggregates().value("en_200").topTypoKeys;
    ASSERT_EQ(ofSet.size(), 10);
    EXPECT_EQ(ofSet.first().key, QStringLiteral("a"));  // no correct stroke: 0 %
    // Per-letter accuracy is a fraction, a typo key's a percentage.
    EXPECT_DOUBLE_EQ(f.tab.wordSetAggregates().value("en_200").accuracyByLetter.value("k"), (9.0 + 10) / (12 + 11));
}

TEST(WordSetAggregates, SelectionAndTheAllPracticeAggregate)
{
    PracticeFixture f;
    const StatsSessionList sessions =
        rows({{"en", "qwerty_en", "en_1k", 50}, {"de", "qwertz_de", "de_1k", 30}, {"en", "qwerty_en", "en_200", 40}});
    // Loading with "en" leaves two of the three rows, of 50 and 40 wpm, for the aggregate below;
    // the German row at 30 would pull the average down to 40.
    f.load(sessions, QStringLiteral("en"));

    const PracticeWordSetAggregate all = f.tab.allPracticeAggregate();
    EXPECT_EQ(all.wordSetId, QString());
    EXPECT_EQ(all.sortOrder, -1);
    EXPECT_EQ(all.displayName, QStringLiteral("All Practice"));
    EXPECT_EQ(all.sessions, 2);
    EXPECT_EQ(all.bestWpm, 50);
    EXPECT_DOUBLE_EQ(all.avgWpm, 45);
    EXPECT_EQ(all.totalTime, 120);
    EXPECT_EQ(all.topTypoKeys, f.tab.allPracticeTopTypoKeys());
    // With nothing selected, the selected aggregate is the one for all practice, so a reader
    // always gets a value.
    EXPECT_EQ(f.tab.selectedWordSetAggregate(), all);

    QSignalSpy selected(&f.tab, &PracticeStatsTabViewModel::selectedWordSetAggregateChanged);
    f.tab.setSelectedWordSetId(QStringLiteral("en_200"));
    EXPECT_EQ(selected.count(), 1);
    EXPECT_EQ(f.tab.selectedWordSetAggregate().wordSetId, QStringLiteral("en_200"));
    // A selection that still has sessions stays.
    f.tab.recomputePracticeStats();
    EXPECT_EQ(f.tab.selectedWordSetId(), QStringLiteral("en_200"));

    // One without an aggregate is cleared at the next recomputation; so is
    // any selection once nothing passes the filters.
    QSignalSpy allChanged(&f.tab, &PracticeStatsTabViewModel::allPracticeAggregateChanged);
    f.tab.selectPracticeLanguage(QStringLiteral("de"));
    f.tasks.completeAll();
    EXPECT_GE(allChanged.count(), 1);
    f.tab.setSelectedWordSetId(QStringLiteral("en_200"));
    EXPECT_EQ(f.tab.selectedWordSetAggregate().wordSetId, QString());  // no aggregate: all practice
    f.tab.recomputePracticeStats();
    EXPECT_FALSE(f.tab.selectedWordSetId());
    // This set does have an aggregate under "de"; it is the empty session list that makes the
    // recomputation drop it.
    f.tab.setSelectedWordSetId(QStringLiteral("de_1k"));
    f.tab.setPracticeSessions({});
    f.tab.recomputePracticeStats();
    EXPECT_FALSE(f.tab.selectedWordSetId());
    EXPECT_TRUE(f.tab.wordSetAggregates().isEmpty());
    EXPECT_TRUE(f.tab.availableWordSetIds().isEmpty());
    EXPECT_EQ(f.tab.selectedWordSetAggregate(), f.tab.allPracticeAggregate());
}
