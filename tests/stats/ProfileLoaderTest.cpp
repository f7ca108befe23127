/*
 * Checks how a profile's history is loaded from the session store and how its statistics are
 * worked out. The loading tests run ProfileLoader::load on a worker against a store they have
 * filled or left without tables, and compare the returned bundle and the log lines. The remaining
 * tests call the calculations directly on hand-built rows and course progress. Stored sessions
 * give the counts, streaks and charts, while the course progress adds the learn figures and can
 * raise the all-time best.
 */
#include "StatsTestSupport.h"

#include "stats/models/ProfileLoader.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

using namespace tavlo;
using namespace tavlo::test;

namespace {

using StatsSession = SessionStore::StatsSession;

// The history of "default": three sessions a day at 09:00, 12:00 and 15:00 on
// 5 to 14 November 2023 but the 9th (the store's clock reads the 14th, 23:13
// in Berlin), cycling through a practice set, the course, a practice set
// named "Learn" and a custom text, in English and German; one cancelled
// session and one at 0 wpm; one session of "second".
struct LoaderFixture {
    GuardedStore s;
    QList<QUuid> completedNewestFirst;
    QList<QDateTime> activeDays;

    LoaderFixture()
    {
        const QStringList wordSets = {QStringLiteral("en_1k"), QStringLiteral("learn"), QStringLiteral("Learn"),
                                      QStringLiteral("custom_AB12")};
        int n = 0;
        for (int day = 5; day <= 14; ++day) {
            if (day == 9)
                continue;
            activeDays << berlinTime(2023, 11, day, 0);
            for (int hour : {9, 12, 15}) {
                // The speed rises by one with each session, from 30 to 56 over the 27 of them, so
                // the best speed is that of the newest. The loop saves in time order, which is why
                // prepending the ids gives newest first.
                SessionResult r = resultAt(berlinTime(2023, 11, day, hour).toUTC(), 30 + n,
                                           wordSets[n % wordSets.size()], 90 + n % 10);
                r.language = n % 2 ? QStringLiteral("de") : QStringLiteral("en");
                s.save(r);
                completedNewestFirst.prepend(r.id);
                ++n;
            }
        }
        // The excluded rows get telling values: 99 wpm here and 120 for the other profile would
        // both beat the real best of 56 if they leaked into the figures.
        SessionResult cancelled = resultAt(berlinTime(2023, 11, 14, 18).toUTC(), 99);
        cancelled.cancelled = true;
        s.save(cancelled);
        s.save(resultAt(berlinTime(2023, 11, 14, 19).toUTC(), 0));
        // Later saves go to whichever profile is set on the store, so the second profile gets its
        // row first, and "default" is set again afterwards for the tests to load.
        s.db->write([&](Connection& c) { s.store->ensureProfileRow(c, QStringLiteral("second")); });
        s.store->setProfileId(QStringLiteral("second"));
        s.save(resultAt(berlinTime(2023, 11, 14, 20).toUTC(), 120));
        s.store->setProfileId(QStringLiteral("default"));
        s.seal();
    }
};

// Runs one load with a page size of 25 and waits for its result. The context holds plain pointers
// and the lambda captures by reference, so everything they point to has to outlive the call.
ProfileLoader::Bundle loadOnWorker(const SessionStore& store, const std::optional<LearnProgress>& progress,
                                   LiveLog& log, const Clock& clock)
{
    ProfileLoader::Context context;
    context.logger = &log.logger;
    context.clock = &clock;
    context.calendar = &mondayFirst;
    return onWorker([&] { return ProfileLoader::load(store, progress, 25, context); });
}

// Dates default to one fixed moment, for tests in which order plays no part. Each call makes a new
// id, so two rows with the same values still compare as different sessions.
StatsSession row(const QString& wordSetId, qint64 wpm, const QDateTime& date = berlinTime(2025, 5, 1, 9),
                 double duration = 60)
{
    StatsSession s;
    s.id = QUuid::createUuid();
    s.date = date;
    s.wpm = wpm;
    s.accuracy = 95;
    s.duration = duration;
    s.wordSetId = wordSetId;
    return s;
}

// The keys of bestWpm are phase names such as "letter_g2", and highestUnlockedGroup decides which
// of them is looked up.
LanguageLearnProgress track(qint64 highestUnlockedGroup, QMap<QString, qint64> bestWpm,
                            QMap<QString, LetterMastery> letters = {}, QMap<QString, double> stars = {})
{
    LanguageLearnProgress t;
    t.highestUnlockedGroup = highestUnlockedGroup;
    t.bestWpm = std::move(bestWpm);
    t.letterStats = std::move(letters);
    t.bestStars = std::move(stars);
    return t;
}

// An average time of 0 or a total of 0 stands for no measurement; the course figures below skip
// such values.
LetterMastery mastery(qint64 correct, qint64 total, double avgTimeMs)
{
    LetterMastery m;
    m.correct = correct;
    m.total = total;
    m.avgTimeMs = avgTimeMs;
    return m;
}

// Tracks are keyed by language and layout, as in "en|qwerty_en". QMap keeps its keys sorted, so
// tracks are visited in that order whatever the order of insertion.
LearnProgress progressOf(QMap<QString, LanguageLearnProgress> tracks)
{
    LearnProgress p;
    p.languageProgress = std::move(tracks);
    return p;
}

}  // namespace

