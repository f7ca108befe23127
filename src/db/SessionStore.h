#pragma once

#include "db/DatabaseValue.h"
#include "db/DatabaseWriter.h"
#include "db/HistoryFilters.h"
#include "db/PracticeBest.h"
#include "db/SessionCloudShapes.h"
#include "model/FlatCharacterCounts.h"
#include "model/SessionResult.h"
#include "model/SessionSummary.h"
#include "platform/Background.h"
#include "platform/Source.h"
#include "settings/SettingDeclarations.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>
#include <atomic>
#include <deque>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <vector>

namespace tavlo {

class Clock;
class SessionSyncHooks;
class DatabaseHealth;
class Row;

// The one object through which the history of the active profile is read and
// written. It keeps no rows: every operation runs SQL through `dbProvider()`,
// called anew for each transaction.
//
// Threads: the object lives on the GUI thread, where `profileId`,
// `reloadToken` and their signals belong. The database operations are
// synchronous and may run on any thread; each transaction reads the profile
// once, from a copy kept under a mutex. `isStatsDirty` may be written from
// any thread; whoever runs one on another thread keeps the store alive
// until it returns. Operations that take a `Connection&` run inside the
// caller's write transaction and never open another (the in-memory database
// would wait on itself).
// Always made shared (`std::make_shared`, the coordinator's own): a work on
// another thread holds it (`shared_from_this`) while it reads, since the
// object that gave it to the work may go first.
class SessionStore final : public QObject, public std::enable_shared_from_this<SessionStore> {
    Q_OBJECT
    Q_PROPERTY(QString profileId READ profileId WRITE setProfileId NOTIFY profileIdChanged)
    Q_PROPERTY(qint64 reloadToken READ reloadToken WRITE setReloadToken NOTIFY reloadTokenChanged)

public:
    // Runs every job before it returns; the jobs may run side by side.
    using ReadChunkRunner = std::function<void(const QList<std::function<void()>>& jobs)>;
    // A payload map as its entries in key order, for a reader that only walks it.
    using CountEntries = QList<std::pair<QString, qint64>>;
    using TimeEntries = QList<std::pair<QString, double>>;

    struct Dependencies {
        DatabaseProvider dbProvider;            // empty: DatabaseManager::provider()
        const Clock* clock = nullptr;           // empty: Clock::system()
        DatabaseHealth* health = nullptr;       // empty: DatabaseHealth::shared(), reached on the GUI thread
        SessionSyncHooks* cloudSync = nullptr;  // empty: no cloud mirror; reached on the GUI thread
        // The most rows a statistics list reads (below 1: kStatsRowLimit);
        // tests make it small.
        qint64 statsRowLimit = 0;
        // The fewest rows one chunk of a split statistics read holds (below
        // 1: kStatsReadChunkRows); tests make it small.
        qint64 statsReadChunkRows = 0;
        // Runs the chunks of a split statistics read (empty: all at once,
        // forEachInParallel); tests hold them to write between two.
        ReadChunkRunner readChunkRunner;
    };

    // The statistics lists (session points, statistics rows, summaries of a
    // period) hold the newest this many sessions: it bounds their memory.
    static constexpr qint64 kStatsRowLimit = 50'000;
    // fetchStatsSessions splits a list of at least twice this many rows into
    // chunks that read side by side on the pool's readers.
    static constexpr qint64 kStatsReadChunkRows = 4096;

    // The twelve payload columns of a row, each perhaps-compressed compact
    // JSON, in the order of the result's fields.
    struct SessionPayload {
        QByteArray wpm;
        QByteArray raw;
        QByteArray error;
        QByteArray errCharHistory;
        QByteArray errChar;
        QByteArray correctChar;
        QByteArray avgTimeChar;
        QByteArray bigramCorrect;
        QByteArray bigramTotal;
        QByteArray bigramAvg;
        QByteArray weakLetters;
        QByteArray drilledLetters;
    };

    // A session field that JSON cannot carry (a non-finite number).
    class EncodingError : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };

    // Day keys: "yyyy-MM-dd" of the local calendar day, whatever the locale.
    class DayFormatter {
    public:
        QString string(const QDate& day) const;
        // Local midnight of the day the text names; none when it names none.
        std::optional<QDateTime> date(const QString& text) const;
    };

    SessionStore();
    explicit SessionStore(Dependencies dependencies, QObject* parent = nullptr);
    ~SessionStore() override;

    static const DayFormatter& dayFormatter();

    const DatabaseProvider& dbProvider() const { return dbProvider_; }

