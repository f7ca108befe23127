#include "CoordinatorFixture.h"
#include "customtext/CustomTextReader.h"

#include <QJsonArray>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace tavlo;
using namespace tavlo::test;

namespace {

// A session typed on a custom text's reader; the engine types words of
// "a" so that its counts are easy to steer.
class CoordinatorPosition : public CoordinatorFixture {
protected:
    // Makes the reader of text n and starts an untimed session.
    QString start(qint64 words, qint64 cursor, std::optional<QString> startMode = QStringLiteral("resume"))
    {
        if (!coordinator)
            make();
        const QString id = addText(++count, words, cursor, std::move(startMode));
        EXPECT_TRUE(coordinator->customTextReader(id));
        runSessionOn(QString(QStringLiteral("a ")).repeated(600));
        return id;
    }
    void typeWords(int words) { type(QString(QStringLiteral("a ")).repeated(words)); }

    qint64 stored(const QString& id) { return store().entry(id)->cursorIndex; }

    int count = 0;
};

TEST_F(CoordinatorPosition, AResumedTextMovesOnWithTheWordsTyped)
{
    const QString id = start(200, 120);
    typeWords(35);
    coordinator->storeReadingPosition();
    EXPECT_EQ(stored(id), 155);
    typeWords(1);
    coordinator->storeReadingPosition();
    EXPECT_EQ(stored(id), 156);

    const auto stamped = store().entry(id)->cursorUpdatedAt;
    clock.advance(5);
    coordinator->storeReadingPosition();  // no new word: nothing written
    EXPECT_EQ(store().entry(id)->cursorUpdatedAt, stamped);
    EXPECT_TRUE(store().entry(id)->userModified);

    // Changed elsewhere meanwhile to a point beyond this session: it stays.
    store().setCursor(id, 180, false, false);
    typeWords(10);
    coordinator->storeReadingPosition();
    EXPECT_EQ(stored(id), 180);
}

TEST_F(CoordinatorPosition, OnlyAResumingReaderOfAVisibleTextWrites)
{
    make();
    coordinator->storeReadingPosition();  // no reader
    EXPECT_TRUE(hooks.calls.isEmpty());

    for (const char* mode : {"beginning", "random"}) {
        const QString id = start(200, 120, QString::fromLatin1(mode));
        typeWords(50);
        coordinator->storeReadingPosition();
        EXPECT_EQ(stored(id), 120) << mode;
    }

    const QString gone = start(200, 120);
    typeWords(5);
    store().deleteText(gone);
    coordinator->storeReadingPosition();
    deliverQueued();
    for (const RecordingSyncHooks::Call& call : hooks.calls)
        EXPECT_NE(call.request, QStringLiteral("position")) << call.id.toStdString();
}

TEST_F(CoordinatorPosition, AFinishedTextThatStartedOverWaitsForTheSavingMinimum)
{
    struct Case {
        qint64 words;
        qint64 cursor;     // at or past the end
        const char* text;  // repeated on the engine
        const char* typed;
        qint64 stored;
    };
    const Case cases[] = {
        {200, 200, "aaaa ", "aaaa aaaa ", 2},           {200, 200, "aaaa ", "aaaa aaaa", 200},  // 9 characters
        {200, 200, "aaaa ", "xxxx xxxxx", 200},                                                 // 1 right
        {200, 200, "aaaaaaaaaaaa ", "aaaaaaaaaa", 200},                                         // no word yet
        {3, 5, "aaaa ", "aaaa aaaa aaaa aaaa ", 3},  // at most the word count
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const QString id = start(c.words, c.cursor);
        ASSERT_TRUE(coordinator->activeCustomTextReader()->restartsFinishedText());
        runSessionOn(QString::fromLatin1(c.text).repeated(100));
        type(QString::fromLatin1(c.typed));
        coordinator->storeReadingPosition();
        EXPECT_EQ(stored(id), c.stored);
    }
}

TEST_F(CoordinatorPosition, TheUploadIsAskedForAfterTheWriteIsSaved)
{
    const QString id = start(200, 120);
    typeWords(35);
    coordinator->storeReadingPosition();
    EXPECT_TRUE(hooks.calls.isEmpty());  // not within the call

    deliverQueued();
    ASSERT_EQ(hooks.requests(), QStringList{QStringLiteral("position ") + id});
    const QJsonArray index = QJsonDocument::fromJson(hooks.calls.first().indexOnDisk).array();
    qint64 cursorOnDisk = -1;
    for (const QJsonValue& text : index) {
        if (text.toObject().value(QStringLiteral("id")).toString() == id)
            cursorOnDisk = text.toObject().value(QStringLiteral("cursorIndex")).toInteger();
    }
    EXPECT_EQ(cursorOnDisk, 155);
}

// The upload is asked for one turn later; a coordinator and a sync service
// that are gone by then are not reached.
using ReadingPositionHandBack = CoordinatorPosition;

TEST_F(ReadingPositionHandBack, AGoneCoordinatorAndServiceAreNotCalledBack)
{
    RecordingSyncHooks ownHooks(QString{});
    auto ownSync = std::make_unique<ObservedTextSync>(ownHooks);
    make([&](SessionCoordinatorServices& s) { s.customTextSync = ownSync.get(); });
    const QString id = start(200, 120);
    typeWords(35);
    coordinator->storeReadingPosition();
    ASSERT_EQ(stored(id), 155);

    coordinator.reset();
    ownSync.reset();
    deliverQueued();
    EXPECT_TRUE(ownHooks.calls.isEmpty());
}

}  // namespace
