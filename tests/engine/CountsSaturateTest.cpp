// A key's attempts on the course-complete heat map are counted past 2^31
// and held at the largest count, never wrapped: a long course of day-long
// sessions, each within a session's limits, sums to more than an int holds.
#include "RouterFixture.h"

#include "db/SessionStore.h"
#include "model/SessionLimits.h"

#include <gtest/gtest.h>
#include <limits>

using namespace tavlo;
using namespace tavlo::test;

namespace {

// The top of the qint64 range, where adding even one more attempt would overflow a signed sum.
constexpr qint64 kLargestCount = std::numeric_limits<qint64>::max();

using CountsSaturate = RouterFixture;

TEST_F(CountsSaturate, TheCourseCompleteHeatmapCountsEveryAttemptOfACourseOfDayLongSessions)
{
    // The highest count the limits allow one character in a session of kSessionSeconds, so the
    // sessions below sit at the edge of what may be saved.
    const qint64 most = SessionLimits::countLimit(SessionLimits::kSessionSeconds);
    struct Case {
        const char* name;
        CharacterCounts correct;  // of each session
        CharacterCounts errors;
        const char* key;
        qint64 count;
    };
    // Both cases come to 2 * most in a session, over 125 sessions. The first adds the hits and
    // misses of one key; the second folds the capitals E and T into one shift entry.
    const Case cases[] = {
        {"one key typed and missed all day",
         {{QStringLiteral("e"), most}},
         {{QStringLiteral("e"), most}},
         "e",
         125 * 2 * most},
        {"the shift entry over two capitals",
         {{QStringLiteral("E"), most}, {QStringLiteral("T"), most}},
         {},
         "shift",
         125 * 2 * most},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one database and coordinator, so the rows and progress of the previous
        // case go first, or they could add to this one's counts.
        database->write([](Connection& db) { db.execute(QStringLiteral("DELETE FROM sessions")); });
        learn().setCurrentLanguageProgress(LanguageLearnProgress{});
        for (int day = 0; day < 125; ++day) {
            SessionResult r = resultAt(QDateTime(QDate(2024, 1, 1).addDays(day), QTime(0, 0), Qt::UTC), 60,
                                       QStringLiteral("learn"), 50);
            r.language = QStringLiteral("en");
            r.layoutId = QStringLiteral("qwerty_en");
            r.duration = SessionLimits::kSessionSeconds;
            r.learnGroupIndex = Curriculum::numbersStage;
            r.curriculumPhaseId = Curriculum::phaseId(Curriculum::numbersStage);
            r.correctByCharacter = c.correct;
            r.errorsByCharacter = c.errors;
            r.avgTimeByCharacter = {};
            r.bigramCorrect = {};
            r.bigramTotal = {};
            r.bigramAvgMs = {};
            // The failure message is evaluated just when a breach was returned, so dereferencing
            // it there is valid.
            ASSERT_FALSE(SessionLimits::breach(r)) << SessionLimits::breach(r)->toStdString();
            ASSERT_TRUE(coordinator->sessionStore().saveSession(r));
        }
        // The rows were written through the store alone, so the coordinator has to reread the
        // history, and those reads must run before the map is asked for.
        coordinator->refreshAfterInboundSync();
        runLearnReads();

        const SessionCoordinator::CourseCompleteHeatmap map = coordinator->courseCompleteHeatmap();
        EXPECT_EQ(qint64(map.counts.value(QString::fromLatin1(c.key))), c.count);
    }
}

TEST_F(CountsSaturate, TheShiftEntryHoldsAtTheLargestCount)
{
    LanguageLearnProgress track;
    // E already stands at the limit, so adding T's attempts for the shift entry would overflow.
    // The entry has to stop at the limit instead of turning negative.
    track.letterStats.insert(QStringLiteral("E"), LetterMastery{.correct = kLargestCount, .total = kLargestCount});
    track.letterStats.insert(QStringLiteral("T"), LetterMastery{.correct = 1, .total = 2});
    learn().setCurrentLanguageProgress(track);

    const SessionCoordinator::CourseCompleteHeatmap map = coordinator->courseCompleteHeatmap();
    EXPECT_EQ(qint64(map.counts.value(QStringLiteral("E"))), kLargestCount);
    EXPECT_EQ(qint64(map.counts.value(QStringLiteral("shift"))), kLargestCount);
}

}  // namespace
