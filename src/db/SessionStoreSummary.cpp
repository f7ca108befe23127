// The summary's rows: every completed row's part in the totals and averages,
// kept in the order the summary's SQL sums them, so the totals of a history
// that changed by a few rows come from those rows instead of a walk of all.
#include "db/SessionStore.h"

#include "db/Connection.h"
#include "db/Row.h"
#include "db/SessionRowLimits.h"
#include "model/UuidText.h"

#include <QSet>
#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

namespace tavlo {
namespace {

// As SUM and AVG take a value: CAST gives the real they add for every
// stored type (an integer converted, text read as a number's prefix).
// Named apart from the columns, so the ORDER BY means the columns.
const QString kSummaryColumns =
    QStringLiteral("SELECT id, wordSetId = 'learn' AS isLearn, CAST(duration AS REAL) AS realDuration,\n"
                   "       CAST(wpm AS REAL) AS realWpm, CAST(accuracy AS REAL) AS realAccuracy,\n"
                   "       CAST(consistency AS REAL) AS realConsistency\n");
// The rows fetchSummaryStats reads, their figures within the session
// limits.
const QString kSummaryFilter = QStringLiteral("FROM sessions WHERE profileId = ? AND +wpm > 0\n"
                                              "AND COALESCE(cancelled, 0) = 0")
                               + SessionRowLimits::headline() + QStringLiteral("\n");
// The stats index's order after the profile: the order its sums take them.
const QString kSummaryKey = QStringLiteral("date, wpm, cancelled, accuracy, duration, consistency, wordSetId, id");
// Rows a block of the summary holds when read.
constexpr size_t kSummaryBlockRows = 4096;

// A row whose id cannot be read still counts; it only cannot be changed
// by id (a null id, which no change names). Columns as kSummaryColumns.
SessionStore::SummaryRow summaryRow(const Connection::StepColumns& row)
{
    const auto real = [&row](int column) {
        return row.isNull(column) ? std::numeric_limits<double>::quiet_NaN() : row.real(column);
    };
    return SessionStore::SummaryRow{row.isNull(0) ? QUuid() : DatabaseUuid::fromUtf8(row.utf8(0)).value_or(QUuid()),
                                    real(2),
                                    real(3),
                                    real(4),
                                    real(5),
                                    !row.isNull(1) && row.integer(1) != 0};
}

// MAX(wpm) of the same rows. "wpm > 0" as a range on the index lets the
// planner start at the largest entry and stop at the first row within the
// limits, almost always that one.
qint64 summaryBestWpm(Connection& db, const QString& profile)
{
    const auto row = db.fetchOne(QStringLiteral("SELECT MAX(wpm) AS maxWpm FROM sessions\n"
                                                "WHERE profileId = ? AND wpm > 0 AND COALESCE(cancelled, 0) = 0")
                                     + SessionRowLimits::headline(),
                                 {profile});
    return row ? row->optionalInteger(QStringLiteral("maxWpm")).value_or(0) : 0;
}

// SUM and AVG over one column: a plain running sum in row order, NULLs
// skipped and not counted.
struct ColumnSum {
    double sum = 0;
    qint64 count = 0;
    void add(double value)
    {
        if (std::isnan(value))
            return;
        sum += value;
        ++count;
    }
    // A result the database cannot store (NaN) reads as NULL, then as 0.
    static double orZero(double value) { return std::isnan(value) ? 0 : value; }
    double total() const { return count ? orZero(sum) : 0; }
    double average() const { return count ? orZero(sum / static_cast<double>(count)) : 0; }
};

}  // namespace

SessionStore::SummaryStats SessionStore::SummaryRows::stats() const
{
    SummaryStats stats;
    ColumnSum duration, wpm, accuracy, consistency;
    qint64 count = 0;
    qint64 learn = 0;
    for (const auto& block : blocks) {
        for (const SummaryRow& row : *block) {
            duration.add(row.duration);
            wpm.add(row.wpm);
            accuracy.add(row.accuracy);
            consistency.add(row.consistency);
            learn += row.learn ? 1 : 0;
        }
        count += static_cast<qint64>(block->size());
    }
    stats.totalSessions = count;
    stats.learnSessions = learn;
    stats.practiceSessions = count - learn;
    stats.totalTime = duration.total();
    stats.bestWpm = count ? bestWpm : 0;
    stats.avgWpm = wpm.average();
    stats.avgAccuracy = accuracy.average();
    stats.avgConsistency = consistency.average();
    return stats;
}

std::vector<SessionStore::SummaryRow> SessionStore::SummaryRows::rows() const
{
    std::vector<SummaryRow> all;
    for (const auto& block : blocks)
        all.insert(all.end(), block->cbegin(), block->cend());
    return all;
}

SessionStore::SharedSummaryRows SessionStore::fetchSummaryRows(Connection& db) const
{
    const QString profile = transactionProfileId();
    auto out = std::make_shared<SummaryRows>();
    std::shared_ptr<SummaryRows::Block> block;
    db.forEachStep(kSummaryColumns + kSummaryFilter + QStringLiteral("ORDER BY ") + kSummaryKey, {profile},
                   [&](const Connection::StepColumns& row) {
                       if (!block || block->size() == kSummaryBlockRows) {
                           block = std::make_shared<SummaryRows::Block>();
                           block->reserve(kSummaryBlockRows);
                           out->blocks.push_back(block);
                       }
                       block->push_back(summaryRow(row));
                   });
    out->bestWpm = summaryBestWpm(db, profile);
    return out;
}

SessionStore::SharedSummaryRows SessionStore::updateSummaryRows(Connection& db, const SharedSummaryRows& before,
                                                                const StatsChanges& changes) const
{
    if (!before)
        return nullptr;
    if (changes.saved.isEmpty() && changes.deleted.isEmpty())
        return before;
    const QString profile = transactionProfileId();
    QSet<QUuid> changed(changes.deleted.cbegin(), changes.deleted.cend());
    const QSet<QUuid> saved(changes.saved.cbegin(), changes.saved.cend());
    changed.unite(saved);
    // Rows whose id cannot be read are kept under the null id.
    changed.remove(QUuid());

    // The blocks without the changed rows; a block this update changes is a
    // copy of its own (`owned`), the others stay shared with `before`.
    auto out = std::make_shared<SummaryRows>();
    std::vector<SummaryRows::Block*> owned;
    for (const auto& block : before->blocks) {
        const auto leaves = [&changed](const SummaryRow& row) { return changed.contains(row.id); };
        if (std::none_of(block->cbegin(), block->cend(), leaves)) {
            out->blocks.push_back(block);
            owned.push_back(nullptr);
            continue;
        }
        auto copy = std::make_shared<SummaryRows::Block>();
        std::copy_if(block->cbegin(), block->cend(), std::back_inserter(*copy),
                     [&leaves](const SummaryRow& row) { return !leaves(row); });
        if (copy->empty())
            continue;
        owned.push_back(copy.get());
        out->blocks.push_back(std::move(copy));
    }
    const auto own = [&](size_t b) -> SummaryRows::Block& {
        if (!owned[b]) {
            auto copy = std::make_shared<SummaryRows::Block>(*out->blocks[b]);
            owned[b] = copy.get();
            out->blocks[b] = std::move(copy);
        }
        return *owned[b];
    };

    // Written lately, so looked for from the newest end.
    const auto insertAfter = [&](const QUuid& id, const SummaryRow& row) {
        for (size_t b = out->blocks.size(); b-- > 0;) {
            const SummaryRows::Block& block = *out->blocks[b];
            for (size_t i = block.size(); i-- > 0;) {
                if (block[i].id == id) {
                    SummaryRows::Block& changedBlock = own(b);
                    changedBlock.insert(changedBlock.begin() + static_cast<std::ptrdiff_t>(i) + 1, row);
                    return true;
                }
            }
        }
        return false;
    };

    // Each saved row still complete, and the id of the row the index puts
    // just before it (none: it comes first).
    struct Placed {
        SummaryRow row;
        std::optional<QUuid> after;
    };
    const QString predecessor = QStringLiteral("SELECT id ") + kSummaryFilter + QStringLiteral("AND (") + kSummaryKey
                                + QStringLiteral(") < (SELECT ") + kSummaryKey
                                + QStringLiteral(" FROM sessions WHERE id = ?)\n"
                                                 "ORDER BY date DESC, wpm DESC, cancelled DESC, accuracy DESC, "
                                                 "duration DESC, consistency DESC, wordSetId DESC, id DESC\n"
                                                 "LIMIT 1");
    QList<Placed> pending;
    QSet<QUuid> pendingIds;
    for (const QUuid& id : saved) {
        std::optional<SummaryRow> row;
        db.forEachStep(kSummaryColumns + kSummaryFilter + QStringLiteral("AND id = ?"), {profile, id},
                       [&row](const Connection::StepColumns& columns) { row = summaryRow(columns); });
        if (!row)
            continue;  // gone, cancelled, incomplete or another profile's
        Placed placed{*row, std::nullopt};
        if (const auto previous = db.fetchValue(predecessor, {profile, id}); previous && !previous->isNull()) {
            // A neighbour with an unreadable id cannot be found by it.
            placed.after = DatabaseUuid::fromText(previous->toText());
            if (!placed.after || placed.after->isNull())
                return nullptr;
        }
        pendingIds.insert(id);
        pending.append(placed);
    }
    // A row placed after another saved row waits for it.
    while (!pending.isEmpty()) {
        bool progressed = false;
        for (qsizetype i = 0; i < pending.size();) {
            const Placed& placed = pending.at(i);
            if (placed.after && pendingIds.contains(*placed.after)) {
                ++i;
                continue;
            }
            if (!placed.after) {
                if (out->blocks.empty()) {
                    auto block = std::make_shared<SummaryRows::Block>();
                    owned.push_back(block.get());
                    out->blocks.push_back(std::move(block));
                }
                SummaryRows::Block& first = own(0);
                first.insert(first.begin(), placed.row);
            } else if (!insertAfter(*placed.after, placed.row)) {
                return nullptr;
            }
            pendingIds.remove(placed.row.id);
            pending.removeAt(i);
            progressed = true;
        }
        if (!progressed)
            return nullptr;
    }
    out->bestWpm = summaryBestWpm(db, profile);
    return out;
}

}  // namespace tavlo
