// What the custom-text sync does with fetched pages: contents, deletions
// and positions applied to the library in their fixed order, texts held
// back for the editor, the held-back heal, failed writes fetched again,
// account events, and record names that must not reach a path.
#include "TextSyncHarness.h"

#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <atomic>
#include <gtest/gtest.h>

namespace tavlo::test {
namespace {

using InboundOp = cloud::InMemoryCloud::Operation;

// Gives a marker instead of failing when the file can't be opened, so a test can tell an absent
// file from an empty one: an empty raw file compares equal to QByteArray(), a missing one does
// not.
QByteArray inboundFileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Every file of the home but the library folder, the engine states and the
// temporary folder, with its size.
QStringList inboundHomeListing(const TextSyncHarness& h)
{
    const QString home = h.home.path();
    // These are matched as plain path prefixes, so each entry hides the folder itself and
    // everything below it. The library, engine state and staging folders change during normal
    // syncing and would drown out a stray file.
    const QStringList skipped{h.device.store.directory(), home + QStringLiteral("/A/CloudSync"),
                              home + QStringLiteral("/tmp")};
    QStringList out;
    QDirIterator it(home, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (std::any_of(skipped.begin(), skipped.end(), [&](const QString& s) { return path.startsWith(s); }))
            continue;
        // The size is part of the line, so a file that grew or shrank shows up as well as one that
        // was added or removed.
        out.append(path + u':' + QString::number(it.fileInfo().size()));
    }
    // QDirIterator promises no order; sorted, two listings of the same files compare equal.
    out.sort();
    return out;
}

// A booted computer with two ways in for remote data: putRemote and sync() take it through the
// in-memory cloud and a real fetch, while deliver() hands over a page the test built, which fixes
// exactly what arrives together. Only sync() moves the clock, by one second.
struct InboundFixture : BootedTextSync {
    // Hands one page straight to the service, as its engine would.
    bool deliver(cloud::FetchedRecordZoneChanges page)
    {
        // Callers of deliver() may leave the zone unset. The page is taken by value, so their own
        // copy stays as it was and can be filled again for a second delivery.
        page.zone = textZone();
        const bool answer = await(service().handleEvent(page, *service().syncEngine()));
        settle();
        return answer;
    }
    // An unknown id gives a default CustomText, not an error. Tests that care whether the text
    // exists compare the id or ask entryIncludingDeleted.
    CustomText entry(const QString& id) const { return device.store.entryIncludingDeleted(id).value_or(CustomText{}); }
    QString filePath(const QString& id, CustomTextStore::TextFile file) const
    {
        // Dereferenced without a check, so pass only ids the store can turn into a path.
        return *device.store.textFilePath(id, file);
    }
};

// Checks both sides of the boundary with one text: first a version one millisecond older, which
// changes nothing, then one at the very same millisecond, where the device id decides.
TEST(TextSyncInbound, AContentAppliesOnlyWhenStrictlyNewer)
{
    InboundFixture h;
    const CustomText local = h.addLocalText(QStringLiteral("Harbour"));
    CustomText remote = local;
    remote.name = QStringLiteral("Harbour, edited");
    // contentRecord stamps the name and the words with updatedAt, so this one millisecond makes
    // both of them older than the local ones.
    remote.updatedAt = local.updatedAt.addMSecs(-1);
    h.putRemoteText(remote, TextSyncHarness::remoteWords(QStringLiteral("tide")));
    h.sync();
    EXPECT_EQ(h.entry(local.id).name, QStringLiteral("Harbour"));
    EXPECT_EQ(h.applied, 0);

    // The same time, from a device whose id is greater: the same copy wins
    // on every computer.
    remote.updatedAt = local.updatedAt;
    // Stamped by device-B against this machine's device-A. The raw bytes are sent too, so that
    // both files can be seen to change.
    h.putRemoteText(remote, TextSyncHarness::remoteWords(QStringLiteral("surf")), QByteArray("SURF RAW"));
    h.sync();
    EXPECT_EQ(h.entry(local.id).name, QStringLiteral("Harbour, edited"));
    EXPECT_EQ(inboundFileBytes(h.filePath(local.id, CustomTextStore::TextFile::cleaned)),
              TextSyncHarness::remoteWords(QStringLiteral("surf")));
    EXPECT_EQ(inboundFileBytes(h.filePath(local.id, CustomTextStore::TextFile::raw)), QByteArray("SURF RAW"));
    EXPECT_EQ(h.applied, 1);
    // The clock stood still after the pass, so the time of the last sync must equal the present
    // one exactly.
    EXPECT_EQ(h.service().status(), cloud::SyncStatus::idle(h.clock.nowDate()));
}

TEST(TextSyncInbound, ANewTextArrivesAtItsStartWithNothingToUpload)
{
    InboundFixture h;
    CustomText remote = h.remoteText(QStringLiteral("Dune"));
    remote.profileId = QStringLiteral("work");
    remote.isSample = true;
    h.putRemoteText(remote);
    h.sync();
    const CustomText arrived = h.entry(remote.id);
    // This is the check that the text arrived at all: entry() would otherwise return an empty
    // text, and several checks below would pass on its defaults.
    ASSERT_EQ(arrived.id, remote.id);
    EXPECT_EQ(arrived.cursorIndex, 0);
    EXPECT_FALSE(arrived.cursorUpdatedAt);
    EXPECT_EQ(arrived.profileId, QStringLiteral("work"));
    EXPECT_TRUE(arrived.isSample);
    // A text taken in from the cloud must not be flagged for upload, or each computer would send
    // back what it just received.
    EXPECT_FALSE(h.store().pendingPositionUploadIds().contains(remote.id));
    EXPECT_FALSE(h.store().pendingContentUploadIds().contains(remote.id));
    // No raw bytes: an empty raw file.
    EXPECT_EQ(inboundFileBytes(h.filePath(remote.id, CustomTextStore::TextFile::raw)), QByteArray());
}

TEST(TextSyncInbound, DeletionsWinOverLiveTextsAndLocalTombstonesKeepTextsOut)
{
    InboundFixture h;
    // A tombstone here: a newer live text stays out.
    const CustomText gone = h.addLocalText(QStringLiteral("Gone"));
    h.store().deleteText(gone.id);
    CustomText newer = gone;
    // A whole day newer than the deleted text, so it is the tombstone that keeps it out and not
    // its age.
    newer.updatedAt = gone.updatedAt.addDays(1);
    h.putRemoteText(newer);
    // A tombstone there, older than the live text here: it deletes it.
    const CustomText live = h.addLocalText(QStringLiteral("Live"));
    // Puts the rename an hour after the time used for the tombstone below. By time alone the
    // rename would win.
    h.clock.advance(3600);
    h.store().rename(live.id, QStringLiteral("Live, renamed"));
    CustomText tombstone = live;
    // Taken from the copy made before the rename, so the deletion is dated 3600 seconds earlier
    // than the live text's last change.
    tombstone.deletedAt = live.updatedAt;
    h.putRemote(h.contentRecord(tombstone, std::nullopt));
    h.sync();

    EXPECT_TRUE(h.entry(gone.id).isDeleted());
    EXPECT_FALSE(QFile::exists(h.filePath(gone.id, CustomTextStore::TextFile::cleaned)));
    ASSERT_TRUE(h.entry(live.id).isDeleted());
    // The deletion keeps the time the other computer gave it; the time it was applied here is not
    // used.
    EXPECT_EQ(h.entry(live.id).deletedAt, tombstone.deletedAt);
    EXPECT_FALSE(QFile::exists(h.filePath(live.id, CustomTextStore::TextFile::cleaned)));
    EXPECT_FALSE(QFile::exists(h.filePath(live.id, CustomTextStore::TextFile::raw)));
}

// A page whose files wait on the pool (one thread, held by a gate) while
// `meanwhile` runs on the GUI thread; then the page ends.
template <typename Meanwhile>
void deliverWithFilesHeld(InboundFixture& h, const cloud::FetchedRecordZoneChanges& page, Meanwhile meanwhile)
{
    // The pool is shared by the whole process, so its width is remembered here and put back at the
    // end for whatever runs next.
    const int threads = sharedPool().maxThreadCount();
    sharedPool().setMaxThreadCount(1);
    std::atomic<bool> gateStarted{false}, gateReleased{false};
    // Order matters: the event is handled first, so its reading job is in the queue ahead of the
    // gate. With a single thread, the jobs then run strictly one after the other.
    const QFuture<bool> answer = h.service().handleEvent(page, *h.service().syncEngine());
    sharedPool().start([&] {
        gateStarted = true;
        while (!gateReleased)
            QThread::yieldCurrentThread();
    });
    // The page is read before the gate runs; its files queue behind it.
    EXPECT_TRUE(TextSyncHarness::turnUntil([&] { return gateStarted.load(); }));
    // Lets the finished read hand its result back to this thread, which queues the file work
    // behind the gate before `meanwhile` runs.
    QCoreApplication::processEvents();
    meanwhile();
    // Must come before the await: the gate holds the only thread, so the page's file work could
    // not run and the wait would not end. The gate also uses this function's locals by reference
    // and has to finish before it returns.
    gateReleased = true;
    await(answer);
    TextSyncHarness::settle();
    sharedPool().setMaxThreadCount(threads);
}

// Runs the same page twice, each time with a different event falling between the reading of the
// version and the writing of its files. In both cases the local event has to win over the version
// already on its way in.
TEST(TextSyncInbound, WhatHappensHereWhileAFetchedVersionIsWrittenIsKept)
{
    for (const bool accountSwitch : {false, true}) {
        SCOPED_TRACE(accountSwitch ? "the account switched" : "the text deleted");
        InboundFixture h;
        const CustomText local = h.addLocalText(QStringLiteral("Harbour"));
        CustomText remote = local;
        remote.name = QStringLiteral("Harbour, edited");
        // One millisecond newer, so the version would be applied if nothing happened in between.
        remote.updatedAt = local.updatedAt.addMSecs(1);
        cloud::FetchedRecordZoneChanges page;
        // This page goes straight to handleEvent and not through deliver(), so the zone has to be
        // filled in here.
        page.zone = TextSyncHarness::textZone();
        page.modifications = {h.contentRecord(remote, TextSyncHarness::remoteWords(QStringLiteral("surf")))};

        deliverWithFilesHeld(h, page, [&] {
            if (accountSwitch)
                h.service().resetForAccountChange();
            else
                h.store().deleteText(local.id);
        });

        // Either way it goes up again: as a deletion, or to the next account.
        EXPECT_TRUE(h.store().pendingContentUploadIds().contains(local.id));
        if (accountSwitch) {
            EXPECT_FALSE(h.entry(local.id).isDeleted());
            continue;
        }
        EXPECT_TRUE(h.entry(local.id).isDeleted());
        // The file work is let go only after the deletion, so files left here would mean that the
        // late write brought the deleted text's words back.
        EXPECT_FALSE(QFile::exists(h.filePath(local.id, CustomTextStore::TextFile::cleaned)));
        EXPECT_FALSE(QFile::exists(h.filePath(local.id, CustomTextStore::TextFile::raw)));
    }
}

TEST(TextSyncInbound, InOnePageADeletionComesAfterTheContentAndDeletedPositionsAreIgnored)
{
    InboundFixture h;
    CustomText remote = h.remoteText(QStringLiteral("Brief"));
    const CustomText kept = h.addLocalText(QStringLiteral("Kept"));
    cloud::FetchedRecordZoneChanges page;
    // The same id is in both lists of the page. Were the deletion taken first, the content could
    // bring the text back and leave it live.
    page.modifications = {h.contentRecord(remote, TextSyncHarness::remoteWords())};
    page.deletions = {
        cloud::RecordDeletion{cloud::RecordID{remote.id, TextSyncHarness::textZone()}, QStringLiteral("CustomText")},
        cloud::RecordDeletion{
            cloud::RecordID{CustomTextCloudCodec::positionRecordName(kept.id), TextSyncHarness::textZone()},
            QStringLiteral("CustomTextPosition")}};
    EXPECT_TRUE(h.deliver(page));
    // The bare deletion is dated now and has no name of its own.
    EXPECT_EQ(h.entry(remote.id).deletedAt, h.clock.nowDate());
    // Compares the whole entry, so a cursor reset or a new upload flag would show too.
    EXPECT_EQ(h.entry(kept.id), kept);
    EXPECT_EQ(h.applied, 1);
}

TEST(TextSyncInbound, AContentForTheTextInTheEditorIsHeldInASidecar)
{
    InboundFixture h;
    CustomText local = h.addLocalText(QStringLiteral("Draft"));
    // Its upload goes out first, so its flags no longer change below.
    TextSyncHarness::settle();
    h.sync();
    // Read again because the upload changed the entry; the comparison with the whole entry further
    // down needs the settled version.
    local = h.entry(local.id);
    h.store().setEditingLockId(local.id);
    CustomText remote = local;
    remote.name = QStringLiteral("Draft from B");
    // Five seconds newer, so only the editing lock can keep it from being applied.
    remote.updatedAt = local.updatedAt.addSecs(5);
    h.putRemoteText(remote, TextSyncHarness::remoteWords(QStringLiteral("wave")), QByteArray("RAW"));
    h.sync();

    EXPECT_EQ(h.entry(local.id), local);
    EXPECT_EQ(h.applied, 0);
    ASSERT_TRUE(h.service().pendingInboundContent().contains(local.id));
    const QString sidecar =
        h.store().directory() + QStringLiteral("/PendingSync/") + local.id + QStringLiteral(".json");
    const QByteArray bytes = inboundFileBytes(sidecar);
    // A line break, four spaces and a quote: the sidecar is written as indented JSON, not on one
    // line.
    EXPECT_TRUE(bytes.contains("\n    \"")) << bytes.constData();
    const QJsonObject json = QJsonDocument::fromJson(bytes).object();
    EXPECT_EQ(json.value(QStringLiteral("name")).toString(), QStringLiteral("Draft from B"));
    // JSON strings hold text and not arbitrary bytes, so the words are stored as base64 and have
    // to be compared in that form.
    EXPECT_EQ(json.value(QStringLiteral("cleaned")).toString(),
              QString::fromLatin1(TextSyncHarness::remoteWords(QStringLiteral("wave")).toBase64()));
    EXPECT_EQ(json.value(QStringLiteral("raw")).toString(), QString::fromLatin1(QByteArray("RAW").toBase64()));

    // A later one replaces both.
    remote.name = QStringLiteral("Draft from B, again");
    remote.updatedAt = remote.updatedAt.addSecs(5);
    h.putRemoteText(remote);
    h.sync();
    // The held version lives twice, in the service's map and in the sidecar on disk. Both must
    // move to the later one, or a restart could bring back the earlier.
    EXPECT_EQ(h.service().pendingInboundContent().value(local.id).name, remote.name);
    EXPECT_EQ(QJsonDocument::fromJson(inboundFileBytes(sidecar)).object().value(QStringLiteral("name")).toString(),
              remote.name);
    EXPECT_EQ(h.entry(local.id).name, QStringLiteral("Draft"));
}

// Sends four positions in one pass: two whose texts are not here yet, one dated and one not, are
// parked; one for a deleted text and an undated one for a live text are dropped. A second pass
// then brings the two missing texts.
TEST(TextSyncInbound, PositionsWaitForTheirTextOrAreDropped)
{
    InboundFixture h;
    CustomText waiting = h.remoteText(QStringLiteral("Waiting"));
    waiting.cursorIndex = 12;
    waiting.cursorUpdatedAt = h.clock.nowDate();
    CustomText undated = h.remoteText(QStringLiteral("Undated"));
    undated.cursorIndex = 9;
    h.putRemote(h.positionRecord(waiting));
    h.putRemote(h.positionRecord(undated));
    // Positions of a tombstone and undated ones of a live text are dropped.
    const CustomText gone = h.addLocalText(QStringLiteral("Gone"));
    h.store().deleteText(gone.id);
    CustomText gonePosition = gone;
    gonePosition.cursorIndex = 5;
    // Dated a day ahead, so it would beat any position held here; the tombstone alone rules it
    // out.
    gonePosition.cursorUpdatedAt = h.clock.nowDate().addDays(1);
    h.putRemote(h.positionRecord(gonePosition));
    const CustomText live = h.addLocalText(QStringLiteral("Live"));
    CustomText livePosition = live;
    livePosition.cursorIndex = 7;
    livePosition.cursorUpdatedAt.reset();
    h.putRemote(h.positionRecord(livePosition));
    h.sync();

    // Exactly two are parked, which also shows that the positions of the deleted and the live text
    // were not kept for later.
    EXPECT_EQ(h.service().pendingInboundPosition().keys().size(), 2);
    EXPECT_TRUE(h.service().pendingInboundPosition().contains(waiting.id));
    EXPECT_TRUE(h.service().pendingInboundPosition().contains(undated.id));
    EXPECT_EQ(h.entry(gone.id).cursorIndex, 0);
    EXPECT_EQ(h.entry(live.id).cursorIndex, 0);
    // Only parked positions: synced, but nothing changed.
    EXPECT_EQ(h.applied, 0);
    EXPECT_EQ(h.service().status(), cloud::SyncStatus::idle(h.clock.nowDate()));

    // The texts arrive: the dated position wins over the new entry, the
    // undated one is discarded.
    h.putRemoteText(waiting);
    h.putRemoteText(undated);
    h.sync();
    EXPECT_EQ(h.entry(waiting.id).cursorIndex, 12);
    EXPECT_EQ(h.entry(waiting.id).cursorUpdatedAt, waiting.cursorUpdatedAt);
    EXPECT_EQ(h.entry(undated.id).cursorIndex, 0);
    // Parked positions are used up once their text arrives, whether applied or discarded, so none
    // can be applied a second time later on.
    EXPECT_TRUE(h.service().pendingInboundPosition().isEmpty());
    EXPECT_EQ(h.applied, 1);
}

TEST(TextSyncInbound, DeletedTextsOfTheRunningSessionHealWhenItEnds)
{
    InboundFixture h;
    const CustomText first = h.addLocalText(QStringLiteral("First"));
    const CustomText second = h.addLocalText(QStringLiteral("Second"));
    const CustomText third = h.addLocalText(QStringLiteral("Third"));
    QStringList healed;
    h.service().healDeletedSelection = [&](const QString& id) { healed.append(id); };
    // Says yes for every id, so both deletions below count as hitting the running session.
    h.service().isTextInActiveSession = [](const QString&) { return true; };
    auto deletionOf = [](const CustomText& text) {
        return cloud::RecordDeletion{cloud::RecordID{text.id, TextSyncHarness::textZone()},
                                     QStringLiteral("CustomText")};
    };
    cloud::FetchedRecordZoneChanges page;
    page.deletions = {deletionOf(first), deletionOf(second)};
    h.deliver(page);
    EXPECT_TRUE(healed.isEmpty());
    // There is room for one deferred id only. The page deletes the first text and then the second,
    // so the second replaces it, and the flush below heals that one alone.
    EXPECT_EQ(h.service().deferredHealTombstoneId(), second.id);
    h.service().flushDeferredHeal();
    EXPECT_EQ(healed, QStringList{second.id});

    // No session running (no closure): healed at once.
    h.service().isTextInActiveSession = nullptr;
    // Reuses the page with a new list, so the two earlier deletions are not delivered again.
    page.deletions = {deletionOf(third)};
    h.deliver(page);
    EXPECT_EQ(healed, (QStringList{second.id, third.id}));
    EXPECT_FALSE(h.service().deferredHealTombstoneId());
}

TEST(TextSyncInbound, AFailedWriteLeavesTheTextToTheNextFetch)
{
    InboundFixture h;
    // The time of the boot's sync. The failed pass must leave it alone even though sync() moves
    // the clock on by a second.
    const QDateTime bootedAt = h.service().lastSyncDate();
    const CustomText remote = h.remoteText(QStringLiteral("Blocked"));
    h.putRemoteText(remote);
    // A folder where the cleaned file must go.
    const QString cleaned = h.filePath(remote.id, CustomTextStore::TextFile::cleaned);
    // A file cannot replace a folder, and the folder inside keeps this one from being removed as
    // an empty one, so the write fails on every platform and for every user.
    ASSERT_TRUE(QDir().mkpath(cleaned + QStringLiteral("/in-the-way")));
    h.sync();
    // No entry may appear without its words; an index that listed the text now would point to a
    // file that isn't there.
    EXPECT_FALSE(h.store().entryIncludingDeleted(remote.id));
    EXPECT_EQ(h.service().status(), cloud::SyncStatus::idle(bootedAt));
    EXPECT_EQ(h.service().lastSyncDate(), bootedAt);
    EXPECT_EQ(h.applied, 0);

    ASSERT_TRUE(QDir(cleaned).removeRecursively());
    // The record is not put into the cloud again, so this pass has to bring the very one that
    // failed.
    h.sync();
    ASSERT_TRUE(h.store().entryIncludingDeleted(remote.id));
    EXPECT_EQ(inboundFileBytes(cleaned), TextSyncHarness::remoteWords());
    EXPECT_EQ(h.service().status(), cloud::SyncStatus::idle(h.clock.nowDate()));
    EXPECT_EQ(h.applied, 1);
}

TEST(TextSyncInbound, RecordBasesAreKeptForEveryRecordThatDecodes)
{
    InboundFixture h;
    const CustomText local = h.addLocalText(QStringLiteral("Same"));
    h.putRemoteText(local);  // decodes, then loses to the local copy
    CustomText tooNew = h.remoteText(QStringLiteral("Future"));
    cloud::Record future = h.contentRecord(tooNew, TextSyncHarness::remoteWords());
    // Everything else in the record is valid, so the schema version is the one reason to drop it.
    future.setField(QStringLiteral("schemaVersion"), qint64(99));
    h.putRemote(future);
    h.sync();
    EXPECT_TRUE(h.service().recordBases().contains(cloud::RecordID{local.id, TextSyncHarness::textZone()}));
    EXPECT_FALSE(h.service().recordBases().contains(future.id));
    EXPECT_FALSE(h.store().entryIncludingDeleted(tooNew.id));
    const auto lines = h.log.lines(QStringLiteral("com.tavlo.CustomTextSync"));
    ASSERT_EQ(lines.size(), 1);
    // The log may name the record only by a short hash and must keep the reason private, so that
    // no record name or text ends up in it.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Dropping inbound record <hash:[0-9a-f]{8}>: <private>$"))
                    .match(lines[0].message)
                    .hasMatch())
        << lines[0].message.toStdString();
}

TEST(TextSyncInbound, AccountEventsBootOrSwitchSyncOff)
{
    {
        SCOPED_TRACE("sign-in");
        InboundFixture h;
        const int before = h.calls(InboundOp::account);
        const cloud::AccountChange signIn{cloud::AccountChange::Type::signIn, {}, QStringLiteral("me")};
        await(h.service().handleEvent(signIn, *h.service().syncEngine()));
        TextSyncHarness::settle();
        // Sync has not been switched on in the defaults yet, so a sign-in must not even look up
        // the account.
        EXPECT_EQ(h.calls(InboundOp::account), before);
        h.device.switchOn();
        // A QPointer turns null when its engine is deleted. A plain pointer could match by chance
        // if the new engine were given the old one's address.
        QPointer<cloud::SyncEngine> old = h.service().syncEngine();
        await(h.service().handleEvent(signIn, *h.service().syncEngine()));
        TextSyncHarness::settle();
        EXPECT_GT(h.calls(InboundOp::account), before);
        // Comes before the comparison because a deleted old engine reads as null; without this
        // check, two nulls would be compared.
        ASSERT_NE(h.service().syncEngine(), nullptr);
        EXPECT_NE(h.service().syncEngine(), old.data());
    }
    const struct {
        const char* name;
        cloud::AccountStatus status;
        QString id;
    } rows[] = {
        {"sign-out", cloud::AccountStatus::noAccount, {}},
        {"another account", cloud::AccountStatus::available, QStringLiteral("someone-else")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        InboundFixture h;
        // Changes the account only in the cloud. The service has to find out during the next pass,
        // with no event handed to it by the test.
        h.cloud.setAccount(row.status, row.id);
        h.sync();
        EXPECT_EQ(h.service().status(), cloud::SyncStatus::disabled());
        EXPECT_EQ(h.service().syncEngine(), nullptr);
        // Leaving the account is an ordinary event and is not recorded as a cloud problem.
        EXPECT_TRUE(h.diagnostics.events(QStringLiteral("cloud")).isEmpty());
    }
}

TEST(TextSyncInbound, HostileRecordNamesReachNoPath)
{
    InboundFixture h;
    const QStringList before = inboundHomeListing(h);
    const CustomText model = h.remoteText(QStringLiteral("Model"));
    const cloud::Record valid = h.contentRecord(model, TextSyncHarness::remoteWords());
    const QStringList names{QStringLiteral("custom_../../x"), QStringLiteral("custom_not-a-uuid"),
                            QStringLiteral("../index")};
    for (const QString& name : names) {
        // Each copy differs from a valid record only in its name, so nothing but the name can be
        // the cause of its refusal.
        cloud::Record hostile = valid;
        hostile.id.recordName = name;
        h.putRemote(hostile);
    }
    cloud::Record position = h.positionRecord(model);
    position.id.recordName = QStringLiteral("pos_x");
    h.putRemote(position);
    h.sync();
    // A deletion carries nothing but its record name, so the name has to be checked on this way in
    // as well.
    h.deleteRemote(QStringLiteral("../index"));
    h.sync();

    // The listing leaves out the library folder; the empty list of entries checked next covers the
    // index there.
    EXPECT_EQ(inboundHomeListing(h), before);
    EXPECT_TRUE(h.store().entries().isEmpty());
    // Three contents and one position make four lines; the deletion adds none.
    EXPECT_EQ(h.log.lines(QStringLiteral("com.tavlo.CustomTextSync")).size(), 4);
    EXPECT_TRUE(h.service().recordBases().isEmpty());
    EXPECT_EQ(h.applied, 0);
}

}  // namespace
}  // namespace tavlo::test