    // GUI thread.
    const QString& profileId() const { return profileId_; }
    void setProfileId(const QString& profileId);
    // The revision of the history as background work reads it: it moves
    // when the profile changes, and the jobs that write sessions state it
    // (platform/Jobs.h). A handle any thread may read.
    Source history() const { return history_; }
    qint64 reloadToken() const { return reloadToken_; }
    void setReloadToken(qint64 token);
    // Raises the token by one (always a change) and marks the statistics stale.
    void bumpReloadToken();
    // Any thread: the profile the next transaction works for (`profileId`,
    // from a copy kept under a mutex), read once at a transaction's start.
    QString transactionProfileId() const;
    // GUI thread: a store over the same database and settings that reads as
    // `profileId` whatever this one's profile becomes, so that a read of
    // several transactions that spans a profile switch stays with one
    // profile. For reads only: its dirty flag and journal are its own.
    std::shared_ptr<const SessionStore> readerFor(const QString& profileId) const;
    // The store held, for a work on another thread; none for none.
    static std::shared_ptr<SessionStore> held(SessionStore* store)
    {
        return store ? store->shared_from_this() : nullptr;
    }
    // A restore has replaced the history and writes wait for the relaunch:
    // nothing typed now is kept. Any thread.
    bool writesSuspended() const;

    // The statistics window's figures may be stale. Starts true; raised by
    // every successful write and by bumpReloadToken, lowered by the
    // statistics models after a reload. Any thread.
    bool isStatsDirty() const { return (statsDirtyState_.load() & 1) != 0; }
    // True raises the flag and counts the raise; false lowers it.
    void setStatsDirty(bool dirty);
    // How often the flag was raised. A reload takes it before its first read
    // and lowers the flag through clearStatsDirty, so a write that lands
    // while it reads keeps the flag up.
    quint64 statsDirtyGeneration() const { return statsDirtyState_.load() >> 1; }
    // Lowers the flag unless it was raised after `generation` was taken;
    // returns whether it is down.
    bool clearStatsDirty(quint64 generation);
    qint64 statsRowLimit() const { return statsRowLimit_; }
    // The most ids one unsynced read returns; tests make it small before
    // the store is shared.
    qint64 unsyncedIdsLimit() const { return unsyncedIdsLimit_; }
    void setUnsyncedIdsLimit(qint64 limit) { unsyncedIdsLimit_ = limit > 0 ? limit : kUnsyncedIdsLimit; }

    // What the store's own single-session writes did since a generation of
    // the dirty flag: ids saved (added or replaced) and ids deleted, each in
    // write order. None when any other raise came between (an import, a
    // sync batch, a profile's data deleted, a profile switch, a direct
    // setStatsDirty(true)) or the journal no longer reaches back that far:
    // the caller then reads everything. Any thread.
    struct StatsChanges {
        QList<QUuid> saved;
        QList<QUuid> deleted;
    };
    std::optional<StatsChanges> statsChangesSince(quint64 generation) const;
    // The journal keeps this many raises.
    static constexpr qsizetype kStatsJournalLength = 2048;

    // ---- Rows

    // Throws EncodingError at the first field that cannot be encoded.
    static SessionPayload encodePayload(const SessionResult& result);
    // INSERT OR REPLACE of the 42 columns (the cloud link columns are not
    // named, so a replaced row loses its link). `profileId` none: the
    // store's profile at this moment. Throws the database error.
    void insertSessionRow(const SessionResult& result, const SessionPayload& payload,
                          const std::optional<QString>& profileId, Connection& db) const;
    // A row of `sessions` with all its columns. Throws RowDecodingError for a
    // required column that is missing, NULL or of another type, and
    // DatabaseError (code 1, "Invalid UUID: …") for an id that is no UUID.
    // The custom-text fields are none; profileId and the cloud columns are
    // not read.
    static SessionResult decodeSessionResult(const Row& row);
    // A payload column's value, or `defaultValue` when the column is missing,
    // not a blob (NULL or text included), JSON null, or does not inflate or
    // decode as the type. Never throws.
    static CharacterCounts decodePayloadColumn(const Row& row, const QString& column,
                                               const CharacterCounts& defaultValue);
    static CharacterTimes decodePayloadColumn(const Row& row, const QString& column,
                                              const CharacterTimes& defaultValue);
    static QStringList decodePayloadColumn(const Row& row, const QString& column, const QStringList& defaultValue);
    static QList<double> decodePayloadColumn(const Row& row, const QString& column, const QList<double>& defaultValue);
    static QList<qint64> decodePayloadColumn(const Row& row, const QString& column, const QList<qint64>& defaultValue);
    static QList<CharacterCounts> decodePayloadColumn(const Row& row, const QString& column,
                                                      const QList<CharacterCounts>& defaultValue);
    // A count or time map's column as its entries in key order: the same
    // entries (and the same empty result) as the map decodePayloadColumn
    // gives, without the map.
    static CountEntries decodeCountEntries(const Row& row, const QString& column);
    static TimeEntries decodeTimeEntries(const Row& row, const QString& column);

