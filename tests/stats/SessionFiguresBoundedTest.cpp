// A history row that an older version took in with a value past a typist's
// limits (a synced record, a restored archive) is left out of the figures
// that read that value, and the sums over rows saturate instead of wrapping.
#include "WindowFixture.h"

#include "learn/LearnTrackFold.h"
#include "model/Curriculum.h"
#include "stats/models/AllHistoryTabViewModel.h"
#include "stats/models/LearnProgressTabViewModel.h"
#include "stats/models/PracticeStatsTabViewModel.h"

#include <QMetaProperty>
#include <functional>
#include <limits>

using namespace tavlo;
using namespace tavlo::test;

namespace {

constexpr qint64 kInt64Max = std::numeric_limits<qint64>::max();

// The history both sides share: practice in English and German, and three
// learn stages, all in May 2025; made once, so its ids are the same.
QList<SessionResult> makePlainHistory()
{
    QList<SessionResult> rows;
    for (int i = 0; i < 4; ++i) {
        SessionResult r =
            practiceAt(berlinTime(2025, 5, 2 + i, 9), 50 + i, i % 2 ? QStringLiteral("de") : QStringLiteral("en"));
        r.correctByCharacter = {{QStringLiteral("e"), 40 + i}, {QStringLiteral("t"), 30}};
        rows.append(r);
    }
    for (qint64 stage = 0; stage < 3; ++stage) {
        SessionResult r = learnAt(berlinTime(2025, 5, 10 + int(stage), 9), stage, 30 + stage, 97, 2);
        r.curriculumPhaseId = Curriculum::phaseId(stage);
        r.correctByCharacter = {{QStringLiteral("f"), 20}, {QStringLiteral("j"), 25}};
        r.avgTimeByCharacter = {{QStringLiteral("f"), 210.0}};
        r.bigramTotal = {{QStringLiteral("fj"), 8}};
        r.bigramCorrect = {{QStringLiteral("fj"), 7}};
        r.bigramAvgMs = {{QStringLiteral("fj"), 190.0}};
        rows.append(r);
    }
    return rows;
}

const QList<SessionResult>& plainHistory()
{
    static const QList<SessionResult> rows = makePlainHistory();
    return rows;
}

// Every property of a tab model that compares by value (the stores it
// forwards to are objects of their own), by name.
QMap<QString, QVariant> figuresOf(const QObject& model)
{
    QMap<QString, QVariant> figures;
    const QMetaObject* meta = model.metaObject();
    for (int i = QObject::staticMetaObject.propertyCount(); i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        const QMetaType type = property.metaType();
        if ((type.flags() & QMetaType::PointerToQObject) || !type.isEqualityComparable())
            continue;
        figures.insert(QString::fromLatin1(property.name()), property.read(&model));
    }
    return figures;
}

void expectSameFigures(const QObject& withRow, const QObject& without, const QStringList& apart = {})
{
    QMap<QString, QVariant> a = figuresOf(withRow);
    QMap<QString, QVariant> b = figuresOf(without);
    ASSERT_EQ(a.keys(), b.keys());
    for (const QString& name : apart) {
        ASSERT_TRUE(a.remove(name)) << name.toStdString();
        b.remove(name);
    }
    for (auto it = a.cbegin(); it != a.cend(); ++it)
        EXPECT_TRUE(it.value() == b.value(it.key()))
            << withRow.metaObject()->className() << "::" << it.key().toStdString();
}

// The statistics window of a history, loaded.
struct LoadedWindow {
    WindowFixture f;
    explicit LoadedWindow(const QList<SessionResult>& rows, const LearnProgress& progress)
    {
        for (const SessionResult& r : rows)
            f.save(r);
        f.s.seal();
        f.load(progress);
    }
    LearnTrackFold rebuildFold() const
    {
        return onWorker(
            [this] { return readLearnTrackFold(*f.s.store, QStringLiteral("en"), QStringLiteral("qwerty_en")); });
    }
};

// A row twinning one of the history with one value past its limit, and the
// row as the reads take it: none (left out), or the twin with the value's
// map read as empty. `totals`: the history's totals take the row as read
// (they see no text or typo count, and keep such a row); `rebuild`: so does
// the learn rebuild (it sees no duration).
struct BadRow {
    const char* name;
    std::function<void(SessionResult&)> edit;
    std::function<void(SessionResult&)> asRead;  // none: left out
    bool totals;
    bool rebuild;
};

// Each case's row twins a practice and a learn row of the history: every
// figure of a read that takes the value is that of the history holding the
// row as read.
void expectAsRead(const QList<BadRow>& cases)
{
    LearnProgress progress = LearnProgress::defaultProgress(QStringLiteral("default"));
    progress.languageProgress[QStringLiteral("en|qwerty_en")].bestStars.insert(QStringLiteral("letter_g0"), 3.5);
    const LoadedWindow clean(plainHistory(), progress);
    for (const BadRow& bad : cases) {
        for (const bool learn : {false, true}) {
            SCOPED_TRACE(std::string(bad.name) + (learn ? " (learn)" : " (practice)"));
            SessionResult row = plainHistory().at(learn ? 5 : 1);
            row.id = QUuid::createUuid();
            SessionResult kept = row;
            bad.edit(row);
            QList<SessionResult> rows = plainHistory();
            rows.append(row);
            const LoadedWindow dirty(rows, progress);
            std::unique_ptr<LoadedWindow> read;
            if (bad.asRead) {
                bad.asRead(kept);
                QList<SessionResult> keptRows = plainHistory();
                keptRows.append(kept);
                read = std::make_unique<LoadedWindow>(keptRows, progress);
            }
            const LoadedWindow& expected = read ? *read : clean;

            // The Learn tab's session count is the totals'.
            const QStringList fromTotals = bad.totals ? QStringList() : QStringList{"totalLearnSessions"};
            expectSameFigures(dirty.f.model->practice(), expected.f.model->practice());
            expectSameFigures(dirty.f.model->learn(), expected.f.model->learn(), fromTotals);
            if (bad.totals)
                expectSameFigures(dirty.f.model->allHistory(), expected.f.model->allHistory());
            if (bad.rebuild) {
                EXPECT_EQ(dirty.rebuildFold(), expected.rebuildFold());
            }
        }
    }
}

}  // namespace

