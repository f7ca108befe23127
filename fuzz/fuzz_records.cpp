// Session and text records as another computer's sync folder or an archive
// hands them over: each decoded at the door, and what the door takes (and,
// as an older version took it in, what it refuses) goes on through the
// history, the statistics, the learn rebuild, the restore's check and the
// export. Nothing may crash, overflow or hang, whatever the values, and the
// restore's check leaves no session past the limits.
//
// The input is chunks split by NUL bytes; a chunk's first byte says what its
// other bytes are:
//   's'  a session record's payload (the compact JSON of a session),
//        fetched: the codec, then the fetched batch's write; the same
//        session also stored as it is, as an older version did;
//   'z'  the same, the payload in base64 (a compressed one holds NULs);
//   'a'  a session of an archive's history, stored as a row as it is;
//   'c'  one column of the last row: a byte naming the column, a byte
//        naming the type (its remainder of 5: integer, real, text, blob,
//        null), the value;
//   't'  a text record's fields as a JSON object ("CustomText"): strings,
//        numbers, {"date": ms}, {"bytes": "…"} and {"asset": "…"};
//   'p'  the same for a position record ("CustomTextPosition").
#include "backup/StatsExportBuilder.h"
#include "db/Connection.h"
#include "db/DatabaseHealth.h"
#include "db/DatabaseManager.h"
#include "db/DatabasePool.h"
#include "db/Migrator.h"
#include "db/Row.h"
#include "db/SessionStore.h"
#include "diagnostics/DiagnosticLogger.h"
#include "learn/LearnEngine.h"
#include "learn/LearnTrackFold.h"
#include "model/PayloadCompression.h"
#include "model/SessionLimits.h"
#include "model/UuidText.h"
#include "platform/Calendar.h"
#include "platform/Clock.h"
#include "platform/Scheduler.h"
#include "platform/UserDefaults.h"
#include "stats/models/AllHistoryTabViewModel.h"
#include "stats/models/LearnProgressTabViewModel.h"
#include "stats/models/PracticeStatsTabViewModel.h"
#include "stats/models/ProfileLoader.h"
#include "stats/models/TrendsCalculator.h"
#include "sync/CustomTextCloudCodec.h"
#include "sync/SessionCloudCodec.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTemporaryDir>
#include <QTimeZone>
#include <cstddef>
#include <cstdint>
#include <memory>

using namespace tavlo;

