/*
 * Builds in a temporary directory the on-disk layout that FolderCloudDatabase opens, an account
 * file and one zone, and lets a test add device segments made of JSON lines. saveLine and
 * deleteLine give the lines, writeSegment closes them with a count, and writeFile takes raw bytes
 * where a test wants a segment that breaks the rules. A database opened over the same root then
 * reads those files, and fetchAll pages through its answers and reduces them to the state each
 * record ends in. fetchRecord and modify go the other way: take a record as given, edit it and
 * save it through a database.
 */
#pragma once

// A sync folder whose other devices' segments a test writes line by line, as
// another computer, another version or a damaged copy left them, and the
// whole of what a reader is given from it.

#include "platform/Clock.h"
#include "platform/FolderCopies.h"
#include "platform/cloud/FolderCloudDatabase.h"
#include "platform/cloud/FolderLayout.h"
#include "platform/cloud/VersionOrder.h"
#include "support/AwaitFuture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace tavlo::test {

inline const cloud::ZoneID kHandWrittenZone{QStringLiteral("TavloSessions")};

// A save line of record `name` whose field "n" is `n`; `seen` is the JSON
// object of what its writer had taken in.
inline QByteArray saveLine(const QString& name, qint64 n, const QByteArray& seen = "{}", qint64 createdAt = 1,
                           qint64 modifiedAt = 1)
{
    // The line is put together as text, so `name` must need no JSON escaping and `seen` must be
    // valid JSON already. saveLine("a", 5) has the tag "t-a-5" and the field [["n",{"i":"5"}]];
    // two versions of one record differ in tag only when their `n` differs.
    return "{\"op\":\"save\",\"name\":\"" + name.toUtf8() + "\",\"type\":\"Session\",\"tag\":\"t-" + name.toUtf8() + '-'
           + QByteArray::number(n) + "\",\"seen\":" + seen + ",\"createdAt\":" + QByteArray::number(createdAt)
           + ",\"modifiedAt\":" + QByteArray::number(modifiedAt) + ",\"fields\":[[\"n\",{\"i\":\""
           + QByteArray::number(n) + "\"}]]}";
}

inline QByteArray deleteLine(const QString& name, const QByteArray& seen = "{}", qint64 modifiedAt = 1)
{
    // The tag depends on the name alone, so two deletions of "a" both bear "d-a", whatever their
    // `modifiedAt`.
    return "{\"op\":\"delete\",\"name\":\"" + name.toUtf8() + "\",\"type\":\"Session\",\"tag\":\"d-" + name.toUtf8()
           + "\",\"seen\":" + seen + ",\"createdAt\":1,\"modifiedAt\":" + QByteArray::number(modifiedAt) + '}';
}

struct HandWrittenFolder {
    HandWrittenFolder()
    {
        QFile account(cloud::FolderLayout::accountFile(root.path()));
        // EXPECT, since the fatal ASSERT macros return from the function and a constructor cannot
        // use them.
        EXPECT_TRUE(account.open(QIODevice::WriteOnly));
        account.write(cloud::FolderLayout::accountFileBytes(QStringLiteral("5e5e5e5e-0000-4000-8000-0000000000f1")));
        account.close();
        // QFile creates no directories, so the zone's folder must exist before zone.json is
        // opened.
        QDir().mkpath(root.filePath(QStringLiteral("zones/TavloSessions")));
        QFile zone(root.filePath(QStringLiteral("zones/TavloSessions/zone.json")));
        EXPECT_TRUE(zone.open(QIODevice::WriteOnly));
        zone.write(cloud::FolderLayout::zoneFileBytes(kHandWrittenZone.zoneName));
    }

    std::shared_ptr<cloud::FolderCloudDatabase> database(const QString& device)
    {
        // Each call makes a new instance, so a test can open several devices, or one device again,
        // over the same files.
        return std::make_shared<cloud::FolderCloudDatabase>(root.path(), device, clock, UnflushedFolderIo::make());
    }

    QString deviceFolder(const QString& device) const
    {
        return root.filePath(QStringLiteral("zones/TavloSessions/devices/") + device);
    }
    QString segmentPath(const QString& device, qint64 seq, bool snapshot = false) const
    {
        return deviceFolder(device) + QLatin1Char('/') + cloud::FolderLayout::segmentFileName(seq, snapshot);
    }
    // A whole segment of these lines, its end line added.
    void writeSegment(const QString& device, qint64 seq, const QList<QByteArray>& lines, bool snapshot = false) const
    {
        QByteArray bytes;
        for (const QByteArray& line : lines)
            bytes += line + '\n';
        // The count leaves out the end line itself: two lines close with {"end":2}, an empty list
        // gives just {"end":0}.
        bytes += "{\"end\":" + QByteArray::number(lines.size()) + "}\n";
        writeFile(segmentPath(device, seq, snapshot), bytes);
    }
    static void writeFile(const QString& path, const QByteArray& bytes)
    {
        // A failed ASSERT leaves only this function; the caller runs on, with the test marked as
        // failed.
        ASSERT_TRUE(putFolderFile(path, bytes)) << qPrintable(path);
    }

