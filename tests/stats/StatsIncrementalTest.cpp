// The statistics refresh reads only what the store's journal says changed
// and merges it into the rows the window holds: its figures must equal
// those of a full load after any chain of writes.
#include "WindowFixture.h"

#include "model/Curriculum.h"

#include <algorithm>
#include <gtest/gtest.h>

using namespace tavlo;
using namespace tavlo::test;

namespace {

// A practice or learn session whose per-key maps tell it apart.
SessionResult incrementalSession(const QDateTime& at, qint64 wpm, bool learn = false)
{
    SessionResult r =
        learn ? learnAt(at, wpm % 5, wpm) : practiceAt(at, wpm, wpm % 2 ? QStringLiteral("de") : QStringLiteral("en"));
    r.correctByCharacter = {{QStringLiteral("a"), wpm}, {QString(QChar(char16_t(u'a' + wpm % 20))), 3}};
    r.errorsByCharacter = {{QString(QChar(char16_t(u'a' + wpm % 7))), wpm % 4}};
    // Figures whose plain sums round differently in another order.
    r.duration = 30.1 + 0.7 * static_cast<double>(wpm % 9);
    r.accuracy = 80.0 + 0.1 * static_cast<double>(wpm % 7) + 0.001 * static_cast<double>(wpm);
    return r;
}

// Everything an apply hands the window and its tabs, in one comparable text.
QStringList windowFigures(ProfileViewModel& m)
{
    const AllHistoryTabViewModel& all = m.allHistory();
    const PracticeStatsTabViewModel& practice = m.practice();
    const LearnProgressTabViewModel& learn = m.learn();
    // The summary's sums to the last bit: a refresh sums the rows it keeps.
    const auto exact = [](double value) { return QString::number(value, 'g', 17); };
    QStringList out{QString::number(all.totalSessionCount()),
                    exact(all.allTotalTime()),
                    QString::number(all.allBestWpm()),
                    exact(all.allAvgWpm()),
                    exact(all.allAvgAccuracy()),
                    QString::number(all.currentStreak()),
                    QString::number(all.longestStreak()),
                    QString::number(all.activityData().size()),
                    QString::number(all.allChartData() ? all.allChartData()->points.size() : -1),
                    QString::number(all.allChartSource().size()),
                    QString::number(practice.bestWpm()),
                    QString::number(practice.totalPracticeSessions()),
                    QString::number(learn.totalLearnSessions()),
                    QString::number(learn.avgLearnStars()),
                    QString::number(learn.totalLearnTime()),
                    practice.practiceAvailableLanguages().join(u','),
                    practice.practiceAvailableLayouts().join(u','),
                    learn.learnAvailableLanguages().join(u','),
                    learn.learnAvailableLayouts().join(u',')};
    for (const auto& row : practice.practiceSessions())
        out << QStringLiteral("p %1 %2 %3").arg(row.id.toString()).arg(row.wpm).arg(row.errorsByCharacter.size());
    for (const auto& row : learn.learnSessions())
        out << QStringLiteral("l %1 %2").arg(row.id.toString()).arg(row.wpm);
    for (auto it = practice.practiceErrorFrequency().cbegin(); it != practice.practiceErrorFrequency().cend(); ++it)
        out << QStringLiteral("e %1 %2").arg(it.key()).arg(it.value());
    if (const auto& chart = all.allChartData()) {
        for (const ProfileChartPoint& p : chart->points) {
            out << QStringLiteral("c %1 %2 %3 %4 %5 %6")
                       .arg(p.date.toString(Qt::ISODate))
                       .arg(p.medianWpm)
                       .arg(p.p25)
                       .arg(p.p75)
                       .arg(p.sessionCount)
                       .arg(p.avgAccuracy);
        }
    }
    return out;
}

// The figures of a fresh window model's full load of the same store.
QStringList fullLoadFigures(WindowFixture& f)
{
    ProfileViewModel::Dependencies d;
    d.runner = &f.tasks.runner;
    d.clock = &f.now;
    d.calendar = &mondayFirst;
    d.logger = &f.log.logger;
    ProfileViewModel fresh(std::move(d));
    fresh.load(*f.s.store, std::nullopt, KeyboardLayoutDefinition::builtInDefault(), QStringLiteral("en"),
               QStringLiteral("qwerty_en"), 0);
    f.tasks.completeAll();
    return windowFigures(fresh);
}

// `count` sessions an hour apart from 1 May 2025, 09:00, every third a
// learn session; ids newest first.
QList<QUuid> saveIncrementalHistory(WindowFixture& f, int count)
{
    QList<QUuid> ids;
    for (int i = 0; i < count; ++i)
        ids.prepend(f.save(incrementalSession(berlinTime(2025, 5, 1, 9).addSecs(3600 * i), 40 + i, i % 3 == 0)));
    return ids;
}

// The refresh read every row, or summed every row's figures anew.
bool readEveryRow(const QStringList& lines)
{
    return std::any_of(lines.cbegin(), lines.cend(), [](const QString& line) {
        return line.startsWith(QStringLiteral("[STATS] refreshContext: reading every row"))
               || line.startsWith(QStringLiteral("[STATS] refreshContext: summing every row"));
    });
}

}  // namespace