namespace {

// Every column of `sessions` a 'c' chunk may set, by its first byte.
const char* const kColumns[] = {
    "date",
    "duration",
    "targetDuration",
    "wpm",
    "rawWpm",
    "cpm",
    "accuracy",
    "consistency",
    "correctChars",
    "incorrectChars",
    "extraChars",
    "missedChars",
    "language",
    "layoutId",
    "wordSetId",
    "punctuation",
    "numbers",
    "capitals",
    "learnGroupIndex",
    "wpmHistory",
    "rawHistory",
    "errorHistory",
    "errorsByCharacter",
    "correctByCharacter",
    "avgTimeByCharacter",
    "bigramCorrect",
    "bigramTotal",
    "bigramAvgMs",
    "weakLettersAtStart",
    "drilledLetters",
    "cancelled",
    "charsBeforeCancel",
    "errorsByCharacterHistory",
    "curriculumVersion",
    "curriculumPhaseId",
    "metricsVersion",
    "charCountingMode",
    "backspaceCount",
    "deviceTimeZoneAtStart",
    "appBuildNumber",
    "id",
};

// The app's pieces one input runs through, made once: a migrated history in
// memory, its store, a learn engine whose saves never fall due.
struct World {
    ManualClock clock{1'700'000'000.0};
    ManualScheduler saves{clock};
    UserDefaults defaults;
    DatabaseHealth health{defaults};
    std::shared_ptr<InMemoryDatabase> db;
    std::unique_ptr<SessionStore> store;
    std::unique_ptr<DiagnosticLogger> logger;
    std::unique_ptr<LearnEngine> engine;
    QTemporaryDir assets;

    World()
    {
        db = std::make_shared<InMemoryDatabase>(DatabaseManager::configuration());
        DatabaseManager::makeMigrator(clock).migrate(*db);
        SessionStore::Dependencies d;
        d.dbProvider = [database = db]() -> std::shared_ptr<DatabaseWriter> { return database; };
        d.clock = &clock;
        d.health = &health;
        store = std::make_unique<SessionStore>(std::move(d));
        DiagnosticLogger::Dependencies l;
        l.folder = [] { return QString(); };
        l.clock = &clock;
        l.systemHeader = [] { return QStringLiteral("fuzz"); };
        logger = std::make_unique<DiagnosticLogger>(l);
        LearnProgress::setSaveScheduler(&saves);
        engine = std::make_unique<LearnEngine>(LearnEngine::Services{&defaults, &clock, logger.get()});
    }

    void clear()
    {
        db->write([](Connection& c) {
            for (const char* table : {"sessions", "dailyStats", "session_tombstones", "pending_cloud_deletions"})
                c.execute(QStringLiteral("DELETE FROM ") + QString::fromLatin1(table));
        });
        engine->setProgress(LearnProgress::defaultProgress(QStringLiteral("default")));
    }
};

World& world()
{
    static World w;
    return w;
}

template <typename F>
void quietly(F f)
{
    try {
        f();
    } catch (const std::exception&) {
    }
}

// A session as an older version stored it. Past a megabyte of JSON the
// row is not stored: SQLite copies such a value on every index step, which
// costs seconds an input, and a value a megabyte long is as far past every
// limit as one ten times longer (the codec still judges the longer one).
constexpr qsizetype kStoredJsonBytes = 1024 * 1024;

std::optional<SessionResult> sessionOf(const QByteArray& payload)
{
    const QByteArray json = tavloDecompressed(payload);
    if (json.size() > kStoredJsonBytes)
        return std::nullopt;
    return SessionResult::fromJson(json, json::DateForm::iso8601);
}

// A record's field from a JSON value, by its shape.
std::optional<cloud::FieldValue> fieldOf(const QJsonValue& value, const QString& assetFolder, int& assets)
{
    if (value.isString())
        return value.toString();
    if (value.isDouble()) {
        const double d = value.toDouble();
        if (d > -9e18 && d < 9e18 && d == static_cast<double>(static_cast<qint64>(d)))
            return static_cast<qint64>(d);
        return d;
    }
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject o = value.toObject();
    if (o.contains(QLatin1String("date")))
        return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(o.value(QLatin1String("date")).toDouble()), Qt::UTC);
    if (o.contains(QLatin1String("bytes")))
        return o.value(QLatin1String("bytes")).toString().toUtf8();
    if (o.contains(QLatin1String("asset"))) {
        const QString path = assetFolder + QStringLiteral("/asset-") + QString::number(assets++);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return std::nullopt;
        const QByteArray text = o.value(QLatin1String("asset")).toString().toUtf8();
        file.write(o.value(QLatin1String("plain")).toBool() ? text : tavloCompressed(text));
        return cloud::Asset{path};
    }
    return std::nullopt;
}

void textRecord(const QByteArray& bytes, bool position, World& w)
{
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    if (!document.isObject())
        return;
    const QJsonObject fields = document.object();
    const QString name = fields.value(QLatin1String("recordName"))
                             .toString(QStringLiteral("custom_5B2C7E3A-1F0D-4C8E-9A6B-2D3E4F5A6B7C"));
    cloud::Record record(cloud::RecordID{name, cloud::ZoneID{QString::fromLatin1(CustomTextCloudCodec::kZoneName)}},
                         QString::fromLatin1(position ? CustomTextCloudCodec::kPositionRecordType
                                                      : CustomTextCloudCodec::kContentRecordType));
    int assets = 0;
    for (auto it = fields.begin(); it != fields.end(); ++it) {
        if (it.key() != QLatin1String("recordName"))
            record.setField(it.key(), fieldOf(it.value(), w.assets.path(), assets));
    }
    quietly([&] {
        if (position) {
            const CustomTextCloudCodec::InboundPosition decoded = CustomTextCloudCodec::decodePosition(record, w.clock);
            CustomTextCloudCodec::shouldApplyPosition(std::nullopt, decoded.cursorUpdatedAt);
        } else {
            const CustomTextCloudCodec::InboundContent decoded = CustomTextCloudCodec::decodeContent(record, w.clock);
            CustomTextCloudCodec::contentDecision(std::nullopt, decoded);
        }
    });
    CustomTextCloudCodec::textIdFromRecordName(name);
}

// A column of the last stored row, set to a value of the chunk's type.
void setColumn(const QByteArray& bytes, const std::optional<QUuid>& row, World& w)
{
    if (!row || bytes.size() < 2)
        return;
    const char* column = kColumns[static_cast<quint8>(bytes[0]) % std::size(kColumns)];
    const QByteArray value = bytes.mid(2);
    SqlValue stored;
    switch (static_cast<quint8>(bytes[1]) % 5) {
    case 0:
        stored = SqlValue(value.toLongLong());
        break;
    case 1:
        stored = SqlValue(value.toDouble());
        break;
    case 2:
        stored = SqlValue(QString::fromUtf8(value));
        break;
    case 3:
        stored = SqlValue(value);
        break;
    default:
        break;
    }
    quietly([&] {
        w.db->write([&](Connection& c) {
            c.execute(QStringLiteral("UPDATE sessions SET \"%1\" = ? WHERE id = ?").arg(QLatin1String(column)),
                      {stored, DatabaseUuid::toStored(*row)});
        });
    });
}

// Every statistics read and what the windows make of it, the learn rebuild
// of the tracks the rows name, and the export of every session.
void readEverything(World& w)
{
    const Calendar calendar(QTimeZone::utc(), Qt::Monday);
    const QDate today(2024, 6, 1);
    StatsSessionList rows;
    quietly([&] { rows = StatsSessionList(w.store->fetchStatsSessions()); });
    const ProfileLoader::ComputedStats computed = ProfileLoader::computeStats(rows, std::nullopt, calendar);
    ProfileLoader::letterStats(rows);
    ProfileLoader::errorFrequency(rows);
    PracticeStatsTabViewModel::computeFigures(computed.practiceSessions, std::nullopt, std::nullopt, calendar);
    LearnProgressTabViewModel::computeFigures(computed.learnSessions, std::nullopt, std::nullopt, std::nullopt,
                                              calendar);

    SessionStore::DailyCounts days;
    quietly([&] {
        w.db->read([&](Connection& c) {
            w.store->fetchSummaryRows(c)->stats();
            w.store->fetchSummaryStats(c);
            days = w.store->fetchDailyCounts(c, std::nullopt);
            w.store->fetchLearnJourneyStats(c);
            w.store->distinctLanguages(c, std::nullopt);
            w.store->fetchFilteredSessions(c, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                           std::nullopt, false, SortColumn::wpm, 25, 0);
        });
    });
    SessionStore::computeStreaks(days, today);
    quietly([&] {
        const auto points = w.store->fetchSessionPoints();
        AllHistoryTabViewModel::computeYearAggregates(0, points, days, calendar, today);
    });
    quietly([&] {
        const QList<SessionSummary> summaries = w.store->fetchSummaryFigures(
            QDateTime(QDate(2000, 1, 1), QTime(0, 0), Qt::UTC), QDateTime(QDate(2100, 1, 1), QTime(0, 0), Qt::UTC));
        TrendsCalculator::skillScore(summaries);
        TrendsCalculator::trendLabel(summaries);
        TrendsCalculator::consistencyLabel(summaries);
        TrendsCalculator::timePerDay(summaries, 30);
    });

    // The learn rebuild of each track, laid over the engine's current one,
    // and the progress as its file would hold it.
    QSet<std::pair<QString, QString>> tracks;
    for (const SessionStore::StatsSession& s : computed.learnSessions)
        tracks.insert({s.language, s.layoutId});
    tracks.insert({QStringLiteral("en"), QStringLiteral("qwerty_en")});
    for (const auto& [language, layout] : tracks) {
        quietly([&, language = language, layout = layout] {
            LearnTrackFold fold = readLearnTrackFold(*w.store, language, layout);
            foldLearnTrack(w.store->fetchLearnRebuildRows(language, layout));
            w.engine->rebuildLearnTrackFromFold(std::move(fold));
            const auto lists =
                w.db->read([&](Connection& c) { return w.store->fetchTrackStageResults(c, language, layout); });
            w.engine->syncAllBestFromDB(lists, true);
        });
    }
    if (const auto encoded = LearnProgress::encode(w.engine->progress()))
        LearnProgress::decode(*encoded);

    QList<QUuid> ids;
    for (const SessionStore::StatsSession& s : rows)
        ids.append(s.id);
    quietly([&] {
        QList<SessionResult> sessions;
        w.store->forEachSession(ids, [&](QList<SessionResult>&& chunk) {
            sessions.append(chunk);
            return true;
        });
        StatsExportBuilder::csv(sessions, {});
        StatsExportBuilder::json(sessions, StatsExportScope{}, 1, {}, w.clock.nowDate());
    });
}

// The restore's check, then no row may hold a value past its limit.
void judgeAsARestore(World& w)
{
    quietly([&] { w.db->write([](Connection& c) { SessionStore::leaveOutSessionsPastLimits(c); }); });
    quietly([&] {
        const std::vector<Row> rows =
            w.db->read([](Connection& c) { return c.fetchAll(QStringLiteral("SELECT * FROM sessions")); });
        for (const Row& row : rows) {
            std::optional<SessionResult> result;
            try {
                result = SessionStore::decodeSessionResult(row);
            } catch (const std::exception&) {
                continue;  // left for the reads to judge
            }
            if (SessionLimits::breach(*result))
                __builtin_trap();  // the check let a session past its limits in
        }
    });
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // Files (text assets, the engine's defaults) go under a home of the
    // fuzzer's own.
    static QTemporaryDir home;
    qputenv("TAVLO_HOME", home.path().toUtf8());
    qputenv("QT_LOGGING_RULES", "com.tavlo.*=false");
    static QCoreApplication app(*argc, *argv);
    world();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 256 * 1024)
        return 0;
    World& w = world();
    w.clear();
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    std::optional<QUuid> lastRow;
    bool anyRow = false;
    for (const QByteArray& chunk : input.split('\0')) {
        if (chunk.isEmpty())
            continue;
        const QByteArray bytes = chunk.mid(1);
        switch (chunk[0]) {
        case 's':
        case 'z': {
            const QByteArray payload = chunk[0] == 'z' ? QByteArray::fromBase64(bytes) : bytes;
            const std::optional<SessionResult> asStored = sessionOf(payload);
            cloud::Record record(
                cloud::RecordID{asStored ? DatabaseUuid::toStored(asStored->id) : QStringLiteral("fuzz"),
                                cloud::ZoneID{QStringLiteral("TavloSessions")}},
                QString::fromLatin1(SessionCloudCodec::kRecordType));
            record.setField(QStringLiteral("payloadVersion"), SessionCloudCodec::kPayloadVersion);
            record.setField(QStringLiteral("payload"), payload);
            quietly([&] {
                const SessionResult fetched = SessionCloudCodec::sessionResult(record);
                if (SessionLimits::breach(fetched))
                    __builtin_trap();  // the door let a session past its limits in
                w.store->applyCloudBatch({{fetched, record.id.recordName, QStringLiteral("default")}}, {});
            });
            if (asStored && w.store->saveSession(*asStored)) {
                lastRow = asStored->id;
                anyRow = true;
            }
            break;
        }
        case 'a':
            if (const std::optional<SessionResult> row = sessionOf(bytes); row && w.store->saveSession(*row)) {
                lastRow = row->id;
                anyRow = true;
            }
            break;
        case 'c':
            setColumn(bytes, lastRow, w);
            break;
        case 't':
        case 'p':
            textRecord(bytes, chunk[0] == 'p', w);
            break;
        default:
            break;
        }
    }
    if (anyRow) {
        readEverything(w);
        judgeAsARestore(w);
        readEverything(w);
    }
    QCoreApplication::processEvents();
    return 0;
}
