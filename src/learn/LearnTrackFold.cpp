// The rows' side of a learn track's rebuild: letter and pair figures and
// stage bests from the stored sessions, folded one after another or, while
// the read decodes them, a chunk per pool thread.

#include "learn/LearnTrackFold.h"

#include "learn/LearnEngine.h"
#include "model/Curriculum.h"
#include "model/LearnCourse.h"
#include "platform/Numeric.h"

#include <QHash>
#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

namespace tavlo {
namespace {

// The weight of each newer session in a moving average time.
constexpr double kNewTimeWeight = 0.1;

double movingTime(double average, double time)
{
    return average == 0 ? time : kNewTimeWeight * time + (1 - kNewTimeWeight) * average;
}

// A row's map walked in key order, whichever form it came in.
template <typename Value, typename Each>
void forEachEntry(const QMap<QString, Value>& map, Each each)
{
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        each(it.key(), it.value());
}

template <typename Value, typename Each>
void forEachEntry(const QList<std::pair<QString, Value>>& entries, Each each)
{
    for (const auto& [key, value] : entries)
        each(key, value);
}

qint64 countOf(const CharacterCounts& counts, const QString& key)
{
    return counts.value(key, 0);
}

qint64 countOf(const SessionStore::CountEntries& counts, const QString& key)
{
    const auto it = std::lower_bound(counts.cbegin(), counts.cend(), key,
                                     [](const auto& entry, const QString& k) { return entry.first < k; });
    return it != counts.cend() && it->first == key ? it->second : 0;
}

// What one session brings to its stage's bests; no stage for a session of a
// stage the course lacks (it counts as practice for the course).
struct StageFigures {
    QString key;  // phase id
    std::optional<qint64> stage;
    qint64 wpm = 0;
    qint64 typos = 0;
    double accuracy = 0;
};

template <typename RebuildRow>
StageFigures stageFiguresOf(const RebuildRow& row)
{
    return {row.curriculumPhaseId && !row.curriculumPhaseId->isEmpty() ? *row.curriculumPhaseId
                                                                       : Curriculum::phaseId(row.learnGroupIndex),
            LearnCourse::sessionStage(row.learnGroupIndex, row.curriculumPhaseId), row.wpm, row.incorrectChars,
            row.accuracy};
}

// The bests, folded in row order: the rule keeps the first of equals.
class BestsFold {
public:
    void add(const StageFigures& s)
    {
        ++sessions_;
        if (!s.stage)
            return;
        LearnEngine::applyBestRule(bests_, s.key, s.wpm, s.typos, LearnEngine::stars(s.wpm, s.accuracy), s.accuracy);
        highest_ = std::max(highest_, *s.stage);
    }
    void into(LearnTrackFold& fold)
    {
        fold.bestStars = std::move(bests_.bestStars);
        fold.bestWpm = std::move(bests_.bestWpm);
        fold.bestAccuracy = std::move(bests_.bestAccuracy);
        fold.bestTypos = std::move(bests_.bestTypos);
        fold.highestStage = highest_;
        fold.sessions = sessions_;
    }

private:
    LanguageLearnProgress bests_;
    qint64 highest_ = -1;
    qsizetype sessions_ = 0;
};

template <typename Rows>
LearnTrackFold foldRows(const Rows& rows)
{
    LearnTrackFold fold;
    BestsFold bests;
    for (const auto& row : rows) {
        forEachEntry(row.correctByCharacter, [&](const QString& key, qint64 count) {
            LetterMastery& m = fold.letterStats[key];
            m.correct = addSaturated(m.correct, count);
            m.total = addSaturated(m.total, count);
        });
        forEachEntry(row.errorsByCharacter, [&](const QString& key, qint64 count) {
            LetterMastery& m = fold.letterStats[key];
            m.total = addSaturated(m.total, count);
        });
        forEachEntry(row.avgTimeByCharacter, [&](const QString& key, double time) {
            if (time > 0) {
                LetterMastery& m = fold.letterStats[key];
                m.avgTimeMs = movingTime(m.avgTimeMs, time);
            }
        });
        // A pair counts only with its attempts; correct counts alone are
        // ignored.
        forEachEntry(row.bigramTotal, [&](const QString& key, qint64 count) {
            BigramMastery& m = fold.bigramStats[key];
            m.total = addSaturated(m.total, count);
            m.correct = addSaturated(m.correct, countOf(row.bigramCorrect, key));
        });
        forEachEntry(row.bigramAvgMs, [&](const QString& key, double time) {
            if (time > 0) {
                BigramMastery& m = fold.bigramStats[key];
                m.avgTransitionMs = movingTime(m.avgTransitionMs, time);
            }
        });
        bests.add(stageFiguresOf(row));
    }
    bests.into(fold);
    return fold;
}

struct Counts {
    qint64 correct = 0;
    qint64 total = 0;
};

// One chunk's keys, each with a slot of sums, in the order first seen. A key
// comes as text or as its UTF-8 bytes; short ones are looked up by their
// bytes packed into a number, so most entries make no text.
class KeySlots {
public:
    qsizetype slot(const QString& key)
    {
        auto it = byText_.constFind(key);
        if (it == byText_.cend()) {
            it = byText_.insert(key, keys_.size());
            keys_.append(key);
            sums_.emplace_back();
            marks_.push_back(0);
        }
        return *it;
    }
    qsizetype slot(QByteArrayView utf8)
    {
        if (utf8.size() > kPackedLongest)
            return slot(QString::fromUtf8(utf8));
        const quint64 key = packed(utf8);
        auto it = byBytes_.constFind(key);
        if (it == byBytes_.cend())
            it = byBytes_.insert(key, slot(QString::fromUtf8(utf8)));
        return *it;
    }
    // The slot of a key seen before, or -1.
    qsizetype find(const QString& key) const { return byText_.value(key, -1); }
    qsizetype find(QByteArrayView utf8) const
    {
        if (utf8.size() > kPackedLongest)
            return find(QString::fromUtf8(utf8));
        const auto it = byBytes_.constFind(packed(utf8));
        return it != byBytes_.cend() ? *it : find(QString::fromUtf8(utf8));
    }

