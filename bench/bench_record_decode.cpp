// Decoding a fetched session record, its worst shape against a real one: a
// payload that inflates as far as DEFLATE lets it (a run of one byte), of
// the size the records fuzzer stopped on and of the largest a record may
// hold, refused at the session's bound; the same run after a valid session
// (only the refusal keeps it out); and a real session of six hours.
#include "model/RawDeflate.h"
#include "model/SessionLimits.h"
#include "model/SessionResult.h"
#include "sync/SessionCloudCodec.h"

#include <QJsonDocument>
#include <QLoggingCategory>
#include <QRandomGenerator>
#include <QUuid>
#include <algorithm>
#include <benchmark/benchmark.h>

using namespace tavlo;

namespace {

// A marked payload of about `compressedBytes` that inflates past the
// session's bound for its size: a run of one byte (DEFLATE's longest
// reach, a thousand times over) longer than the bound, then random bytes
// that fill it up to its size and are never reached.
QByteArray bombOf(qsizetype compressedBytes, const QByteArray& prefix = {})
{
    const qsizetype run = SessionLimits::decodedBound(compressedBytes) + 1024 * 1024;
    QByteArray plain = prefix + QByteArray(run, ' ');
    QRandomGenerator random(7);
    const qsizetype tail = std::max<qsizetype>(0, compressedBytes - run / 1000);
    for (qsizetype i = 0; i < tail; ++i)
        plain.append(char(random.bounded(256)));
    return QByteArray("\x1F\x9D", 2) + *rawdeflate::deflateInto(plain, -1);
}

cloud::Record recordWith(const QByteArray& payload)
{
    SessionResult r = SessionResult::sample();
    r.id = QUuid::fromString(QStringLiteral("{3f2504e0-4f89-11d3-9a0c-0305e82c3301}"));
    cloud::Record record = SessionCloudCodec::makeRecord(
        r, cloud::RecordID{r.id.toString(QUuid::WithoutBraces).toUpper(), cloud::ZoneID{QStringLiteral("S")}},
        QStringLiteral("default"));
    record.setField(QStringLiteral("payload"), payload);
    return record;
}

void decode(benchmark::State& state, const cloud::Record& record, qsizetype payloadBytes)
{
    // The refusal's log line would be timed with it.
    QLoggingCategory::setFilterRules(QStringLiteral("com.tavlo.Compression.critical=false"));
    for (auto _ : state) {
        try {
            benchmark::DoNotOptimize(SessionCloudCodec::sessionResult(record));
        } catch (const SessionCloudCodec::CodecError&) {
        }
    }
    state.SetBytesProcessed(state.iterations() * payloadBytes);
    state.counters["payload_bytes"] = double(payloadBytes);
}

}  // namespace

static void BM_RecordDecodeRunOfOneByte(benchmark::State& state)
{
    const QByteArray payload = bombOf(state.range(0));
    decode(state, recordWith(payload), payload.size());
}
// The fuzzer's input (14.9 KB), ten times it, the largest record.
BENCHMARK(BM_RecordDecodeRunOfOneByte)->Arg(14'900)->Arg(149'000)->Arg(900'000)->Unit(benchmark::kMillisecond);

static void BM_RecordDecodeSessionThenARun(benchmark::State& state)
{
    const QByteArray session =
        QJsonDocument(*SessionResult::sample().toJson(json::DateForm::iso8601)).toJson(QJsonDocument::Compact);
    const QByteArray payload = bombOf(state.range(0), session);
    decode(state, recordWith(payload), payload.size());
}
BENCHMARK(BM_RecordDecodeSessionThenARun)->Arg(14'900)->Arg(900'000)->Unit(benchmark::kMillisecond);

static void BM_RecordDecodeSixHourSession(benchmark::State& state)
{
    SessionResult r = SessionResult::sample();
    r.id = QUuid::fromString(QStringLiteral("{3f2504e0-4f89-11d3-9a0c-0305e82c3302}"));
    r.duration = 6 * 3600;
    r.wpmHistory.clear();
    r.rawHistory.clear();
    r.errorHistory.clear();
    r.errorsByCharacterHistory.clear();
    for (int i = 0; i < 6 * 3600; ++i) {
        r.wpmHistory.append(55 + (qint64(i) * 7919 % 1000) / 97.0);
        r.rawHistory.append(57 + (qint64(i) * 104729 % 1000) / 89.0);
        r.errorHistory.append(i % 97 == 0 ? 1 : 0);
        r.errorsByCharacterHistory.append(i % 97 == 0 ? CharacterCounts{{QStringLiteral("e"), 1}} : CharacterCounts{});
    }
    const cloud::Record record = SessionCloudCodec::makeRecord(
        r, cloud::RecordID{r.id.toString(QUuid::WithoutBraces).toUpper(), cloud::ZoneID{QStringLiteral("S")}},
        QStringLiteral("default"));
    decode(state, record, record.bytesValue(QStringLiteral("payload"))->size());
}
BENCHMARK(BM_RecordDecodeSixHourSession)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
