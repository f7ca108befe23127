// The statistics window's actions: deletions with the stage rebuild, the
// learn language, the export's inputs.
#include "WindowFixture.h"

#include <gtest/gtest.h>

using namespace tavlo;
using namespace tavlo::test;

namespace {

// The key joins language and layout with a bar. The tests reach the same track through
// trackProgress("en", "qwerty_en"), so both spellings must keep naming the same entry.
const QString kTrack = QStringLiteral("en|qwerty_en");
const QString kStage3 = QStringLiteral("letter_g3");

// Progress whose English track has bests at stages 2 and 3 and, when
// given, a graduation.
LearnProgress progressOf(const std::optional<GraduationState>& graduation = std::nullopt)
{
    LearnProgress p = LearnProgress::defaultProgress(QStringLiteral("default"));
    LanguageLearnProgress& t = p.languageProgress[kTrack];
    // These bests equal what a session of 60 wpm, 100 % and no typos gives, which is the stage-3
    // session several tests delete. The second stage is a control: a rebuild of stage 3 must leave
    // its four values alone, and the comparisons of the whole track would show it if not.
    for (const QString& phase : {QStringLiteral("letter_g2"), kStage3}) {
        t.bestStars.insert(phase, 5.0);
        t.bestWpm.insert(phase, 60);
        t.bestAccuracy.insert(phase, 100);
        t.bestTypos.insert(phase, 0);
    }
    t.graduation = graduation;
    return p;
}

// A graduation whose final test was passed at 45 wpm and 99 %. The rank and the words mission are
// there to be left alone: the cases below expect a rebuild to change the final test and the
// completed flag, and nothing else in it.
GraduationState graduated()
{
    GraduationState g;
    g.finalTest = {true, true, false, 45, 99};
    g.completed = true;
    g.celebratedRank = 2;
    g.words = GraduationMission{true, false, false, 35, 97};
    return g;
}

// The four bests of one phase, for comparison.
struct PhaseBests {
    std::optional<double> stars;
    std::optional<qint64> wpm;
    std::optional<double> accuracy;
    std::optional<qint64> typos;
    friend bool operator==(const PhaseBests&, const PhaseBests&) = default;
};

PhaseBests bestsOf(const LanguageLearnProgress& t, const QString& phase)
{
    // The maps hold different value types, hence the generic lambda. It asks contains() first
    // because value() on a missing key returns a default-built number, which would pass for a
    // stored 0.
    const auto get = [&phase](const auto& map) {
        return map.contains(phase) ? std::optional(map.value(phase)) : std::nullopt;
    };
    return {get(t.bestStars), get(t.bestWpm), get(t.bestAccuracy), get(t.bestTypos)};
}

// GoogleTest finds this function by argument-dependent lookup, so it has to stay in the namespace
// of PhaseBests. A failed comparison then prints four readable values, with a dash for a missing
// one, for example "4 45 99 4".
void PrintTo(const PhaseBests& b, std::ostream* os)
{
    const auto show = [os](const auto& v) {
        if (v)
            *os << *v;
        else
            *os << "-";
        *os << " ";
    };
    show(b.stars);
    show(b.wpm);
    show(b.accuracy);
    show(b.typos);
}

// Calls of the coordinator's handler, with the All History total each saw.
struct HandlerLog {
    QList<qint64> totalsSeen;
    // The returned handler keeps this log, the model and the expected store by address, so all
    // three must stay in place while the model can still call it. The total is read at the moment
    // of the call, which shows whether the handler ran before or after the reload corrected it.
    LearnSessionDeletedHandler handler(ProfileViewModel& model, SessionStore& expected)
    {
        return [this, &model, &expected](SessionStore& store) {
            EXPECT_EQ(&store, &expected);
            totalsSeen << model.allHistory().totalSessionCount();
        };
    }
};

}  // namespace