    Counts& operator[](qsizetype slot) { return sums_[static_cast<size_t>(slot)]; }
    const Counts& sums(qsizetype slot) const { return sums_[static_cast<size_t>(slot)]; }
    // A number a row leaves on the slots it reaches, for a later look-up.
    quint64& mark(qsizetype slot) { return marks_[static_cast<size_t>(slot)]; }
    const QList<QString>& keys() const { return keys_; }

private:
    // Up to 7 bytes and their count in one number.
    static constexpr qsizetype kPackedLongest = 7;
    static quint64 packed(QByteArrayView utf8)
    {
        quint64 key = quint64(utf8.size()) << 56;
        for (qsizetype i = 0; i < utf8.size(); ++i)
            key |= quint64(static_cast<unsigned char>(utf8[i])) << (8 * i);
        return key;
    }

    QHash<quint64, qsizetype> byBytes_;
    QHash<QString, qsizetype> byText_;
    QList<QString> keys_;
    std::vector<Counts> sums_;
    std::vector<quint64> marks_;
};

// A map column's entries, whichever form they came in.
template <typename Value, typename Each>
void forEachEntry(const SessionStore::RebuildEntries<Value>& entries, Each each)
{
    for (const auto& [key, value] : entries.utf8)
        each(key, value);
    for (const auto& [key, value] : entries.text)
        each(key, value);
}

// A time of a slot's key, in row order.
struct SlotTime {
    qsizetype slot;
    double time;
};

// One chunk's rows folded on its pool thread. Sums add up in any grouping;
// the moving averages and the bests depend on the order, so the chunk keeps
// their inputs in row order for the join.
struct ChunkFold {
    KeySlots letters;
    std::vector<SlotTime> letterTimes;
    KeySlots pairs;
    std::vector<SlotTime> pairTimes;
    std::vector<StageFigures> stages;
    quint64 rows = 0;

