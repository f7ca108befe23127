/*
 * Checks the store calls that change where a text is resumed and when it was last used. Each test
 * writes an index file, lets a store work on it, and then compares the entry in memory, the file
 * on disk or the recorded sync requests. The fixture creates the store on first use, so an index
 * has to be written before the store that should read it. Behaviour shared by the calls is tested
 * by running one table of operations in a loop.
 */
#include "StoreFixture.h"

#include <QSignalSpy>
#include <functional>

using namespace tavlo;
using namespace tavlo::test;

using ReadingPosition = StoreFixture;

namespace {

using Operation = std::function<void(CustomTextStore&, const QString& id, bool touch)>;

struct NamedOperation {
    const char* name;
    Operation run;
};

// The tests choose only the id and touch; the other arguments are fixed. The cursor value 5 lies
// within the 100 words makeText gives by default, so clamping plays no part.
const NamedOperation kOperations[] = {
    {"setCursor", [](CustomTextStore& s, const QString& id, bool touch) { s.setCursor(id, 5, touch, true); }},
    {"resetCursor", [](CustomTextStore& s, const QString& id, bool touch) { s.resetCursor(id, touch, true); }},
    {"setStartMode", [](CustomTextStore& s, const QString& id,
                        bool touch) { s.setStartMode(id, CustomTextStartMode::random, touch, true); }},
    {"markUsed", [](CustomTextStore& s, const QString& id, bool touch) { s.markUsed(id, touch, true); }},
};

}  // namespace

