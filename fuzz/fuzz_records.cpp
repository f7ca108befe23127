// Every file a user or another computer can hand Tavlo, and the records a
// sync folder or an archive holds: session and text records decoded at the
// door, and what the door takes (and, as an older version took it in, what
// it refuses) through the history, the statistics, the learn rebuild, the
// restore's check and the export; a settings file through the settings
// model; the library's index and texts through the library and the figures
// its screens show; a learn progress file through the course; an archive's
// database, damaged, through the restore's opening. Nothing may crash,
// overflow or hang, whatever the values, and every figure stays within its
// kind's domain: no session past the limits after the restore's check, no
// setting outside its declaration, no text whose count is not its words'
// or whose position lies past them, no archive that the restore's opening
// lets through and the history then cannot write to.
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
//   'p'  the same for a position record ("CustomTextPosition");
//   'd'  a settings file (the user defaults' tagged JSON);
//   'i'  the library's "index.json";
//   'x'  a text's cleaned file: a byte naming one of four text ids, the
//        bytes;
//   'l'  a learn progress file;
//   'm'  damage to an archive's history: each byte one operation on a
//        migrated database (its record of migrations, a table, an index, a
//        column gone).
#include "appmodel/AppViewModel.h"
#include "backup/StatsExportBuilder.h"
#include "customtext/CustomTextBounds.h"
#include "customtext/CustomTextStore.h"
#include "customtext/LibraryListing.h"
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
#include "model/LearnCourse.h"
#include "model/PayloadCompression.h"
#include "model/SessionLimits.h"
#include "model/UuidText.h"
#include "platform/Calendar.h"
#include "platform/Clock.h"
#include "platform/Scheduler.h"
#include "platform/UserDefaults.h"
#include "settings/SettingDeclarations.h"
#include "stats/PracticeDetailValues.h"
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
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QSet>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimeZone>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <variant>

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

// A folder for what an input writes: in memory where the system has a
// memory file system, so a save's sync to disk waits for no disk (on a busy
// machine one took seconds and timed the input out).
QString scratchTemplate()
{
    static const QString base = [] {
        const QString shm = QStringLiteral("/dev/shm");
        return QFileInfo(shm).isDir() && QFileInfo(shm).isWritable() ? shm : QDir::tempPath();
    }();
    return base + QStringLiteral("/tavlo-fuzz-XXXXXX");
}