    // ---- Daily aggregates (inside the caller's write transaction; throw the
    // database error). `profileId` none: the store's profile at this moment.

    // Adds a stored, not cancelled result to its local day.
    void updateDailyStats(const SessionResult& result, Connection& db,
                          const std::optional<QString>& profileId = std::nullopt) const;
    // Rewrites the local day of `date` for `profileId` from its completed
    // sessions; deletes the day's row when none is left.
    static void recomputeDailyStats(const QDateTime& date, const QString& profileId, Connection& db);
    // Replaces every day of the profile from its completed sessions.
    void rebuildDailyStats(Connection& db, const std::optional<QString>& profileId = std::nullopt) const;

    // ---- A history from outside (model/SessionLimits.h)

    struct LeftOutSessions {
        qsizetype count = 0;
        QString firstReason;  // the first left-out session's value past its limit
    };
    // Inside the caller's write transaction: deletes every session of any
    // profile that has a value past SessionLimits (a row that does not
    // decode is left as it is, for the reads to judge), then recomputes the
    // days they counted in. No tombstone is written: this is for a history
    // not yet installed (an archive's), whose sessions were never this
    // computer's. Throws the database error.
    static LeftOutSessions leaveOutSessionsPastLimits(Connection& db);

    // ---- Tombstones and pending cloud deletions. Times are seconds since 1970.

    // Inside the caller's write transaction; a second call moves the time.
    static void recordTombstone(const QUuid& id, double deletedAt, Connection& db);
    static void queuePendingCloudDeletion(const QUuid& id, double queuedAt, Connection& db);
    // Which of `ids` have a tombstone. No statement for an empty list; long
    // lists are asked in chunks within the caller's transaction.
    static QSet<QUuid> tombstonedIds(const QList<QUuid>& ids, Connection& db);
    // Own read; oldest first; throws the database error.
    QList<QUuid> pendingCloudDeletionIds() const;
    // Inside the caller's write transaction; throws the database error.
    static void clearPendingCloudDeletion(const QUuid& id, Connection& db);
    // Deletes tombstones and pending deletions older than `age` seconds (one
    // exactly at the cutoff stays). One write transaction; failures are
    // logged, never thrown.
    void pruneTombstones(double age) const;

    // ---- Write path

    // Stores the row and adds it to its day in one transaction, then asks the
    // cloud to upload it. `profileId` none: the store's profile when the
    // transaction starts; a session saved in the background passes the
    // profile it was typed under. Never throws: returns whether the row was
    // stored; a failure is logged and shown once per run as a database
    // incident.
    bool saveSession(const SessionResult& result, const std::optional<QString>& profileId = std::nullopt);
    // Stores many results for the store's profile (the profile row first,
    // then one transaction per chunk, then a rebuild of the aggregates).
    // Results whose id has a tombstone are left out. Nothing goes to the
    // cloud. Throws the first error; chunks already written stay.
    void batchInsertSessions(const QList<SessionResult>& results, int chunkSize);
    // Deletes a session of `profileId` (none: the store's profile) with its
    // tombstone and a pending cloud deletion (whatever its link says: the
    // folder may hold it though the link was never written). A delete
    // that runs later than it was asked for passes the profile it was asked
    // under, as a background save does. Never throws.
    void deleteSession(const QUuid& id, const std::optional<QString>& profileId = std::nullopt);
    // Deletes every session and day of `profileId` (any profile), then its
    // profiles row, in one transaction, and returns the deleted ids. Throws
    // the database error when the transaction failed: then nothing was
    // deleted.
    QList<QUuid> deleteProfileData(const QString& profileId);
    // Inside the caller's write transaction: the profiles row the sessions
    // refer to, created when missing.
    void ensureProfileRow(Connection& db, const std::optional<QString>& profileId = std::nullopt) const;

    // ---- Cloud linkage: the session sync service's side of the mirror. These
    // operations cover the sessions of every profile.

    static constexpr int kUnsyncedIdsLimit = 10000;

