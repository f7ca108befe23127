// A sync folder whose neighbours' files are the input, read as a computer
// joining it would: fetch every page, save an edit of a record it was given
// (or a new one), delete another, fetch again from the token and from
// nothing. Nothing may crash, overflow or hang however the files are made.
//
// The input is chunks split by NUL bytes. The first byte of a chunk says
// where its other bytes go: bits 0-1 the device (0-2 neighbours, 3 the
// reader's own folder), bit 2 a snapshot, bits 3-7 the seq (1-31); seq 0
// makes the bytes an asset of that device, named by their hash.
#include "platform/Clock.h"
#include "platform/cloud/FolderCloudDatabase.h"
#include "platform/cloud/FolderLayout.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace tavlo;
using namespace tavlo::cloud;

namespace {

const ZoneID kZone{QStringLiteral("TavloSessions")};
const QString kDevices[] = {
    QStringLiteral("0b0b0b0b-0000-4000-8000-0000000000f2"), QStringLiteral("0c0c0c0c-0000-4000-8000-0000000000f3"),
    QStringLiteral("0d0d0d0d-0000-4000-8000-0000000000f4"),
    QStringLiteral("0a0a0a0a-0000-4000-8000-0000000000f1"),  // the reader
};
const QString& kReader = kDevices[3];

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

template <typename T>
T wait(QFuture<T> future)
{
    future.waitForFinished();
    if (future.isCanceled() || future.resultCount() == 0)
        __builtin_trap();  // every call answers
    return future.result();
}

struct Fetched {
    std::optional<QByteArray> token;
    QList<Record> records;
    QList<RecordID> deleted;
};

// Every page from `token` on; a folder of a few files has a few pages.
Fetched fetchAll(FolderCloudDatabase& db, std::optional<QByteArray> token)
{
    Fetched fetched{std::move(token), {}, {}};
    for (int page = 0; page < 200; ++page) {
        const auto result = wait(db.fetchZoneChanges(kZone, fetched.token, 7));
        if (!result.ok())
            return fetched;
        fetched.records.append(result.value->modifications);
        for (const auto& deletion : result.value->deletions)
            fetched.deleted.append(deletion.id);
        fetched.token = result.value->token;
        if (!result.value->moreComing)
            return fetched;
    }
    __builtin_trap();  // pages that never end
}

void removeAssetCopies(const QList<Record>& records)
{
    for (const Record& record : records) {
        for (const auto& field : record.fields()) {
            if (const auto* asset = std::get_if<Asset>(&field.second))
                QFile::remove(asset->localPath);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Asset copies go to the temporary folder of a home of the fuzzer's own.
    static QTemporaryDir home;
    qputenv("TAVLO_HOME", home.path().toUtf8());
    qputenv("QT_LOGGING_RULES", "com.tavlo.*=false");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 64 * 1024)
        return 0;
    QTemporaryDir root;
    const QString zoneFolder = root.filePath(QStringLiteral("zones/TavloSessions"));
    if (!writeFile(FolderLayout::accountFile(root.path()),
                   FolderLayout::accountFileBytes(QStringLiteral("5e5e5e5e-0000-4000-8000-0000000000f0")))
        || !writeFile(zoneFolder + QStringLiteral("/zone.json"), FolderLayout::zoneFileBytes(kZone.zoneName)))
        return 0;
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    for (const QByteArray& chunk : input.split('\0')) {
        if (chunk.isEmpty())
            continue;
        const auto where = static_cast<quint8>(chunk[0]);
        const QString deviceFolder = zoneFolder + QStringLiteral("/devices/") + kDevices[where & 3];
        const QByteArray bytes = chunk.mid(1);
        const int seq = where >> 3;
        if (seq == 0) {
            const QByteArray sha = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
            writeFile(deviceFolder + QStringLiteral("/assets/") + QString::fromLatin1(sha), bytes);
        } else {
            writeFile(deviceFolder + QLatin1Char('/') + FolderLayout::segmentFileName(seq, (where & 4) != 0), bytes);
        }
    }

    ManualClock clock(1'700'000'000.0);
    FolderCloudDatabase db(root.path(), kReader, clock);
    const Fetched first = fetchAll(db, std::nullopt);

    Record edited = first.records.isEmpty()
                        ? Record(RecordID{QStringLiteral("fuzz-new"), kZone}, QStringLiteral("Session"))
                        : first.records.front();
    edited.setField(QStringLiteral("n"), qint64(7));
    QList<RecordID> deletes;
    if (first.records.size() > 1)
        deletes.append(first.records.back().id);
    else if (!first.deleted.isEmpty())
        deletes.append(first.deleted.front());
    clock.advance(1.0);
    const auto saved = wait(db.modifyRecords({edited}, deletes));
    if (saved.ok())
        removeAssetCopies(saved.value->savedRecords);
    removeAssetCopies(first.records);

    const Fetched after = fetchAll(db, first.token);
    removeAssetCopies(after.records);
    FolderCloudDatabase joiner(root.path(), kDevices[0], clock);
    removeAssetCopies(fetchAll(joiner, std::nullopt).records);
    return 0;
}