TEST(StatsIncremental, RefreshesAlongAChainOfWritesEqualAFullLoad)
{
    struct Step {
        const char* what;
        std::function<void(WindowFixture&, QList<QUuid>&)> write;
    };
    const QDateTime newest = berlinTime(2025, 5, 2, 9);
    const Step steps[] = {
        {"a new session", [&](WindowFixture& f,
                              QList<QUuid>& ids) { ids.prepend(f.save(incrementalSession(newest.addSecs(600), 90))); }},
        {"the newest deleted through the window",
         [](WindowFixture& f, QList<QUuid>& ids) {
             f.model->deleteSession(ids.takeFirst(), *f.s.store);
             f.tasks.completeAll();
         }},
        {"a session in the past while one among the held goes",
         [](WindowFixture& f, QList<QUuid>& ids) {
             f.save(incrementalSession(berlinTime(2025, 4, 1, 9), 71));
             onWorker([&] {
                 f.s.store->deleteSession(ids.takeAt(4));
                 return true;
             });
         }},
        {"a learn session among the held",
         [](WindowFixture& f, QList<QUuid>& ids) {
             ids.insert(3, f.save(incrementalSession(berlinTime(2025, 5, 2, 3, 30), 72, true)));
         }},
        {"a session replaced with other figures",
         [](WindowFixture& f, QList<QUuid>& ids) {
             // Not at the date of another row: rows of one date may come in
             // either order, and the raw chart's points with them.
             SessionResult r = incrementalSession(berlinTime(2025, 5, 1, 12, 30), 93);
             r.id = ids.at(3);
             f.save(r);
         }},
        {"the newest and the oldest deleted elsewhere",
         [](WindowFixture& f, QList<QUuid>& ids) {
             onWorker([&] {
                 f.s.store->deleteSession(ids.takeFirst());
                 f.s.store->deleteSession(ids.takeLast());
                 return true;
             });
         }},
        {"nothing", [](WindowFixture&, QList<QUuid>&) {}},
    };
    // The store's own limit, and one that cuts the history so a deletion
    // pulls older rows in and an addition pushes the oldest out.
    for (qint64 limit : {qint64(0), qint64(12)}) {
        SCOPED_TRACE(limit);
        WindowFixture f(nullptr, limit);
        QList<QUuid> ids = saveIncrementalHistory(f, 24);
        f.s.seal();
        f.load();
        for (const Step& step : steps) {
            SCOPED_TRACE(step.what);
            step.write(f, ids);
            const StatsSessionList before = f.model->practice().practiceSessions();
            const qsizetype logged = f.log.lines().size();
            ASSERT_TRUE(f.refresh());
            f.tasks.completeAll();
            EXPECT_FALSE(readEveryRow(f.log.lines().mid(logged)));
            EXPECT_FALSE(f.s.store->isStatsDirty());
            const QStringList incremental = windowFigures(*f.model);
            EXPECT_EQ(incremental, fullLoadFigures(f));

            // The rows that stayed are the rows of the lists before, shared:
            // a refresh holds no second copy of them.
            for (const auto& row : f.model->practice().practiceSessions()) {
                const auto old =
                    std::find_if(before.cbegin(), before.cend(), [&row](const auto& b) { return b.id == row.id; });
                if (old != before.cend() && old->wpm == row.wpm) {
                    EXPECT_EQ(&row, &*old) << row.wpm;
                }
            }
        }
    }
}