    // The links say which sessions the folder holds. They belong to one
    // folder as this computer knew it, named by a key the sync service keeps
    // (a new one for another folder or a lost zone): a link is written only
    // while the history's links belong to the key it was asked under, so a
    // send or a fetch of an earlier folder never lands as a link of the
    // next one. A key may name the folder's account after its first word
    // ("<key> <account>"): the links of a key with no account, while none is
    // written, go to the first account of that key that links.
    //
    // Makes `key` the owner of the links: when another key owned them, every
    // session is unlinked in the same write; links no key owns (an older
    // version's) are kept when `trustUnowned`, else dropped too. Only a read
    // when nothing is to change. True when links were dropped. Throws the
    // database error.
    bool adoptCloudLinks(const QString& key, bool trustUnowned = false);
    // Makes `key` the owner at once, unlinking every session unless it owned
    // them already, and queues the deletion of every tombstoned session again:
    // the folder no longer holds what the links say, nor the deletions sent
    // to it. One write; throws the database error.
    void claimCloudLinks(const QString& key);
    // Applies one delivery from the cloud in one write transaction: the
    // deletions (every listed id gets a tombstone, with or without a row),
    // then the upserts no tombstone blocks (a received row replaces the local
    // one of any profile and is linked to its record while the links belong
    // to `linkKey`; none: linked as they are), then every day they touched.
    // An upsert a tombstone blocks, from a batch that does not delete it
    // itself, gets a pending cloud deletion: the folder still holds live
    // what this computer deleted. Upserts with an invalid profile id or a
    // payload that does not encode are logged and dropped beforehand. Two
    // empty lists touch nothing. Throws the database error; nothing of the
    // batch is then stored.
    CloudBatchCounts applyCloudBatch(const QList<FetchedSessionUpsert>& upserts,
                                     const QList<FetchedSessionDeletion>& deletions,
                                     const std::optional<QString>& linkKey = std::nullopt);
    // Compares the history with what the sync folder holds (record names of
    // live and of deleted sessions), in one write: a session the folder
    // lacks is unlinked and given to send, one it holds live is linked
    // while the links belong to `linkKey`, and a tombstone whose session the
    // folder holds live gets its deletion queued again. Throws the database
    // error.
    FolderComparison compareWithFolder(const QSet<QString>& live, const QSet<QString>& deleted,
                                       const std::optional<QString>& linkKey = std::nullopt);
    // Own read. None when the id has no row; throws what decoding the row throws.
    std::optional<OutboundSession> fetchFullForOutbound(const QUuid& id) const;
    // Own reads of the sessions without a cloud record: the newest
    // unsyncedIdsLimit() ids, newest first (texts that are no id left out),
    // and their number. Throw the database error.
    QList<QUuid> unsyncedSessionIds() const;
    qint64 unsyncedCount() const;
    // Links each uploaded session to its record, in one write transaction
    // that the first failure rolls back and throws. An id without a row
    // changes nothing; nothing is written while the links belong to another
    // key than `linkKey` (none: linked as they are).
    void markSynced(const QList<SessionLinkPair>& pairs, double syncedAt,
                    const std::optional<QString>& linkKey = std::nullopt);
    // Unlinks every session; throws the database error.
    void clearCloudLinks();
    // Inside the caller's write: the profile row a received session refers
    // to, created (named by its id, sort order 0, `batchTime`) unless
    // `handled` already names it; the id is added to `handled`.
    static void ensureFetchedProfileRow(const QString& profileId, QSet<QString>& handled, const QDateTime& batchTime,
                                        Connection& db);

    // ---- One-time import of the session files kept beside the database

    static constexpr int kLegacyImportChunkSize = 500;
    static constexpr qint64 kLegacyImportLargestFile = 1'999'999;

    // GUI thread. Unless `defaults` says the import is complete, starts
    // importLegacySessionFiles on `runner` (empty: the shared pool) and
    // returns at once. The store waits for an import it started when it is
    // destroyed.
    void migrateLegacySessionsIfNeeded(UserDefaults& defaults = Setting::standardStore(), WorkRunner runner = {});
    // The import, on the calling thread: the earlier product's files are
    // moved in first, then every session file of the sessions folder that
    // decodes is stored for this store's profile and the files go to the
    // backup folder. True when it is complete, which the job's landing
    // records in the flag; false when the insert failed or the database is
    // the manager's fallback (its rows would not outlive this run): both
    // leave everything to the next launch.
    bool importLegacySessionFiles();
    // ---- History, statistics and personal bests (reads)
    //
    // Every query is for the store's profile at the moment of the call and,
    // except the lookups by id, counts only completed sessions (wpm above 0,
    // not cancelled). Own-read operations open one read through
    // `dbProvider()`; never call them inside a read or write of the same
    // database on the same thread. Operations taking a `Connection&` run
    // inside the caller's read, so several see one snapshot. All may run on
    // any thread and throw the database error unless they say otherwise. A
    // required column of another type than declared throws RowDecodingError;
    // an optional one reads as absent.