TEST(StatsWindowActions, DeletingAPracticeSessionFromAllHistory)
{
    // Four sessions are stored: practice at 50, 90 and 60 wpm and a learn session at 40. Deleting
    // the 90 must lower the overall best to 60, while deleting the 50 must leave it at 90.
    for (bool deleteTheBest : {false, true}) {
        SCOPED_TRACE(deleteTheBest ? "the best" : "another");
        WindowFixture f;
        const QUuid slow = f.save(practiceAt(berlinTime(2025, 5, 28, 9), 50));
        const QUuid best = f.save(practiceAt(berlinTime(2025, 5, 29, 9), 90));
        f.save(practiceAt(berlinTime(2025, 5, 30, 9), 60));
        f.save(learnAt(berlinTime(2025, 5, 31, 9), 3, 40));
        f.s.seal();
        HandlerLog calls;
        f.model->setOnLearnSessionDeleted(calls.handler(*f.model, *f.s.store));
        const LearnProgress progress = progressOf();
        f.load(progress);
        ASSERT_EQ(f.model->allHistory().allBestWpm(), 90);
        const QUuid gone = deleteTheBest ? best : slow;
        ASSERT_TRUE(idsOf(f.model->practiceHistory()->sessions()).contains(gone));

        // No held task has run when the next checks are made, so what they see comes from the call
        // itself: the session is out of three lists, the total went from 4 to 3 and the best is
        // already recomputed.
        f.model->deleteSession(gone, *f.s.store);
        // At once, before the database.
        EXPECT_FALSE(idsOf(f.list().sessions()).contains(gone));
        EXPECT_FALSE(idsOf(f.model->practiceHistory()->sessions()).contains(gone));
        EXPECT_FALSE(idsOf(f.model->practice().practiceSessions()).contains(gone));
        EXPECT_EQ(f.model->allHistory().totalSessionCount(), 3);
        EXPECT_EQ(f.model->allHistory().allBestWpm(), deleteTheBest ? 60 : 90);
        // A practice session has no part in the learn progress, so the progress must stay equal to
        // the one loaded, both here and after the reload, and no save may be waiting at the end.
        EXPECT_EQ(f.model->learnProgress(), progress);

        f.tasks.completeAll();
        // The practice figures come from a worker.
        EXPECT_EQ(f.model->practice().totalPracticeSessions(), 2);
        EXPECT_EQ(f.model->allHistory().totalSessionCount(), 3);  // the database's, after the reload
        // The chart source mixes both kinds: two practice sessions and the learn session make the
        // three.
        EXPECT_EQ(f.model->allHistory().allChartSource().size(), 3);
        EXPECT_EQ(f.model->allHistory().allBestWpm(), deleteTheBest ? 60 : 90);
        EXPECT_EQ(f.model->learnProgress(), progress);
        EXPECT_EQ(f.saves.pendingCount(), 0u);
        // Through deleteSession the handler is meant for learn sessions, so a practice deletion
        // leaves the log empty. The same practice session deleted through the learn tab would
        // reach it, as a later test shows.
        EXPECT_TRUE(calls.totalsSeen.isEmpty());
        EXPECT_TRUE(f.s.store->isStatsDirty());
    }
}

