// The sync engine's state: the pending-change rules, one update per turn, the
// versioned serialisation, and the file store the services keep it in.
#include "SyncEngineTestSupport.h"

#include "platform/SerialQueue.h"
#include "platform/cloud/EngineStateStore.h"
#include "support/AwaitFuture.h"
#include "support/RandomBytes.h"
#include "support/SourcePaths.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace tavlo::test {
namespace {

using cloud::PendingDatabaseChange;
using cloud::PendingRecordZoneChange;
using cloud::SyncEngineState;

// "s:A d:B" for the pending record changes in order.
QString pendingText(const SyncEngineState& state)
{
    QStringList parts;
    // Only the record name is printed, so records of the same name in two zones would look alike
    // here.
    for (const auto& change : state.pendingRecordZoneChanges())
        parts.append((change.isSave() ? QStringLiteral("s:") : QStringLiteral("d:")) + change.id.recordName);
    return parts.join(u' ');
}

// Applies steps such as "+s:A,s:B" (one add call of two saves) or "-d:C".
void applySteps(SyncEngineState& state, const QStringList& steps)
{
    for (const QString& step : steps) {
        QList<PendingRecordZoneChange> changes;
        // For "+s:A,s:B" the sign is cut off, the rest splits into "s:A" and "s:B", and the name
        // starts at the third character. An item that does not start with "s" is taken as a
        // delete, and a step that does not start with "+" as a removal.
        for (const QString& item : step.mid(1).split(u',')) {
            const auto id = engineRecordId(item.mid(2));
            changes.append(item.startsWith(u's') ? PendingRecordZoneChange::saveRecord(id)
                                                 : PendingRecordZoneChange::deleteRecord(id));
        }
        if (step.startsWith(u'+'))
            state.add(changes);
        else
            state.remove(changes);
    }
}

TEST(SyncEngineState, PendingChangesKeepTheirPlaceAndReplaceTheirOpposite)
{
    // A change is identified by its kind and its record. Adding the same one keeps its place,
    // while adding the opposite drops the old one and appends the new: "d:A s:B" plus a save of A
    // gives "s:B s:A". Removal matches the kind too, so removing a delete of A leaves a save of A
    // alone.
    const struct {
        const char* name;
        QStringList steps;
        QString pending;
    } cases[] = {
        {"in order", {"+s:A", "+s:B,s:C"}, "s:A s:B s:C"},
        {"a duplicate keeps its place", {"+s:A,s:B", "+s:A"}, "s:A s:B"},
        {"a duplicate within one call", {"+s:A,s:B,s:A"}, "s:A s:B"},
        {"save then delete leaves the delete at the end", {"+s:A,s:B", "+d:A"}, "s:B d:A"},
        {"delete then save leaves the save at the end", {"+d:A,s:B", "+s:A"}, "s:B s:A"},
        {"removing an absent change is harmless", {"+s:A", "-s:B", "-d:A"}, "s:A"},
        {"remove then add again goes to the end", {"+s:A,s:B", "-s:A", "+s:A"}, "s:B s:A"},
        {"remove several in one call", {"+s:A,s:B,s:C,d:D", "-s:A,s:C,d:D"}, "s:B"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SyncEngineState state;
        applySteps(state, c.steps);
        EXPECT_EQ(pendingText(state), c.pending);
        // The count and the list are asked separately, which would show a removed entry that one
        // of them still includes.
        EXPECT_EQ(state.pendingRecordZoneChangeCount(), state.pendingRecordZoneChanges().size());
    }

    SyncEngineState zones;
    const auto zoneA = PendingDatabaseChange::saveZone(kEngineZone);
    // Zone changes follow the same rules: a duplicate in one call collapses to one entry, and
    // removing an absent zone changes nothing.
    zones.add({zoneA, zoneA});
    zones.remove({PendingDatabaseChange::saveZone(cloud::ZoneID{QStringLiteral("Other")})});
    EXPECT_EQ(zones.pendingDatabaseChanges(), QList<PendingDatabaseChange>{zoneA});
    zones.remove({zoneA});
    EXPECT_TRUE(zones.pendingDatabaseChanges().isEmpty());
}

TEST(SyncEngineState, ARemovalOnlyTakesTheVersionThatWasSent)
{
    SyncEngineState state;
    const auto a = PendingRecordZoneChange::saveRecord(engineRecordId(QStringLiteral("A")));
    state.add({a});
    // The version is what a sender remembers about the change it took. Adding the same change
    // again gives it a new version, so removal with the old one is refused and the change stays
    // pending; the current version removes it.
    const quint64 sent = state.versionOf(a);
    state.add({a});  // added again while the first copy is in flight
    EXPECT_FALSE(state.removeIfVersion(a, sent));
    EXPECT_TRUE(state.isPending(a));
    EXPECT_TRUE(state.removeIfVersion(a, state.versionOf(a)));
    EXPECT_FALSE(state.isPending(a));
}

TEST(SyncEngineState, TenThousandChangesInOneCallAreOneUpdate)
{
    ManualClock clock;
    cloud::InMemoryCloud cloud(clock);
    EngineMachine machine(cloud, QStringLiteral("A"), clock);
    QStringList names;
    for (int i = 0; i < 10'000; ++i)
        names.append(QStringLiteral("R%1").arg(i));
    // All 10,000 changes are added in one call, and the update is delivered only once the events
    // are settled.
    machine.addSaves(names);
    settleEvents();
    const auto updates = machine.delegate.eventsOf<cloud::StateUpdate>();
    ASSERT_EQ(updates.size(), 1);
    EXPECT_EQ(machine.engine->state().pendingRecordZoneChangeCount(), 10'000);

    // Removing them one call each stays cheap (an index, not a scan), and the
    // turn's changes are again one update.
    for (const QString& name : std::as_const(names))
        machine.engine->state().remove({PendingRecordZoneChange::saveRecord(engineRecordId(name))});
    settleEvents();
    // The events were not cleared, so two means one update for the additions and one for the
    // 10,000 separate removals, which all ran before the event loop got a turn.
    EXPECT_EQ(machine.delegate.eventsOf<cloud::StateUpdate>().size(), 2);
    EXPECT_EQ(machine.engine->state().pendingRecordZoneChangeCount(), 0);
    EXPECT_TRUE(machine.engine->state().pendingRecordZoneChanges().isEmpty());
}

SyncEngineState fixtureState()
{
    // These values are tied to the committed data file: changing a name, a token or the order of
    // the calls changes the bytes and fails the comparison. They cover saves and deletes, two
    // zones, the tokens, the account and a retry time.
    SyncEngineState state;
    const cloud::ZoneID texts{QStringLiteral("TavloCustomTexts")};
    state.add({PendingDatabaseChange::saveZone(kEngineZone), PendingDatabaseChange::saveZone(texts)});
    state.add({PendingRecordZoneChange::saveRecord(engineRecordId(QStringLiteral("B2A1"))),
               PendingRecordZoneChange::deleteRecord(engineRecordId(QStringLiteral("0F3C"))),
               PendingRecordZoneChange::saveRecord(engineRecordId(QStringLiteral("custom_1"), texts))});
    state.setDatabaseToken(QByteArray("db-token"));
    // The explicit length is needed because the token starts with a zero byte, where a plain
    // string would end: one zero byte, five letters and one last byte make 7. It shows that tokens
    // are kept as raw bytes.
    state.setZoneToken(texts, QByteArray("\x00texts\xff", 7));
    state.setZoneToken(kEngineZone, QByteArray("sessions"));
    state.setAccount(QStringLiteral("account-1"), false);
    // The half is exact in binary, so the restored time can be compared for equality.
    state.setRetryAfter(PendingRecordZoneChange::saveRecord(engineRecordId(QStringLiteral("B2A1"))), 1'700'000'030.5);
    return state;
}

TEST(SyncEngineState, SerialisationMatchesTheCommittedBytesAndRoundTrips)
{
    const QByteArray bytes = fixtureState().serialization().encode();
    const QString path = dataPath(QStringLiteral("engine-state-v1.cbor"));
    // With this variable set to 1, the data file is rewritten from the current code before it is
    // read back, so the comparison below then passes whatever the bytes are. Set it only when a
    // format change is intended.
    if (qEnvironmentVariable("TAVLO_WRITE_TEST_DATA") == QLatin1String("1")) {
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    // Equal bytes, not just an equal state, are required: states already saved on disk have to
    // stay readable.
    EXPECT_EQ(bytes, file.readAll()) << "the state's version-1 bytes changed";

    const auto decoded = cloud::StateSerialization::decode(bytes);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, fixtureState().serialization());
    SyncEngineState restored;
    restored.restore(*decoded);
    EXPECT_EQ(pendingText(restored), QStringLiteral("s:B2A1 d:0F3C s:custom_1"));
    EXPECT_EQ(restored.zoneToken(cloud::ZoneID{QStringLiteral("TavloCustomTexts")}), QByteArray("\x00texts\xff", 7));
    EXPECT_EQ(restored.accountId(), QStringLiteral("account-1"));
    EXPECT_EQ(restored.retryAfter(PendingRecordZoneChange::saveRecord(engineRecordId(QStringLiteral("B2A1")))),
              1'700'000'030.5);
    // Encoding the restored state again gives the same bytes, so nothing is lost or reordered by a
    // round trip.
    EXPECT_EQ(restored.serialization().encode(), bytes);

    // A state saved by the release that kept a record of this device's own
    // changes reads as the same state: that record is no longer consulted.
    QFile older(dataPath(QStringLiteral("engine-state-v1-own-changes.cbor")));
    ASSERT_TRUE(older.open(QIODevice::ReadOnly));
    const auto olderDecoded = cloud::StateSerialization::decode(older.readAll());
    ASSERT_TRUE(olderDecoded);
    EXPECT_EQ(*olderDecoded, fixtureState().serialization());
}

TEST(SyncEngineState, BytesThatCannotBeReadDecodeToNone)
{
    const QByteArray good = fixtureState().serialization().encode();
    QByteArray otherVersion = good;
    // "version" is the first member: its value is the byte after the key.
    const qsizetype at = otherVersion.indexOf("version") + 7;
    ASSERT_EQ(otherVersion[at], char(1));
    otherVersion[at] = 2;
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"empty", QByteArray()},         {"truncated", good.left(good.size() / 2)}, {"other version", otherVersion},
        {"random", randomBytes(512, 7)}, {"a text", QByteArray("not cbor at all")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(cloud::StateSerialization::decode(c.bytes));
    }
}

TEST(SyncEngineStateStore, WritesAreSeenBeforeTheyLandAndRemovalsToo)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The folder does not exist yet; the file check further down shows that the store creates it
    // when writing.
    cloud::EngineStateStore store(dir.filePath(QStringLiteral("CloudSync")));
    const QString key = QStringLiteral("tavlo.cloudkit.syncEngineState");
    EXPECT_FALSE(store.data(key));

    store.setData(key, QByteArray("one"));
    EXPECT_EQ(store.data(key), QByteArray("one"));  // still queued, or written: the same answer
    store.setData(key, QByteArray("two"));
    // Writes run on this named queue, so draining it is what makes the checks on the file itself
    // reliable. Reads through the store need no drain.
    SerialQueue::named(QStringLiteral("com.tavlo.cloud.state")).drain();
    EXPECT_EQ(store.data(key), QByteArray("two"));
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("CloudSync/tavlo.cloudkit.syncEngineState.state"))));
    // Another store on the same folder reads the file.
    EXPECT_EQ(cloud::EngineStateStore(store.folder()).data(key), QByteArray("two"));

    store.remove(key);
    // Checked before the drain: a removed key must read as absent even if its file has not been
    // deleted yet.
    EXPECT_FALSE(store.data(key));
    SerialQueue::named(QStringLiteral("com.tavlo.cloud.state")).drain();
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("CloudSync/tavlo.cloudkit.syncEngineState.state"))));

    // A key that is no file name writes nothing.
    store.setData(QStringLiteral("../escape"), QByteArray("x"));
    SerialQueue::named(QStringLiteral("com.tavlo.cloud.state")).drain();
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("escape.state"))));
    EXPECT_FALSE(store.data(QStringLiteral("../escape")));
}

TEST(SyncEngineStateStore, AFileOverTheCapReadsAsNone)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile big(dir.filePath(QStringLiteral("huge.state")));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    // One byte over the cap is the smallest size that must be refused. Resizing sets the length
    // without writing the contents.
    ASSERT_TRUE(big.resize(cloud::EngineStateStore::kMaxBytes + 1));  // sparse
    big.close();
    cloud::EngineStateStore store(dir.path());
    // The file exists and its name matches the key, so its size is the only reason to get no data.
    EXPECT_FALSE(store.data(QStringLiteral("huge")));
}

}  // namespace
}  // namespace tavlo::test