    // A learn session as the track's rebuild reads it: its stage, figures
    // and six per-key maps, in the form `Counts` and `Times` give them.
    template <typename Counts, typename Times>
    struct LearnRebuildFields {
        qint64 learnGroupIndex = 0;
        std::optional<QString> curriculumPhaseId;
        qint64 wpm = 0;
        double accuracy = 0;
        qint64 incorrectChars = 0;
        Counts correctByCharacter;
        Counts errorsByCharacter;
        Times avgTimeByCharacter;
        Counts bigramCorrect;
        Counts bigramTotal;
        Times bigramAvgMs;
        friend bool operator==(const LearnRebuildFields&, const LearnRebuildFields&) = default;
    };
    using LearnRebuildSession = LearnRebuildFields<CharacterCounts, CharacterTimes>;
    // The maps as entries in key order, for the rebuild, which only walks
    // them: no map nodes to allocate and free.
    using LearnRebuildRow = LearnRebuildFields<CountEntries, TimeEntries>;

    // A map column of the same row as the learn rebuild's read hands it to
    // a reader that folds it at once. The writer's plain form comes as
    // `utf8`: its keys as UTF-8 bytes in the text's order (each key once; a
    // byte-equal key is an equal text). Any other form, read through the
    // map, comes as `text`. The other list is empty; both are for no map.
    template <typename Value>
    struct RebuildEntries {
        QList<std::pair<QByteArrayView, Value>> utf8;
        QList<std::pair<QString, Value>> text;
    };
    // The same row in that form: valid only while the reader has it.
    using LearnRebuildRowView = LearnRebuildFields<RebuildEntries<qint64>, RebuildEntries<double>>;

    struct SummaryStats {
        qint64 totalSessions = 0;
        qint64 learnSessions = 0;
        qint64 practiceSessions = 0;
        double totalTime = 0;  // seconds
        qint64 bestWpm = 0;
        double avgWpm = 0;
        double avgAccuracy = 0;
        double avgConsistency = 0;
        friend bool operator==(const SummaryStats&, const SummaryStats&) = default;
    };

    // A completed row's part in the summary, with its id, as SUM and AVG
    // take its values (the stored value as a real; NaN for NULL).
    struct SummaryRow {
        QUuid id;
        double duration = 0;
        double wpm = 0;
        double accuracy = 0;
        double consistency = 0;
        bool learn = false;
    };
    // The rows of the summary in the order its sums take them (the stats
    // index's order), and the best speed read beside them. Summed in that
    // order with the database's arithmetic, they give fetchSummaryStats to
    // the bit, so a refresh can put the rows that changed in their places
    // instead of reading every row again.
    struct SummaryRows {
        // In blocks that the held rows and their updates share: an update
        // copies only the blocks it changes.
        using Block = std::vector<SummaryRow>;
        std::vector<std::shared_ptr<const Block>> blocks;
        qint64 bestWpm = 0;
        SummaryStats stats() const;
        // Every row, in order.
        std::vector<SummaryRow> rows() const;
    };
    using SharedSummaryRows = std::shared_ptr<const SummaryRows>;

    struct LearnJourneyStats {
        qint64 sessions = 0;
        double totalTime = 0;  // seconds
        qint64 totalChars = 0;
        qint64 bestWpm = 0;
        friend bool operator==(const LearnJourneyStats&, const LearnJourneyStats&) = default;
    };

    struct DiagnosticDBCount {
        QString profileId;
        qint64 rowsForProfile = 0;
        qint64 rowsForProfileWithWpm = 0;  // cancelled rows included
        qint64 rowsAllProfiles = 0;
        friend bool operator==(const DiagnosticDBCount&, const DiagnosticDBCount&) = default;
    };

    struct SessionPoint {
        QDateTime date;
        qint64 wpm = 0;
        double accuracy = 0;
        double duration = 0;  // seconds
        friend bool operator==(const SessionPoint&, const SessionPoint&) = default;
    };