TEST(ProfileLoader, BundleHoldsTheProfilesCompletedHistory)
{
    LoaderFixture f;
    LiveLog log;
    log.start();
    // 75 lies between the profile's own best of 56 and the 99 and 120 of the excluded rows, so the
    // expected best can come only from the course.
    const LearnProgress progress =
        progressOf({{QStringLiteral("en|qwerty_en"), track(2, {{QStringLiteral("letter_g2"), 75}})}});

    const ProfileLoader::Bundle bundle = loadOnWorker(*f.s.store, progress, log, f.s.clock);

    EXPECT_FALSE(bundle.readFailed);
    EXPECT_EQ(idsOf(bundle.allStats), f.completedNewestFirst);
    // One page of 25 is shorter than the 27 completed sessions, so this also shows where the first
    // page is cut.
    EXPECT_EQ(idsOf(bundle.initialSessions), f.completedNewestFirst.first(25));
    EXPECT_EQ(bundle.summary.totalSessions, 27);
    // Every fourth session is "learn", starting with the second: n = 1, 5, ..., 25 makes seven.
    // Matching without regard to case would count "Learn" too.
    EXPECT_EQ(bundle.summary.learnSessions, 7);  // "Learn" is a practice set
    // The summary covers stored sessions only, so it stays at 56 while the computed best further
    // down takes the course into account.
    EXPECT_EQ(bundle.summary.bestWpm, 56);
    EXPECT_EQ(bundle.activity.keys(), f.activeDays);
    // The gap on the 9th splits the history into four days and five. The later run reaches the day
    // of the store's clock, so it is both the current and the longest streak.
    EXPECT_EQ(bundle.currentStreak, 5);  // 10 to 14 November
    EXPECT_EQ(bundle.longestStreak, 5);
    EXPECT_EQ(bundle.languages, (QStringList{QStringLiteral("de"), QStringLiteral("en")}));
    EXPECT_EQ(bundle.computed, ProfileLoader::computeStats(bundle.allStats, progress, mondayFirst()));
    EXPECT_EQ(bundle.computed.learnSessions.size(), 7);
    EXPECT_EQ(bundle.computed.allBestWpm, 75);  // the course's best beats every practice row

    // The counts in the first line are wider than the bundle: 29 rows are the 27 completed ones
    // plus the cancelled and the 0 wpm session, 28 leaves out only the latter, and 30 adds the
    // other profile's row.
    EXPECT_EQ(log.lines(),
              (QStringList{QStringLiteral("[STATS] ProfileLoader.load start: profileId=default rowsForProfile=29 "
                                          "(wpm>0: 28) totalAllProfiles=30"),
                           QStringLiteral("[STATS] ProfileLoader.load done: profileId=default allStats=27 "
                                          "totalSessions=27 learnSessions=7 languages=2 initialSessions=25")}));
}