TEST(StatsIncremental, WhatTheJournalCannotNameIsReadWhole)
{
    const std::function<void(WindowFixture&)> writes[] = {
        // An import, a sync batch or a caller that only knows "stale".
        [](WindowFixture& f) { f.s.store->setStatsDirty(true); },
        // A profile switch.
        [](WindowFixture& f) { f.s.store->bumpReloadToken(); },
        // More writes than the journal keeps.
        [](WindowFixture& f) {
            onWorker([&] {
                for (qsizetype i = 0; i <= SessionStore::kStatsJournalLength; ++i)
                    f.s.store->deleteSession(QUuid::createUuid());
                return true;
            });
        },
    };
    for (const auto& write : writes) {
        WindowFixture f;
        saveIncrementalHistory(f, 9);
        f.s.seal();
        f.load();
        f.save(incrementalSession(berlinTime(2025, 5, 3, 9), 80));
        write(f);
        const qsizetype logged = f.log.lines().size();
        ASSERT_TRUE(f.refresh());
        f.tasks.completeAll();
        EXPECT_TRUE(readEveryRow(f.log.lines().mid(logged)));
        EXPECT_EQ(windowFigures(*f.model), fullLoadFigures(f));
        EXPECT_EQ(f.model->allHistory().totalSessionCount(), 10);
    }

    // The journal itself: saves and deletions in write order, nothing for
    // the generation it is asked at, none across another raise.
    GuardedStore s;
    const quint64 start = s.store->statsDirtyGeneration();
    const SessionResult a = incrementalSession(berlinTime(2025, 5, 1), 50);
    s.save(a);
    s.store->deleteSession(a.id);
    const auto changes = s.store->statsChangesSince(start);
    ASSERT_TRUE(changes);
    EXPECT_EQ(changes->saved, QList<QUuid>{a.id});
    EXPECT_EQ(changes->deleted, QList<QUuid>{a.id});
    const quint64 after = s.store->statsDirtyGeneration();
    EXPECT_TRUE(s.store->statsChangesSince(after)->saved.isEmpty());
    s.store->setStatsDirty(true);
    EXPECT_FALSE(s.store->statsChangesSince(start));
    EXPECT_FALSE(s.store->statsChangesSince(after));
}

TEST(StatsIncremental, TheWorldMovesWhileARefreshIsInFlight)
{
    // A deletion between the refresh's reads and its apply: the deleted
    // session never comes back.
    {
        WindowFixture f;
        const QList<QUuid> ids = saveIncrementalHistory(f, 9);
        f.s.seal();
        f.load();
        f.save(incrementalSession(berlinTime(2025, 5, 3, 9), 80));
        const size_t refresh = *f.refresh();
        f.tasks.runOnWorker(refresh);
        f.model->deleteSession(ids.first(), *f.s.store);
        HeldTasks::deliver();
        f.tasks.completeAll();
        EXPECT_FALSE(idsOf(f.model->practice().practiceSessions()).contains(ids.first()));
        EXPECT_FALSE(idsOf(f.model->learn().learnSessions()).contains(ids.first()));
        EXPECT_EQ(windowFigures(*f.model), fullLoadFigures(f));
    }
    // A profile switch: the old profile's refresh is dropped and the next
    // one reads the new profile whole.
    {
        WindowFixture f;
        saveIncrementalHistory(f, 9);
        f.s.seal();
        f.load();
        f.save(incrementalSession(berlinTime(2025, 5, 3, 9), 80));
        const size_t old = *f.refresh();
        f.tasks.runOnWorker(old);
        f.s.store->setProfileId(QStringLiteral("other"));
        f.s.store->bumpReloadToken();
        const qsizetype logged = f.log.lines().size();
        f.refresh();
        f.tasks.completeAll();
        EXPECT_TRUE(readEveryRow(f.log.lines().mid(logged)));
        EXPECT_EQ(f.model->allHistory().totalSessionCount(), 0);
        EXPECT_TRUE(f.model->practice().practiceSessions().isEmpty());
    }
    // The window model destroyed while its refresh runs: nothing is
    // applied, so the figures stay stale for the next window.
    {
        WindowFixture f;
        saveIncrementalHistory(f, 9);
        f.s.seal();
        f.load();
        f.save(incrementalSession(berlinTime(2025, 5, 3, 9), 80));
        const size_t refresh = *f.refresh();
        f.tasks.runOnWorker(refresh);
        f.model.reset();
        f.tasks.completeAll();
        EXPECT_TRUE(f.s.store->isStatsDirty());
    }
}

