// The trend cards' one evaluation: everything the five cards show, derived
// from a year of 10,000 sessions (a current period of that size and a
// previous one as large), as the trends section runs it after a reload.
#include "stats/TrendCardsPresenter.h"

#include <QDateTime>
#include <QTimeZone>
#include <QUuid>
#include <benchmark/benchmark.h>

using namespace tavlo;

namespace {

QList<SessionSummary> yearOfSessions(int count, qint64 seed)
{
    QList<SessionSummary> sessions;
    sessions.reserve(count);
    const QDateTime start(QDate(2024, 1, 1), QTime(8, 0), QTimeZone::utc());
    quint64 state = quint64(seed) * 6364136223846793005ULL + 1442695040888963407ULL;
    for (int i = 0; i < count; ++i) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        SessionSummary s;
        s.id = QUuid::createUuid();
        // Newest first, as the store holds them.
        s.date = start.addSecs(qint64(count - i) * 3150);
        s.wpm = 20 + qint64((state >> 33) % 60);
        s.accuracy = 85 + double((state >> 20) % 150) / 10.0;
        s.duration = 30 + double((state >> 40) % 270);
        sessions << s;
    }
    return sessions;
}

void BM_TrendCardsPresent(benchmark::State& state)
{
    TrendCardInputs in;
    in.sessions = yearOfSessions(int(state.range(0)), 1);
    in.prevSessions = yearOfSessions(int(state.range(0)), 2);
    in.rankLetter = QStringLiteral("B");
    in.scoreDelta = 3;
    in.totalTime = 1'650'000;
    in.prevTotalTime = 1'600'000;
    in.avgTimePerDay = 4'520;
    in.avgTimePerDayDelta = 140;
    for (auto _ : state)
        benchmark::DoNotOptimize(TrendCardsPresenter::present(in));
}
BENCHMARK(BM_TrendCardsPresent)->Arg(10'000)->Arg(1'000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