// The app's pieces one input runs through, made once: a migrated history in
// memory, its store, a learn engine whose saves never fall due.
struct World {
    ManualClock clock{1'700'000'000.0};
    ManualScheduler saves{clock};
    UserDefaults defaults;
    DatabaseHealth health{defaults};
    std::shared_ptr<InMemoryDatabase> db;
    std::shared_ptr<SessionStore> store;
    std::unique_ptr<DiagnosticLogger> logger;
    std::unique_ptr<LearnEngine> engine;
    QTemporaryDir assets{scratchTemplate()};
    QTemporaryDir library{scratchTemplate()};

    World()
    {
        db = std::make_shared<InMemoryDatabase>(DatabaseManager::configuration());
        DatabaseManager::makeMigrator(clock).migrate(*db);
        SessionStore::Dependencies d;
        d.dbProvider = [database = db]() -> std::shared_ptr<DatabaseWriter> { return database; };
        d.clock = &clock;
        d.health = &health;
        store = std::make_shared<SessionStore>(std::move(d));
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
    const QByteArray json = tavloDecompressed(payload, kStoredJsonBytes + 1);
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

// The four texts an input's index and files name.
const QString kTextIds[] = {
    QStringLiteral("custom_5B2C7E3A-1F0D-4C8E-9A6B-2D3E4F5A6B7C"),
    QStringLiteral("custom_00000000-0000-4000-8000-000000000001"),
    QStringLiteral("custom_00000000-0000-4000-8000-000000000002"),
    QStringLiteral("custom_00000000-0000-4000-8000-000000000003"),
};

// What one input hands the library: its index, its files and what was
// fetched.
struct LibraryInput {
    std::optional<QByteArray> index;
    QList<std::pair<QString, QByteArray>> files;
    QList<CustomTextCloudCodec::InboundContent> fetched;
    bool any() const { return index || !files.isEmpty() || !fetched.isEmpty(); }
};

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
}

void textRecord(const QByteArray& bytes, bool position, World& w, LibraryInput& library)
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
            CustomTextCloudCodec::shouldApplyPosition(std::nullopt, QString(), decoded.cursorUpdatedAt,
                                                      decoded.cursorBy);
        } else {
            const CustomTextCloudCodec::InboundContent decoded = CustomTextCloudCodec::decodeContent(record, w.clock);
            CustomTextCloudCodec::mergeContent(std::nullopt, decoded);
            library.fetched.append(decoded);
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

// Every track's stages within its course, as the stage menu and the
// statistics read them.
void judgeCourse(const LearnProgress& progress)
{
    for (const LanguageLearnProgress& track : progress.languageProgress) {
        if (!LearnCourse::isStage(track.currentGroupIndex) || !LearnCourse::isStage(track.highestUnlockedGroup))
            __builtin_trap();  // a stage the course does not have
    }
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
    const auto practice =
        PracticeStatsTabViewModel::computeFigures(computed.practiceSessions, std::nullopt, std::nullopt, calendar);
    if (practice.totalSessions < 0 || !(practice.totalTime >= 0) || practice.bestWpm < 0
        || practice.bestWpm > SessionLimits::kWpm || !(practice.avgWpm >= 0 && practice.avgWpm <= SessionLimits::kWpm)
        || !(practice.avgAccuracy >= 0 && practice.avgAccuracy <= SessionLimits::kPercent))
        __builtin_trap();  // a practice figure no typist reaches
    // The keyboard heat maps: a percent per key, and counts that saturate.
    for (const QMap<QString, double>* percents : {&practice.accuracyByLetter, &computed.learnAccuracyByLetter}) {
        for (const double value : *percents) {
            if (!(value >= 0 && value <= SessionLimits::kPercent))
                __builtin_trap();
        }
    }
    for (const double milliseconds : computed.learnSpeedByLetter) {
        if (!(milliseconds >= 0))
            __builtin_trap();
    }
    for (const qint64 count : practice.sampleCountsByLetter) {
        if (count < 0)
            __builtin_trap();
    }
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
    const SessionStore::Streaks streaks = SessionStore::computeStreaks(days, today);
    if (streaks.current < 0 || streaks.current > streaks.longest)
        __builtin_trap();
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
    judgeCourse(w.engine->progress());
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

// A text as the sync service hands it to the library.
CustomText entryOf(const CustomTextCloudCodec::InboundContent& c)
{
    CustomText text;
    text.id = c.textId;
    text.name = c.name;
    text.languageCode = c.languageCode;
    text.createdAt = c.createdAt;
    text.updatedAt = c.updatedAt;
    text.order = c.order;
    text.wordCount = c.wordCount;
    text.byteSize = c.byteSize;
    text.cleanup = c.cleanup;
    text.profileId = c.profileId;
    text.isSample = c.isSample;
    return text;
}

// Every entry within its domain, as every screen reads it. Of a damaged
// index's entries sharing an id, the first is the text (every reader finds
// it by id); the others' counts are checked within bounds only.
void judgeLibrary(CustomTextStore& store)
{
    QSet<QString> seen;
    for (const CustomText& text : store.entries()) {
        if (text.wordCount < 0 || text.wordCount > CustomTextBounds::kMaxWords)
            __builtin_trap();  // a count no text file holds
        if (text.cursorIndex < 0 || text.cursorIndex > text.wordCount)
            __builtin_trap();  // a reading position past the words
        if (text.byteSize < 0 || text.byteSize > CustomTextBounds::kMaxBytes)
            __builtin_trap();
        const int percent = readingProgressPercent(text.cursorIndex, text.wordCount);
        const ReadingProgress progress = readingProgress(text.wordCount, text.cursorIndex, QLocale::c());
        if (percent < 0 || percent > 100 || !(progress.fraction >= 0 && progress.fraction <= 1))
            __builtin_trap();
        wordsCaption(text, QLocale::c());
        if (seen.contains(text.id))
            __builtin_trap();  // one text shown twice
        seen.insert(text.id);
        if (text.isDeleted())
            continue;
        const std::optional<QString> path = store.textFilePath(text.id, CustomTextStore::TextFile::cleaned);
        const std::optional<QString> words = path ? CustomTextStore::readTextFile(*path) : std::nullopt;
        if (words && CustomTextBounds::countWords(*words) != text.wordCount)
            __builtin_trap();  // a count taken as stated
    }
    for (const CustomText& text : store.practiceSources()) {
        if (text.wordCount < CustomTextStore::kMinimumWords)
            __builtin_trap();
    }
}

// The words a load left to count, counted on the pool and landed.
void landCounts(CustomTextStore& store)
{
    for (int turn = 0; store.isCountingWords(); ++turn) {
        if (turn == 1'000)
            __builtin_trap();  // a count that never lands
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::sendPostedEvents();
    }
}

// The library over the input's files, what was fetched taken in as the
// sync service hands it over, then read back as the next launch reads it.
void checkLibrary(World& w, const LibraryInput& input)
{
    const QString folder = w.library.path();
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System))
        QFile::remove(folder + QLatin1Char('/') + name);
    if (input.index)
        writeFile(folder + QStringLiteral("/index.json"), *input.index);
    for (const auto& [id, bytes] : input.files)
        writeFile(folder + QLatin1Char('/') + id + QStringLiteral(".txt"), bytes);
    {
        CustomTextStore store(folder, w.clock);
        store.loadIfNeeded();
        landCounts(store);
        for (const CustomTextCloudCodec::InboundContent& content : input.fetched) {
            if (content.isDeletion() || !content.cleaned || !CustomTextStore::isValidTextId(content.textId))
                continue;
            writeFile(folder + QLatin1Char('/') + content.textId + QStringLiteral(".txt"), *content.cleaned);
            store.applyRemoteContent(entryOf(content), QString::fromUtf8(*content.cleaned));
        }
        judgeLibrary(store);
        store.saveIndex();
    }
    CustomTextStore again(folder, w.clock);
    again.loadIfNeeded();
    landCounts(again);
    judgeLibrary(again);
}

// A scalar setting's value within its declaration.
template <typename T, typename V>
void checkWithin(const T& setting, const V& value)
{
    if constexpr (std::is_same_v<T, IntegerSetting>) {
        if (value < setting.minimum || value > setting.maximum)
            __builtin_trap();
    } else if constexpr (std::is_same_v<T, RealSetting>) {
        if (!(value >= setting.minimum && value <= setting.maximum))
            __builtin_trap();
    } else if constexpr (std::is_same_v<T, TextSetting>) {
        // The default stands for what nothing stored means (the sealing
        // key's is the built key, no text).
        if (value != QString::fromUtf8(setting.defaultValue)
            && (value.size() > setting.maxLength || (setting.accepts && !setting.accepts(value))))
            __builtin_trap();
    } else if constexpr (std::is_same_v<T, TextListSetting>) {
        if (value.size() > setting.maxCount)
            __builtin_trap();
        for (const QString& text : value)
            if (text.size() > setting.maxLength)
                __builtin_trap();
    } else if constexpr (std::is_same_v<T, DataSetting>) {
        if (value && value->size() > setting.maxBytes)
            __builtin_trap();
    }
}

// A settings file as the next launch reads it: every setting within its
// declaration, and the session length a session would start with.
void checkSettings(const QByteArray& bytes)
{
    const std::optional<QHash<QString, QVariant>> values = UserDefaults::decode(bytes);
    if (!values)
        return;
    UserDefaults defaults;
    for (auto it = values->begin(); it != values->end(); ++it)
        defaults.set(it.key(), it.value());
    AppViewModel app(defaults);
    if (app.selectedDuration() < 0 || app.selectedDuration() > static_cast<qint64>(SessionLimits::kSessionSeconds))
        __builtin_trap();  // a session no typist chose, or the history could not keep
    if (app.fontStep() < 0 || app.fontStep() > 5)
        __builtin_trap();
    for (const AnySetting& any : Setting::all()) {
        std::visit(
            [&defaults](const auto* setting) {
                using T = std::decay_t<decltype(*setting)>;
                if constexpr (std::is_same_v<T, DateSetting>) {
                    const auto date = Setting::value(*setting, defaults, Clock::system());
                    if (date && setting->aheadSeconds
                        && *date > Clock::system().nowDate().addSecs(*setting->aheadSeconds))
                        __builtin_trap();
                } else if constexpr (std::is_same_v<T, NumberMapSetting>) {
                    for (const double gain : Setting::value(*setting, defaults))
                        if (!(gain >= setting->minimum && gain <= setting->maximum))
                            __builtin_trap();
                } else {
                    checkWithin(*setting, Setting::value(*setting, defaults));
                }
            },
            any);
    }
}

// A learn progress file as the course reads it: the engine takes it, the
// course's titles, letters and bests, and the learn tab's figures.
void checkLearnFile(World& w, const QByteArray& bytes)
{
    const std::optional<LearnProgress> progress = LearnProgress::decode(bytes);
    if (!progress)
        return;
    judgeCourse(*progress);
    w.engine->setProgress(*progress);
    w.engine->currentStageTitle();
    w.engine->currentGroupLetters();
    w.engine->currentWeakLetters();
    w.engine->canTakeFinalTest();
    for (qint64 stage = -1; stage <= 17; ++stage)
        w.engine->bestStarsForStage(stage);
    LearnProgressTabViewModel::computeFigures({}, w.engine->currentLanguage(), w.engine->currentLayoutId(),
                                              w.engine->currentLanguageProgress(),
                                              Calendar(QTimeZone::utc(), Qt::Monday));
    judgeCourse(w.engine->progress());
    if (const auto encoded = LearnProgress::encode(w.engine->progress()))
        LearnProgress::decode(*encoded);
}

// An archive's history, damaged, through the restore's opening: what it
// lets through must take the next session.
void checkArchive(World& w, const QByteArray& operations)
{
    static const char* const kTables[] = {"sessions", "dailyStats", "session_tombstones", "pending_cloud_deletions",
                                          "profiles"};
    const Migrator migrator = DatabaseManager::makeMigrator(w.clock);
    const QStringList identifiers = migrator.identifiers();
    auto database = std::make_shared<InMemoryDatabase>(ConnectionConfiguration{});
    migrator.migrate(*database);
    const QStringList indexes = database->read([](Connection& c) {
        return c.fetchTexts(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND name NOT LIKE "
                                           "'sqlite%' ORDER BY name"));
    });
    // Each damage is a schema statement (a dropped column rewrites the
    // table): past a few dozen the archive is no more damaged, only slower
    // to make, and thousands of them ran past the fuzzer's time limit.
    constexpr qsizetype kMaxDamages = 64;
    for (const char byte : operations.left(kMaxDamages)) {
        const auto op = static_cast<quint8>(byte);
        const int which = op / 6;
        QString sql;
        switch (op % 6) {
        case 0:
            sql = QStringLiteral("DROP TABLE tavlo_migrations");
            break;
        case 1:
            sql = QStringLiteral("DELETE FROM tavlo_migrations WHERE identifier = '%1'")
                      .arg(identifiers[which % identifiers.size()]);
            break;
        case 2:
            sql = QStringLiteral("DROP TABLE \"%1\"").arg(QLatin1String(kTables[which % std::size(kTables)]));
            break;
        case 3:
            if (!indexes.isEmpty())
                sql = QStringLiteral("DROP INDEX \"%1\"").arg(indexes[which % indexes.size()]);
            break;
        case 4:
            sql = QStringLiteral("ALTER TABLE sessions DROP COLUMN \"%1\"")
                      .arg(QLatin1String(kColumns[which % std::size(kColumns)]));
            break;
        default:
            sql = QStringLiteral("DELETE FROM tavlo_migrations");
            break;
        }
        if (!sql.isEmpty())
            quietly([&] { database->writeWithoutTransaction([&sql](Connection& c) { c.execute(sql); }); });
    }
    if (DatabaseManager::openingFailure(*database, w.clock))
        return;
    SessionStore::Dependencies d;
    d.dbProvider = [database]() -> std::shared_ptr<DatabaseWriter> { return database; };
    d.clock = &w.clock;
    d.health = &w.health;
    SessionStore store(std::move(d));
    SessionResult typed = SessionResult::sample();
    typed.id = QUuid(QStringLiteral("{7d7d7d7d-0000-4000-8000-000000000001}"));
    typed.date = w.clock.nowDate();
    if (!store.saveSession(typed))
        __builtin_trap();  // the restore let in a history the launch cannot write to
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // Files (text assets, the engine's defaults) go under a home of the
    // fuzzer's own.
    static QTemporaryDir home(scratchTemplate());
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
    LibraryInput library;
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
            textRecord(bytes, chunk[0] == 'p', w, library);
            break;
        case 'd':
            checkSettings(bytes);
            break;
        case 'i':
            library.index = bytes;
            break;
        case 'x':
            if (!bytes.isEmpty())
                library.files.append({kTextIds[static_cast<quint8>(bytes[0]) % std::size(kTextIds)], bytes.mid(1)});
            break;
        case 'l':
            checkLearnFile(w, bytes);
            break;
        case 'm':
            checkArchive(w, bytes);
            break;
        default:
            break;
        }
    }
    if (library.any())
        checkLibrary(w, library);
    if (anyRow) {
        readEverything(w);
        judgeAsARestore(w);
        readEverything(w);
    }
    QCoreApplication::processEvents();
    return 0;
}