TEST(ProfileLoader, EveryReadFailingGivesTheDefaultsAndSaysSo)
{
    // The database has no sessions table, so every query fails. Each part of the bundle must then
    // fall back to its default without stopping the rest of the load.
    GuardedStore s(unmigratedDatabase());
    s.seal();
    LiveLog log;
    const LearnProgress progress =
        progressOf({{QStringLiteral("en|qwerty_en"),
                     track(0, {{QStringLiteral("letter_g0"), 40}}, {{QStringLiteral("a"), mastery(9, 10, 200)}})}});

    // While the live log is off its lines go nowhere.
    loadOnWorker(*s.store, progress, log, s.clock);
    EXPECT_TRUE(log.logger.logLines().isEmpty());

    log.start();
    // Created after the first load, so it captures the debug lines of the second one only.
    LogCapture capture;
    const ProfileLoader::Bundle bundle = loadOnWorker(*s.store, progress, log, s.clock);

    EXPECT_TRUE(bundle.readFailed);
    EXPECT_TRUE(bundle.allStats.isEmpty());
    EXPECT_EQ(bundle.summary, SessionStore::SummaryStats{});
    EXPECT_TRUE(bundle.activity.isEmpty());
    EXPECT_EQ(bundle.currentStreak, 0);
    EXPECT_EQ(bundle.longestStreak, 0);
    EXPECT_TRUE(bundle.languages.isEmpty());
    EXPECT_TRUE(bundle.initialSessions.isEmpty());
    // The learn figures still come from the progress; the all-time best
    // needs rows.
    EXPECT_EQ(bundle.computed.learnAccuracyByLetter.value(QStringLiteral("a")), 90);
    // The course holds 40 for "letter_g0", yet without rows the best stays 0. The same progress
    // does give "a" its accuracy, 9 of 10 or 90.
    EXPECT_EQ(bundle.computed.allBestWpm, 0);

    const QStringList lines = log.lines();
    // Stops the test here if the count is off, since the lines are read by index below.
    ASSERT_EQ(lines.size(), 3) << lines.join(QLatin1Char('\n')).toStdString();
    const QString failed =
        QString::fromUtf8("[STATS] ProfileLoader.load start: profileId=default \u2014 diagCount FAILED: ");
    EXPECT_TRUE(lines[0].startsWith(failed)) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].contains(QLatin1String("no such table: sessions"))) << lines[0].toStdString();
    EXPECT_EQ(lines[1], QStringLiteral("[STATS] ProfileLoader.load done: profileId=default allStats=0 totalSessions=0 "
                                       "learnSessions=0 languages=0 initialSessions=0"));
    EXPECT_EQ(lines[2], QString::fromUtf8("[STATS] \u26a0\ufe0f totalSessions=0 \u2014 Stats will show empty state. "
                                          "Check profileId mismatch or wpm=0 filter."));

    QStringList debug;
    for (const auto& line : capture.lines(QStringLiteral("com.tavlo.ProfileLoader")))
        debug << line.message;
    // The debug log hides the profile id, while the live log above spells it out.
    EXPECT_EQ(debug, (QStringList{QStringLiteral("ProfileLoader.load start: profileId=<private>"),
                                  QStringLiteral("ProfileLoader.load done: profileId=<private>, allStats=0, "
                                                 "summary.totalSessions=0, languages=0, initialSessions=0")}));
}

