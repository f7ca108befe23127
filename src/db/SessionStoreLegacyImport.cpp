// The one-time import of the session files in the sessions folder (the
// per-session files and those of the earlier product) into the history.
#include "db/SessionStore.h"
#include "settings/SettingDeclarations.h"

#include "db/DatabaseError.h"
#include "db/StatisticsStore.h"
#include "model/BundleCrypto.h"
#include "model/SessionLimits.h"
#include "platform/Files.h"
#include "platform/Jobs.h"
#include "platform/Log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

TAVLO_LOGGING_CATEGORY(lcSessionStoreMigration, "com.tavlo.SessionStore.Migration")

namespace tavlo {
namespace {

bool isSealedExtension(const QString& suffix)
{
    return suffix == QLatin1String("tvl") || suffix == QLatin1String("qv7");
}

// Case-sensitive, and only the last suffix counts ("a.b.json" is JSON).
bool isAccepted(const QString& name)
{
    const QString suffix = QFileInfo(name).suffix();
    return isSealedExtension(suffix) || suffix == QLatin1String("json");
}

// The session a file holds, or none for any file that cannot give one.
std::optional<SessionResult> readSessionFile(const QString& path)
{
    Files::CappedRead read = Files::readCapped(path, SessionStore::kLegacyImportLargestFile);
    if (!read)
        return std::nullopt;
    QByteArray bytes = *std::move(read);
    if (isSealedExtension(QFileInfo(path).suffix())) {
        try {
            bytes = BundleCrypto::open(bytes);
        } catch (const BundleCrypto::CryptoError&) {
            return std::nullopt;
        } catch (const BundleCrypto::CipherError&) {
            return std::nullopt;
        }
    }
    return SessionResult::fromJson(bytes, json::DateForm::referenceSeconds);
}

}  // namespace

// The import's jobs, made on the GUI thread when an import is asked for:
// the store itself may be a reader made for one job and let go on a worker.
// Their end (the store's) waits for an import under way, which reads
// through the store.
class SessionStore::LegacyImportTasks {
public:
    Jobs jobs;
};

void SessionStore::migrateLegacySessionsIfNeeded(UserDefaults& defaults, WorkRunner runner)
{
    if (Setting::value(Setting::legacySessionImportComplete, defaults))
        return;
    if (!legacyImportTasks_)
        legacyImportTasks_ = std::make_shared<LegacyImportTasks>();
    legacyImportTasks_->jobs.start(
        QStringLiteral("session file import"), {.runner = runner ? JobRunner::of(runner) : JobRunner::shared()},
        [this] { return importLegacySessionFiles(); },
        [&defaults](bool complete) {
            if (complete)
                Setting::set(Setting::legacySessionImportComplete, true, defaults);
        });
}

bool SessionStore::importLegacySessionFiles()
{
    // Rows written into a fallback database are gone at the next launch,
    // while the files would already sit in the backup and the flag say done.
    const std::shared_ptr<DatabaseWriter> database = dbProvider_();
    if (!database || database->isFallback()) {
        qCInfo(lcSessionStoreMigration).noquote()
            << "The history runs on a temporary database; session files wait for the next launch";
        return false;
    }
    const SessionFileFolders folders = SessionFileFolders::standard();
    // The earlier product's files are moved in by the statistics store's own
    // task, which nothing orders against this one: move them first here, so
    // the listing below cannot miss them and complete without them.
    StatisticsStore::migrateLegacyFolder(folders.qv7, folders.sessions);

    if (!QFileInfo::exists(folders.sessions)) {
        return true;
    }
    // A folder that cannot be listed lists as empty: both end the import.
    QStringList accepted;
    for (const QString& name :
         QDir(folders.sessions).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name)) {
        if (isAccepted(name))
            accepted.append(name);
    }
    if (accepted.isEmpty()) {
        return true;
    }
    qCInfo(lcSessionStoreMigration).noquote()
        << QStringLiteral("Migrating %1 session files to SQLite").arg(accepted.size());

    const QDir source(folders.sessions);
    QList<SessionResult> results;
    qsizetype pastLimits = 0;
    QString firstReason;
    for (const QString& name : std::as_const(accepted)) {
        auto result = readSessionFile(source.filePath(name));
        if (!result)
            continue;
        // Files on disk are outside input: a session no typist could give
        // stays out of the history (its file goes to the backup all the same).
        if (std::optional<QString> why = SessionLimits::breach(*result)) {
            if (pastLimits++ == 0)
                firstReason = std::move(*why);
            continue;
        }
        results.append(std::move(*result));
    }
    if (pastLimits > 0) {
        qCWarning(lcSessionStoreMigration).noquote()
            << QStringLiteral("Left out %1 session file(s) with a value past its limit; the first: %2")
                   .arg(pastLimits)
                   .arg(privatePayload(firstReason));
    }
    if (results.isEmpty()) {
        return true;
    }

    try {
        batchInsertSessions(results, kLegacyImportChunkSize);
    } catch (const std::exception& e) {
        qCWarning(lcSessionStoreMigration).noquote()
            << QStringLiteral("Migration failed, will retry next launch: %1").arg(privatePayload(errorDescription(e)));
        return false;
    }
    qCInfo(lcSessionStoreMigration).noquote() << QStringLiteral("Migrated %1 sessions to SQLite").arg(results.size());

    QDir().mkpath(folders.backup);
    for (const QString& name : std::as_const(accepted)) {
        // A name already in the backup folder makes the rename fail: that
        // file stays where it is.
        if (const auto destination = Files::childPath(folders.backup, name))
            QFile::rename(source.filePath(name), *destination);
    }
    return true;
}

}  // namespace tavlo
