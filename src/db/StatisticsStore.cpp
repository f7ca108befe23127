#include "db/StatisticsStore.h"

#include "db/DatabaseError.h"
#include "model/BundleCrypto.h"
#include "model/UuidText.h"
#include "platform/AppPaths.h"
#include "platform/Files.h"
#include "platform/Log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <mutex>

TAVLO_LOGGING_CATEGORY(lcStatisticsStore, "com.tavlo.StatisticsStore")

namespace tavlo {
namespace {

const QString kSealedExtension = QStringLiteral(".tvl");
const QString kPlainExtension = QStringLiteral(".json");

// Every entry but "." and "..", hidden ones only when asked.
QStringList entriesOf(const QString& folder, bool withHidden)
{
    QDir::Filters filters = QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot;
    if (withHidden)
        filters |= QDir::Hidden;
    return QDir(folder).entryList(filters, QDir::Name);
}

// Removes the folder when a listing finds nothing in it, hidden files
// included; false when it stays.
bool removeIfEmpty(const QString& folder)
{
    return entriesOf(folder, true).isEmpty() && QDir().rmdir(folder);
}

// Saves of one session may overlap (a re-save); the write and the removal of
// the other form must not interleave, or neither file would be left.
std::mutex& sessionFileMutex()
{
    static std::mutex mutex;
    return mutex;
}

void logSaveFailure(const QString& description)
{
    qCWarning(lcStatisticsStore).noquote() << "Failed to save session:" << privatePayload(description);
}

void writeSessionFile(const SessionResult& result, const QString& folder)
{
    if (folder.isEmpty()) {
        logSaveFailure(QStringLiteral("no folder for session files"));
        return;
    }
    const QString stem = DatabaseUuid::toStored(result.id);
    const auto sealedPath = Files::childPath(folder, stem + kSealedExtension);
    const auto plainPath = Files::childPath(folder, stem + kPlainExtension);
    const auto json = result.toJson(json::DateForm::referenceSeconds);
    if (!sealedPath || !plainPath || !json) {
        logSaveFailure(QStringLiteral("the session holds a value its file cannot carry"));
        return;
    }
    const QByteArray plain = QJsonDocument(*json).toJson(QJsonDocument::Compact);

    QByteArray bytes;
    bool sealed = true;
    try {
        bytes = BundleCrypto::seal(plain);
    } catch (const BundleCrypto::CryptoError& e) {
        if (e.errorCase() != BundleCrypto::CryptoError::compressionFailed) {
            logSaveFailure(errorDescription(e));
            return;
        }
        // Too compressible to seal (a long run of idle seconds): kept as
        // plain JSON, which the import reads too, rather than lost.
        bytes = plain;
        sealed = false;
    }

    std::lock_guard lock(sessionFileMutex());
    QString error;
    if (!Files::writeAtomically(sealed ? *sealedPath : *plainPath, bytes, &error)) {
        logSaveFailure(error);
        return;
    }
    QFile::remove(sealed ? *plainPath : *sealedPath);
    if (sealed)
        qCDebug(lcStatisticsStore).noquote() << "Saved session" << privatePayload(stem);
    else
        qCInfo(lcStatisticsStore).noquote() << QStringLiteral("Saved session %1 unsealed").arg(privatePayload(stem));
}

}  // namespace

SessionFileFolders SessionFileFolders::of(const QString& supportFolder, const QString& temporaryFolder)
{
    if (supportFolder.isEmpty()) {
        if (temporaryFolder.isEmpty())
            return {};
        const QString base = temporaryFolder + QStringLiteral("/Tavlo");
        return {base + QStringLiteral("/sessions"), base + QStringLiteral("/sessions_backup"), QString()};
    }
    return {supportFolder + QStringLiteral("/sessions"), supportFolder + QStringLiteral("/sessions_backup"),
            QFileInfo(supportFolder).absolutePath() + QStringLiteral("/QV7/sessions")};
}

namespace {

// The private temporary folder, looked for only when there is no support
// folder to take its place.
QString temporaryUnless(const QString& supportFolder)
{
    return supportFolder.isEmpty() ? AppPaths::privateTempDir().value_or(QString()) : QString();
}

}  // namespace

SessionFileFolders SessionFileFolders::standard()
{
    const QString support = AppPaths::applicationSupportDir();
    return of(support, temporaryUnless(support));
}

StatisticsStore::StatisticsStore(QObject* parent)
    : StatisticsStore(AppPaths::applicationSupportDir(), temporaryUnless(AppPaths::applicationSupportDir()), {}, parent)
{
}

StatisticsStore::StatisticsStore(const QString& supportFolder, const QString& temporaryFolder, WorkRunner runner,
                                 QObject* parent)
    : QObject(parent), jobs_(JobRunner::of(runner ? std::move(runner) : onPool(sharedPool(), QueueOrder::back)))
{
    const SessionFileFolders folders = SessionFileFolders::of(supportFolder, temporaryFolder);
    sessionsURL_ = folders.sessions;
    if (supportFolder.isEmpty())
        qCWarning(lcStatisticsStore).noquote() << "Failed to locate Application Support directory";
    QDir().mkpath(sessionsURL_);
    if (supportFolder.isEmpty())
        return;
    // The earlier product's sandbox container has no counterpart here.
    jobs_.start(
        QStringLiteral("QV7 move"), {},
        [qv7 = folders.qv7, sessions = sessionsURL_] {
            migrateLegacyFolder(qv7, sessions);
            qCDebug(lcStatisticsStore).noquote()
                << QStringLiteral("Migration check complete for %1").arg(privatePayload(sessions));
        },
        [] {});
}

StatisticsStore::~StatisticsStore() = default;

void StatisticsStore::saveSession(const SessionResult& result)
{
    writeSessionFile(result, sessionsURL_);
}

void StatisticsStore::migrateLegacyFolder(const QString& qv7Folder, const QString& sessionsFolder)
{
    if (qv7Folder.isEmpty() || !QFileInfo::exists(qv7Folder))
        return;
    // An empty answer is also what a folder that cannot be listed gives.
    const QStringList names = entriesOf(qv7Folder, false);
    if (names.isEmpty())
        return;
    qCDebug(lcStatisticsStore).noquote()
        << QStringLiteral("Migrating %1 session files from QV7 path").arg(names.size());
    const QDir source(qv7Folder);
    for (const QString& name : names) {
        const auto destination = Files::childPath(sessionsFolder, name);
        if (!destination || QFileInfo::exists(*destination) || QFileInfo(*destination).isSymLink())
            continue;
        // Never replaces: a rename onto an existing name fails.
        QFile::rename(source.filePath(name), *destination);
    }
    if (removeIfEmpty(qv7Folder))
        removeIfEmpty(QFileInfo(qv7Folder).absolutePath());
}

}  // namespace tavlo
