// Which versions of a record a reader is given, from the versions a copy of
// the folder holds: the same set gives the same answer in every order.
#include "platform/cloud/RecordVersions.h"

#include "platform/Clock.h"
#include "platform/FolderCopies.h"
#include "platform/cloud/FolderCloudDatabase.h"
#include "support/AwaitFuture.h"
#include "support/SeededRng.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace tavlo::cloud {
namespace {

Version saved(qint64 at, const char* device)
{
    return {{at, QString::fromLatin1(device)}, false, {}};
}
Version removed(qint64 at, const char* device)
{
    return {{at, QString::fromLatin1(device)}, true, {}};
}

// Writes a version as text for comparing and for failure messages, an "x" in front marking a
// deletion: removed(10, "B") gives "x10@B" and saved(9, "A") gives "9@A".
QString shown(const Version& v)
{
    return QStringLiteral("%1%2@%3")
        .arg(v.deleted ? QStringLiteral("x") : QString())
        .arg(v.stamp.at)
        .arg(v.stamp.device);
}

// toGive answers with indexes into the list it was passed, so the texts come out in the order it
// gives them, and a wrong order fails as well as a wrong choice.
QStringList given(const QList<Version>& versions)
{
    QStringList out;
    for (const qsizetype i : RecordVersions::toGive(versions))
        out.append(shown(versions[i]));
    return out;
}

TEST(VersionsPicked, EachDevicesNewestVersionIsGivenWinnerFirstAndADeletionAlone)
{
    struct Case {
        const char* what;
        QList<Version> held;
        QStringList expected;
    };
    // In the crossing case A holds 5 and 9, so only 9 stays for it, and the three devices then go
    // 9, 8, 6 by time. A deletion beats later changes: x10@B stands alone though 50 and 90 come
    // after it.
    const Case cases[] = {
        {"nothing held", {}, {}},
        {"one device's versions: its newest", {saved(5, "A"), saved(9, "A"), saved(7, "A")}, {"9@A"}},
        {"crossing devices: each one's newest, the winner first",
         {saved(5, "A"), saved(8, "B"), saved(9, "A"), saved(6, "C")},
         {"9@A", "8@B", "6@C"}},
        {"equal stamps: the greater device first", {saved(5, "A"), saved(5, "B")}, {"5@B", "5@A"}},
        {"a deletion among later changes is given alone",
         {saved(50, "A"), removed(10, "B"), saved(90, "C")},
         {"x10@B"}},
        {"of two deletions the later, alone", {removed(10, "B"), removed(20, "A"), saved(30, "C")}, {"x20@A"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QList<Version> order = c.held;
        // Sorting first and permuting with the same comparison makes next_permutation pass through
        // every order, six for three versions and 24 for four. Comparing the texts is enough,
        // since the order need only be consistent, not meaningful.
        const auto less = [](const Version& x, const Version& y) { return shown(x) < shown(y); };
        std::sort(order.begin(), order.end(), less);
        // The check comes before the step, so the empty list is checked once too; next_permutation
        // returns false for it at once.
        do {
            EXPECT_EQ(given(order), c.expected);
        } while (std::next_permutation(order.begin(), order.end(), less));
    }
}

// What a reader ends with of each record from the pages it was given: per
// device the newest version given, and of those the order's winner.
struct PickedView {
    std::map<QString, std::map<QString, std::pair<Version, QString>>> byName;  // name -> device -> (version, value)

    void take(const ZoneChanges& page)
    {
        for (const Record& record : page.modifications) {
            const Version v{{record.modificationDate.toMSecsSinceEpoch(), record.lastModifiedBy}, false, {}};
            keep(record.id.recordName, v, QString::number(record.int64Value(QStringLiteral("n")).value_or(-1)));
        }
        // A deletion is filed without a stamp of its own: time 0 under a device name no writer
        // uses, so it takes a slot beside the devices' versions instead of replacing one. It has
        // to win by its flag, not by its time.
        for (const RecordDeletion& deletion : page.deletions)
            keep(deletion.id.recordName, Version{{0, QStringLiteral("~deletion")}, true, {}},
                 QStringLiteral("deleted"));
    }
    // An older version delivered late changes nothing: with 9 held for a device, a 5 from it is
    // dropped. Other devices' versions are kept apart, so the winner is chosen only when the view
    // is read.
    void keep(const QString& name, const Version& v, const QString& value)
    {
        auto& devices = byName[name];
        auto found = devices.find(v.stamp.device);
        if (found == devices.end() || winsOver(v, found->second.first))
            devices[v.stamp.device] = {v, value};
    }
    // Versions and values are appended in step, so the winner's index finds its value too. The
    // list is not empty for any name, since keep adds a device at once to each name it creates, so
    // there is a winner to dereference.
    QMap<QString, QString> current() const
    {
        QMap<QString, QString> out;
        for (const auto& [name, devices] : byName) {
            QList<Version> versions;
            QStringList values;
            for (const auto& [device, held] : devices) {
                versions.append(held.first);
                values.append(held.second);
            }
            out.insert(name, values[*winner(versions)]);
        }
        return out;
    }
};

// Reads pages from the caller's token until no more are coming, and leaves the token where the
// next call goes on. A failed fetch ends only this helper, since ASSERT returns from the function
// it stands in.
void fetchInto(FolderCloudDatabase& db, std::optional<QByteArray>& token, PickedView& view)
{
    // The bound keeps a database that reports more pages without end from hanging the test.
    for (int page = 0; page < 100; ++page) {
        const auto result = test::await(db.fetchZoneChanges(ZoneID{QStringLiteral("TavloSessions")}, token, 7));
        ASSERT_TRUE(result.ok()) << (result.error ? result.error->code : 0);
        view.take(*result.value);
        token = result.value->token;
        if (!result.value->moreComing)
            return;
    }
}

// Three computers save, edit, delete and compact over one folder; a reader
// is carried their files a few at a time in a seeded order (removals of
// compacted files before or after the snapshots that restate them) and
// fetches after each delivery. It ends with what a reader that takes the
// final files at once ends with, whatever the order.
TEST(VersionsPicked, AReaderBuiltStepByStepEndsAsOneBuiltFromTheFilesAlone)
{
    const QString accountId = QStringLiteral("5e5e5e5e-0000-4000-8000-0000000000d1");
    const QStringList devices{QStringLiteral("0a0a0a0a-0000-4000-8000-0000000000d2"),
                              QStringLiteral("0b0b0b0b-0000-4000-8000-0000000000d3"),
                              QStringLiteral("0c0c0c0c-0000-4000-8000-0000000000d4")};
    const ZoneID zone{QStringLiteral("TavloSessions")};
    for (quint64 seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE(seed);
        test::SeededRng rng(seed);
        ManualClock clock;
        QTemporaryDir writerCopy;
        QTemporaryDir readerCopy;
        ASSERT_TRUE(test::putFolderFile(writerCopy.filePath(QStringLiteral("account.json")),
                                        FolderLayout::accountFileBytes(accountId)));
        std::vector<std::shared_ptr<FolderCloudDatabase>> writers;
        for (const QString& device : devices) {
            writers.push_back(std::make_shared<FolderCloudDatabase>(writerCopy.path(), device, clock,
                                                                    test::UnflushedFolderIo::make()));
            writers.back()->setCompactAfterSegments(3);
            ASSERT_TRUE(test::await(writers.back()->saveZones({zone})).ok());
        }
        // The reader's copy starts with the account and the zone, no file of a device.
        test::copyWhole(writerCopy.path(), readerCopy.path());
        auto stepwise = std::make_shared<FolderCloudDatabase>(readerCopy.path(),
                                                              QStringLiteral("0d0d0d0d-0000-4000-8000-0000000000d5"),
                                                              clock, test::UnflushedFolderIo::make());
        PickedView stepView;
        std::optional<QByteArray> token;
        for (int step = 0; step < 40; ++step) {
            // The clock may stand still between steps, which lets two devices stamp the same time,
            // so the device has to decide between them.
            clock.advance(rng.below(4));
            FolderCloudDatabase& writer = *writers[size_t(rng.below(3))];
            const QString name = QStringLiteral("r%1").arg(1 + rng.below(6));
            Record record(RecordID{name, zone}, QStringLiteral("Session"));
            record.setField(QStringLiteral("n"), qint64(step));
            const auto written = rng.percent(15) ? test::await(writer.modifyRecords({}, {record.id}))
                                                 : test::await(writer.modifyRecords({record}, {}));
            ASSERT_TRUE(written.ok());
            // The tool carries a few of the files it has to carry.
            QStringList pending;
            for (const QString& device : devices)
                pending += test::pendingDelivery(writerCopy.path(), readerCopy.path(), device).all();
            // A Fisher-Yates shuffle: position i trades with one from 0 to i, itself included, and
            // the seeded rng makes the order repeat for a seed.
            for (qsizetype i = pending.size() - 1; i > 0; --i)
                pending.swapItemsAt(i, rng.below(int(i) + 1));
            // At most three paths go over per step; what stays behind is looked for again by
            // pendingDelivery in the next one. The reader can therefore fetch from a
            // half-delivered folder.
            test::carryPaths(writerCopy.path(), readerCopy.path(), pending.mid(0, rng.below(4)));
            fetchInto(*stepwise, token, stepView);
        }
        QStringList rest;
        for (const QString& device : devices)
            rest += test::pendingDelivery(writerCopy.path(), readerCopy.path(), device).all();
        test::carryPaths(writerCopy.path(), readerCopy.path(), rest);
        fetchInto(*stepwise, token, stepView);

        // A reader with no token and an id of its own sees only the final files, so its view is
        // the one the stepwise reader must match.
        auto fresh = std::make_shared<FolderCloudDatabase>(readerCopy.path(),
                                                           QStringLiteral("0e0e0e0e-0000-4000-8000-0000000000d6"),
                                                           clock, test::UnflushedFolderIo::make());
        PickedView freshView;
        std::optional<QByteArray> none;
        fetchInto(*fresh, none, freshView);
        EXPECT_EQ(stepView.current(), freshView.current());
        const auto holdings = test::await(fresh->fetchHoldings(zone, false));
        ASSERT_TRUE(holdings.ok());
        // The names are sorted because current() below is a QMap, which runs through its keys in
        // ascending order.
        QStringList live = holdings.value->live.values();
        live.sort();
        QStringList given;
        const auto current = freshView.current();
        for (auto it = current.cbegin(); it != current.cend(); ++it) {
            if (it.value() != QLatin1String("deleted"))
                given.append(it.key());
        }
        EXPECT_EQ(live, given);
    }
}

}  // namespace
}  // namespace tavlo::cloud