TEST(StatsIncremental, AWriteBetweenTwoChunksOfAReadIsHealedByTheNextRefresh)
{
    // The row list is read in chunks of four, one at a time, newest first;
    // after the first chunk a session is saved into a later chunk's range,
    // one of the later chunks loses a row and the first chunk's newest row
    // goes as well.
    std::function<void()> between;
    const SessionStore::ReadChunkRunner oneByOne = [&between](const QList<std::function<void()>>& jobs) {
        for (qsizetype i = 0; i < jobs.size(); ++i) {
            jobs[i]();
            if (i == 0 && between)
                std::exchange(between, {})();
        }
    };
    WindowFixture f(nullptr, 0, [&](SessionStore::Dependencies& d) {
        d.statsReadChunkRows = 4;
        d.readChunkRunner = oneByOne;
    });
    QList<QUuid> ids = saveIncrementalHistory(f, 24);
    f.s.seal();
    QUuid added;
    between = [&] {
        added = f.save(incrementalSession(berlinTime(2025, 5, 1, 9, 30), 77));
        onWorker([&] {
            f.s.store->deleteSession(ids.at(12));
            f.s.store->deleteSession(ids.first());
            return true;
        });
    };
    f.load();
    ASSERT_FALSE(between);

    // The chunks saw two states of the file: the first still has its
    // newest row, the later ones have the new row and not the deleted one.
    const auto held = [&f] {
        return idsOf(f.model->practice().practiceSessions()) + idsOf(f.model->learn().learnSessions());
    };
    EXPECT_TRUE(held().contains(ids.first()));
    EXPECT_TRUE(held().contains(added));
    EXPECT_FALSE(held().contains(ids.at(12)));
    EXPECT_TRUE(f.s.store->isStatsDirty());

    // The journal names all three writes: the refresh reads only them.
    const qsizetype logged = f.log.lines().size();
    ASSERT_TRUE(f.refresh());
    f.tasks.completeAll();
    EXPECT_FALSE(readEveryRow(f.log.lines().mid(logged)));
    EXPECT_FALSE(held().contains(ids.first()));
    EXPECT_FALSE(f.s.store->isStatsDirty());
    EXPECT_EQ(windowFigures(*f.model), fullLoadFigures(f));
}

