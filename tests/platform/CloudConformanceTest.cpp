// The rules every cloud backend keeps (instantiated per backend).
#include "CloudConformance.h"

#include "support/AwaitFuture.h"

#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <cmath>
#include <limits>

namespace tavlo::test {
namespace {

using cloud::Asset;
using cloud::CloudError;
using cloud::Record;
using cloud::RecordID;
using cloud::ZoneID;

// The zone the helpers default to. fetchAllPages reads this zone and takes no other, so records
// saved elsewhere do not show up in what it returns.
const ZoneID kConformanceZone{QStringLiteral("TavloSessions")};

// Builds a record that has never been through a backend, so it carries no change tag and a save of
// it counts as untagged. The starting wpm is 61; the tests change it to 70, 80 or 90 to tell
// versions apart by value.
Record conformanceRecord(const QString& name, const ZoneID& zone = kConformanceZone)
{
    Record record(RecordID{name, zone}, QStringLiteral("Session"));
    record.setField(QStringLiteral("title"), QStringLiteral("text of ") + name);
    record.setField(QStringLiteral("wpm"), qint64(61));
    return record;
}

// Has to come before the first record save, since a save into an unsaved zone fails with
// zoneNotFound. The ASSERTs leave only this helper: on failure the test is marked failed, but its
// body runs on.
void saveZone(cloud::CloudDatabase& db, const ZoneID& zone = kConformanceZone)
{
    const auto result = await(db.saveZones({zone}));
    ASSERT_TRUE(result.ok()) << (result.error ? result.error->description.toStdString() : "");
    ASSERT_EQ(result.value->savedZones, QList<ZoneID>{zone});
}

// Sends one batch and expects the call as a whole to succeed. A refused record does not make the
// call fail; its error is listed in failedSaves or failedDeletes, which the callers check
// themselves.
cloud::ModifyRecordsResult modify(cloud::CloudDatabase& db, const QList<Record>& saves,
                                  const QList<RecordID>& deletes = {})
{
    auto result = await(db.modifyRecords(saves, deletes));
    EXPECT_TRUE(result.ok()) << (result.error ? result.error->description.toStdString() : "");
    // A failed call gives an empty result instead of reading a missing value, so the callers' size
    // checks fail in an orderly way.
    return result.value.value_or(cloud::ModifyRecordsResult{});
}

// The one saved record, or a failure of the test.
Record saveOne(cloud::CloudDatabase& db, const Record& record)
{
    const auto result = modify(db, {record});
    EXPECT_EQ(result.savedRecords.size(), 1);
    EXPECT_TRUE(result.failedSaves.isEmpty())
        << (result.failedSaves.isEmpty() ? "" : result.failedSaves[0].error.description.toStdString());
    // The record as the backend returned it, with its new change tag and dates; a later
    // conditional save has to start from this one, not from the record passed in. value(0) gives a
    // default record when the list is empty, where an index would be out of range.
    return result.savedRecords.value(0);
}

// The error of a save that must fail as an item.
CloudError failedSave(cloud::CloudDatabase& db, const Record& record)
{
    const auto result = modify(db, {record});
    EXPECT_TRUE(result.savedRecords.isEmpty());
    EXPECT_EQ(result.failedSaves.size(), 1);
    // When the save went through against expectation, the failure is already recorded above and a
    // default error is returned, so nothing is read from an empty list.
    return result.failedSaves.isEmpty() ? CloudError{} : result.failedSaves[0].error;
}

// Fetches a zone page by page; the pages as they came.
QList<cloud::ZoneChanges> fetchAllPages(cloud::CloudDatabase& db, std::optional<QByteArray> token, int maxRecords = 400)
{
    // Without a token the fetch starts at the beginning of the zone; after that the token of one
    // page asks for the next. A fetch that finds no change still adds its one empty page, which is
    // why callers expect a size of 1 and not 0 when nothing changed.
    QList<cloud::ZoneChanges> pages;
    // Bounds the loop at 100 pages, so a backend that keeps reporting moreComing cannot hang the
    // suite. Reaching the bound records no failure here; the callers' page counts catch it.
    for (int guard = 0; guard < 100; ++guard) {
        auto result = await(db.fetchZoneChanges(kConformanceZone, token, maxRecords));
        EXPECT_TRUE(result.ok()) << (result.error ? result.error->description.toStdString() : "");
        // Leaves with the pages gathered so far, possibly none, because there is no token to go on
        // with.
        if (!result.ok())
            break;
        pages.append(*result.value);
        token = result.value->token;
        if (!result.value->moreComing)
            break;
    }
    return pages;
}

// Keeps the order of the page, so comparing the result with a list also checks the order in which
// the changes were given.
QStringList modifiedNames(const cloud::ZoneChanges& page)
{
    QStringList names;
    for (const Record& record : page.modifications)
        names.append(record.id.recordName);
    return names;
}

// Fetched assets lie in local files that outlast the fetch, and the tests remove them when done.
// Fields of other kinds make get_if return null and are passed over.
void removeFetchedAssets(const cloud::ZoneChanges& page)
{
    for (const Record& record : page.modifications) {
        for (const auto& field : record.fields()) {
            if (const auto* asset = std::get_if<Asset>(&field.second))
                QFile::remove(asset->localPath);
        }
    }
}

TEST_P(CloudConformance, SavesAreConditionalOnTheChangeTag)
{
    // keepsVersions decides between this test and EverySaveGoesInAndTheNewestWins: for a given
    // backend one of them runs and the other is skipped. GTEST_SKIP returns from the test body, so
    // nothing below it runs.
    if (GetParam().keepsVersions)
        GTEST_SKIP() << "this backend keeps every version: EverySaveGoesInAndTheNewestWins";
    saveZone(*a);
    Record fresh = conformanceRecord(QStringLiteral("S1"));
    const Record first = saveOne(*a, fresh);
    EXPECT_FALSE(first.changeTag.isEmpty());
    EXPECT_EQ(first.lastModifiedBy, a->deviceId());
    EXPECT_TRUE(first.creationDate.isValid());

    // Saved again without a tag: the server's record, with every field, comes back.
    Record untagged = conformanceRecord(QStringLiteral("S1"));
    untagged.setField(QStringLiteral("title"), QStringLiteral("other"));
    // The save comes from the other device, so the conflict has to be found in the shared store
    // and not in something device A remembers.
    const CloudError conflict = failedSave(*b, untagged);
    EXPECT_TRUE(conflict.is(CloudError::serverRecordChanged)) << conflict.code;
    ASSERT_TRUE(conflict.serverRecord);
    EXPECT_EQ(conflict.serverRecord->fields(), first.fields());
    EXPECT_EQ(conflict.serverRecord->changeTag, first.changeTag);
    // Still device A: the refused save must leave no trace on the stored record, not even its
    // author.
    EXPECT_EQ(conflict.serverRecord->lastModifiedBy, a->deviceId());

    // With the current tag it saves and gets a new tag.
    Record current = *conflict.serverRecord;
    // The edit starts from the record inside the conflict error, which brings the current tag with
    // it. This is the way out of a conflict: take the server's record, apply the change, save
    // again.
    current.setField(QStringLiteral("wpm"), qint64(70));
    const Record second = saveOne(*b, current);
    EXPECT_NE(second.changeTag, first.changeTag);
    EXPECT_EQ(second.creationDate, first.creationDate);
    EXPECT_EQ(second.lastModifiedBy, b->deviceId());

    // The first tag is stale now.
    Record stale = first;
    stale.setField(QStringLiteral("wpm"), qint64(1));
    // Device A wrote the first version itself, yet its tag is refused: what counts is whether the
    // tag is current, not who made it.
    const CloudError staleError = failedSave(*a, stale);
    EXPECT_TRUE(staleError.is(CloudError::serverRecordChanged));
    ASSERT_TRUE(staleError.serverRecord);
    EXPECT_EQ(staleError.serverRecord->changeTag, second.changeTag);
    // 70 is device B's value; a 1 here would mean the refused save had been written after all.
    EXPECT_EQ(staleError.serverRecord->int64Value(QStringLiteral("wpm")), 70);

    // A tagged save of a record that is gone: unknownItem. Deleting a missing
    // record succeeds.
    const auto deleted = modify(*a, {}, {second.id, RecordID{QStringLiteral("never"), kConformanceZone}});
    EXPECT_EQ(deleted.deletedRecordIDs.size(), 2);
    EXPECT_TRUE(deleted.failedDeletes.isEmpty());
    // The tag in second was the current one until the deletion. A tagged save means changing an
    // existing record, so it must not create the record again, while an untagged save of a new
    // name does create one.
    EXPECT_TRUE(failedSave(*a, second).is(CloudError::unknownItem));
}

// A backend that keeps every version takes each save whatever tag it
// carries, stamped after every version it holds of the record: the newest
// wins, and a deletion wins over every save.
TEST_P(CloudConformance, EverySaveGoesInAndTheNewestWins)
{
    if (!GetParam().keepsVersions)
        GTEST_SKIP() << "this backend's saves are conditional: SavesAreConditionalOnTheChangeTag";
    saveZone(*a);
    const Record first = saveOne(*a, conformanceRecord(QStringLiteral("S1")));
    EXPECT_FALSE(first.changeTag.isEmpty());
    EXPECT_EQ(first.lastModifiedBy, a->deviceId());

    // Without a tag, and on a tag another save has replaced: both go in.
    Record untagged = conformanceRecord(QStringLiteral("S1"));
    untagged.setField(QStringLiteral("wpm"), qint64(70));
    const Record second = saveOne(*b, untagged);
    EXPECT_NE(second.changeTag, first.changeTag);
    // Device B sent a record without dates or tag, so the backend has to find the creation date
    // through the record's name.
    EXPECT_EQ(second.creationDate, first.creationDate);
    // Strictly later, not equal: nothing in this test moves the backend's clock between the saves,
    // so the order must not rest on the clock having advanced.
    EXPECT_GT(second.modificationDate, first.modificationDate);
    Record stale = first;
    stale.setField(QStringLiteral("wpm"), qint64(80));
    const Record third = saveOne(*a, stale);
    EXPECT_GT(third.modificationDate, second.modificationDate);

    // The deletion wins over the save made on a tag it replaced.
    const auto deleted = modify(*a, {}, {third.id, RecordID{QStringLiteral("never"), kConformanceZone}});
    EXPECT_EQ(deleted.deletedRecordIDs.size(), 2);
    // The save is reported as successful although the record is deleted; the fetch below shows
    // that it has no effect on what a reader is given.
    saveOne(*b, second);
    const auto fetched = await(b->fetchZoneChanges(kConformanceZone, std::nullopt, 400));
    ASSERT_TRUE(fetched.ok());
    EXPECT_TRUE(fetched.value->modifications.isEmpty());
    // Two deletions: S1, and "never", which no save had created. Deleting an unknown name is
    // therefore recorded too, and a fetch without a token passes it on.
    ASSERT_EQ(fetched.value->deletions.size(), 2);
}

TEST_P(CloudConformance, NamesAndTypesOutsideTheRulesAreInvalidArguments)
{
    saveZone(*a);
    // The valid rows need record names that differ from one another: on a backend with conditional
    // saves, a second untagged save of the same name would be refused for its tag and not judged
    // by these rules. The emoji row shows that length is counted in characters: 255 emoji are 510
    // UTF-16 units and 1020 bytes of UTF-8, and still fit the limit of 255.
    const struct {
        const char* name;
        QString recordName;
        QString recordType;
        bool valid;
    } cases[] = {
        {"plain", QStringLiteral("A-1"), QStringLiteral("Session"), true},
        {"255 characters", QString(255, u'n'), QStringLiteral("Session"), true},
        {"255 emoji", QString::fromUtf8("😀").repeated(255), QStringLiteral("Session"), true},
        {"type of 64", QStringLiteral("t64"), QString(64, u'T'), true},
        {"type with digit and _", QStringLiteral("t_"), QStringLiteral("Custom_Text2"), true},
        {"empty name", QString(), QStringLiteral("Session"), false},
        {"256 characters", QString(256, u'n'), QStringLiteral("Session"), false},
        {"newline in name", QStringLiteral("a\nb"), QStringLiteral("Session"), false},
        {"NUL in name", QStringLiteral("a") + QChar(0) + u'b', QStringLiteral("Session"), false},
        {"DEL in name", QStringLiteral("a\x7f"), QStringLiteral("Session"), false},
        {"empty type", QStringLiteral("e"), QString(), false},
        {"type of 65", QStringLiteral("t65"), QString(65, u'T'), false},
        {"type with dash", QStringLiteral("d"), QStringLiteral("Se-ssion"), false},
        {"type not ASCII", QStringLiteral("u"), QStringLiteral("Séssion"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Record record(RecordID{c.recordName, kConformanceZone}, c.recordType);
        record.setField(QStringLiteral("k"), qint64(1));
        // modify also expects the call itself to succeed, so a bad name or type must fail as an
        // item and not bring down the whole batch.
        const auto result = modify(*a, {record});
        if (c.valid) {
            EXPECT_EQ(result.savedRecords.size(), 1);
        } else {
            // Must be an ASSERT, because the next line reads element 0. If it fails, the rows
            // after this one are not run.
            ASSERT_EQ(result.failedSaves.size(), 1);
            EXPECT_TRUE(result.failedSaves[0].error.is(CloudError::invalidArguments))
                << result.failedSaves[0].error.code;
        }
    }
}

TEST_P(CloudConformance, OversizedRecordsAndAssetsAndUnsavedZonesFail)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Makes a file of an exact size without writing its content. The QFile closes when the lambda
    // returns, before a save reads the file, and dir has to live until those saves are done.
    auto writeFile = [&dir](const QString& name, qint64 size) {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        EXPECT_TRUE(file.resize(size));
        return file.fileName();
    };
    saveZone(*a);

    Record atLimit(RecordID{QStringLiteral("big"), kConformanceZone}, QStringLiteral("Session"));
    // The key counts towards the size: one byte for "b" plus kMaxRecordSize - 1 bytes of data is
    // exactly the limit. A longer key would push the record over it, which the ASSERT below would
    // catch.
    atLimit.setField(QStringLiteral("b"), QByteArray(cloud::CloudDatabase::kMaxRecordSize - 1, 'x'));
    ASSERT_EQ(atLimit.estimatedSize(), cloud::CloudDatabase::kMaxRecordSize);
    saveOne(*a, atLimit);

    Record overLimit(RecordID{QStringLiteral("bigger"), kConformanceZone}, QStringLiteral("Session"));
    // One byte more of data than before, so with the key the record is one byte over the limit.
    overLimit.setField(QStringLiteral("b"), QByteArray(cloud::CloudDatabase::kMaxRecordSize, 'x'));
    EXPECT_TRUE(failedSave(*a, overLimit).is(CloudError::limitExceeded));

    Record assetAtLimit(RecordID{QStringLiteral("asset8"), kConformanceZone}, QStringLiteral("Text"));
    // Assets have a limit of their own, measured on the file. As with records, the limit itself is
    // still allowed and one byte more is refused.
    assetAtLimit.setField(QStringLiteral("f"), Asset{writeFile("eight", cloud::CloudDatabase::kMaxAssetFileSize)});
    saveOne(*a, assetAtLimit);

    Record assetOver(RecordID{QStringLiteral("asset9"), kConformanceZone}, QStringLiteral("Text"));
    assetOver.setField(QStringLiteral("f"), Asset{writeFile("nine", cloud::CloudDatabase::kMaxAssetFileSize + 1)});
    EXPECT_TRUE(failedSave(*a, assetOver).is(CloudError::limitExceeded));

    // Another zone than the one saved above, so this shows that having some zone is not enough:
    // the record's own zone must have been saved.
    const ZoneID unsaved{QStringLiteral("NeverSaved")};
    EXPECT_TRUE(failedSave(*a, conformanceRecord(QStringLiteral("z"), unsaved)).is(CloudError::zoneNotFound));
}

TEST_P(CloudConformance, TokensGiveEachChangeOnceInItsLatestForm)
{
    saveZone(*a);
    // Three separate saves, so the changes have a definite order, T1 before T2 before T3, which
    // the fetch below must keep.
    for (const char* name : {"T1", "T2", "T3"})
        saveOne(*a, conformanceRecord(QString::fromLatin1(name)));

    const auto full = fetchAllPages(*b, std::nullopt);
    ASSERT_EQ(full.size(), 1);
    EXPECT_EQ(modifiedNames(full[0]), (QStringList{"T1", "T2", "T3"}));
    for (const Record& record : full[0].modifications)
        EXPECT_EQ(record.lastModifiedBy, a->deviceId());

    // Nothing changed since the token.
    const auto none = fetchAllPages(*b, full[0].token);
    ASSERT_EQ(none.size(), 1);
    EXPECT_TRUE(none[0].modifications.isEmpty() && none[0].deletions.isEmpty());

    // T1 changed twice, T2 deleted: T1 once in its latest form, T2 with its type.
    Record t1 = full[0].modifications[0];
    t1.setField(QStringLiteral("wpm"), qint64(80));
    // Takes over the returned record for its new tag. Without the assignment, the save of 90 would
    // carry the tag from before 80 and be refused by a backend with conditional saves.
    t1 = saveOne(*a, t1);
    t1.setField(QStringLiteral("wpm"), qint64(90));
    saveOne(*a, t1);
    modify(*a, {}, {RecordID{QStringLiteral("T2"), kConformanceZone}});
    // Goes on from the token of the empty fetch, which has to work as a starting point like any
    // other.
    const auto changed = fetchAllPages(*b, none[0].token);
    ASSERT_EQ(changed.size(), 1);
    ASSERT_EQ(modifiedNames(changed[0]), QStringList{"T1"});
    EXPECT_EQ(changed[0].modifications[0].int64Value(QStringLiteral("wpm")), 90);
    ASSERT_EQ(changed[0].deletions.size(), 1);
    EXPECT_EQ(changed[0].deletions[0].id, (RecordID{QStringLiteral("T2"), kConformanceZone}));
    // A deletion carries no fields, so the type is what tells a reader which kind of record went
    // away.
    EXPECT_EQ(changed[0].deletions[0].recordType, QStringLiteral("Session"));

    // Paging: 5 changes in pages of 2 are 3 pages whose union is one full fetch.
    for (const char* name : {"P1", "P2", "P3", "P4", "P5"})
        saveOne(*a, conformanceRecord(QString::fromLatin1(name)));
    // Both fetches start from the same token: using a token does not use it up, and the page size
    // is not bound to it. The five changes come as pages of 2, 2 and 1.
    const auto paged = fetchAllPages(*b, changed[0].token, 2);
    const auto whole = fetchAllPages(*b, changed[0].token);
    ASSERT_EQ(paged.size(), 3);
    EXPECT_TRUE(paged[0].moreComing && paged[1].moreComing && !paged[2].moreComing);
    QSet<QString> union_;
    for (const auto& page : paged) {
        // The page size limits modifications and deletions together, not each list by itself.
        EXPECT_LE(page.modifications.size() + page.deletions.size(), 2);
        for (const QString& name : modifiedNames(page))
            union_.insert(name);
    }
    ASSERT_EQ(whole.size(), 1);
    const QStringList wholeNames = modifiedNames(whole[0]);
    EXPECT_EQ(union_, QSet<QString>(wholeNames.begin(), wholeNames.end()));
    EXPECT_EQ(union_.size(), 5);
    // The last page's token is as good as the single fetch's.
    const auto after = fetchAllPages(*b, paged[2].token);
    EXPECT_TRUE(after[0].modifications.isEmpty() && after[0].deletions.isEmpty());
}

TEST_P(CloudConformance, EveryValueKindRoundTripsExactly)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The explicit length of 10 keeps the two NULs, where a plain C string would end after "head".
    // The 5000 bytes of 0xFE are not valid UTF-8, so a backend that passes assets through text
    // would change them.
    const QByteArray assetBytes = QByteArray("head\0\0tail", 10) + QByteArray(5000, '\xfe');
    const QString assetPath = dir.filePath(QStringLiteral("asset.bin"));
    {
        // The block closes the file, and so flushes it, before the save reads it.
        QFile file(assetPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(assetBytes);
    }
    saveZone(*a);
    Record record(RecordID{QStringLiteral("V1"), kConformanceZone}, QStringLiteral("Kinds"));
    const QDateTime date = QDateTime::fromMSecsSinceEpoch(1'712'345'678'901, Qt::UTC);
    // Added first though it sorts last, so the comparison of keys() below fails if a backend hands
    // the fields back in sorted order.
    record.setField(QStringLiteral("z-last-key-first"), QStringLiteral("order"));
    record.setField(QStringLiteral("int64 min"), std::numeric_limits<qint64>::min());
    record.setField(QStringLiteral("int64 max"), std::numeric_limits<qint64>::max());
    // This is 2^53 + 1, the first whole number a double cannot hold; a backend that stores numbers
    // as doubles would return 9007199254740992.
    record.setField(QStringLiteral("beyond double"), qint64(9'007'199'254'740'993));
    record.setField(QStringLiteral("negative zero"), -0.0);
    // The smallest positive double, which becomes zero when a backend writes too few digits or
    // flushes such values.
    record.setField(QStringLiteral("tiny"), std::numeric_limits<double>::denorm_min());
    record.setField(QStringLiteral("date"), date);
    // Five bytes with NULs at the start, in the middle and at the end, so cutting at a NUL or
    // trimming the tail shows.
    record.setField(QStringLiteral("bytes"), QByteArray("\0a\0b\0", 5));
    record.setField(QStringLiteral("emoji"), QStringLiteral("Grüße 😀👍🏽 ×"));
    record.setField(QStringLiteral("empty text"), QString(""));
    record.setField(QStringLiteral("asset"), Asset{assetPath});
    record.setField(QStringLiteral("cleared"), qint64(1));
    // Setting nullopt takes the field off again; the fetched record must then lack the key
    // altogether, not hold an empty value.
    record.setField(QStringLiteral("cleared"), std::nullopt);
    saveOne(*a, record);
    // The outbound file is read at the save: changing it later changes nothing.
    QFile::remove(assetPath);

    const auto pages = fetchAllPages(*b, std::nullopt);
    ASSERT_EQ(pages.size(), 1);
    ASSERT_EQ(pages[0].modifications.size(), 1);
    const Record& got = pages[0].modifications[0];
    EXPECT_EQ(got.keys(), record.keys());
    EXPECT_EQ(got.recordType, QStringLiteral("Kinds"));
    for (const auto& [key, value] : record.fields()) {
        SCOPED_TRACE(key.toStdString());
        // The fetched asset has another local path, so the two values are not expected to match;
        // its bytes are compared further down.
        if (std::holds_alternative<Asset>(value))
            continue;
        ASSERT_NE(got.value(key), nullptr);
        EXPECT_EQ(*got.value(key), value);
    }
    // -0.0 == 0.0 is true, so the comparison in the loop would pass even if the sign were lost.
    EXPECT_TRUE(std::signbit(*got.doubleValue(QStringLiteral("negative zero"))));
    EXPECT_EQ(got.int64Value(QStringLiteral("beyond double")), 9'007'199'254'740'993);
    EXPECT_EQ(got.dateValue(QStringLiteral("date"))->toMSecsSinceEpoch(), 1'712'345'678'901);
    EXPECT_FALSE(got.hasField(QStringLiteral("cleared")));

    // The fetched asset is a copy of the bytes in a file of its own; removing
    // it does not harm the store.
    const auto asset = got.assetValue(QStringLiteral("asset"));
    ASSERT_TRUE(asset);
    EXPECT_NE(asset->localPath, assetPath);
    QFile fetched(asset->localPath);
    ASSERT_TRUE(fetched.open(QIODevice::ReadOnly));
    EXPECT_EQ(fetched.readAll(), assetBytes);
    // Closed before removal, since Windows does not remove a file that is still open.
    fetched.close();
    removeFetchedAssets(pages[0]);
    // Fetches from the start once more after the first copy is gone, so the bytes must come from
    // the store and not from that file.
    const auto again = fetchAllPages(*b, std::nullopt);
    ASSERT_EQ(again[0].modifications.size(), 1);
    QFile second(again[0].modifications[0].assetValue(QStringLiteral("asset"))->localPath);
    ASSERT_TRUE(second.open(QIODevice::ReadOnly));
    EXPECT_EQ(second.readAll(), assetBytes);
    second.close();
    removeFetchedAssets(again[0]);
}

TEST_P(CloudConformance, ZonesListedAsChangedAndRemoved)
{
    saveZone(*a);
    const auto start = await(b->fetchDatabaseChanges(std::nullopt));
    ASSERT_TRUE(start.ok());
    // Checks only that the zone is among those listed; the later fetch from this token expects
    // exactly this zone, because nothing else has changed since.
    EXPECT_TRUE(start.value->modifiedZones.contains(kConformanceZone));
    const QByteArray token = start.value->token;

    saveOne(*a, conformanceRecord(QStringLiteral("Z1")));
    const auto changed = await(b->fetchDatabaseChanges(token));
    ASSERT_TRUE(changed.ok());
    EXPECT_EQ(changed.value->modifiedZones, QList<ZoneID>{kConformanceZone});
    // The token has moved past the save of Z1, so the same change must not list the zone a second
    // time.
    const auto quiet = await(b->fetchDatabaseChanges(changed.value->token));
    ASSERT_TRUE(quiet.ok());
    EXPECT_TRUE(quiet.value->modifiedZones.isEmpty());

    backend->removeZoneAsUser(kConformanceZone);
    // Starts from a token taken before the removal. The zone must then appear as deleted only, and
    // not also as modified.
    const auto removed = await(b->fetchDatabaseChanges(changed.value->token));
    ASSERT_TRUE(removed.ok());
    ASSERT_EQ(removed.value->deletedZones.size(), 1);
    EXPECT_EQ(removed.value->deletedZones[0].zone, kConformanceZone);
    EXPECT_FALSE(removed.value->modifiedZones.contains(kConformanceZone));

    // Saves fail until the zone is saved again, which brings it back empty.
    const CloudError gone = failedSave(*a, conformanceRecord(QStringLiteral("Z2")));
    // Either code is accepted, so a backend need not remember that a missing zone was once there.
    EXPECT_TRUE(gone.is(CloudError::userDeletedZone) || gone.is(CloudError::zoneNotFound)) << gone.code;
    saveZone(*a);
    // Reads without a token, so Z1 from before the removal would appear here if saving the zone
    // had brought its old records back.
    const auto fresh = fetchAllPages(*b, std::nullopt);
    ASSERT_EQ(fresh.size(), 1);
    EXPECT_TRUE(fresh[0].modifications.isEmpty());
    saveOne(*a, conformanceRecord(QStringLiteral("Z1")));  // no conflict with the removed copy
}

}  // namespace
}  // namespace tavlo::test