TEST_F(ReadingPosition, SetCursorClampsToTheWordCount)
{
    struct Case {
        qint64 wordCount;
        qint64 index;
        qint64 stored;
    };
    // The index may equal the word count, which is the position after the last word: 500 of 100 is
    // stored as 100, and 100 stays 100. An empty text has 0 as its only position.
    const Case cases[] = {{100, 42, 42}, {100, -5, 0}, {100, 500, 100}, {100, 100, 100},
                          {0, 7, 0},     {0, -1, 0},   {1, 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 of %2").arg(c.index).arg(c.wordCount).toStdString());
        // The store of the previous case goes first, so that the next store() call builds one over
        // the index written below.
        destroyStore();
        writeIndex({makeText(1, 0, c.wordCount)});
        // The text was made before this step, so a cursor stamp equal to the present moment cannot
        // be its creation time.
        clock.advance(1);
        store().setCursor(idFor(1), c.index, false, true);
        const CustomText text = *store().entry(idFor(1));
        EXPECT_EQ(text.cursorIndex, c.stored);
        EXPECT_EQ(text.cursorUpdatedAt, clock.nowDate());
        EXPECT_TRUE(text.needsPositionUpload);
        // Read from the file right after the call, with no queued work run in between: the
        // position must be on disk when setCursor returns.
        EXPECT_EQ(indexArray().at(0).toObject().value(QStringLiteral("cursorIndex")).toInteger(), c.stored);
    }
}

TEST_F(ReadingPosition, OtherProfilesAreUpdatedTooADeletionKeepsNoPosition)
{
    CustomText deleted = makeText(1, 0, 100);
    deleted.deletedAt = clock.nowDate();
    CustomText other = makeText(2, 0, 100);
    other.profileId = QStringLiteral("kid");
    writeIndex({deleted, other});
    for (const QString& id : {idFor(1), idFor(2)}) {
        store().setCursor(id, 30, false, true);
        store().resetCursor(id, false, true);
        // The last value differs from the first, so the 12 expected below cannot be left over from
        // a reset that did nothing or from the first call.
        store().setCursor(id, 12, false, true);
    }
    const CustomText kept = *store().entryIncludingDeleted(idFor(2));
    EXPECT_EQ(kept.cursorIndex, 12);
    EXPECT_TRUE(kept.needsPositionUpload);
    // The whole entry is compared, so the three cursor calls may leave neither a position nor a
    // new stamp on a deletion.
    EXPECT_EQ(store().entryIncludingDeleted(idFor(1)), deleted.asDeletion(*deleted.deletedAt));
}

TEST_F(ReadingPosition, StartModeWritesBothFieldsAndKeepsThePosition)
{
    CustomText text = makeText(1, 0, 100);
    text.cursorIndex = 37;
    writeIndex({text});

    store().setStartMode(idFor(1), CustomTextStartMode::random, false, true);
    CustomText stored = *store().entry(idFor(1));
    EXPECT_EQ(stored.startModeRaw, QStringLiteral("random"));
    EXPECT_FALSE(stored.rememberPosition);
    EXPECT_EQ(stored.cursorIndex, 37);
    EXPECT_EQ(stored.startMode(), CustomTextStartMode::random);

    // Both random and beginning clear rememberPosition, so the flag alone cannot tell them apart;
    // the raw mode does.
    store().setStartMode(idFor(1), CustomTextStartMode::beginning, false, true);
    EXPECT_EQ(store().entry(idFor(1))->startMode(), CustomTextStartMode::beginning);
    EXPECT_FALSE(store().entry(idFor(1))->rememberPosition);

    store().setStartMode(idFor(1), CustomTextStartMode::resume, false, true);
    stored = *store().entry(idFor(1));
    EXPECT_EQ(stored.startModeRaw, QStringLiteral("resume"));
    EXPECT_TRUE(stored.rememberPosition);
    EXPECT_EQ(stored.cursorIndex, 37);

    destroyStore();  // what was saved reads back the same
    store().loadIfNeeded();
    // Compares all that equality covers, so the stamps have to survive the trip through JSON as
    // well.
    EXPECT_EQ(store().entry(idFor(1)), stored);
}

TEST_F(ReadingPosition, MarkUsedChangesOnlyTheLastUse)
{
    writeIndex({makeText(1)});
    store().loadIfNeeded();
    // A copy taken before the call. Only the two fields set below may differ afterwards; a change
    // to any other compared field fails the test.
    CustomText expected = store().entries().first();
    clock.advance(90);
    store().markUsed(idFor(1), false, true);
    expected.lastUsedAt = clock.nowDate();
    expected.userModified = true;
    EXPECT_EQ(store().entries().first(), expected);
    EXPECT_FALSE(expected.needsPositionUpload);
    // Requests reach the hooks through queued work, so an empty list would prove nothing before
    // the queue has run.
    deliverQueued();
    EXPECT_TRUE(hooks.calls.isEmpty());
}

TEST_F(ReadingPosition, TouchDecidesWhetherUpdatedAtMoves)
{
    for (const NamedOperation& op : kOperations) {
        for (bool touch : {false, true}) {
            SCOPED_TRACE(std::string(op.name) + (touch ? " touch" : ""));
            destroyStore();
            writeIndex({makeText(1)});
            // writeIndex used this same moment for updatedAt, so it is the value an untouched
            // entry must still have after the clock moves.
            const QDateTime created = clock.nowDate();
            clock.advance(30);
            op.run(store(), idFor(1), touch);
            const CustomText text = store().entries().first();
            // Stamped after the position's own stamp of the same moment.
            if (touch)
                EXPECT_GE(text.updatedAt, clock.nowDate());
            else
                EXPECT_EQ(text.updatedAt, created);
            // Holds for both values of touch: the flag is set even when updatedAt stays as it was.
            EXPECT_TRUE(text.userModified);
        }
    }
}

TEST_F(ReadingPosition, AnUnknownIdChangesAndWritesNothing)
{
    // Compact layout, unlike the default of writeIndex: a store that saved the same entries in
    // another layout would still change the bytes. The modification time can also reveal a rewrite
    // with identical bytes.
    writeIndex({makeText(1)}, QJsonDocument::Compact);
    const QByteArray before = indexBytes();
    const QDateTime modified = QFileInfo(indexPath()).lastModified();
    store().loadIfNeeded();
    const QList<CustomText> entries = store().entries();
    // Attached after the load, so a signal sent by the load itself is not counted.
    QSignalSpy changed(&store(), &CustomTextStore::entriesChanged);
    for (const NamedOperation& op : kOperations) {
        SCOPED_TRACE(op.name);
        // Only text 1 is in the index. Touch is on, so even a bare change of updatedAt would show
        // up.
        op.run(store(), idFor(2), true);
        EXPECT_EQ(indexBytes(), before);
        EXPECT_EQ(QFileInfo(indexPath()).lastModified(), modified);
    }
    EXPECT_EQ(store().entries(), entries);
    EXPECT_EQ(changed.count(), 0);
    deliverQueued();
    EXPECT_TRUE(hooks.calls.isEmpty());
}