TEST(StatsWindowActions, DeletingALearnSessionRebuildsItsStage)
{
    // One deletion and what it must do to the track. An empty expect means that the progress has
    // to stay exactly as it was given and that no save may be queued.
    struct Case {
        const char* name;
        QList<SessionResult> kept;  // besides the deleted one
        SessionResult deleted;
        std::optional<LearnProgress> progress;
        bool fromLearnTab;
        // The track afterwards, built from the progress given.
        std::function<void(LanguageLearnProgress&)> expect;
    };
    const QDateTime at = berlinTime(2025, 5, 20, 9);
    const Case cases[] = {
        {"the only stage-3 session",
         {learnAt(at, 2, 50, 99, 1)},
         learnAt(at.addSecs(60), 3, 60, 100, 0),
         progressOf(),
         false,
         [](LanguageLearnProgress& t) {
             // With its last session gone the stage loses its four entries instead of getting
             // zeros. Stage 2 keeps its 60 wpm although the stored stage-2 session has 50, because
             // the rebuild covers just the stage of the deleted session.
             t.bestStars.remove(kStage3);
             t.bestWpm.remove(kStage3);
             t.bestAccuracy.remove(kStage3);
             t.bestTypos.remove(kStage3);
         }},
        {"one of three stage-3 sessions",
         {learnAt(at, 3, 45, 97, 7), learnAt(at.addSecs(60), 3, 30, 99, 4),
          // Another track's session of the stage counts for its own track only.
          learnAt(at.addSecs(90), 3, 80, 100, 0, QStringLiteral("de"))},
         learnAt(at.addSecs(120), 3, 60, 100, 0),
         progressOf(),
         true,
         [](LanguageLearnProgress& t) {
             // Each best is picked on its own, not from one best session: of 45 wpm, 97 %, 7 typos
             // and 30 wpm, 99 %, 4 typos, the speed comes from the first and the accuracy and
             // typos from the second. The German 80 wpm must not show up.
             t.bestStars[kStage3] = 4.0;
             t.bestWpm[kStage3] = 45;
             t.bestAccuracy[kStage3] = 99;
             t.bestTypos[kStage3] = 4;
         }},
        {"the only passing final test",
         {learnAt(at, 16, 28, 99, 1)},
         learnAt(at.addSecs(60), 16, 45, 99, 0),
         progressOf(graduated()),
         false,
         [](LanguageLearnProgress& t) {
             // The test that remains, 28 wpm at 99 %, does not pass, so the flags and the
             // completion are withdrawn while its figures are kept as the best so far. The
             // celebrated rank stays at 2.
             t.graduation->finalTest = {false, false, false, 28, 99};
             t.graduation->completed = false;
         }},
        {"a final test of 42 wpm at 98 % remains",
         {learnAt(at, 16, 42, 98, 1)},
         learnAt(at.addSecs(60), 16, 45, 100, 0),
         progressOf(graduated()),
         true,
         [](LanguageLearnProgress& t) {
             // The remaining test still passes, so completed stays true and the figures alone drop
             // from 45 wpm and 99 % to 42 and 98.
             t.graduation->finalTest = {true, true, false, 42, 98};
         }},
        {"a final test of a track without graduation",
         {},
         learnAt(at, 16, 45, 100, 0),
         progressOf(),
         false,
         [](LanguageLearnProgress& t) { t.graduation = GraduationState{}; }},
        {"no learn progress", {}, learnAt(at, 3, 60, 100, 0), std::nullopt, false, {}},
        {"a learn session without a stage", {}, learnAt(at, std::nullopt, 60, 100, 0), progressOf(), true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WindowFixture f;
        for (const SessionResult& r : c.kept)
            f.save(r);
        f.save(c.deleted);
        f.s.seal();
        HandlerLog calls;
        f.model->setOnLearnSessionDeleted(calls.handler(*f.model, *f.s.store));
        f.load(c.progress);

        // Both entry points have to give the same result. The cases alternate between them, so a
        // change to one path alone shows up as a failure in its cases.
        if (c.fromLearnTab)
            f.model->deleteLearnSession(c.deleted.id, *f.s.store);
        else
            f.model->deleteSession(c.deleted.id, *f.s.store);
        EXPECT_FALSE(idsOf(f.model->learn().learnSessions()).contains(c.deleted.id));
        EXPECT_FALSE(idsOf(f.list().sessions()).contains(c.deleted.id));
        // An empty std::function converts to false. The progress is compared as an optional, so
        // this branch also covers the case that loaded none and must still have none.
        if (!c.expect) {
            EXPECT_EQ(f.model->learnProgress(), c.progress);
            EXPECT_EQ(f.saves.pendingCount(), 0u);
        } else {
            LearnProgress expected = *c.progress;
            // The edit is applied to a copy of the progress that was loaded. Comparing whole
            // tracks afterwards therefore also proves that what the case does not mention, such as
            // stage 2 or the celebrated rank, was left alone.
            c.expect(expected.languageProgress[kTrack]);
            ASSERT_TRUE(f.model->learnProgress());
            const LanguageLearnProgress& track = f.model->learnProgress()->languageProgress.value(kTrack);
            // The comparison of the whole track below includes these bests. They are compared
            // first because a mismatch here is printed as four short values.
            EXPECT_EQ(bestsOf(track, kStage3), bestsOf(expected.languageProgress[kTrack], kStage3));
            EXPECT_EQ(track, expected.languageProgress[kTrack]);
            // The window model and the learn tab each give out the progress. A rebuild has to
            // reach both, or the tab would go on showing the deleted session's bests.
            EXPECT_EQ(f.model->learn().learnProgress(), f.model->learnProgress());
            // Written once, half a second later.
            EXPECT_EQ(f.saves.pendingCount(), 1u);
            const LearnProgress saved = f.savedProgress();
            EXPECT_EQ(bestsOf(saved.trackProgress(QStringLiteral("en"), QStringLiteral("qwerty_en")), kStage3),
                      bestsOf(track, kStage3));
            // The older missions are never written.
            const auto savedGraduation =
                saved.trackProgress(QStringLiteral("en"), QStringLiteral("qwerty_en")).graduation;
            // The graduation is compared field by field because its words mission is not saved and
            // would make whole objects differ. The presence check matters for the track that had
            // no graduation: the rebuild gives it a default one, and that has to be in the saved
            // progress too.
            ASSERT_EQ(savedGraduation.has_value(), track.graduation.has_value());
            if (savedGraduation) {
                EXPECT_EQ(savedGraduation->finalTest, track.graduation->finalTest);
                EXPECT_EQ(savedGraduation->completed, track.graduation->completed);
                EXPECT_EQ(savedGraduation->celebratedRank, track.graduation->celebratedRank);
            }
        }
        // The expected log has a single entry, the number of sessions kept. For the case with
        // three of them, the German one included, that is {3}; an entry of another value would
        // mean that the handler saw a stale total.
        f.tasks.completeAll();
        // A listed learn session, or any through the learn tab, reaches the
        // handler once, after the reload.
        EXPECT_EQ(calls.totalsSeen, QList<qint64>{static_cast<qint64>(c.kept.size())});
    }
}

TEST(StatsWindowActions, TheLearnTabsDeletionCallsTheHandlerForAnyId)
{
    WindowFixture f;
    const QUuid practice = f.save(practiceAt(berlinTime(2025, 5, 30, 9), 50));
    f.save(learnAt(berlinTime(2025, 5, 31, 9), 3, 40));
    f.s.seal();
    HandlerLog calls;
    f.model->setOnLearnSessionDeleted(calls.handler(*f.model, *f.s.store));
    f.load(progressOf());

    // An id no list holds: the estimate drops by one, the reload brings the
    // database's figure back.
    f.model->deleteLearnSession(QUuid::createUuid(), *f.s.store);
    // Two sessions are stored, and the unknown id still takes one off at once: 2 - 1 = 1. The
    // reload counts the rows again, so the handler sees 2.
    EXPECT_EQ(f.model->allHistory().totalSessionCount(), 1);
    f.tasks.completeAll();
    EXPECT_EQ(calls.totalsSeen, QList<qint64>{2});

    // A practice session deleted through the learn tab leaves every list.
    f.model->deleteLearnSession(practice, *f.s.store);
    EXPECT_FALSE(idsOf(f.list().sessions()).contains(practice));
    EXPECT_FALSE(idsOf(f.model->practiceHistory()->sessions()).contains(practice));
    EXPECT_FALSE(idsOf(f.model->practice().practiceSessions()).contains(practice));
    f.tasks.completeAll();
    // The parentheses around the list are needed: the preprocessor does not treat braces as
    // grouping and would split the macro's argument at the comma. The log keeps growing across
    // both deletions, 2 from the first and 1 from the second.
    EXPECT_EQ(calls.totalsSeen, (QList<qint64>{2, 1}));

    // Without a total left, it stays at 0.
    f.model->allHistory().setTotalSessionCount(0);
    f.model->deleteSession(QUuid::createUuid(), *f.s.store);
    // Taking one off a total of 0 would give -1. The check runs before the reload, so it sees the
    // estimate itself.
    EXPECT_EQ(f.model->allHistory().totalSessionCount(), 0);
}

TEST(StatsWindowActions, TwoQuickDeletionsEndWithNeither)
{
    // The two low bits of order pick the variants, so four rounds cover all combinations. Order 2,
    // for instance, deletes in the order asked for but lets the newer reload finish first.
    for (int order = 0; order < 4; ++order) {
        const bool secondDeletesFirst = order & 1;
        const bool newerReloadFirst = order & 2;
        SCOPED_TRACE(order);
        WindowFixture f;
        f.save(practiceAt(berlinTime(2025, 5, 28, 9), 50));
        const QUuid a = f.save(practiceAt(berlinTime(2025, 5, 30, 9), 60));
        const QUuid b = f.save(practiceAt(berlinTime(2025, 5, 31, 9), 70));
        f.s.seal();
        f.load();
        // The days with sessions are 28, 30 and 31 May, and today is 1 June. A streak that ends
        // yesterday still counts, and the empty 29th cuts it to two days.
        ASSERT_EQ(f.model->allHistory().currentStreak(), 2);

        // Each deletion asks for the practice and the learn figures (a
        // worker each), then deletes (another).
        const size_t first = f.tasks.size();
        f.model->deleteSession(a, *f.s.store);
        f.model->deleteSession(b, *f.s.store);
        // Positions in the task queue. The first deletion adds three jobs at first, first + 1 and
        // first + 2, with the delete last; the second adds first + 3 to first + 5. A change in how
        // many jobs a deletion starts moves these numbers.
        const size_t deleteA = first + 2;
        const size_t deleteB = first + 5;
        f.tasks.runOnWorker(secondDeletesFirst ? deleteB : deleteA);
        f.tasks.runOnWorker(secondDeletesFirst ? deleteA : deleteB);
        HeldTasks::deliver();  // both start their reload
        // Six jobs from the two deletions and one reload for each make eight. The reloads sit at
        // first + 6 and first + 7, the indexes completed next.
        ASSERT_EQ(f.tasks.size(), first + 8);
        f.tasks.complete(newerReloadFirst ? first + 7 : first + 6);
        f.tasks.complete(newerReloadFirst ? first + 6 : first + 7);
        f.tasks.completeAll();

        const AllHistoryTabViewModel& all = f.model->allHistory();
        EXPECT_EQ(all.totalSessionCount(), 1);
        // Activity is keyed by the start of the day in Berlin, not by the time of the session, so
        // the 9 o'clock session of 28 May appears under midnight.
        EXPECT_EQ(all.activityData().keys(), QList<QDateTime>{berlinTime(2025, 5, 28, 0)});
        // The last day left is 28 May, too far from 1 June to be a current streak, while it still
        // counts as a longest streak of one day.
        EXPECT_EQ(all.currentStreak(), 0);
        EXPECT_EQ(all.longestStreak(), 1);
        ASSERT_EQ(all.allChartSource().size(), 1);
        EXPECT_EQ(all.allChartSource().first().wpm, 50);
    }
}

TEST(StatsWindowActions, AtTheRowLimitTheStageIsRebuiltFromTheDatabase)
{
    // The lists hold the newest four sessions; two older stage-3 sessions
    // are only in the database.
    WindowFixture f(nullptr, 4);
    f.save(learnAt(berlinTime(2025, 1, 10, 9), 3, 45, 97, 7));
    f.save(learnAt(berlinTime(2025, 1, 11, 9), 3, 30, 99, 4));
    for (int day = 1; day <= 3; ++day)
        f.save(practiceAt(berlinTime(2025, 5, day, 9), 50));
    const SessionResult newest = learnAt(berlinTime(2025, 5, 20, 9), 3, 60, 100, 0);
    f.save(newest);
    f.s.seal();
    std::optional<LearnProgress> seenByHandler;
    f.model->setOnLearnSessionDeleted([&](SessionStore&) { seenByHandler = f.model->learnProgress(); });
    const LearnProgress progress = progressOf();
    f.load(progress);
    // The four rows loaded are the learn session of 20 May and the practice sessions of 1 to 3
    // May. The learn tab therefore holds one session, and without this the test would not exercise
    // the row limit.
    ASSERT_EQ(f.model->learn().learnSessions().size(), 1);

    f.model->deleteLearnSession(newest.id, *f.s.store);
    // Judged by the loaded rows alone, stage 3 would seem to have no session left and would lose
    // its bests. The progress has to wait unchanged until the database has been read.
    EXPECT_EQ(f.model->learnProgress(), progress);  // nothing rebuilt from the cut list
    f.tasks.completeAll();
    LearnProgress expected = progress;
    LanguageLearnProgress& t = expected.languageProgress[kTrack];
    // From the two January sessions, 45 wpm at 97 % with 7 typos and 30 wpm at 99 % with 4 typos,
    // each value takes the better one.
    t.bestStars[kStage3] = 4.0;
    t.bestWpm[kStage3] = 45;
    t.bestAccuracy[kStage3] = 99;
    t.bestTypos[kStage3] = 4;
    EXPECT_EQ(f.model->learnProgress(), expected);
    EXPECT_EQ(seenByHandler, expected);  // applied before the handler ran
    EXPECT_EQ(bestsOf(f.savedProgress().trackProgress(QStringLiteral("en"), QStringLiteral("qwerty_en")), kStage3),
              bestsOf(t, kStage3));
}

TEST(StatsWindowActions, ADeletionWhoseModelWentOnlyDeletes)
{
    WindowFixture f;
    const QUuid gone = f.save(learnAt(berlinTime(2025, 5, 20, 9), 3, 60));
    f.save(learnAt(berlinTime(2025, 5, 21, 9), 3, 40));
    f.s.seal();
    int calls = 0;
    f.model->setOnLearnSessionDeleted([&](SessionStore&) { ++calls; });
    f.load(progressOf());
    f.model->deleteLearnSession(gone, *f.s.store);
    const size_t jobs = f.tasks.size();
    // The model goes while its delete is still queued. The job must do its work without the model,
    // and its result must find nobody to start a reload for or to call the handler, which is why
    // the number of jobs stays the same.
    f.model.reset();
    f.tasks.completeAll();
    EXPECT_EQ(f.tasks.size(), jobs);  // no reload started
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(onWorker([&] { return f.s.store->fetchSession(gone).has_value(); }));
}

TEST(StatsWindowActions, ExportContextPerTab)
{
    WindowFixture f;
    // Before anything is loaded there is nothing to export, on any tab.
    for (ProfileTab tab : ProfileTab::allCases()) {
        f.model->setSelectedTab(tab);
        EXPECT_EQ(f.model->exportContext(), std::nullopt);
    }
    const QUuid practice = f.save(practiceAt(berlinTime(2025, 5, 30, 9), 50));
    f.s.seal();
    f.load();
    // The two tabs get different periods so that the checks can tell which one an export took. The
    // learn tab must hand over the week even when it falls back to practice sessions.
    f.model->setLearnChartPeriod(ChartScopePeriod::week);
    f.model->setPracticeChartPeriod(ChartScopePeriod::month);
    f.model->practice().setSelectedWordSetId(QStringLiteral("en_1k"));

    f.model->setSelectedTab(ProfileTab::allHistory);
    EXPECT_EQ(f.model->exportContext(), std::nullopt);

    // The learn tab without learn sessions offers practice.
    f.model->setSelectedTab(ProfileTab::learnProgress);
    StatsExportInputs learn;
    learn.initialMode = StatsExportMode::practice;
    learn.practiceSessions = f.model->practice().practiceSessions().toList();
    learn.initialPeriod = ChartScopePeriod::week;
    EXPECT_EQ(f.model->exportContext(), learn);
    // Guards the comparison above: if the model had lost its sessions, two empty lists would have
    // compared equal.
    ASSERT_EQ(idsOf(learn.practiceSessions), QList<QUuid>{practice});

    f.model->setSelectedTab(ProfileTab::practiceStats);
    // Mode and sessions are the same as on the learn tab. The practice tab adds its language,
    // layout and word set, which the learn tab's inputs leave at their defaults.
    StatsExportInputs practiceInputs = learn;
    practiceInputs.initialLanguage = QStringLiteral("en");
    practiceInputs.initialLayoutId = QStringLiteral("qwerty_en");
    practiceInputs.initialContentId = QStringLiteral("en_1k");
    practiceInputs.initialPeriod = ChartScopePeriod::month;
    EXPECT_EQ(f.model->exportContext(), practiceInputs);

    // With learn sessions and a stage chosen: learn, the stage in decimal;
    // the practice tab without practice sessions offers learn.
    f.model->practice().setPracticeSessions({});
    // Nothing but a practice session was stored, so the learn list is empty and value(0) yields a
    // default-built session. That is enough here, since what counts is that the list is no longer
    // empty.
    f.model->learn().setLearnSessions({f.model->learn().learnSessions().value(0)});
    f.model->learn().setLearnLanguageFilter(QStringLiteral("en"));
    f.model->setLearnSelectedStage(12);
    f.model->setSelectedTab(ProfileTab::learnProgress);
    const auto learnOnly = f.model->exportContext();
    ASSERT_TRUE(learnOnly);
    EXPECT_EQ(learnOnly->initialMode, StatsExportMode::learn);
    EXPECT_EQ(learnOnly->initialContentId, QStringLiteral("12"));
    EXPECT_EQ(learnOnly->initialLanguage, QStringLiteral("en"));
    f.model->setSelectedTab(ProfileTab::practiceStats);
    EXPECT_EQ(f.model->exportContext()->initialMode, StatsExportMode::learn);
}

TEST(StatsWindowActions, LearnLanguageAndModeTabs)
{
    WindowFixture f;
    f.save(learnAt(berlinTime(2025, 5, 20, 9), 3, 40, 95, 5, QStringLiteral("de")));
    f.save(learnAt(berlinTime(2025, 5, 21, 9), 3, 40));
    f.save(practiceAt(berlinTime(2025, 5, 22, 9), 40));
    f.s.seal();
    f.load();
    SessionFilterStore& list = f.list();
    ASSERT_EQ(f.model->learn().learnLanguageFilter(), QStringLiteral("en"));
    const auto practiceLanguage = f.model->practice().practiceLanguageFilter();

    // In the first round the session list shows German already, so choosing German must not
    // disturb its layout and lesson filters or its version. In the second it moves from English to
    // German, which drops both filters.
    for (bool alreadyShown : {true, false}) {
        SCOPED_TRACE(alreadyShown);
        list.setLanguageFilter(alreadyShown ? QStringLiteral("de") : QStringLiteral("en"));
        list.setLayoutFilter(QStringLiteral("qwerty_en"));
        list.setLessonFilter(QStringLiteral("3"));
        const qint64 version = list.filterVersion();
        // Puts the learn tab back to English so that the second round has a change to make as
        // well.
        f.model->learn().setLearnLanguageFilter(QStringLiteral("en"));
        f.model->selectLearnLanguage(QStringLiteral("de"));
        EXPECT_EQ(f.model->learn().learnLanguageFilter(), QStringLiteral("de"));
        EXPECT_EQ(f.model->learn().learnLayoutFilter(), QStringLiteral("qwerty_de"));
        EXPECT_EQ(list.languageFilter(), QStringLiteral("de"));
        EXPECT_EQ(list.layoutFilter().has_value(), alreadyShown);
        EXPECT_EQ(list.lessonFilter().has_value(), alreadyShown);
        // Language, layout and lesson all change in the second round, yet the version may go up by
        // just one. Separate steps would count as several changes of the filter.
        EXPECT_EQ(list.filterVersion(), alreadyShown ? version : version + 1);
        EXPECT_EQ(f.model->practice().practiceLanguageFilter(), practiceLanguage);
    }

    // The enumerators are wrapped in ProfileTab so that each pair deduces the class and not the
    // bare enum; the message below needs its rawValue().
    for (const auto& [tab, selected] :
         {std::pair{ProfileTab(ProfileTab::allHistory), false}, std::pair{ProfileTab(ProfileTab::learnProgress), true},
          std::pair{ProfileTab(ProfileTab::practiceStats), true}}) {
        f.model->setSelectedTab(tab);
        EXPECT_EQ(f.model->isModeTabSelected(), selected) << tab.rawValue().toStdString();
    }
}

// A refresh reads the history on a worker while the user deletes a session:
// whichever lands first, the deleted session stays gone from the lists and
// the figures.
TEST(StatsRefreshAfterDelete, ARefreshReadBeforeTheDeleteDoesNotBringTheSessionBack)
{
    enum class Order { readThenDelete, deleteThenRead };
    for (Order order : {Order::readThenDelete, Order::deleteThenRead}) {
        SCOPED_TRACE(order == Order::readThenDelete ? "the refresh started first" : "the delete started first");
        WindowFixture f;
        f.save(practiceAt(berlinTime(2025, 5, 28, 9), 50));
        const QUuid best = f.save(practiceAt(berlinTime(2025, 5, 29, 9), 90));
        f.save(practiceAt(berlinTime(2025, 5, 30, 9), 60));
        f.s.seal();
        f.load();
        const auto shown = [&f, best] {
            return idsOf(f.list().sessions()).contains(best)
                   || idsOf(f.model->practice().practiceSessions()).contains(best);
        };

        if (order == Order::readThenDelete) {
            // refresh() returns the index of the job it queued, or nothing if it queued none. It
            // is dereferenced here because with no deletion running a job is expected.
            const size_t refresh = *f.refresh();
            f.model->deleteSession(best, *f.s.store);
            // The refresh reads while the row is still there, and lands first.
            f.tasks.complete(refresh);
        } else {
            f.model->deleteSession(best, *f.s.store);
            // The refresh reads only once the delete is in.
            EXPECT_EQ(f.refresh(), std::nullopt);
        }
        EXPECT_FALSE(shown());
        // One of three sessions is gone, and with the 90 wpm session deleted the best of 50 and 60
        // is left. The same figures are checked again after the remaining jobs, since a late
        // result could still bring the old ones back.
        EXPECT_EQ(f.model->allHistory().totalSessionCount(), 2);
        EXPECT_EQ(f.model->allHistory().allBestWpm(), 60);

        f.tasks.completeAll();
        EXPECT_FALSE(shown());
        EXPECT_EQ(f.model->allHistory().totalSessionCount(), 2);
        EXPECT_EQ(f.model->allHistory().allBestWpm(), 60);
        EXPECT_EQ(f.model->practice().practiceSessions().size(), 2);
    }
}

// A refresh that read while the user deleted a learn session reads again
// once the row is gone. The stage the deletion rebuilt (and any progress
// assigned since) stays: the second read must not bring back the progress
// the first one was given, which still holds the deleted session's bests.
TEST(StatsRefreshKeepsNewerProgress, AReadAgainAfterADeletionKeepsTheRebuiltStage)
{
    const QString other = QStringLiteral("other");
    struct Case {
        const char* name;
        bool refreshFirst;
        // Before the delete ends the user switches to another profile, whose
        // progress the coordinator hands to the window.
        bool switchMeanwhile;
    };
    const Case cases[] = {
        {"the refresh lands while the delete runs", true, false},
        {"the refresh lands after the delete", false, false},
        {"the refresh lands while the delete runs, then a profile switch", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WindowFixture f;
        f.save(learnAt(berlinTime(2025, 5, 20, 9), 3, 45, 97, 7));
        const SessionResult best = learnAt(berlinTime(2025, 5, 21, 9), 3, 60, 100, 0);
        f.save(best);
        f.save(practiceAt(berlinTime(2025, 5, 22, 9), 50));
        f.s.db->write([&](Connection& db) { f.s.store->ensureProfileRow(db, other); });
        // A session of the other profile on the same track and stage. Its 20 wpm differ from the
        // 45 and 60 of the profile shown, so figures taken from the wrong profile would be
        // noticed.
        EXPECT_TRUE(f.s.store->saveSession(learnAt(berlinTime(2025, 5, 10, 9), 3, 20, 90, 9), other));
        f.s.seal();
        // The coordinator hands the learn engine's progress to the load and
        // to each refresh: the stage's bests are the deleted session's.
        const LearnProgress progress = progressOf();
        f.load(progress);
        const size_t refresh = *f.refresh(std::nullopt, progress);

        f.model->deleteLearnSession(best.id, *f.s.store);
        // Taken right after the call, when stage 3 has been rebuilt from 60 down to 45 wpm. This
        // is the state that both later results must leave in place, unless a profile switch
        // replaces it.
        OptionalLearnProgress expected = f.model->learnProgress();
        ASSERT_TRUE(expected);
        ASSERT_EQ(expected->languageProgress.value(kTrack).bestWpm.value(kStage3), 45);
        // The delete is the last job a deletion queues, so it sits at the end of the list. The
        // index has to be taken before anything else adds a job.
        const size_t deletion = f.tasks.size() - 1;

        f.tasks.complete(c.refreshFirst ? refresh : deletion);
        if (c.switchMeanwhile) {
            f.s.store->setProfileId(other);
            LearnProgress incoming = LearnProgress::defaultProgress(other);
            incoming.languageProgress[kTrack].bestWpm.insert(kStage3, 20);
            f.model->setLearnProgress(incoming);
            expected = incoming;
        }
        f.tasks.complete(c.refreshFirst ? deletion : refresh);
        f.tasks.completeAll();

        ASSERT_TRUE(f.model->learnProgress());
        EXPECT_EQ(bestsOf(f.model->learnProgress()->languageProgress.value(kTrack), kStage3),
                  bestsOf(expected->languageProgress.value(kTrack), kStage3));
        EXPECT_EQ(f.model->learnProgress(), expected);
        EXPECT_EQ(f.model->learn().learnProgress(), expected);
        EXPECT_FALSE(idsOf(f.model->learn().learnSessions()).contains(best.id));
        if (!c.switchMeanwhile) {
            EXPECT_EQ(f.model->allHistory().totalSessionCount(), 2);
        }
    }
}

// At the row limit a deleted learn session's stage is rebuilt from the
// database once the row is gone. The user switches to another profile before
// that: neither profile's course may take figures that are not its own, and
// nothing is written over either progress file. Switched back before the
// rebuild lands, the stage is rebuilt from its own profile's sessions once
// the window holds that profile's progress again.
TEST(StatsDeletionStaysWithItsProfile, AStageRebuiltFromTheDatabaseAfterASwitch)
{
    const QString other = QStringLiteral("other");
    enum class Switch { awayShowingTheOutgoing, awayShowingTheIncoming, awayAndBack, backShowingTheIncoming };
    for (Switch step : {Switch::awayShowingTheOutgoing, Switch::awayShowingTheIncoming, Switch::awayAndBack,
                        Switch::backShowingTheIncoming}) {
        // Indexed by the value of the enumerator, so the order must match the declaration of
        // Switch.
        const char* const names[] = {
            "the outgoing profile's progress is still shown",
            "the incoming profile's progress is shown already",
            "switched back before the rebuild lands",
            "switched back, the other profile's progress still shown",
        };
        SCOPED_TRACE(names[static_cast<int>(step)]);
        WindowFixture f(nullptr, 4);
        f.save(learnAt(berlinTime(2025, 1, 10, 9), 3, 45, 97, 7));
        f.save(learnAt(berlinTime(2025, 1, 11, 9), 3, 30, 99, 4));
        for (int day = 1; day <= 3; ++day)
            f.save(practiceAt(berlinTime(2025, 5, day, 9), 50));
        const SessionResult newest = learnAt(berlinTime(2025, 5, 20, 9), 3, 60, 100, 0);
        f.save(newest);
        // The other profile's own stage-3 session, on the same track.
        f.s.db->write([&](Connection& c) { f.s.store->ensureProfileRow(c, other); });
        EXPECT_TRUE(f.s.store->saveSession(learnAt(berlinTime(2025, 5, 10, 9), 3, 20, 90, 9), other));
        f.s.seal();
        const LearnProgress outgoing = progressOf();
        f.load(outgoing);
        ASSERT_EQ(f.model->learn().learnSessions().size(), 1);

        f.model->deleteLearnSession(newest.id, *f.s.store);
        const size_t deletion = f.tasks.size() - 1;
        // The switch: the store follows the other profile at once; the
        // coordinator hands its progress to the window once it is loaded.
        f.s.store->setProfileId(other);
        LearnProgress incoming = LearnProgress::defaultProgress(other);
        incoming.languageProgress[kTrack].bestWpm.insert(kStage3, 20);
        incoming.languageProgress[kTrack].bestStars.insert(kStage3, 1.0);
        const bool incomingShown = step == Switch::awayShowingTheIncoming || step == Switch::backShowingTheIncoming;
        if (incomingShown)
            f.model->setLearnProgress(incoming);
        // Runs the delete but holds back its result. The store already follows the other profile,
        // yet the row has to go from the profile the deletion was asked for. Switching back below
        // thus falls between the delete and the rebuild.
        f.tasks.runOnWorker(deletion);
        if (step == Switch::awayAndBack || step == Switch::backShowingTheIncoming)
            f.s.store->setProfileId(QStringLiteral("default"));
        HeldTasks::deliver();
        f.tasks.completeAll();

        // Whatever progress the window shows must come through unchanged. The stage is rebuilt in
        // just one of the four steps, where the store and the progress shown both belong to the
        // first profile again: 45 wpm, 99 % and 4 typos from its January sessions.
        LearnProgress expected = incomingShown ? incoming : outgoing;
        if (step == Switch::awayAndBack) {
            LanguageLearnProgress& t = expected.languageProgress[kTrack];
            t.bestStars[kStage3] = 4.0;
            t.bestWpm[kStage3] = 45;
            t.bestAccuracy[kStage3] = 99;
            t.bestTypos[kStage3] = 4;
        }
        ASSERT_TRUE(f.model->learnProgress());
        EXPECT_EQ(bestsOf(f.model->learnProgress()->languageProgress.value(kTrack), kStage3),
                  bestsOf(expected.languageProgress.value(kTrack), kStage3));
        EXPECT_EQ(f.model->learnProgress(), expected);
        if (step == Switch::awayAndBack) {
            EXPECT_EQ(
                bestsOf(f.savedProgress().trackProgress(QStringLiteral("en"), QStringLiteral("qwerty_en")), kStage3),
                bestsOf(expected.languageProgress.value(kTrack), kStage3));
        } else {
            EXPECT_EQ(f.saves.pendingCount(), 0u);
        }
        // Reads through a reader bound to the first profile, because in two of the steps the store
        // still follows the other one and a plain fetch would look there.
        EXPECT_FALSE(onWorker(
            [&] { return f.s.store->readerFor(QStringLiteral("default"))->fetchSession(newest.id).has_value(); }));
    }
}