    // One completed session without its histories.
    struct StatsSession {
        QUuid id;  // a stored id that is no UUID gives a new random one on every read
        QDateTime date;
        qint64 wpm = 0;
        double accuracy = 0;
        double consistency = 0;
        double duration = 0;  // seconds
        qint64 targetDuration = 0;
        QString wordSetId;
        QString language;
        QString layoutId;
        // A learn row's course stage (db/LearnStageRead.h): none for one
        // stored without a stage or of a stage the course lacks.
        std::optional<qint64> learnGroupIndex;
        qint64 incorrectChars = 0;
        // Flat, not QMap: two of these for each of 50,000 rows.
        FlatCharacterCounts errorsByCharacter;
        FlatCharacterCounts correctByCharacter;
        QStringList drilledLetters;
        friend bool operator==(const StatsSession&, const StatsSession&) = default;
    };

    // The bests of one practice configuration and the session before.
    using PracticeBest = tavlo::PracticeBest;

    // A learn stage's best figures, or one session's figures on a stage.
    struct StageFigures {
        qint64 wpm = 0;
        double accuracy = 0;
        qint64 typos = 0;
        friend bool operator==(const StageFigures&, const StageFigures&) = default;
    };
    using LearnStageBest = StageFigures;
    using StageResult = StageFigures;

    // Session counts by day: the local midnight of each day with a dailyStats
    // row, as stored.
    using DailyCounts = QMap<QDateTime, qint64>;
    struct Streaks {
        qint64 current = 0;
        qint64 longest = 0;
        friend bool operator==(const Streaks&, const Streaks&) = default;
    };

    // One page of the history, filtered and sorted; ties keep one order
    // across pages (by id). `lesson` in learn mode: "unknown" is a missing
    // stage, a decimal integer a stage index, anything else no condition;
    // otherwise it is a word set. `day` is any moment of the local day.
    // With `after`, the page starts after that key (and `offset` counts from
    // there): rows deleted or saved before it shift nothing.
    struct PageKey {
        SqlValue value;  // the row's sort value, as bound for the column
        QUuid id;
    };
    // Where `row` stands in a list sorted by `sortColumn`.
    static PageKey pageKeyOf(const SessionSummary& row, SortColumn sortColumn);
    QList<SessionSummary> fetchFilteredSessions(Connection& db, std::optional<SessionModeFilter> mode,
                                                const std::optional<QString>& language,
                                                const std::optional<QString>& layoutId,
                                                const std::optional<QString>& lesson, std::optional<qint64> duration,
                                                const std::optional<QDateTime>& day, bool ascending,
                                                SortColumn sortColumn, qint64 limit, qint64 offset,
                                                const std::optional<PageKey>& after = std::nullopt) const;
    // The statement fetchFilteredSessions runs for `profile`, with its
    // arguments: what a query plan is checked against.
    struct PageStatement {
        QString sql;
        StatementArguments arguments;
    };
    static PageStatement filteredSessionsStatement(const QString& profile, std::optional<SessionModeFilter> mode,
                                                   const std::optional<QString>& language,
                                                   const std::optional<QString>& layoutId,
                                                   const std::optional<QString>& lesson, std::optional<qint64> duration,
                                                   const std::optional<QDateTime>& day, bool ascending,
                                                   SortColumn sortColumn, qint64 limit, qint64 offset,
                                                   const std::optional<PageKey>& after = std::nullopt);
    // Own read: the sessions in [from, to), newest first, at most
    // statsRowLimit().
    // One row whose id is no UUID ends the fetch with its error.
    QList<SessionSummary> fetchSummaries(const QDateTime& from, const QDateTime& to) const;
    // Own read: the same sessions with their headline figures only: the
    // per-character maps, the drilled letters and what derives from them
    // are empty. No payload is read, so a year takes a fraction of the time.
    QList<SessionSummary> fetchSummaryFigures(const QDateTime& from, const QDateTime& to) const;
    // Own read: a session of the profile by id, cancelled or not.
    std::optional<SessionResult> fetchSession(const QUuid& id) const;
    // Own read: the sessions that exist, in the order of `ids`, all or
    // nothing: a failed read throws its error (logged), so "none of these
    // exists" and "could not read" stay apart.
    QList<SessionResult> fetchSessions(const QList<QUuid>& ids) const;
    // Own read: the track's learn sessions with a stage index, oldest first;
    // damaged payloads read as empty maps.
    QList<LearnRebuildSession> fetchLearnRebuildSessions(const QString& language, const QString& layoutId) const;
    // The same rows with their maps as entries (the learn rebuild's read).
    QList<LearnRebuildRow> fetchLearnRebuildRows(const QString& language, const QString& layoutId) const;
    // Own read: the figures of those rows whose stage index is `stage`,
    // without their maps; in no order.
    QList<StageFigures> fetchLearnStageFigures(const QString& language, const QString& layoutId, qint64 stage) const;
    // Own read: the same rows, each handed to a sink as it decodes rather
    // than kept (maps as LearnRebuildRowView's entries, the payload's
    // bytes where they can be), so a reader that folds them holds no row. The rows go in
    // chunks of `chunkRows`, each decoded in row order on a pool thread
    // while the next rows are read: `chunkSink(i)` runs on the calling
    // thread as chunk i (the rows from i * chunkRows on) is handed out and
    // gives the function its rows go to. A failed read throws once the
    // chunks handed out are done.
    using LearnRebuildSink = std::function<void(const LearnRebuildRowView& row)>;
    static constexpr qsizetype kLearnRebuildChunkRows = 512;
    void forEachLearnRebuildRow(const QString& language, const QString& layoutId,
                                const std::function<LearnRebuildSink(qsizetype chunk)>& chunkSink,
                                qsizetype chunkRows = kLearnRebuildChunkRows) const;
    // Filter values, in byte order.
    QStringList distinctLanguages(Connection& db, std::optional<SessionModeFilter> mode) const;
    QStringList distinctLayoutIds(Connection& db, std::optional<SessionModeFilter> mode,
                                  const std::optional<QString>& language) const;
    // Learn mode: stage indexes ascending, then "unknown" when a session has
    // none. Otherwise practice word sets only.
    QStringList distinctContentIds(Connection& db, std::optional<SessionModeFilter> mode,
                                   const std::optional<QString>& language) const;