TEST(StatsIncremental, UpdatedFiguresEqualThoseOfEveryRowFieldForField)
{
    // The store's changes merged into the rows read before, and the figures
    // updated from the rows that left and came, against a full read and
    // computation after each write.
    struct Step {
        const char* what;
        std::function<void(GuardedStore&, QList<QUuid>&, LearnProgress&, Calendar&)> write;
    };
    const Step steps[] = {
        {"a new session",
         [](GuardedStore& s, QList<QUuid>& ids, LearnProgress&, Calendar&) {
             const SessionResult r = incrementalSession(berlinTime(2025, 9, 1, 9), 95);
             s.save(r);
             ids.prepend(r.id);
         }},
        {"one among the rows deleted",
         [](GuardedStore& s, QList<QUuid>& ids, LearnProgress&, Calendar&) { s.store->deleteSession(ids.takeAt(5)); }},
        {"a session in the past", [](GuardedStore& s, QList<QUuid>&, LearnProgress&,
                                     Calendar&) { s.save(incrementalSession(berlinTime(2025, 5, 20, 7), 61, true)); }},
        {"the newest deleted", [](GuardedStore& s, QList<QUuid>& ids, LearnProgress&,
                                  Calendar&) { s.store->deleteSession(ids.takeFirst()); }},
        {"a learn session replaced by a practice one",
         [](GuardedStore& s, QList<QUuid>&, LearnProgress&, Calendar&) {
             const StatsSessionList held = s.store->fetchStatsSessions();
             const auto learn = std::find_if(held.cbegin() + 3, held.cend(),
                                             [](const auto& row) { return row.wordSetId == QLatin1String("learn"); });
             ASSERT_NE(learn, held.cend());
             SessionResult r = incrementalSession(berlinTime(2025, 6, 2, 12), 88);
             r.id = learn->id;
             s.save(r);
         }},
        {"several at once, old and new",
         [](GuardedStore& s, QList<QUuid>& ids, LearnProgress&, Calendar&) {
             s.save(incrementalSession(berlinTime(2025, 9, 2, 9), 77, true));
             s.save(incrementalSession(berlinTime(2025, 5, 1, 9, 30), 55));
             s.store->deleteSession(ids.takeLast());
             s.store->deleteSession(ids.takeAt(2));
         }},
        {"no row, a new course best",
         [](GuardedStore&, QList<QUuid>&, LearnProgress& progress, Calendar&) {
             LanguageLearnProgress& track = progress.languageProgress[QStringLiteral("en|qwerty_en")];
             track.bestWpm.insert(Curriculum::phaseId(track.highestUnlockedGroup), 140);
             track.bestStars.insert(Curriculum::phaseId(2), 2.5);
         }},
        {"no row, weeks that start on Sunday",
         [](GuardedStore&, QList<QUuid>&, LearnProgress&, Calendar& calendar) { calendar = sundayFirst(); }},
        {"a new session in the new calendar",
         [](GuardedStore& s, QList<QUuid>& ids, LearnProgress&, Calendar&) {
             const SessionResult r = incrementalSession(berlinTime(2025, 9, 3, 23, 30), 66);
             s.save(r);
             ids.prepend(r.id);
         }},
    };
    // More than a hundred sessions on more than 93 days, so the chart is one
    // of weeks; then a limit that cuts the rows, so a deletion pulls older
    // rows in and an addition pushes the oldest out.
    for (qint64 limit : {qint64(0), qint64(12)}) {
        SCOPED_TRACE(limit);
        GuardedStore s(nullptr, limit);
        QList<QUuid> ids;
        for (int i = 0; i < 130; ++i) {
            const SessionResult r =
                incrementalSession(berlinTime(2025, 5, 1, 9).addSecs(qint64(i) * 20 * 3600), 40 + i, i % 3 == 0);
            s.save(r);
            ids.prepend(r.id);
        }
        LearnProgress progress = LearnProgress::defaultProgress(QStringLiteral("default"));
        Calendar calendar = mondayFirst();
        quint64 generation = s.store->statsDirtyGeneration();
        StatsSessionList rows = s.store->fetchStatsSessions();
        ProfileLoader::ComputedStats figures = ProfileLoader::computeStats(rows, progress, calendar);
        ASSERT_EQ(figures.allChartData->mode, limit == 0 ? ProfileChartMode::weekly : ProfileChartMode::raw);
        for (const Step& step : steps) {
            SCOPED_TRACE(step.what);
            const Calendar before = calendar;
            step.write(s, ids, progress, calendar);
            const auto changes = s.store->statsChangesSince(generation);
            ASSERT_TRUE(changes);
            generation = s.store->statsDirtyGeneration();
            const ProfileLoader::MergedRows merged = ProfileLoader::mergeChanges(*s.store, rows, *changes);
            const StatsSessionList everyRow = s.store->fetchStatsSessions();
            EXPECT_EQ(idsOf(merged.rows), idsOf(everyRow));
            EXPECT_EQ(merged.rows, everyRow);
            const ProfileLoader::ComputedStats updated =
                ProfileLoader::updateStats(figures, before, merged.rows, merged.changes, progress, calendar);
            EXPECT_EQ(updated, ProfileLoader::computeStats(everyRow, progress, calendar));
            if (merged.changes.isEmpty() && before == calendar) {
                // Nothing was computed again.
                EXPECT_TRUE(updated.practiceSessions.isSharedWith(figures.practiceSessions));
                EXPECT_TRUE(updated.learnSessions.isSharedWith(figures.learnSessions));
            }
            rows = merged.rows;
            figures = updated;
        }
    }
}
