#include "HistoryFixture.h"
#include "model/Curriculum.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <limits>

using namespace tavlo;
using namespace tavlo::test;

namespace {

using PracticeBest = SessionStore::PracticeBest;
using LearnStageBest = SessionStore::LearnStageBest;
using StageResult = SessionStore::StageResult;

constexpr qint64 kNoBestTypos = std::numeric_limits<qint64>::max();
const PracticeBest kNoBest{};

}  // namespace

namespace tavlo {

// Failure messages name every field.
std::ostream& operator<<(std::ostream& out, const SessionStore::PracticeBest& b)
{
    auto opt = [&](const auto& v) -> std::ostream& { return v ? (out << *v) : (out << "none"); };
    out << "{wpm " << b.wpm << ", acc " << b.accuracy << ", typos " << b.typos << ", previous ";
    opt(b.previousWpm) << '/';
    opt(b.previousAccuracy) << '/';
    opt(b.previousTypos) << '/';
    opt(b.previousCorrect) << '/';
    return opt(b.previousTyped) << '}';
}

}  // namespace tavlo

namespace {

PracticeBest bestOf(qint64 wpm, double accuracy, qint64 typos)
{
    PracticeBest best;
    best.wpm = wpm;
    best.accuracy = accuracy;
    best.typos = typos;
    return best;
}

PracticeBest withPrevious(PracticeBest best, qint64 wpm, double accuracy, qint64 typos, qint64 correct)
{
    best.previousWpm = wpm;
    best.previousAccuracy = accuracy;
    best.previousTypos = typos;
    best.previousCorrect = correct;
    best.previousTyped = typos + correct;
    return best;
}

QList<StageResult> sortedBySpeed(QList<StageResult> results)
{
    std::sort(results.begin(), results.end(), [](const StageResult& a, const StageResult& b) { return a.wpm < b.wpm; });
    return results;
}

}  // namespace

// The configuration English, 60 s, qwerty_en, en_1k holds P1 (60 wpm, 95 %,
// 5 typos, 600 correct) and P2 an hour later (70, 97, 3, 700), a cancelled
// session at 80 wpm and a zero-speed one two days later, and a session of
// another profile at 99 wpm.
TEST(PersonalBests, PracticeBestAndPreviousSession)
{
    HistoryFixture f;
    const QString p1 = DatabaseUuid::toStored(f.id("P1"));
    const QString p2 = DatabaseUuid::toStored(f.id("P2"));
    struct Case {
        const char* name;
        qint64 targetDuration;
        const char* wordSetId;
        std::optional<QString> excluding;
        std::optional<QDateTime> upTo;
        PracticeBest expected;
    };
    const PracticeBest first = bestOf(60, 95, 5);
    const Case cases[] = {
        {"first session, its own date", 60, "en_1k", std::nullopt, f.date("P1"), first},
        {"first session excluded", 60, "en_1k", p1, f.date("P1"), kNoBest},
        {"a moment before the first", 60, "en_1k", std::nullopt, f.date("P1").addMSecs(-1), kNoBest},
        {"second session, its own date", 60, "en_1k", std::nullopt, f.date("P2"),
         withPrevious(bestOf(70, 97, 3), 60, 95, 5, 600)},
        {"second session excluded", 60, "en_1k", p2, f.date("P2"), withPrevious(first, 60, 95, 5, 600)},
        {"no bound", 60, "en_1k", std::nullopt, std::nullopt, withPrevious(bestOf(70, 97, 3), 60, 95, 5, 600)},
        {"another duration", 30, "en_1k", std::nullopt, std::nullopt, bestOf(70, 93, 6)},
        {"a configuration without sessions", 60, "en_5k", std::nullopt, std::nullopt, kNoBest},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto best = f.read([&](Connection& db) {
            return f.store->fetchPracticeBest(db, QStringLiteral("en"), c.targetDuration, QStringLiteral("qwerty_en"),
                                              QString::fromLatin1(c.wordSetId), c.excluding, c.upTo);
        });
        EXPECT_EQ(best, c.expected);
    }
    EXPECT_EQ(kNoBest.typos, kNoBestTypos);

    // A profile named by the caller wins over the store's ("default").
    const auto other = f.read([&](Connection& db) {
        return f.store->fetchPracticeBest(db, QStringLiteral("en"), 60, QStringLiteral("qwerty_en"),
                                          QStringLiteral("en_1k"), std::nullopt, std::nullopt,
                                          QStringLiteral("second"));
    });
    EXPECT_EQ(other, bestOf(99, 99, 0));
}