    // From dailyStats, for one local calendar year or all; unreadable rows
    // are left out.
    DailyCounts fetchDailyCounts(Connection& db, std::optional<int> year) const;
    // The local day of `day`.
    double totalTimeOnDay(Connection& db, const QDateTime& day) const;
    qint64 sessionCountOnDay(Connection& db, const QDateTime& day) const;
    bool hasAnyCompletedSession(Connection& db) const;
    // Own read: the current run of local days with a session, as
    // computeStreaks counts it with the day of `referenceDate` as today.
    qint64 currentStreakDays(const QDateTime& referenceDate) const;
    // The runs of consecutive calendar days among the keys. The current run
    // counts while its last day is `today` or the day before; a day after
    // `today` neither extends nor breaks a run.
    static Streaks computeStreaks(const DailyCounts& dailyCounts, const QDate& today = QDate::currentDate());
    SummaryStats fetchSummaryStats(Connection& db) const;
    SharedSummaryRows fetchSummaryRows(Connection& db) const;
    // `before` with the journal's changes put in: a deleted or saved row
    // leaves, a saved row that is complete comes back read anew, placed
    // after the row the table puts before it. `before` itself when nothing
    // changed; none when that row is not among them (a write the changes do
    // not name yet): read them whole then.
    SharedSummaryRows updateSummaryRows(Connection& db, const SharedSummaryRows& before,
                                        const StatsChanges& changes) const;
    LearnJourneyStats fetchLearnJourneyStats(Connection& db) const;
    DiagnosticDBCount fetchDiagnosticCounts(Connection& db) const;
    // Own reads: newest first, at most statsRowLimit(); unreadable rows are
    // left out. fetchStatsSessions reads a long list in chunks, each a read
    // of its own (see kStatsReadChunkRows): take statsDirtyGeneration()
    // before it, so a write landing between two chunks is one that
    // statsChangesSince names.
    QList<SessionPoint> fetchSessionPoints() const;
    QList<StatsSession> fetchStatsSessions() const;
    // Own read: the rows of fetchStatsSessions among `ids` (newest first);
    // an id whose row is gone, cancelled or not completed is left out.
    QList<StatsSession> fetchStatsSessions(const QList<QUuid>& ids) const;
    // Own read: the newest `limit` rows of fetchStatsSessions dated `upTo`
    // or earlier, newest first.
    QList<StatsSession> fetchStatsSessionsUpTo(const QDateTime& upTo, qint64 limit) const;

    // Where one page of exportSessionPage stopped: the raw date and id of its
    // last row.
    struct ExportPageCursor {
        SqlValue date;
        QString id;
    };
    struct ExportSessionPage {
        QList<StatsSession> sessions;
        std::optional<ExportPageCursor> next;  // none: this was the last page
    };
    // Own read for the statistics export, without the row limit: up to
    // `limit` of the profile's completed sessions (as fetchStatsSessions
    // selects them) after `after`, by date then id, both descending. Only id,
    // date, wordSetId, language, layoutId and learnGroupIndex are filled;
    // rows missing one of the first five are left out. `profileId` none:
    // the transaction's profile. Throws the database error.
    ExportSessionPage fetchExportSessionPage(const std::optional<ExportPageCursor>& after, qint64 limit,
                                             const std::optional<QString>& profileId = std::nullopt) const;
    // Own reads: the profile's sessions among `ids`, decoded whole, handed
    // to `chunk` a chunk at a time (at most 500 ids, one read each) in the
    // order of `ids`; ids without a row are skipped. `chunk` returns false to
    // stop. Throws any database or decoding error, so a failed read is never
    // taken for missing sessions.
    void forEachSession(const QList<QUuid>& ids, const std::function<bool(QList<SessionResult>&&)>& chunk,
                        const std::optional<QString>& profileId = std::nullopt) const;