    struct Fetched {
        QStringList changes;  // "name=n" or "-name", in the order given
        // What a reader ends with of each record given: its deletion, else
        // the version of the order's greatest stamp ("name=n" or "-name").
        QMap<QString, QString> current;
        // QMap keeps its keys sorted, so the values come in record name order however the pages
        // were split.
        QStringList currentValues() const { return current.values(); }
        // The token of the last page taken in; passed to another fetchAll, it goes on from there.
        std::optional<QByteArray> token;
        int pages = 0;
        bool ok = true;
    };
    // Every page from `token` on.
    Fetched fetchAll(cloud::CloudDatabase& db, std::optional<QByteArray> token = std::nullopt, int pageSize = 400)
    {
        Fetched fetched;
        fetched.token = std::move(token);
        // Starts empty on each call, so `current` weighs only versions given from this token on,
        // not those of an earlier fetchAll.
        QHash<QString, std::optional<cloud::Version>> stamps;
        // The bound ends the loop for a database that never stops saying more is coming.
        for (int page = 0; page < 10'000; ++page) {
            const auto result = await(db.fetchZoneChanges(kHandWrittenZone, fetched.token, pageSize));
            if (!result.ok()) {
                fetched.ok = false;
                ADD_FAILURE() << "a fetch failed with " << (result.error ? result.error->code : 0);
                break;
            }
            ++fetched.pages;
            for (const cloud::Record& record : result.value->modifications) {
                const QString text = record.id.recordName + QLatin1Char('=')
                                     + QString::number(record.int64Value(QStringLiteral("n")).value_or(-1));
                fetched.changes.append(text);
                const cloud::Version version{
                    {record.modificationDate.toMSecsSinceEpoch(), record.lastModifiedBy}, false, {}};
                auto& best = stamps[record.id.recordName];
                // Once a deletion is noted, no save replaces it, even one on a later page. The
                // leading '-' is what marks it, so test record names must not start with one.
                if (!fetched.current.value(record.id.recordName).startsWith(u'-')
                    && (!best || cloud::winsOver(version, *best))) {
                    best = version;
                    fetched.current.insert(record.id.recordName, text);
                }
            }
            for (const auto& deletion : result.value->deletions) {
                fetched.changes.append(QLatin1Char('-') + deletion.id.recordName);
                // Replaces any version unconditionally; as deletions are read after the page's
                // modifications, a record in both ends as deleted.
                fetched.current.insert(deletion.id.recordName, QLatin1Char('-') + deletion.id.recordName);
            }
            fetched.token = result.value->token;
            if (!result.value->moreComing)
                break;
        }
        return fetched;
    }

    // The record as a fetch from nothing gives it, to edit; none when absent.
    std::optional<cloud::Record> fetchRecord(cloud::CloudDatabase& db, const QString& name)
    {
        std::optional<QByteArray> token;
        std::optional<cloud::Record> found;
        for (int page = 0; page < 10'000; ++page) {
            const auto result = await(db.fetchZoneChanges(kHandWrittenZone, token, 400));
            // A failed fetch gives the same answer as an absent record.
            if (!result.ok())
                return std::nullopt;
            for (const cloud::Record& record : result.value->modifications) {
                // No early exit: a later page may give a newer copy, and the last one given is
                // kept.
                if (record.id.recordName == name)
                    found = record;
            }
            token = result.value->token;
            if (!result.value->moreComing)
                break;
        }
        return found;
    }

    cloud::ModifyRecordsResult modify(cloud::CloudDatabase& db, const QList<cloud::Record>& saves,
                                      const QList<cloud::RecordID>& deletes = {})
    {
        const auto result = await(db.modifyRecords(saves, deletes));
        // Only a failure of the whole call fails the test; failures of single records stay in the
        // result for the caller to check.
        EXPECT_TRUE(result.ok()) << (result.error ? result.error->code : 0);
        return result.value.value_or(cloud::ModifyRecordsResult{});
    }

    static cloud::Record record(const QString& name, qint64 n)
    {
        cloud::Record record(cloud::RecordID{name, kHandWrittenZone}, QStringLiteral("Session"));
        record.setField(QStringLiteral("n"), n);
        return record;
    }

    // The directory is removed with this struct, so it must outlive the databases opened on it.
    QTemporaryDir root;
    ManualClock clock{1'700'000'000.0};
};

}  // namespace tavlo::test