namespace tavlo::test {
namespace {

// A first fetch of a big library: each page is taken into the library with
// one write of the index, whatever it holds.
TEST(InboundTextsOnePageOneSave, APageOfTextsPositionsAndDeletionsWritesTheIndexOnce)
{
    InboundFixture h;
    const CustomText doomed = h.addLocalText(QStringLiteral("Doomed"));
    const CustomText kept = h.addLocalText(QStringLiteral("Kept"));
    cloud::FetchedRecordZoneChanges page;
    QStringList arrived;
    for (int i = 0; i < 40; ++i) {
        const CustomText remote = h.remoteText(QStringLiteral("Remote %1").arg(i));
        arrived.append(remote.id);
        page.modifications.append(h.contentRecord(remote, TextSyncHarness::remoteWords()));
    }
    CustomText moved = kept;
    moved.cursorIndex = 7;
    // Five seconds ahead, so this position is newer than anything the kept text has here.
    moved.cursorUpdatedAt = h.clock.nowDate().addSecs(5);
    page.modifications.append(h.positionRecord(moved));
    page.deletions.append(
        cloud::RecordDeletion{cloud::RecordID{doomed.id, TextSyncHarness::textZone()}, QStringLiteral("CustomText")});
    int notified = 0;
    QObject::connect(&h.store(), &CustomTextStore::entriesChanged, [&notified] { ++notified; });

    // Counted from here because the two local imports above have already written the index.
    const qint64 writesBefore = h.store().indexWriteCount();
    ASSERT_TRUE(h.deliver(page));
    EXPECT_EQ(h.store().indexWriteCount() - writesBefore, 1);
    EXPECT_EQ(notified, 1);
    EXPECT_EQ(h.applied, 1);

    // The one write holds all of it.
    QStringList live;
    // Read back from the file and not from the store's memory: a single write would prove little
    // if part of the page had reached memory alone.
    for (const CustomText& text : CustomTextStore::decodeIndex(h.store().indexPath(), h.clock)) {
        // A deleted text stays in the index as a tombstone, so it is expected here and must not be
        // counted among the live ones.
        if (text.id == doomed.id)
            EXPECT_TRUE(text.isDeleted());
        else if (text.id == kept.id)
            EXPECT_EQ(text.cursorIndex, 7);
        else
            live.append(text.id);
    }
    // The index need not keep the order of the page, so both lists are sorted and compared as
    // sets.
    live.sort();
    arrived.sort();
    EXPECT_EQ(live, arrived);
    // All forty texts carry the same words, so it doesn't matter which one the sorting has put
    // first.
    EXPECT_EQ(h.store().cleanedText(arrived.first()), QString::fromUtf8(TextSyncHarness::remoteWords()));
}

}  // namespace
}  // namespace tavlo::test