TEST(ProfileLoader, ComputeStatsSplitsRowsAndReadsTheCourse)
{
    // No rows, no progress: the empty value.
    EXPECT_EQ(ProfileLoader::computeStats({}, std::nullopt, mondayFirst()), ProfileLoader::ComputedStats::empty());

    // No rows, but a progress: the learn figures, no best, no chart. The
    // best track's accuracy wins only when strictly higher; a letter never
    // typed right anywhere gets none; the speed of the last track in key
    // order stays.
    const LearnProgress progress = progressOf({
        {QStringLiteral("de|qwertz_de"),
         track(4, {{QStringLiteral("letter_g10"), 70}, {QStringLiteral("letter_g4"), 99}},
               {{QStringLiteral("a"), mastery(8, 10, 300)},
                {QStringLiteral("q"), mastery(0, 4, 500)},
                {QStringLiteral("z"), mastery(0, 0, 900)}},
               {{QStringLiteral("letter_g0"), 3}, {QStringLiteral("letter_g1"), 0}})},
        {QStringLiteral("en|qwerty_en"),
         track(12, {{QStringLiteral("letter_g10"), 80}},
               {{QStringLiteral("a"), mastery(6, 10, 250)}, {QStringLiteral("q"), mastery(0, 2, 0)}},
               {{QStringLiteral("letter_g0"), 2}})},
    });
    const auto fromProgress = ProfileLoader::computeStats({}, progress, mondayFirst());
    // Phases with 0 stars are not counted: (3 + 2) / 2 = 2.5 over both tracks. Counting the 0
    // would give 5 / 3.
    EXPECT_DOUBLE_EQ(fromProgress.avgLearnStars, 2.5);
    // The German track has 8 of 10 right for "a" and the English one 6 of 10, so 80 stays although
    // the lower value is read later.
    EXPECT_EQ(fromProgress.learnAccuracyByLetter, (QMap<QString, double>{{QStringLiteral("a"), 80.0}}));
    // For "a" the later track's 250 replaces 300. For "q" the later average is 0, which does not
    // overwrite 500. "z" has a time but no strokes, so it is left out.
    EXPECT_EQ(fromProgress.learnSpeedByLetter,
              (QMap<QString, double>{{QStringLiteral("a"), 250.0}, {QStringLiteral("q"), 500.0}}));
    EXPECT_EQ(fromProgress.allBestWpm, 0);
    EXPECT_FALSE(fromProgress.allChartData.has_value());

    // Newest first in, split in input order; "Learn" and custom texts are
    // practice. Highest groups 4 and 12 look up letter_g10 in both tracks.
    const QList<StatsSession> rows = {
        row(QStringLiteral("learn"), 30, berlinTime(2025, 5, 3, 9), 50),
        row(QStringLiteral("Learn"), 60, berlinTime(2025, 5, 2, 9)),
        row(QStringLiteral("custom_AB12"), 70, berlinTime(2025, 5, 2, 8)),
        row(QStringLiteral("learn"), 20, berlinTime(2025, 5, 1, 9), 40),
    };
    const auto stats = ProfileLoader::computeStats(rows, progress, mondayFirst());
    // Comparing whole rows also checks that each half keeps the newest-first order of the input.
    EXPECT_EQ(stats.learnSessions, (QList<StatsSession>{rows[0], rows[3]}));
    EXPECT_EQ(stats.practiceSessions, (QList<StatsSession>{rows[1], rows[2]}));
    EXPECT_DOUBLE_EQ(stats.totalLearnTime, 90);
    // The furthest group, 12, is capped to "letter_g10", where the tracks hold 70 and 80; the best
    // practice row has 70. The 99 under "letter_g4" does not count, because one phase is used for
    // all tracks.
    EXPECT_EQ(stats.allBestWpm, 80);
    ASSERT_TRUE(stats.allChartData.has_value());
    QList<QDateTime> dates;
    for (const ProfileChartPoint& p : stats.allChartData->points)
        dates << p.date;
    // The chart needs oldest first, so the input order is reversed, learn and practice rows
    // together.
    EXPECT_EQ(dates, (QList<QDateTime>{rows[3].date, rows[2].date, rows[1].date, rows[0].date}));

    // Only learn rows: the course's best, and the chart of those rows.
    const QList<StatsSession> learnOnly = {rows[0], rows[3]};
    // Learn rows are enough to let the course's best count; no practice session is needed for
    // that.
    const auto learn = ProfileLoader::computeStats(learnOnly, progress, mondayFirst());
    EXPECT_TRUE(learn.practiceSessions.isEmpty());
    EXPECT_EQ(learn.allBestWpm, 80);
    EXPECT_EQ(learn.allChartData->points.size(), 2);
}

