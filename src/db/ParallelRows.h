#pragma once

#include "db/Row.h"
#include "platform/Background.h"

#include <QList>
#include <QThreadPool>
#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

// Decoding read rows into values is most of a large read: chunks of rows
// decode in parallel, each into its own slots, so the values keep the rows'
// order. Each chunk lets go of its rows (their blobs) once decoded. `decode`
// gives none for a row that is left out; it runs on several threads at once.
namespace tavlo::ParallelRows {

// Rows one worker decodes at a time: handing them out costs nothing against
// tens of microseconds a row, and 50,000 rows still spread over every core.
constexpr qsizetype kChunk = 512;

template <typename T, typename Decode>
QList<T> decode(std::vector<Row>& rows, Decode decodeRow)
{
    const auto count = static_cast<qsizetype>(rows.size());
    std::vector<std::optional<T>> decoded(rows.size());
    auto decodeChunk = [&](qsizetype first) {
        const qsizetype last = std::min(count, first + kChunk);
        for (qsizetype i = first; i < last; ++i) {
            auto& row = rows[static_cast<size_t>(i)];
            decoded[static_cast<size_t>(i)] = decodeRow(row);
            row = Row(nullptr, {}, {});
        }
    };
    if (count <= kChunk) {
        decodeChunk(0);
    } else {
        QList<qsizetype> chunks;
        for (qsizetype first = 0; first < count; first += kChunk)
            chunks.append(first);
        forEachInParallel(chunks, decodeChunk);
    }
    QList<T> values;
    values.reserve(count);
    for (auto& value : decoded) {
        if (value)
            values.append(std::move(*value));
    }
    return values;
}

// Rows decoded while the read goes on. `read(add)` hands each row it reads
// to `add`; each `chunkRows` rows make a chunk, handed out at once while the
// next rows are read: `chunkWork(chunk)` runs on the calling thread and
// gives what then decodes the chunk's rows on a pool made for this call (as
// forEachInParallel's, never the caller's). Returns when every chunk is
// done; a `read` that throws, once those handed out are.
template <typename Read, typename ChunkWork>
void decodeWhileReading(qsizetype chunkRows, Read read, ChunkWork chunkWork)
{
    chunkRows = std::max<qsizetype>(1, chunkRows);
    QThreadPool pool;
    const int cap = poolThreadCap();
    if (cap > 0)
        pool.setMaxThreadCount(cap);
    qsizetype chunk = 0;
    auto rows = std::make_shared<std::vector<Row>>();
    auto handOut = [&] {
        pool.start([work = chunkWork(chunk++), rows = std::move(rows)]() mutable { work(*rows); });
        rows = std::make_shared<std::vector<Row>>();
    };
    read([&](Row&& row) {
        if (rows->empty())
            rows->reserve(static_cast<size_t>(chunkRows));
        rows->push_back(std::move(row));
        if (static_cast<qsizetype>(rows->size()) == chunkRows)
            handOut();
    });
    if (!rows->empty())
        handOut();
    pool.waitForDone();
}

}  // namespace tavlo::ParallelRows
