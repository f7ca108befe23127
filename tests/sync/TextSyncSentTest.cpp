// What the custom-text sync does with the answers to its sends: saved
// records acknowledged, conflicts with a newer server copy settled, errors
// judged and shown, and a zone the cloud lost filled again.
#include "TextSyncHarness.h"

#include "platform/AppPaths.h"
#include "platform/cloud/AssetStaging.h"
#include "support/QtPrinters.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace tavlo::test {
namespace {

using SentOp = cloud::InMemoryCloud::Operation;
using SentError = cloud::CloudError;

// These texts are compared whole with the service's status text, so a change to the wording there
// has to be made here too.
const QString kSentQuotaText =
    QStringLiteral("The disk holding the sync folder is full. Free some space and try again.");
const QString kSentZoneDeletedText =
    QStringLiteral("The synced data was removed from the sync folder. Turn sync off and back on to upload it again.");
const QString kSentNotSignedInText = QStringLiteral("Choose a sync folder in Settings to turn on sync.");

// Lines of the service's category that begin with `prefix`.
qsizetype sentLogLines(const LogCapture& log, const QString& prefix)
{
    qsizetype count = 0;
    for (const LogCapture::Line& line : log.lines(QStringLiteral("com.tavlo.CustomTextSync")))
        count += line.message.startsWith(prefix) ? 1 : 0;
    return count;
}

// Keeps apart the two records of unfinished work that the tests compare: the upload flags on the
// stored entry and the changes queued in the engine. Either can be set without the other: a save
// the engine has given up leaves the flag standing.
struct SentFixture : BootedTextSync {
    SentFixture()
    {
        // Collects the ids in call order, duplicates included, so comparing the list with a single
        // id also proves that the hook ran once.
        service().healDeletedSelection = [this](const QString& id) { healed.append(id); };
    }

    // A content record's name is the text's id as it stands; for the position record, pass the
    // result of positionRecordName.
    cloud::RecordID recordId(const QString& name) const { return {name, TextSyncHarness::textZone()}; }
    // An id the store does not know gives a default CustomText instead of a failure. A test about
    // a missing entry has to ask the store itself, as the one with the unknown text does.
    CustomText entry(const QString& id) const { return device.store.entryIncludingDeleted(id).value_or(CustomText{}); }
    // The pointer is dereferenced unchecked, so this and the helpers built on it need a service
    // that has an engine.
    cloud::SyncEngine& engine() { return *service().syncEngine(); }
    // Asks the engine's queue and says nothing of the entry's needsContentUpload or
    // needsPositionUpload.
    bool pendingSave(const QString& name)
    {
        return engine().state().isPending(cloud::PendingRecordZoneChange::saveRecord(recordId(name)));
    }
    bool pendingRemoval(const QString& name)
    {
        return engine().state().isPending(cloud::PendingRecordZoneChange::deleteRecord(recordId(name)));
    }
    // Counts the queued database changes of whatever kind; the tests here read 1 as the zone
    // waiting to be made again.
    qsizetype pendingZoneSaves() { return engine().state().pendingDatabaseChanges().size(); }
    // Bases are kept per record, so a text's content and its position have one each.
    bool hasBase(const QString& name) const { return device.service->recordBases().contains(recordId(name)); }
    void send()
    {
        // Each send moves the clock, so an edit made after it is dated later than one made before.
        // Tests that need an exact date read it back from the entry.
        clock.advance(1);
        await(service().sendPendingChanges());
        settle();
    }
    // A local text whose content and position are in the cloud, both flags
    // clear and both bases kept.
    CustomText uploadedText(const QString& name)
    {
        const CustomText text = addLocalText(name);
        service().queueContentUpload(text.id);
        service().queuePositionUpload(text.id);
        send();
        // Read again after the send, because the copy taken at the start still carries the flags
        // from before the upload.
        return entry(text.id);
    }
    // Each text (and each live one's position) is stored in the cloud and
    // no flag is left.
    void expectAllInCloud(const QList<CustomText>& texts)
    {
        // The passed copies serve for their ids and names; the state is read afresh. Pass live
        // texts: a deletion goes up as the record's removal, so a deleted text would fail the
        // check for a stored record.
        for (const CustomText& text : texts) {
            SCOPED_TRACE(text.name.toStdString());
            const CustomText now = entry(text.id);
            EXPECT_TRUE(cloud.record(recordId(text.id)));
            EXPECT_FALSE(now.needsContentUpload);
            if (!now.isDeleted()) {
                EXPECT_TRUE(cloud.record(recordId(CustomTextCloudCodec::positionRecordName(text.id))));
                EXPECT_FALSE(now.needsPositionUpload);
            }
        }
    }