TEST(SessionFiguresBounded, AStoredRowWithAFigureOrTextPastItsLimitIsLeftOutOfTheReadsThatTakeIt)
{
    expectAsRead({
        {"wpm 10^6", [](SessionResult& r) { r.wpm = 1'000'000; }, {}, true, true},
        {"duration 1e308 s", [](SessionResult& r) { r.duration = 1e308; }, {}, true, false},
        {"wpm 2^63-1", [](SessionResult& r) { r.wpm = kInt64Max; }, {}, true, true},
        {"typos 2^63-1", [](SessionResult& r) { r.incorrectChars = kInt64Max; }, {}, false, true},
        {"language code of 100,000 characters",
         [](SessionResult& r) { r.language = QString(100'000, QLatin1Char('x')); },
         {},
         false,
         true},
    });
}

TEST(SessionFiguresBounded, AStoredMapWithAnEntryPastItsLimitReadsAsEmpty)
{
    const auto clearCorrect = [](SessionResult& r) { r.correctByCharacter.clear(); };
    expectAsRead({
        {"letter count -5", [](SessionResult& r) { r.errorsByCharacter[QStringLiteral("t")] = -5; },
         [](SessionResult& r) { r.errorsByCharacter.clear(); }, true, true},
        {"letter count 2^63-1", [](SessionResult& r) { r.correctByCharacter[QStringLiteral("e")] = kInt64Max; },
         clearCorrect, true, true},
        {"letter key of 100,000 characters",
         [](SessionResult& r) { r.correctByCharacter.insert(QString(100'000, QLatin1Char('k')), 3); }, clearCorrect,
         true, true},
        {"letter 1e308 ms slow", [](SessionResult& r) { r.avgTimeByCharacter[QStringLiteral("f")] = 1e308; },
         [](SessionResult& r) { r.avgTimeByCharacter.clear(); }, true, true},
        {"pair count 2^63-1", [](SessionResult& r) { r.bigramTotal[QStringLiteral("fj")] = kInt64Max; },
         [](SessionResult& r) { r.bigramTotal.clear(); }, true, true},
    });
}

TEST(SessionFiguresBounded, TheLearnJourneyLeavesOutARowOfImpossibleCharacters)
{
    LearnProgress progress = LearnProgress::defaultProgress(QStringLiteral("default"));
    const LoadedWindow clean(plainHistory(), progress);
    QList<SessionResult> rows = plainHistory();
    for (int i = 0; i < 2; ++i) {
        SessionResult r = rows.at(5);
        r.id = QUuid::createUuid();
        r.correctChars = kInt64Max;
        rows.append(r);
    }
    const LoadedWindow dirty(rows, progress);
    const auto journey = [](const LoadedWindow& w) {
        return onWorker(
            [&] { return w.f.s.db->read([&](Connection& c) { return w.f.s.store->fetchLearnJourneyStats(c); }); });
    };
    EXPECT_EQ(journey(dirty), journey(clean));
}

// The figures' own sums, given rows no read would hand them: at the top of
// the range they stay there.
TEST(SessionFiguresBounded, SumsOverRowsSaturate)
{
    const auto statsRow = [](bool learn, qint64 wpm, qint64 count) {
        SessionStore::StatsSession s;
        s.id = QUuid::createUuid();
        s.date = berlinTime(2025, 5, 2);
        s.wpm = wpm;
        s.accuracy = 95;
        s.duration = 60;
        s.targetDuration = 60;
        s.language = QStringLiteral("en");
        s.layoutId = QStringLiteral("qwerty_en");
        s.wordSetId = learn ? QStringLiteral("learn") : QStringLiteral("en_1k");
        if (learn)
            s.learnGroupIndex = 0;
        s.correctByCharacter = FlatCharacterCounts::fromSortedEntries({{QStringLiteral("e"), count}});
        s.errorsByCharacter = FlatCharacterCounts::fromSortedEntries({{QStringLiteral("e"), count}});
        return s;
    };
    const qint64 half = kInt64Max / 2 + 1;
    const StatsSessionList practice(
        QList<SessionStore::StatsSession>{statsRow(false, half, half), statsRow(false, half, half)});
    const auto p = PracticeStatsTabViewModel::computeFigures(practice, std::nullopt, std::nullopt, mondayFirst());
    EXPECT_EQ(p.avgWpm, double(kInt64Max) / 2);
    EXPECT_EQ(p.sampleCountsByLetter.value(QStringLiteral("e")), kInt64Max);
    EXPECT_EQ(p.wordSets.aggregates.value(QStringLiteral("en_1k")).avgWpm, double(kInt64Max) / 2);

    const StatsSessionList learn(QList<SessionStore::StatsSession>{statsRow(true, half, 1), statsRow(true, half, 1)});
    const auto l =
        LearnProgressTabViewModel::computeFigures(learn, std::nullopt, std::nullopt, std::nullopt, mondayFirst());
    EXPECT_EQ(l.avgWpm, double(kInt64Max) / 2);

    SessionStore::LearnRebuildSession fold;
    fold.learnGroupIndex = 0;
    fold.wpm = 30;
    fold.accuracy = 97;
    fold.correctByCharacter = {{QStringLiteral("f"), half}};
    fold.bigramTotal = {{QStringLiteral("fj"), half}};
    const LearnTrackFold folded = foldLearnTrack(QList<SessionStore::LearnRebuildSession>{fold, fold});
    EXPECT_EQ(folded.letterStats.value(QStringLiteral("f")).total, kInt64Max);
    EXPECT_EQ(folded.bigramStats.value(QStringLiteral("fj")).total, kInt64Max);

    const SessionPointList points = {{berlinTime(2025, 5, 2), half, 95, 60}, {berlinTime(2025, 5, 3), half, 95, 60}};
    const auto year = AllHistoryTabViewModel::computeYearAggregates(2025, points, {}, mondayFirst(), QDate(2025, 6, 1));
    EXPECT_EQ(year.avgWpm, double(kInt64Max) / 2);
}
