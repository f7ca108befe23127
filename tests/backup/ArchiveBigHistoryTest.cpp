// Archives of any size the app stores: a history past 500,000,000 bytes
// exports and restores, the bound is the free space where the copy goes and
// the size the package declares; a damaged package is refused in one
// sentence, its details only in the log.
#include "ArchiveTestSupport.h"

#include "db/Connection.h"
#include "support/LogCapture.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtEndian>
#include <sys/stat.h>

namespace tavlo {
namespace {

const QString kDamaged = QStringLiteral("This archive is damaged and can't be restored; nothing was changed.");

quint32 be32(const QByteArray& bytes, int at)
{
    return qFromBigEndian<quint32>(bytes.constData() + at);
}

void putBe32(QByteArray& bytes, int at, quint32 value)
{
    qToBigEndian(value, bytes.data() + at);
}

// Grows a database file (journal mode DELETE, no companions) past `bytes`
// without writing them: the new pages join the free list, listed on trunk
// pages at its end and otherwise holes. A sound database to SQLite, a few
// kilobytes on disk.
void growSparse(const QString& path, qint64 bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray header = file.read(100);
    ASSERT_EQ(header.size(), 100);
    const quint32 rawSize = qFromBigEndian<quint16>(header.constData() + 16);
    const qint64 pageSize = rawSize == 1 ? 65536 : rawSize;
    const quint32 oldPages = static_cast<quint32>(file.size() / pageSize);
    const quint32 total = static_cast<quint32>(bytes / pageSize + 2);
    const quint32 perTrunk = static_cast<quint32>(pageSize / 4 - 2);

    std::vector<quint32> trunks;
    for (quint32 page = oldPages + 1; page <= total; page += perTrunk + 1)
        trunks.push_back(page);
    ASSERT_TRUE(file.resize(qint64(total) * pageSize));
    for (size_t i = 0; i < trunks.size(); ++i) {
        const quint32 first = trunks[i] + 1;
        const quint32 last = std::min(total, trunks[i] + perTrunk);
        QByteArray trunk(8 + 4 * (last - first + 1), '\0');
        // The old free list hangs off the last new trunk.
        putBe32(trunk, 0, i + 1 < trunks.size() ? trunks[i + 1] : be32(header, 32));
        putBe32(trunk, 4, last - first + 1);
        for (quint32 page = first; page <= last; ++page)
            putBe32(trunk, 8 + 4 * int(page - first), page);
        ASSERT_TRUE(file.seek(qint64(trunks[i] - 1) * pageSize));
        ASSERT_EQ(file.write(trunk), trunk.size());
    }
    const quint32 counter = be32(header, 24) + 1;
    putBe32(header, 24, counter);
    putBe32(header, 92, counter);
    putBe32(header, 28, total);
    putBe32(header, 36, be32(header, 36) + (total - oldPages));
    putBe32(header, 32, trunks.front());
    ASSERT_TRUE(file.seek(0));
    ASSERT_EQ(file.write(header), 100);
}

qint64 allocatedBytes(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? qint64(st.st_blocks) * 512 : -1;
}

qint64 sessionCount(const QString& path)
{
    Connection connection(path, Connection::Mode::readOnlyImmutable, ConnectionConfiguration{});
    return connection.fetchValue(QStringLiteral("SELECT COUNT(*) FROM sessions"))->toInteger();
}

void setManifestValue(const QString& package, const QString& key, qint64 value)
{
    const QString path = package + QStringLiteral("/manifest.json");
    QJsonObject manifest = QJsonDocument::fromJson(test::readBytes(path)).object();
    manifest.insert(key, value);
    test::writeBytes(path, QJsonDocument(manifest).toJson());
}

QString refusalOf(const ExportArchiveService& service, const QString& package)
{
    try {
        service.restore(package);
        return {};
    } catch (const std::exception& error) {
        return archiveErrorDescription(error);
    }
}

TEST(BackupBigHistory, APackageOverTheOldCapRestores)
{
    test::ArchiveFixture source(3);
    const QString package = source.outPath(QStringLiteral("Big.tavloarchive"));
    source.service().exportArchive(package);
    const QString archived = package + QStringLiteral("/tavlo.db");
    growSparse(archived, 500'000'001);
    const qint64 size = QFileInfo(archived).size();
    ASSERT_GT(size, 500'000'000);
    setManifestValue(package, QStringLiteral("databaseBytes"), size);
    ExportArchiveService::quickCheck(archived);

    test::ArchiveFixture live(5);
    EXPECT_EQ(refusalOf(live.service(), package), QString());
    const QString installed = live.data + QStringLiteral("/tavlo.db");
    EXPECT_EQ(QFileInfo(installed).size(), size);
    EXPECT_EQ(sessionCount(installed), 3);
    // The staged copy kept the holes: a restore needs no more disk than
    // the history really takes.
    EXPECT_LT(allocatedBytes(installed), 50'000'000);
}

TEST(BackupBigHistory, TheBoundIsTheFreeSpaceWhereTheCopyGoes)
{
    test::ArchiveFixture source(3);
    const QString package = source.outPath(QStringLiteral("B.tavloarchive"));
    const qint64 databaseBytes = QFileInfo(source.data + QStringLiteral("/tavlo.db")).size();
    const qint64 spare = ArchiveLimits{}.spareBytes;

    // Too little room: refused before anything is written, in words.
    source.ops.setFreeBytes(spare);
    try {
        source.service().exportArchive(package);
        ADD_FAILURE() << "the export went on without room";
    } catch (const ExportError& error) {
        EXPECT_EQ(error.kind(), ExportError::Kind::notEnoughSpace);
        EXPECT_TRUE(error.errorDescription().startsWith(QStringLiteral("There isn't enough free space: ")))
            << error.errorDescription().toStdString();
    }
    EXPECT_EQ(QDir(source.out).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());

    // Room for the copy and the spare: written, with its size declared.
    source.ops.setFreeBytes(spare + 1'000'000'000);
    source.service().exportArchive(package);
    const auto manifest = ExportArchiveService::Manifest::fromJson(test::readBytes(package + "/manifest.json"));
    ASSERT_TRUE(manifest.databaseBytes);
    EXPECT_EQ(*manifest.databaseBytes, QFileInfo(package + QStringLiteral("/tavlo.db")).size());

    // The restore asks the data folder the same way, before it stages.
    test::ArchiveFixture live(5);
    const auto before = test::treeHashes(live.data);
    live.ops.setFreeBytes(spare);
    const QString refused = refusalOf(live.service(), package);
    EXPECT_TRUE(refused.startsWith(QStringLiteral("There isn't enough free space: "))) << refused.toStdString();
    EXPECT_EQ(test::treeHashes(live.data), before);
    live.ops.setFreeBytes(std::nullopt);
    EXPECT_EQ(refusalOf(live.service(), package), QString());
    EXPECT_EQ(sessionCount(live.data + QStringLiteral("/tavlo.db")), 3);
    (void)databaseBytes;
}

// Several pages overwritten: SQLite's answer is many lines.
void damagePages(const QString& path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_GT(file.size(), 6 * 4096);
    for (int page = 2; page < 6; ++page) {
        file.seek(page * 4096);
        file.write(QByteArray(64, '\xff'));
    }
}

TEST(ArchiveRefusalText, ADamagedPackageIsOneSentenceAndTheDetailsGoToTheLog)
{
    struct Case {
        const char* what;
        std::function<void(const QString& package)> spoil;
        const char* logged;  // in the log line beside the sentence
    };
    const Case cases[] = {
        {"damaged pages", [](const QString& p) { damagePages(p + "/tavlo.db"); }, "Archive database failed its check"},
        {"not SQLite, of the declared size",
         [](const QString& p) {
             test::writeBytes(p + "/tavlo.db", QByteArray(QFileInfo(p + "/tavlo.db").size(), 'x'));
         },
         "Archive database failed its check"},
        {"cut short of its declared size",
         [](const QString& p) {
             QFile file(p + "/tavlo.db");
             file.resize(file.size() - 4096);
         },
         "its manifest declares"},
        {"an old package cut in half, no declared size",
         [](const QString& p) {
             const QString path = p + QStringLiteral("/manifest.json");
             QJsonObject manifest = QJsonDocument::fromJson(test::readBytes(path)).object();
             manifest.remove(QStringLiteral("databaseBytes"));
             test::writeBytes(path, QJsonDocument(manifest).toJson());
             QFile file(p + "/tavlo.db");
             file.resize(file.size() / 2);
         },
         "Archive database failed its check"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::ArchiveFixture source(40);
        const QString package = source.outPath(QStringLiteral("B.tavloarchive"));
        source.service().exportArchive(package);
        c.spoil(package);
        test::ArchiveFixture live(5);
        const auto before = test::treeHashes(live.data);

        test::LogCapture log;
        const QString error = refusalOf(live.service(), package);
        EXPECT_EQ(error, kDamaged);
        EXPECT_FALSE(error.contains(QLatin1Char('\n')));
        bool found = false;
        for (const auto& line : log.lines(QStringLiteral("com.tavlo.ExportArchiveService")))
            found = found || line.message.contains(QLatin1String(c.logged));
        EXPECT_TRUE(found);
        EXPECT_EQ(test::treeHashes(live.data), before);
    }
}

}  // namespace
}  // namespace tavlo
