/*
 * Turns a device folder into data in two steps: list picks the segment files out of the folder by
 * name and stats each, and read loads one of them and judges how far it has arrived. The last line
 * is what read judges by, as it gives the number of lines before it. Nothing is kept between
 * calls; the stats let a caller see which files changed.
 */
#include "platform/cloud/FolderFiles.h"

#include "platform/cloud/FolderLayout.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <cerrno>

namespace tavlo::cloud::FolderFiles {

Listing list(FolderIo& io, const QString& deviceFolder)
{
    Listing listing;
    const FolderIo::Listing names = io.list(deviceFolder);
    listing.error = names.error;
    for (const QString& name : names.names) {
        const auto parsed = FolderLayout::parseSegmentFileName(name);
        if (!parsed)
            continue;
        listing.files.insert(FileKey{parsed->seq, parsed->snapshot}, io.lstat(deviceFolder + QLatin1Char('/') + name));
        listing.maxSeq = std::max(listing.maxSeq, parsed->seq);
    }
    return listing;
}

Read read(FolderIo& io, const QString& deviceFolder, const QString& device, FileKey key)
{
    Read result;
    const QString path = deviceFolder + QLatin1Char('/') + FolderLayout::segmentFileName(key.seq, key.snapshot);
    // The stat is taken before the bytes: if the file is replaced in between, the older version is
    // the one remembered, so the next listing differs from it and leads to another read.
    result.version = io.lstat(path);
    const FolderIo::Read bytes = io.read(path, kMaxFileBytes);
    if (!bytes.ok()) {
        result.outcome = bytes.error == ENOENT ? Read::Outcome::missing : Read::Outcome::failed;
        result.error = bytes.error;
        return result;
    }
    QList<QByteArray> raw = bytes.bytes.split('\n');
    if (!raw.isEmpty() && raw.last().isEmpty())
        raw.removeLast();
    // A file on its way ends before its end line.
    result.outcome = Read::Outcome::notWhole;
    if (raw.isEmpty())
        return result;
    QJsonParseError error;
    const QJsonDocument end = QJsonDocument::fromJson(raw.last(), &error);
    const QJsonValue count = end.isObject() ? end.object().value(QStringLiteral("end")) : QJsonValue();
    // The count must be a whole number in range before it is used: 3 passes, while -1, 2.5 or text
    // leave the file notWhole.
    if (error.error != QJsonParseError::NoError || !count.isDouble() || count.toDouble() < 0
        || count.toDouble() > double(kMaxFileBytes) || count.toDouble() != double(qint64(count.toDouble())))
        return result;
    const qsizetype given = raw.size() - 1;
    // With three lines before an end line that says 4, the file is damaged yet its outcome is
    // whole, and the lines that parse are given.
    result.damaged = given != qint64(count.toDouble());
    for (int i = 0; i < given; ++i) {
        auto line = FolderLine::parse(raw[i], device, key.seq, key.snapshot, i);
        if (const auto* fault = std::get_if<FolderLine::Fault>(&line)) {
            result.skipped.append(FolderLine::faultText(*fault, key.seq));
            // A garbled line may still arrive whole; a refused value never.
            result.damaged = result.damaged || *fault == FolderLine::Fault::malformed;
            continue;
        }
        result.lines.append(std::move(std::get<FolderLine::Parsed>(line)));
    }
    result.outcome = Read::Outcome::whole;
    return result;
}

}  // namespace tavlo::cloud::FolderFiles