TEST(PersonalBests, LearnStageBest)
{
    HistoryFixture f;
    struct Case {
        const char* name;
        const char* language;
        const char* layoutId;
        qint64 stage;
        std::optional<QDateTime> upTo;
        std::optional<LearnStageBest> expected;
    };
    // Stage 3: L2 (30 wpm, 92.5 %, 12 typos), L3 (35, 98.5, 13) and L4 (25,
    // 88.5, 14, no phase id); a cancelled 90-wpm session and another
    // profile's 99. L6 (42, 95.5, 16) has index 3 and the capitals' phase
    // id: the phase decides, as everywhere the course reads a stage.
    const Case cases[] = {
        {"stage 3", "en", "qwerty_en", 3, std::nullopt, LearnStageBest{35, 98.5, 12}},
        {"the capitals, L6 among them", "en", "qwerty_en", 11, std::nullopt, LearnStageBest{42, 95.5, 15}},
        {"stage 3 up to L2", "en", "qwerty_en", 3, f.date("L2"), LearnStageBest{30, 92.5, 12}},
        {"stage 3 before any", "en", "qwerty_en", 3, f.date("L4").addMSecs(-1), std::nullopt},
        {"stage 0 without its zero-speed session", "en", "qwerty_en", 0, std::nullopt, LearnStageBest{20, 90.5, 11}},
        {"another track", "de", "qwertz_de", 1, std::nullopt, LearnStageBest{28, 91.5, 19}},
        {"a stage without sessions", "en", "qwerty_en", 7, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(f.read([&](Connection& db) {
            return f.store->fetchLearnStageBest(db, QString::fromLatin1(c.language), QString::fromLatin1(c.layoutId),
                                                c.stage, c.upTo);
        }),
                  c.expected);
    }
}

// 999 typos is the stored stand-in for "no count": no best in practice, and
// zero in learn.
TEST(PersonalBests, TyposOf999MeanNoBest)
{
    StoreOnMemory s;
    auto session = [](const QString& wordSet, qint64 typos, std::optional<qint64> stage) {
        SessionResult r = resultAt(QDateTime(QDate(2024, 5, 1), QTime(12, 0), Qt::UTC), 50, wordSet, 90);
        r.targetDuration = 30;
        r.incorrectChars = typos;
        r.learnGroupIndex = stage;
        return r;
    };
    ASSERT_TRUE(s.store->saveSession(session(QStringLiteral("en_10k"), 999, std::nullopt)));
    ASSERT_TRUE(s.store->saveSession(session(QStringLiteral("en_5k"), 999, std::nullopt)));
    ASSERT_TRUE(s.store->saveSession(session(QStringLiteral("en_5k"), 4, std::nullopt)));
    ASSERT_TRUE(s.store->saveSession(session(QStringLiteral("learn"), 999, 5)));
    s.db->read([&](Connection& c) {
        auto practice = [&](const char* wordSet) {
            return s.store->fetchPracticeBest(c, QStringLiteral("en"), 30, QStringLiteral("qwerty_en"),
                                              QString::fromLatin1(wordSet), std::nullopt, std::nullopt);
        };
        EXPECT_EQ(practice("en_10k").typos, kNoBestTypos);
        EXPECT_EQ(practice("en_10k").wpm, 50);
        EXPECT_EQ(practice("en_5k").typos, 4);
        EXPECT_EQ(s.store->fetchLearnStageBest(c, QStringLiteral("en"), QStringLiteral("qwerty_en"), 5, std::nullopt),
                  (LearnStageBest{50, 90, 0}));
    });
}

TEST(PersonalBests, StageResultsByPhaseIdThenByIndex)
{
    HistoryFixture f;
    auto results = [&](qint64 stage) {
        return sortedBySpeed(f.read([&](Connection& c) {
            return f.store->fetchStageResults(c, stage, QStringLiteral("en"), QStringLiteral("qwerty_en"));
        }));
    };
    // Stage 11: L5 (capitals, index 11), L6 (capitals, index 3) and L7 (no
    // phase id, index 11).
    EXPECT_EQ(results(11), (QList<StageResult>{{38, 93.5, 17}, {40, 94.5, 15}, {42, 95.5, 16}}));
    // Stage 3: L2 and L3 by phase id and L4 of the old kind by its index; not
    // L6, whose phase id says capitals.
    EXPECT_EQ(results(3), (QList<StageResult>{{25, 88.5, 14}, {30, 92.5, 12}, {35, 98.5, 13}}));
    EXPECT_EQ(results(0), (QList<StageResult>{{18, 86.5, 20}, {20, 90.5, 11}}));
    EXPECT_TRUE(results(16).isEmpty());
    EXPECT_TRUE(f.read([&](Connection& c) {
                     return f.store->fetchStageResults(c, 1, QStringLiteral("en"), QStringLiteral("qwerty_en"));
                 }).isEmpty());
    // The whole track in one read gives every stage's list.
    const auto track = f.read([&](Connection& c) {
        return f.store->fetchTrackStageResults(c, QStringLiteral("en"), QStringLiteral("qwerty_en"));
    });
    ASSERT_EQ(track.size(), Curriculum::finalTestStage + 1);
    for (qint64 stage = 0; stage <= Curriculum::finalTestStage; ++stage)
        EXPECT_EQ(sortedBySpeed(track.at(stage)), results(stage)) << "stage " << stage;
}

TEST(PersonalBests, TrackStageResultsComeSlowestFirstThenAsStored)
{
    // A stage's bests keep the first of equal results, so the order is part
    // of the answer: by speed, equal speeds in the order they were stored
    // (not by date, nor by accuracy).
    StoreOnMemory s;
    const auto save = [&](int day, qint64 wpm, double accuracy) {
        SessionResult r = resultAt(fixtureDay(day), wpm, QStringLiteral("learn"), accuracy);
        r.learnGroupIndex = 5;
        r.curriculumPhaseId = Curriculum::phaseId(5);
        ASSERT_TRUE(s.store->saveSession(r));
    };
    save(-1, 40, 97);
    save(-3, 40, 96);
    save(-2, 30, 99);
    save(-4, 40, 98);
    const auto track = s.db->read([&](Connection& c) {
        return s.store->fetchTrackStageResults(c, QStringLiteral("en"), QStringLiteral("qwerty_en"));
    });
    QList<double> accuracies;
    for (const StageResult& r : track.at(5))
        accuracies.append(r.accuracy);
    EXPECT_EQ(accuracies, (QList<double>{99, 97, 96, 98}));
}