    QStringList healed;
};

// ------------------------------------------------------------------ saved

TEST(TextSyncSent, ATextChangedWhileItsSaveWasInFlightStaysFlagged)
{
    SentFixture h;
    const CustomText renamed = h.addLocalText(QStringLiteral("Renamed"));
    const CustomText kept = h.addLocalText(QStringLiteral("Kept"));
    h.service().queueContentUpload(renamed.id);
    h.service().queueContentUpload(kept.id);
    // The held call keeps the answer back, which opens the gap between sending and saving in which
    // the rename has to fall.
    h.cloud.hold(SentOp::modifyRecords);
    QFuture<void> sending = h.service().sendPendingChanges();
    // The rename must wait until the call has reached the cloud; made earlier, it could simply go
    // out with the save and nothing would have changed in flight.
    ASSERT_TRUE(TextSyncHarness::turnUntil([&] { return h.calls(SentOp::modifyRecords) == 1; }));
    h.clock.advance(5);
    h.store().rename(renamed.id, QStringLiteral("Renamed meanwhile"));
    h.cloud.release(SentOp::modifyRecords);
    await(sending);
    TextSyncHarness::settle();

    // The answer confirms the old name. Clearing the flag on it would leave the new name on this
    // computer alone, while the text that did not change is done.
    EXPECT_TRUE(h.entry(renamed.id).needsContentUpload);
    EXPECT_FALSE(h.entry(kept.id).needsContentUpload);
    // The base is kept for both, even the renamed text: the server did accept that copy, and the
    // next save builds on it.
    EXPECT_TRUE(h.hasBase(renamed.id));
    EXPECT_TRUE(h.hasBase(kept.id));
    EXPECT_TRUE(h.service().status().is(cloud::SyncStatus::Case::idle));
}

TEST(TextSyncSent, ASavedPositionWithoutRememberPositionCountsAsTrue)
{
    struct Case {
        const char* name;
        CustomTextStartMode mode;
        bool flagCleared;
    };
    // A missing field is read as true. That agrees with a text that resumes, so its flag clears;
    // it disagrees with one that starts at the beginning, so that position still has to go up.
    const Case cases[] = {
        {"remembers its place", CustomTextStartMode::resume, true},
        {"starts at the beginning", CustomTextStartMode::beginning, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SentFixture h;
        const CustomText text = h.addLocalText(QStringLiteral("Text"));
        h.store().setStartMode(text.id, c.mode, false, true);
        const CustomText local = h.entry(text.id);
        ASSERT_TRUE(local.needsPositionUpload);
        // The copy the server answers with: the entry's values, but no
        // "rememberPosition".
        cloud::Record saved = CustomTextCloudCodec::encodePosition(
            local, h.recordId(CustomTextCloudCodec::positionRecordName(text.id)), std::nullopt);
        // Removed after encoding, so the field's absence is all that can make the saved copy
        // differ from the entry.
        saved.setField(QStringLiteral("rememberPosition"), std::nullopt);
        const cloud::SyncStatus before = h.service().status();
        // The answer is handed straight to the handler with no send before it. The four lists of
        // the event begin with the saved records, then the failed saves.
        h.service().handleSentRecordZoneChanges(cloud::SentRecordZoneChanges{{saved}, {}, {}, {}});

        EXPECT_EQ(h.entry(text.id).needsPositionUpload, !c.flagCleared);
        // The base follows the server's copy in both cases, also where the flag stays set.
        EXPECT_TRUE(h.hasBase(saved.id.recordName));
        EXPECT_EQ(h.service().status(), before);
    }
}

TEST(TextSyncSent, ASavedRecordWithAForeignNameOnlyRefreshesItsBase)
{
    SentFixture h;
    const CustomText text = h.addLocalText(QStringLiteral("Text"));
    // The fields are those of a real text, so nothing but the name can keep the record from being
    // taken as that text's save.
    cloud::Record foreign = h.contentRecord(h.entry(text.id), TextSyncHarness::remoteWords());
    const QList<QString> names = {QStringLiteral("notes"), QStringLiteral("custom_not-a-uuid"), QStringLiteral("pos_")};
    QList<cloud::Record> saved;
    for (const QString& name : names) {
        foreign.id = h.recordId(name);
        saved.append(foreign);
    }
    const cloud::SyncStatus before = h.service().status();
    h.service().handleSentRecordZoneChanges(cloud::SentRecordZoneChanges{saved, {}, {}, {}});

    for (const QString& name : names)
        EXPECT_TRUE(h.hasBase(name)) << name.toStdString();
    // Both flags stay although the record's content came from this text: a saved record is matched
    // by its name, not by what it holds.
    EXPECT_TRUE(h.entry(text.id).needsContentUpload);
    EXPECT_TRUE(h.entry(text.id).needsPositionUpload);
    EXPECT_EQ(h.service().status(), before);
}

// --------------------------------------------------------------- conflicts

// How a content conflict ended for the local text.
enum class Settled { resent, givenUp, deletedHere, removedThere };

// A save refused as changed there (only the test backend refuses so) is
// settled by the next fetch, which brings the copy there: by its versions,
// as any fetched copy.
TEST(TextSyncSent, ARefusedSaveIsSettledByTheVersionsAtTheNextFetch)
{
    struct Case {
        const char* name;
        bool localDeleted;
        bool serverDeleted;
        std::optional<int> serverOffset;  // seconds after the local updatedAt; none: no date at all
        Settled settled;
    };
    // Between two live copies the later date wins: with the local edit at T, a server copy at T+5
    // replaces it and one at T-5 is overwritten. A copy without a date loses. Tombstones do not go
    // by the date: a server deletion at T-5 still deletes the live text, and a local one still
    // wins against T+5.
    const Case cases[] = {
        // B's id is greater than this computer's: the same copy wins everywhere.
        {"equal dates", false, false, 0, Settled::givenUp},
        {"a newer server copy", false, false, 5, Settled::givenUp},
        {"an older server copy", false, false, -5, Settled::resent},
        {"a server copy without a date", false, false, std::nullopt, Settled::resent},
        // A deletion here wins: it removes the record there, whatever it holds.
        {"two tombstones", true, true, 5, Settled::removedThere},
        {"a local tombstone against a newer live copy", true, false, 5, Settled::removedThere},
        {"a server tombstone against a newer live text", false, true, -5, Settled::deletedHere},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SentFixture h;
        const CustomText uploaded = h.uploadedText(QStringLiteral("Text"));
        // Dates the local edit after the uploaded copy, so the two versions can be told apart.
        h.clock.advance(10);
        if (c.localDeleted)
            h.store().deleteText(uploaded.id);
        else
            h.store().rename(uploaded.id, QStringLiteral("Local name"));
        const CustomText local = h.entry(uploaded.id);
        ASSERT_TRUE(local.needsContentUpload);

        // Another computer saves its copy after this one last fetched.
        CustomText remote = uploaded;
        remote.name = QStringLiteral("Server name");
        // The offset counts from the local edit, not from the upload. A case without a date gets
        // the local one for now, and it is stripped from the encoded record below.
        remote.updatedAt = local.updatedAt.addSecs(c.serverOffset.value_or(0));
        if (c.serverDeleted)
            remote.deletedAt = local.updatedAt;
        // A rename there, over words older than these: the words here stay.
        cloud::Record server = h.contentRecord(remote, TextSyncHarness::remoteWords());
        server.setField(QStringLiteral("wordsStamp"),
                        cloud::VersionStamp{uploaded.wordsStamp.at - 1, uploaded.wordsStamp.device}.toString());
        server.setField(QStringLiteral("wordsBasis"), QString());
        // The name and word stamps go together with the date; one left behind would still give the
        // copy a version to be compared by.
        if (!c.serverOffset) {
            for (const char* key : {"updatedAt", "nameStamp", "wordsStamp"})
                server.setField(QString::fromLatin1(key), std::nullopt);
        }
        // This changes the record behind the base this computer holds, which is what makes the
        // save below be refused.
        h.putRemote(server);
        // Taken before the send, to recognise the server's words among the staged files by
        // content, as the file names do not tell whose they are.
        const std::optional<QByteArray> serverWords = h.cloud.assetData(server.id, QStringLiteral("cleanedAsset"));
        // Set back so that it counts just what the send and the fetch below apply to the library.
        h.applied = 0;

        h.service().queueContentUpload(uploaded.id);
        h.send();
        // Holds for all the cases, since the check comes before the fetch that settles them.
        EXPECT_TRUE(h.hasBase(uploaded.id));
        // The server copy's text files, handed over with the conflict, are
        // gone; what this computer staged for its sends waits beside them.
        const QDir staging(*h.service().container()->privateDatabase()->assetStaging()->folder());
        for (const QString& name : staging.entryList(QDir::Files)) {
            QFile file(staging.filePath(name));
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_NE(file.readAll(), serverWords) << qPrintable(name);
        }
        // A conflict is ordinary work for the sync and must not reach the user as an error.
        EXPECT_TRUE(h.service().status().is(cloud::SyncStatus::Case::idle));
        h.sync();
        const CustomText after = h.entry(uploaded.id);
        // The count grows just where the fetched copy changes the library. Where the local side
        // wins, the library already holds the result and nothing may be applied.
        EXPECT_EQ(h.applied > 0, c.settled == Settled::givenUp || c.settled == Settled::deletedHere);
        switch (c.settled) {
        case Settled::resent:
            // It goes out again on the server's copy and replaces it.
            EXPECT_FALSE(after.needsContentUpload);
            // The flag alone would not prove the resend; the local name in the cloud shows that
            // the server's copy was replaced.
            EXPECT_EQ(h.cloud.record(h.recordId(uploaded.id))->stringValue(QStringLiteral("name")), local.name);
            break;
        case Settled::givenUp:
            EXPECT_FALSE(h.pendingSave(uploaded.id));
            // The flag must go as well as the queued save, or the next pass would send the copy
            // that lost.
            EXPECT_FALSE(after.needsContentUpload);
            EXPECT_EQ(after.name, QStringLiteral("Server name"));
            break;
        case Settled::removedThere:
            // In the same send's next round.
            EXPECT_FALSE(h.pendingSave(uploaded.id));
            EXPECT_FALSE(after.needsContentUpload);
            EXPECT_FALSE(h.cloud.record(h.recordId(uploaded.id)));
            break;
        case Settled::deletedHere:
            EXPECT_TRUE(after.isDeleted());
            EXPECT_FALSE(h.pendingSave(uploaded.id));
            // The text vanished under the user, so the selection is healed, and exactly once.
            EXPECT_EQ(h.healed, QStringList{uploaded.id});
            break;
        }
    }
}

// A deletion from the server has to clear away more than the entry: the text file, the copy held
// back during editing and its sidecar file. Whether the selection is healed at once or later
// depends on the running session.
TEST(TextSyncSent, AServerTombstoneDeletesTheLiveTextWithItsFilesAndHeldBackCopy)
{
    for (const bool inSession : {false, true}) {
        SCOPED_TRACE(inSession ? "used by the running session" : "not in use");
        SentFixture h;
        const CustomText uploaded = h.uploadedText(QStringLiteral("Text"));
        h.service().isTextInActiveSession = [&](const QString& id) { return inSession && id == uploaded.id; };
        // A copy from the other computer is held back while the editor has
        // the text open.
        h.store().setEditingLockId(uploaded.id);
        CustomText edited = uploaded;
        // Dated later than the local copy, so it would be applied if the editing lock did not hold
        // it back.
        edited.updatedAt = h.clock.nowDate().addSecs(1);
        h.putRemoteText(edited);
        h.sync();
        // The lock is lifted with no pass in between, so the held copy is still waiting when the
        // deletion arrives.
        h.store().setEditingLockId(std::nullopt);
        const QString sidecar = *h.service().pendingSidecarPath(uploaded.id);
        // The file and the map entry must exist at this point, or their absence at the end would
        // prove nothing.
        ASSERT_TRUE(QFile::exists(sidecar));
        ASSERT_TRUE(h.service().pendingInboundContent().contains(uploaded.id));

        // Deleted there, then renamed here later still.
        CustomText tombstone = edited;
        tombstone.deletedAt = h.clock.nowDate();
        tombstone.name = QStringLiteral("Deleted there");
        h.putRemote(h.contentRecord(tombstone, std::nullopt));
        // The rename is now later than the deletion, so a comparison by date would keep the text
        // alive.
        h.clock.advance(60);
        h.store().rename(uploaded.id, QStringLiteral("Renamed here"));
        const QString cleaned = *h.store().textFilePath(uploaded.id, CustomTextStore::TextFile::cleaned);
        ASSERT_TRUE(QFile::exists(cleaned));
        h.applied = 0;
        h.service().queueContentUpload(uploaded.id);
        h.send();
        // The refused save's next fetch brings the deletion.
        h.sync();

        const CustomText after = h.entry(uploaded.id);
        EXPECT_TRUE(after.isDeleted());
        // The date is the server's, not the moment at which this computer learned of the deletion.
        EXPECT_EQ(after.deletedAt, tombstone.deletedAt);
        EXPECT_FALSE(after.needsContentUpload);
        EXPECT_FALSE(QFile::exists(cleaned));
        EXPECT_FALSE(QFile::exists(sidecar));
        EXPECT_FALSE(h.service().pendingInboundContent().contains(uploaded.id));
        EXPECT_FALSE(h.pendingSave(uploaded.id));
        // Exactly one change: the deletion. The held-back copy must not be applied on its own
        // before it is dropped.
        EXPECT_EQ(h.applied, 1);
        // A text in use by the session is not healed at once; its id is kept as the deferred one
        // and the hook stays uncalled. Otherwise the hook runs and nothing is deferred.
        if (inSession) {
            EXPECT_TRUE(h.healed.isEmpty());
            EXPECT_EQ(h.service().deferredHealTombstoneId(), uploaded.id);
        } else {
            EXPECT_EQ(h.healed, QStringList{uploaded.id});
            EXPECT_FALSE(h.service().deferredHealTombstoneId());
        }
    }
}

TEST(TextSyncSent, ARefusedPositionIsSettledByTheCursorStampsAtTheNextFetch)
{
    struct Case {
        const char* name;
        std::optional<int> serverOffset;  // seconds after the local cursor date; none: no date
        bool resent;
    };
    // The local cursor stands at 10 and the server's at 30. Equal dates keep the local cursor,
    // unlike equal content dates above, which went to the server's copy; only a later server date
    // moves the cursor to 30.
    const Case cases[] = {
        {"equal dates", 0, true},
        {"an older server position", -5, true},
        {"a server position without a date", std::nullopt, true},
        {"a newer server position", 5, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SentFixture h;
        const CustomText uploaded = h.uploadedText(QStringLiteral("Text"));
        h.clock.advance(10);
        h.store().setCursor(uploaded.id, 10, false, true);
        const CustomText local = h.entry(uploaded.id);
        ASSERT_TRUE(local.needsPositionUpload);

        CustomText remote = uploaded;
        remote.cursorIndex = 30;
        // Counts from the date that setCursor has just given the entry, so that date must be set
        // here.
        remote.cursorUpdatedAt =
            c.serverOffset ? std::optional(local.cursorUpdatedAt->addSecs(*c.serverOffset)) : std::nullopt;
        h.putRemote(h.positionRecord(remote));

        const QString name = CustomTextCloudCodec::positionRecordName(uploaded.id);
        h.service().queuePositionUpload(uploaded.id);
        h.send();
        h.sync();
        const CustomText after = h.entry(uploaded.id);
        // Cleared on both ways out: the position either went up again or gave way to the server's.
        EXPECT_FALSE(after.needsPositionUpload);
        if (c.resent) {
            EXPECT_EQ(after.cursorIndex, 10);
            EXPECT_EQ(after.cursorUpdatedAt, local.cursorUpdatedAt);
            EXPECT_EQ(h.cloud.record(h.recordId(name))->int64Value(QStringLiteral("cursorIndex")), 10);
        } else {
            EXPECT_EQ(after.cursorIndex, 30);
            EXPECT_EQ(after.cursorUpdatedAt, remote.cursorUpdatedAt);
        }
    }
}

// Three conflicts that cannot be settled by comparing copies: no server copy, a copy of some other
// record, and a text that is not in the library. Only the last may store a base.
TEST(TextSyncSent, AConflictWithoutAUsableServerCopyOrLocalEntryChangesNoText)
{
    SentFixture h;
    const CustomText uploaded = h.uploadedText(QStringLiteral("Text"));
    h.clock.advance(10);
    h.store().rename(uploaded.id, QStringLiteral("Local name"));
    const QByteArray baseBefore = h.service().recordBases().value(h.recordId(uploaded.id));

    {
        SCOPED_TRACE("no server record");
        // Fails just this one record and passes the rest; the error carries no server record, so
        // there is nothing to compare with.
        h.cloud.failItems([&](const cloud::RecordID& id, cloud::InMemoryCloud::ItemOp) -> std::optional<SentError> {
            if (id.recordName == uploaded.id)
                return SentError::make(SentError::serverRecordChanged);
            return std::nullopt;
        });
        h.service().queueContentUpload(uploaded.id);
        h.send();
        // Takes the failure away again, so the blocks below see only the conflicts they build
        // themselves.
        h.cloud.failItems({});
        // The save leaves the queue but the flag stays, so the change is still known to be missing
        // from the cloud. With no server copy at hand, the base has to stay byte for byte the
        // same.
        EXPECT_FALSE(h.pendingSave(uploaded.id));
        EXPECT_TRUE(h.entry(uploaded.id).needsContentUpload);
        EXPECT_EQ(h.service().recordBases().value(h.recordId(uploaded.id)), baseBefore);
        EXPECT_TRUE(h.service().status().is(cloud::SyncStatus::Case::idle));
    }

    const QString unknownId = h.remoteText(QStringLiteral("Unknown")).id;
    // Borrows the fields of a real entry under the unknown id, which makes the record complete
    // apart from having no text here.
    CustomText unknown = h.entry(uploaded.id);
    unknown.id = unknownId;
    const cloud::Record unknownCopy = h.contentRecord(unknown, TextSyncHarness::remoteWords());
    {
        SCOPED_TRACE("a server copy of another record");
        SentError conflict = SentError::make(SentError::serverRecordChanged);
        conflict.serverRecord = std::make_shared<const cloud::Record>(unknownCopy);
        const cloud::Record sent = h.contentRecord(h.entry(uploaded.id), TextSyncHarness::remoteWords());
        h.service().handleSentRecordZoneChanges(cloud::SentRecordZoneChanges{{}, {{sent, conflict}}, {}, {}});
        // The copy names a different record from the one sent, so storing it would give a base to
        // a record this answer was not about.
        EXPECT_FALSE(h.hasBase(unknownId));
        EXPECT_FALSE(h.pendingSave(uploaded.id));
        EXPECT_TRUE(h.entry(uploaded.id).needsContentUpload);
    }
    {
        SCOPED_TRACE("a text the library does not have: the base only");
        SentError conflict = SentError::make(SentError::serverRecordChanged);
        conflict.serverRecord = std::make_shared<const cloud::Record>(unknownCopy);
        h.service().handleSentRecordZoneChanges(cloud::SentRecordZoneChanges{{}, {{unknownCopy, conflict}}, {}, {}});
        // Sent and server record agree here, so the base is kept, but a conflict must neither
        // create an entry nor queue a save for it.
        EXPECT_TRUE(h.hasBase(unknownId));
        EXPECT_FALSE(h.store().entryIncludingDeleted(unknownId));
        EXPECT_FALSE(h.pendingSave(unknownId));
    }
}

// ------------------------------------------------------------------ errors

// A failure of the place (a full disk, no account) keeps the save for the
// send after the user mends it; a record's own failure does not.
// The engine gives up a save it was told can never succeed, but the text's
// flag still says the folder lacks it: once the user mended the cause, the
// next Sync Now sends it, and one more changes nothing.
TEST(TextSyncSent, WhatTheFolderLacksGoesWithTheNextSyncNowOnceTheCauseIsMended)
{
    SentFixture h;
    const CustomText text = h.addLocalText(QStringLiteral("Kept back"));
    // The handler captures this by reference, so setting it to false mends the cause without
    // installing another handler.
    bool full = true;
    h.cloud.failItems([&](const cloud::RecordID& id, cloud::InMemoryCloud::ItemOp) -> std::optional<SentError> {
        if (full && id.recordName == text.id)
            return SentError::make(SentError::serverRejectedRequest);
        return std::nullopt;
    });
    h.service().queueContentUpload(text.id);
    h.send();
    ASSERT_FALSE(h.service().status().errorText().isEmpty());
    ASSERT_FALSE(h.pendingSave(text.id)) << "given up by the engine";
    ASSERT_TRUE(h.entry(text.id).needsContentUpload);

    full = false;
    // Nothing is queued by hand after the failure: the pass has to find the text by its flag.
    h.sync();
    EXPECT_FALSE(h.entry(text.id).needsContentUpload);
    ASSERT_TRUE(h.cloud.record(h.recordId(text.id)));
    EXPECT_EQ(h.cloud.record(h.recordId(text.id))->stringValue(QStringLiteral("name")), QStringLiteral("Kept back"));
    EXPECT_TRUE(h.service().status().is(cloud::SyncStatus::Case::idle));

    const QString tag = h.cloud.record(h.recordId(text.id))->changeTag;
    h.sync();
    EXPECT_EQ(h.cloud.record(h.recordId(text.id))->changeTag, tag) << "nothing sent twice";
}

// Fatal and staying queued are judged separately: a network failure stays queued without being
// shown, while the partial failure is shown without staying queued.
TEST(TextSyncSent, TheFirstFatalFailureOfAnEventIsShownAndOnlyAFailureOfThePlaceStaysQueued)
{
    // The quota error sits inside the partial one. The outer description is what must be shown,
    // and the inner error must not make the whole count as a full disk.
    SentError partial = SentError::make(SentError::partialFailure, QStringLiteral("Some texts were not saved."));
    partial.partialErrors.insert(cloud::RecordID{QStringLiteral("custom_x"), TextSyncHarness::textZone()},
                                 SentError::make(SentError::quotaExceeded));
    struct Case {
        const char* name;
        std::optional<SentError> first;
        std::optional<SentError> second;
        std::optional<QString> shown;  // none: no error status
        bool firstPending;
    };
    // Where two fatal errors meet, the earlier one gives the text, which is why the pair appears
    // in both orders. The last case carries number 25 under another domain: an error is judged by
    // both together, so it is neither shown nor kept.
    const Case cases[] = {
        {"quota, then not signed in", SentError::make(SentError::quotaExceeded),
         SentError::make(SentError::notAuthenticated), kSentQuotaText, true},
        {"not signed in, then quota", SentError::make(SentError::notAuthenticated),
         SentError::make(SentError::quotaExceeded), kSentNotSignedInText, true},
        {"a partial failure holding a quota item", partial, std::nullopt, partial.description, false},
        // The engine keeps a transient failure for its next send.
        {"a network failure", SentError::make(SentError::networkFailure), std::nullopt, std::nullopt, true},
        {"quota's number in another domain",
         SentError::wrapping(QStringLiteral("com.tavlo.db"), 25, QStringLiteral("disk")), std::nullopt, std::nullopt,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SentFixture h;
        const CustomText first = h.addLocalText(QStringLiteral("First"));
        const CustomText second = h.addLocalText(QStringLiteral("Second"));
        h.cloud.failItems([&](const cloud::RecordID& id, cloud::InMemoryCloud::ItemOp) -> std::optional<SentError> {
            if (id.recordName == first.id)
                return c.first;
            if (id.recordName == second.id)
                return c.second;
            return std::nullopt;
        });
        h.service().queueContentUpload(first.id);
        h.service().queueContentUpload(second.id);
        h.send();

        if (c.shown)
            EXPECT_EQ(h.service().status().errorText(), *c.shown);
        else
            EXPECT_TRUE(h.service().status().is(cloud::SyncStatus::Case::idle));
        EXPECT_EQ(h.pendingSave(first.id), c.firstPending);
        // The second save fails only with errors that keep it queued, so having an error and being
        // pending coincide; without one it is saved and its flag clears.
        EXPECT_EQ(h.pendingSave(second.id), c.second.has_value());
        EXPECT_TRUE(h.entry(first.id).needsContentUpload);
        EXPECT_EQ(h.entry(second.id).needsContentUpload, bool(c.second));
        // None of these record errors says that the zone is gone, so none may queue it to be made
        // again.
        EXPECT_EQ(h.pendingZoneSaves(), 0);
        EXPECT_GT(sentLogLines(h.log, QStringLiteral("Text save failed for ")), 0);
    }
}

// A pass that ends normally sets the status to idle. After a full disk during its send that must
// not happen, or the user would never see the message.
TEST(TextSyncSent, AQuotaFailureInsideAPassOutlastsTheEndOfThePass)
{
    SentFixture h;
    const CustomText text = h.addLocalText(QStringLiteral("Large"));
    // Leaves room for 10 bytes beyond what is stored, too little for the text's record.
    h.cloud.setQuota(h.cloud.storedBytes() + 10);
    h.service().queueContentUpload(text.id);
    h.sync();
    EXPECT_EQ(h.service().status().errorText(), kSentQuotaText);
    EXPECT_TRUE(h.entry(text.id).needsContentUpload);

    // The next successful pass clears it.
    h.cloud.setQuota(std::nullopt);
    // The flag is still set, so the text goes out without being queued again.
    h.sync();
    EXPECT_TRUE(h.service().status().is(cloud::SyncStatus::Case::idle));
}

TEST(TextSyncSent, TheFirstFatalFailedZoneSaveIsShownAndEndsTheLoop)
{
    struct Case {
        const char* name;
        QList<SentError> failures;
        std::optional<QString> shown;
        qsizetype logged;  // the loop stops at the first fatal one
    };
    // The logged count shows where the loop ended: a network failure lets it go on to the quota
    // error, giving 2 lines, while a fatal error in first place gives 1 and the quota error behind
    // it is not reached.
    const Case cases[] = {
        {"non-fatal, then quota",
         {SentError::make(SentError::networkFailure), SentError::make(SentError::quotaExceeded)},
         kSentQuotaText,
         2},
        {"not signed in, then quota",
         {SentError::make(SentError::notAuthenticated), SentError::make(SentError::quotaExceeded)},
         kSentNotSignedInText,
         1},
        {"only non-fatal", {SentError::make(SentError::zoneBusy)}, std::nullopt, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SentFixture h;
        const cloud::SyncStatus before = h.service().status();
        cloud::SentDatabaseChanges event;
        for (const SentError& error : c.failures)
            event.failedZoneSaves.append({TextSyncHarness::textZone(), error});
        // Drops what booting logged, so the count below covers this event alone.
        h.log.clear();
        await(h.service().handleEvent(event, h.engine()));
        if (c.shown)
            EXPECT_EQ(h.service().status().errorText(), *c.shown);
        else
            EXPECT_TRUE(h.service().status() == before);
        EXPECT_EQ(sentLogLines(h.log, QStringLiteral("Text zone save failed: ")), c.logged);
    }
}

// ------------------------------------------------------------------- zones

TEST(TextSyncSent, AZoneLostWhileASendIsInFlightIsFilledAgainWithEveryText)
{
    SentFixture h;
    const CustomText edited = h.uploadedText(QStringLiteral("Edited"));
    const CustomText untouched = h.uploadedText(QStringLiteral("Untouched"));
    const CustomText gone = h.uploadedText(QStringLiteral("Gone"));
    // The deletion is sent and its flag cleared before the zone is lost, so its later return to
    // the queue can come only from refilling the zone.
    h.store().deleteText(gone.id);
    h.service().queueContentUpload(gone.id);
    h.send();
    ASSERT_FALSE(h.entry(gone.id).needsContentUpload);

    h.clock.advance(10);
    h.store().rename(edited.id, QStringLiteral("Edited again"));
    h.service().queueContentUpload(edited.id);
    h.cloud.hold(SentOp::modifyRecords);
    QFuture<void> sending = h.service().sendPendingChanges();
    ASSERT_TRUE(TextSyncHarness::turnUntil([&] { return h.calls(SentOp::modifyRecords) >= 1; }));
    // Removed, not by the user, while the save is on its way: it fails with 26.
    h.cloud.deleteZone(TextSyncHarness::textZone(), false);
    h.cloud.release(SentOp::modifyRecords);
    await(sending);
    TextSyncHarness::settle();

    // A zone lost without the user's doing is repaired quietly, although the failed save is still
    // logged.
    const cloud::SyncStatus status = h.service().status();
    EXPECT_FALSE(status.is(cloud::SyncStatus::Case::error));
    EXPECT_EQ(h.pendingZoneSaves(), 1);
    // The bases describe records that went with the zone; saves built on them would refer to
    // copies that no longer exist.
    EXPECT_TRUE(h.service().recordBases().isEmpty());
    EXPECT_TRUE(h.pendingSave(edited.id));
    // This text had no change of its own and both flags were clear. It is queued because the new
    // zone starts empty.
    EXPECT_TRUE(h.pendingSave(untouched.id));
    EXPECT_TRUE(h.pendingRemoval(gone.id)) << "a deletion goes up as the record's removal";
    EXPECT_TRUE(h.pendingSave(CustomTextCloudCodec::positionRecordName(untouched.id)));
    EXPECT_GT(sentLogLines(h.log, QStringLiteral("Text save failed for ")), 0);

    // The next send makes the zone again and fills it.
    h.send();
    EXPECT_FALSE(h.service().status().is(cloud::SyncStatus::Case::error));
    EXPECT_TRUE(h.cloud.hasZone(TextSyncHarness::textZone()));
    // The deleted text is left out because the helper expects a stored record for each text it is
    // given.
    h.expectAllInCloud({edited, untouched});
    EXPECT_EQ(h.cloud.record(h.recordId(edited.id))->stringValue(QStringLiteral("name")),
              QStringLiteral("Edited again"));
    EXPECT_FALSE(h.cloud.record(h.recordId(gone.id)));
    // There is no such record in the new zone, yet the removal must still count as done and not
    // stay queued.
    EXPECT_FALSE(h.pendingRemoval(gone.id));
    EXPECT_FALSE(h.entry(gone.id).needsContentUpload);
}

// Here the texts are only flagged, in contrast to the zone lost in flight, where they are queued
// at once. Uploading them waits until sync is started again.
TEST(TextSyncSent, AFetchedZoneDeletionOrAUserDeletedZoneFlagsEveryTextForTheNextBoot)
{
    for (const bool fetched : {true, false}) {
        SCOPED_TRACE(fetched ? "a fetched deletion of the zone" : "a save failing with 28");
        SentFixture h;
        const CustomText first = h.uploadedText(QStringLiteral("First"));
        const CustomText second = h.uploadedText(QStringLiteral("Second"));
        ASSERT_TRUE(h.hasBase(first.id));
        // The second argument says whether the user deleted the zone: false for the fetched
        // deletion, true for the save that fails.
        h.cloud.deleteZone(TextSyncHarness::textZone(), !fetched);
        if (fetched) {
            // Fetches through the engine with no local change queued, so the loss is learned from
            // the fetch and not from a failed save.
            await(h.engine().fetchChanges());
            TextSyncHarness::settle();
        } else {
            h.store().rename(first.id, QStringLiteral("First again"));
            h.service().queueContentUpload(first.id);
            h.send();
            EXPECT_EQ(h.service().status().errorText(), kSentZoneDeletedText);
            EXPECT_FALSE(h.pendingSave(first.id));
        }
        // Both flags were clear after the upload, so finding them set on the untouched second text
        // too shows that the whole library was marked.
        for (const CustomText& text : {first, second}) {
            EXPECT_TRUE(h.entry(text.id).needsContentUpload);
            EXPECT_TRUE(h.entry(text.id).needsPositionUpload);
        }
        EXPECT_TRUE(h.service().recordBases().isEmpty());
        EXPECT_EQ(h.pendingZoneSaves(), 1);
        // The zone itself is queued but the text is not; its flag alone carries the work over to
        // the next boot.
        EXPECT_FALSE(h.pendingSave(second.id));
        // A token kept from the deleted zone would make a later fetch ask for changes since a
        // state that is gone.
        EXPECT_FALSE(h.engine().state().zoneToken(TextSyncHarness::textZone()));

        // The boot that follows (the user's toggle) sends every text.
        h.service().disable();
        // No upload is queued by hand after the restart, so the flags must be what brings both
        // texts and their positions back to the cloud.
        h.boot();
        EXPECT_TRUE(h.service().status().is(cloud::SyncStatus::Case::idle));
        h.expectAllInCloud({first, second});
    }
}

}  // namespace
}  // namespace tavlo::test