    void add(const SessionStore::LearnRebuildRowView& row)
    {
        ++rows;
        forEachEntry(row.correctByCharacter, [&](const auto& key, qint64 count) {
            Counts& c = letters[letters.slot(key)];
            c.correct = addSaturated(c.correct, count);
            c.total = addSaturated(c.total, count);
        });
        forEachEntry(row.errorsByCharacter, [&](const auto& key, qint64 count) {
            Counts& c = letters[letters.slot(key)];
            c.total = addSaturated(c.total, count);
        });
        forEachEntry(row.avgTimeByCharacter, [&](const auto& key, double time) {
            if (time > 0)
                letterTimes.push_back({letters.slot(key), time});
        });
        // A pair's correct count goes with its attempts in the same row;
        // each key comes once in each map.
        forEachEntry(row.bigramTotal, [&](const auto& key, qint64 count) {
            const qsizetype slot = pairs.slot(key);
            pairs[slot].total = addSaturated(pairs[slot].total, count);
            pairs.mark(slot) = rows;
        });
        forEachEntry(row.bigramCorrect, [&](const auto& key, qint64 count) {
            const qsizetype slot = pairs.find(key);
            if (slot >= 0 && pairs.mark(slot) == rows)
                pairs[slot].correct = addSaturated(pairs[slot].correct, count);
        });
        forEachEntry(row.bigramAvgMs, [&](const auto& key, double time) {
            if (time > 0)
                pairTimes.push_back({pairs.slot(key), time});
        });
        stages.push_back(stageFiguresOf(row));
    }
};

// A chunk's keys and sums into the track's figures; its times after the
// earlier chunks' ones.
template <typename Mastery, typename AddCounts, typename AddTime>
void join(QMap<QString, Mastery>& figures, const KeySlots& keyed, const std::vector<SlotTime>& times,
          AddCounts addCounts, AddTime addTime)
{
    std::vector<Mastery*> bySlot;
    bySlot.reserve(static_cast<size_t>(keyed.keys().size()));
    for (qsizetype slot = 0; slot < keyed.keys().size(); ++slot) {
        // Nodes stay where they are as the map grows.
        Mastery& m = figures[keyed.keys().at(slot)];
        addCounts(m, keyed.sums(slot));
        bySlot.push_back(&m);
    }
    for (const SlotTime& t : times)
        addTime(*bySlot[static_cast<size_t>(t.slot)], t.time);
}

}  // namespace

LearnTrackFold foldLearnTrack(const QList<SessionStore::LearnRebuildSession>& rows)
{
    return foldRows(rows);
}

LearnTrackFold foldLearnTrack(const QList<SessionStore::LearnRebuildRow>& rows)
{
    return foldRows(rows);
}

LearnTrackFold readLearnTrackFold(const SessionStore& store, const QString& language, const QString& layoutId,
                                  qsizetype chunkRows)
{
    // One fold per chunk, made as the chunk is handed out; a pool thread
    // reaches only its own.
    std::vector<std::unique_ptr<ChunkFold>> chunks;
    store.forEachLearnRebuildRow(
        language, layoutId,
        [&](qsizetype) {
            ChunkFold* chunk = chunks.emplace_back(std::make_unique<ChunkFold>()).get();
            return [chunk](const SessionStore::LearnRebuildRowView& row) { chunk->add(row); };
        },
        chunkRows);
    LearnTrackFold fold;
    BestsFold bests;
    for (auto& owned : chunks) {
        ChunkFold& chunk = *owned;
        join(
            fold.letterStats, chunk.letters, chunk.letterTimes,
            [](LetterMastery& m, const Counts& c) {
                m.correct = addSaturated(m.correct, c.correct);
                m.total = addSaturated(m.total, c.total);
            },
            [](LetterMastery& m, double time) { m.avgTimeMs = movingTime(m.avgTimeMs, time); });
        join(
            fold.bigramStats, chunk.pairs, chunk.pairTimes,
            [](BigramMastery& m, const Counts& c) {
                m.correct = addSaturated(m.correct, c.correct);
                m.total = addSaturated(m.total, c.total);
            },
            [](BigramMastery& m, double time) { m.avgTransitionMs = movingTime(m.avgTransitionMs, time); });
        for (const StageFigures& s : chunk.stages)
            bests.add(s);
        owned.reset();
    }
    bests.into(fold);
    return fold;
}

}  // namespace tavlo