    // `excluding`: a session id in its stored form; `upTo` is inclusive;
    // `profileId` none: the store's profile.
    PracticeBest fetchPracticeBest(Connection& db, const QString& language, qint64 targetDuration,
                                   const QString& layoutId, const QString& wordSetId,
                                   const std::optional<QString>& excluding, const std::optional<QDateTime>& upTo,
                                   const std::optional<QString>& profileId = std::nullopt) const;
    // None when the stage has no completed session.
    std::optional<LearnStageBest> fetchLearnStageBest(Connection& db, const QString& language, const QString& layoutId,
                                                      qint64 learnGroupIndex,
                                                      const std::optional<QDateTime>& upTo) const;
    // The sessions that count for the stage (LearnCourse::sessionStage of
    // their index and phase id); in no order.
    QList<StageResult> fetchStageResults(Connection& db, qint64 stageIndex, const QString& language,
                                         const QString& layoutId) const;
    // fetchStageResults of every stage from 0 to the final test, indexed by
    // stage, in one pass over the track's learn rows.
    QList<QList<StageResult>> fetchTrackStageResults(Connection& db, const QString& language,
                                                     const QString& layoutId) const;

Q_SIGNALS:
    void profileIdChanged();
    void reloadTokenChanged();

private:
    // One row of the learn rebuild's read, its maps as entries.
    static LearnRebuildRow decodeLearnRebuildRow(const Row& row);
    // The same row into `view`, whose lists serve again for the next row.
    static void decodeLearnRebuildRow(const Row& row, LearnRebuildRowView& view);
    QString profileOrCurrent(const std::optional<QString>& profileId) const;
    double now() const;
    void queueCloudSave(const QUuid& id);
    void queueCloudDelete(const QUuid& id);
    void reportSaveFailure(const QString& description);
    enum class StatsChangeKind { saved, deleted, other };
    // Raises the dirty flag and journals what raised it.
    void raiseStatsDirty(StatsChangeKind kind, const QUuid& id = {});
    SessionSyncHooks& cloudSync() const;
    DatabaseHealth& health() const;
    // Runs the jobs of a read split into chunks, each a read of its own, on
    // the chunk runner (the pool by default), and rethrows the first error
    // in the jobs' order once all are done.
    void runReadChunks(QList<std::function<void()>> jobs) const;
    // The most chunks a long read is split into.
    static constexpr qsizetype kReadChunks = 8;

    DatabaseProvider dbProvider_;
    const Clock* clock_;
    DatabaseHealth* health_;
    SessionSyncHooks* cloudSync_;

    QString profileId_ = QStringLiteral("default");
    Source history_;
    qint64 reloadToken_ = 0;
    qint64 statsRowLimit_ = kStatsRowLimit;
    qint64 unsyncedIdsLimit_ = kUnsyncedIdsLimit;
    qint64 statsReadChunkRows_ = kStatsReadChunkRows;
    ReadChunkRunner readChunkRunner_;
    // The raises of the dirty flag times two, plus the flag: one value, so
    // a conditional clear cannot lose a raise. Starts dirty.
    std::atomic<quint64> statsDirtyState_{1};
    // One entry per raise of the flag, oldest first, at most
    // kStatsJournalLength; raises happen under the mutex, so the entries'
    // generations have no gaps.
    struct StatsJournalEntry {
        quint64 generation;
        StatsChangeKind kind;
        QUuid id;
    };
    mutable std::mutex statsJournalMutex_;
    std::deque<StatsJournalEntry> statsJournal_;
    mutable std::mutex profileMutex_;
    QString transactionProfileId_ = QStringLiteral("default");
    bool saveFailureReported_ = false;  // GUI thread

    // ---- One-time import: running imports, which the store's destruction
    // waits for. Declared last, so it goes first, while the rest still lives.
    class LegacyImportTasks;
    std::shared_ptr<LegacyImportTasks> legacyImportTasks_;  // GUI thread
};

}  // namespace tavlo