TEST(ProfileLoader, AllTimeBestTakesOnePhaseForEveryTrack)
{
    // 65 is the best of these rows, so a case that expects 65 is one where the course adds nothing
    // higher.
    const QList<StatsSession> practice = {row(QStringLiteral("en_1k"), 50), row(QStringLiteral("Learn"), 65)};
    struct Case {
        const char* name;
        std::optional<LearnProgress> progress;
        qint64 best;
    };
    // The highest unlocked group over all tracks names a single phase. Group 14 is capped to
    // "letter_g10", so 90 counts and the 120 under "phase_numbers" does not. Group -1 gives
    // "idx_-1" and its 77, not the 99 of "letter_g0". Groups 2 and 3 give "letter_g3", whose 30
    // loses to the practice rows; the track without that phase adds nothing.
    const Case cases[] = {
        {"no progress", std::nullopt, 65},
        {"no tracks: letter_g0 of none", progressOf({}), 65},
        {"capped at the last letter group",
         progressOf({{QStringLiteral("a|x"),
                      track(14, {{QStringLiteral("letter_g10"), 90}, {QStringLiteral("phase_numbers"), 120}})}}),
         90},
        {"a negative group names idx_",
         progressOf(
             {{QStringLiteral("a|x"), track(-1, {{QStringLiteral("idx_-1"), 77}, {QStringLiteral("letter_g0"), 99}})}}),
         77},
        {"the furthest track's phase, looked up in every track",
         progressOf({{QStringLiteral("a|x"), track(2, {{QStringLiteral("letter_g2"), 40}})},
                     {QStringLiteral("b|y"), track(3, {{QStringLiteral("letter_g3"), 30}})}}),
         65},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ProfileLoader::allTimeBestWpm(practice, c.progress), c.best) << c.name;
    // With neither rows nor progress the maximum starts from 0.
    EXPECT_EQ(ProfileLoader::allTimeBestWpm({}, std::nullopt), 0);
}

TEST(ProfileLoader, ErrorFrequencyAndLetterStats)
{
    // The two rows are of different kinds, practice and learn: both calculations take whatever
    // rows they are given and do not split them.
    StatsSession first = row(QStringLiteral("en_1k"), 40);
    first.errorsByCharacter = {{QStringLiteral("a"), 3}, {QStringLiteral("b"), 2}, {QStringLiteral("c"), 0}};
    first.correctByCharacter = {{QStringLiteral("a"), 7}, {QStringLiteral("d"), 5}};
    StatsSession second = row(QStringLiteral("learn"), 40);
    second.errorsByCharacter = {{QStringLiteral("a"), 1}, {QStringLiteral("e"), 3}};
    second.correctByCharacter = {{QStringLiteral("a"), 9}, {QStringLiteral("f"), 0}};

    // Error sums are scaled by the largest one: "a" has 3 + 1 = 4, "b" 2 and "e" 3, which gives
    // 1.0, 0.5 and 0.75. "c" was listed with 0 errors and stays, while "d" and "f" have no error
    // entry and do not appear.
    EXPECT_EQ(ProfileLoader::errorFrequency({first, second}), (QMap<QString, double>{{QStringLiteral("a"), 1.0},
                                                                                     {QStringLiteral("b"), 0.5},
                                                                                     {QStringLiteral("c"), 0.0},
                                                                                     {QStringLiteral("e"), 0.75}}));
    // Zero counts alone leave no largest sum to divide by, so the result is empty, the same as for
    // no rows.
    StatsSession clean = row(QStringLiteral("en_1k"), 40);
    clean.errorsByCharacter = {{QStringLiteral("a"), 0}, {QStringLiteral("b"), 0}};
    EXPECT_TRUE(ProfileLoader::errorFrequency({clean}).isEmpty());
    EXPECT_TRUE(ProfileLoader::errorFrequency({}).isEmpty());

    // Accuracy is a fraction here: "a" has 7 + 9 correct and 3 + 1 wrong, so 16 / 20 = 0.8. A
    // letter found in only one of the maps counts as 0 in the other, giving "d" 1.0 and "b" 0.0.
    // "c" and "f" have no strokes at all and are left out.
    const auto [accuracy, samples] = ProfileLoader::letterStats({first, second});
    EXPECT_EQ(accuracy, (QMap<QString, double>{{QStringLiteral("a"), 0.8},
                                               {QStringLiteral("b"), 0.0},
                                               {QStringLiteral("d"), 1.0},
                                               {QStringLiteral("e"), 0.0}}));
    // Samples are correct strokes plus errors, and both maps hold the same letters.
    EXPECT_EQ(
        samples,
        (QMap<QString, qint64>{
            {QStringLiteral("a"), 20}, {QStringLiteral("b"), 2}, {QStringLiteral("d"), 5}, {QStringLiteral("e"), 3}}));
}
