// The text service chooses between versions by the versions alone, never by
// what this copy held or did before: computers that take in the same
// versions, in whatever order the file-sync tool brings them, end with the
// same words and the same reading position.
#include "TextSyncHomes.h"

#include "support/TempHome.h"
#include "sync/CustomTextCloudCodec.h"

#include <gtest/gtest.h>

namespace tavlo::test {
namespace {

const QString kChoiceA = QStringLiteral("0a0a0a0a-0000-4000-8000-00000000000a");
const QString kChoiceB = QStringLiteral("0b0b0b0b-0000-4000-8000-00000000000b");
const QString kChoiceC = QStringLiteral("0c0c0c0c-0000-4000-8000-00000000000c");

QString repeatedWord(const QString& word, int count)
{
    return QString(word + u' ').repeated(count).trimmed();
}

struct ChoiceHomes {
    TempHome root;
    ManualClock clock;
    TextHome a{clock, root.path(), kChoiceA};
    TextHome b{clock, root.path(), kChoiceB};
    TextHome c{clock, root.path(), kChoiceC};
    QString id;

    ChoiceHomes()
    {
        a.joinFolder();
        id = a.add(QStringLiteral("Draft"), QStringLiteral("harbour")).id;
        a.letTheKickSend();
        deliver(a, b);
        deliver(a, c);
        b.joinFolder();
        c.joinFolder();
    }
    CustomText entry(TextHome& home) { return *home.store->entryIncludingDeleted(id); }
    void take(TextHome& from, TextHome& to)
    {
        deliver(from, to);
        to.syncNow();
        to.letTheKickSend();
    }
    void everyoneMeets()
    {
        for (int round = 0; round < 2; ++round) {
            for (TextHome* from : {&a, &b, &c}) {
                for (TextHome* to : {&a, &b, &c}) {
                    if (from != to)
                        deliver(*from, *to);
                }
            }
            for (TextHome* home : {&a, &b, &c}) {
                home->syncNow();
                home->letTheKickSend();
            }
        }
    }
};

}  // namespace

// Two word versions under one stamp of one device (a copy of this
// computer's data brought up elsewhere writes them) are told apart by the
// words themselves: of two computers each holding one, exactly one takes
// the other's, so both end with the same words.
TEST(ChoicesByVersionsAlone, TwoWordVersionsUnderOneStampSettleTheSameOnBothComputers)
{
    const cloud::VersionStamp stamp{1'700'000'000'000, kChoiceA};
    const auto held = [&](const QString& word) {
        CustomText text;
        text.id = QStringLiteral("custom_0A0A0A0A-0000-4000-8000-0000000000A1");
        text.name = QStringLiteral("Draft");
        text.nameStamp = stamp;
        text.wordsStamp = stamp;
        const QByteArray words = repeatedWord(word, 60).toUtf8();
        text.wordCount = 60;
        text.byteSize = words.size();
        text.wordsDigest = CustomText::digestOfWords(words);
        CustomTextCloudCodec::InboundContent sent;
        sent.textId = text.id;
        sent.name = text.name;
        sent.nameStamp = stamp;
        sent.wordsStamp = stamp;
        sent.wordCount = text.wordCount;
        sent.byteSize = text.byteSize;
        sent.cleaned = words;
        return std::pair(text, sent);
    };
    const auto [lantern, lanternSent] = held(QStringLiteral("lantern"));
    const auto [meadows, meadowsSent] = held(QStringLiteral("meadows"));
    const bool lanternTakes = CustomTextCloudCodec::mergeContent(lantern, meadowsSent).takeWords;
    const bool meadowsTakes = CustomTextCloudCodec::mergeContent(meadows, lanternSent).takeWords;
    EXPECT_NE(lanternTakes, meadowsTakes) << "each computer keeps its own words for good";
    // What the record states of the words settles it the same when the words
    // are not read (the folder's holdings).
    CustomTextCloudCodec::InboundContent stated = meadowsSent;
    stated.wordsDigest = CustomText::digestOfWords(*stated.cleaned);
    stated.cleaned.reset();
    EXPECT_EQ(CustomTextCloudCodec::mergeContent(lantern, stated).takeWords, lanternTakes);
}

// A reading position cut to shorter words keeps the place it was made at:
// once longer words come, every computer shows that place again, whatever
// words each held when the position came.
TEST(ChoicesByVersionsAlone, APositionCutToShorterWordsIsTheSameEverywhereOnceTheWordsGrow)
{
    ChoiceHomes w;
    w.clock.advance(1000);
    // As the reader stores where the user stopped.
    w.b.store->setCursor(w.id, 55, false, true);
    w.b.service->queuePositionUpload(w.id);
    w.b.letTheKickSend();
    w.clock.advance(1000);
    w.a.store->saveCleanedText(w.id, repeatedWord(QStringLiteral("short"), 50));
    w.a.letTheKickSend();
    // C takes the short words, then B's position, cut to them.
    w.take(w.a, w.c);
    w.take(w.b, w.c);
    ASSERT_EQ(w.entry(w.c).cursorIndex, 50);

    w.clock.advance(1000);
    w.a.store->saveCleanedText(w.id, repeatedWord(QStringLiteral("lantern"), 60));
    w.a.letTheKickSend();
    w.everyoneMeets();

    for (TextHome* home : {&w.a, &w.b, &w.c}) {
        SCOPED_TRACE(home->deviceId.toStdString());
        EXPECT_EQ(home->state(w.id), QStringLiteral("Draft | lantern"));
        EXPECT_EQ(w.entry(*home).cursorIndex, 55);
        EXPECT_EQ(w.entry(*home).cursorUpdatedAt, w.entry(w.b).cursorUpdatedAt);
    }
}

}  // namespace tavlo::test
