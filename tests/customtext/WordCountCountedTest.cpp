// A text's word count comes from its words, never from what an index or a
// fetched record states: the library index edited or damaged, or a text
// another computer sent, with a count that is not its words' is offered for
// practice, shown and read by its real count, and its reading position lies
// within it.
#include "StoreFixture.h"

#include "customtext/CustomTextBounds.h"
#include "customtext/CustomTextCleaner.h"
#include "customtext/LibraryListing.h"
#include "platform/JobRunner.h"
#include "support/LogCapture.h"

#include <QLocale>
#include <QThreadPool>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace tavlo::test {
namespace {

constexpr qint64 k2To62 = qint64(1) << 62;

QString wordsText(int count)
{
    QStringList words;
    for (int i = 0; i < count; ++i)
        words.append(QStringLiteral("w%1").arg(i));
    return words.join(u' ');
}

// A text as an index or a record states it, beside its real words.
struct Claim {
    const char* what;
    int realWords;
    qint64 statedWords;
    qint64 statedPosition;
    // What every reader must see.
    qint64 words;
    qint64 position;
    bool offered;
    QString caption;
};

const Claim kClaims[] = {
    {"60 words stated as 0", 60, 0, 0, 60, 0, true, QStringLiteral("60 words")},
    {"3 words stated as 60", 3, 60, 0, 3, 0, false, QStringLiteral("3 words — needs 50 to type")},
    {"80 words stated as 2^62, the position there too", 80, k2To62, k2To62, 80, 80, true,
     QStringLiteral("80 words · 100%")},
    {"70 words stated as -5, the position at -9", 70, -5, -9, 70, 0, true, QStringLiteral("70 words")},
    {"70 words, the position past them", 70, 70, 500, 70, 70, true, QStringLiteral("70 words · 100%")},
};

class WordCountCounted : public StoreFixture {
protected:
    // The claims as one index, each text's words in its file.
    void writeLibrary()
    {
        QList<CustomText> texts;
        int n = 0;
        for (const Claim& claim : kClaims) {
            ++n;
            CustomText text = makeText(n, n, claim.statedWords);
            text.cursorIndex = claim.statedPosition;
            texts.append(text);
            writeBytes(filePath(text.id + QStringLiteral(".txt")), wordsText(claim.realWords).toUtf8());
        }
        writeIndex(texts);
    }

    void expectEveryReaderSeesTheWords()
    {
        QStringList offered;
        for (const CustomText& text : store().practiceSources())
            offered.append(text.id);
        int n = 0;
        for (const Claim& claim : kClaims) {
            SCOPED_TRACE(claim.what);
            const QString id = idFor(++n);
            const std::optional<CustomText> entry = store().entry(id);
            ASSERT_TRUE(entry);
            EXPECT_EQ(entry->wordCount, claim.words);
            EXPECT_EQ(store().entryWordCount(id), claim.words);
            EXPECT_EQ(entry->cursorIndex, claim.position);
            EXPECT_EQ(offered.contains(id), claim.offered);
            EXPECT_EQ(wordsCaption(*entry, QLocale::c()), claim.caption);
        }
    }
};

// The library's own loads: at launch (read now, or in the background), and
// again after its files were replaced (a restore).
TEST_F(WordCountCounted, AnIndexThatStatesOtherCountsIsReadAsCounted)
{
    enum class Load { now, background, reload };
    for (const auto& [name, load] : {std::pair{"read now", Load::now}, std::pair{"in the background", Load::background},
                                     std::pair{"read again", Load::reload}}) {
        SCOPED_TRACE(name);
        startOver();
        writeLibrary();
        LogCapture log;
        switch (load) {
        case Load::now:
            store().loadIfNeeded();
            break;
        case Load::background:
            store().loadInBackground();
            QThreadPool::globalInstance()->waitForDone();
            break;
        case Load::reload:
            store().loadIfNeeded();
            writeLibrary();
            store().reload();
            break;
        }
        // The words are counted on the pool.
        deliverQueued();
        expectEveryReaderSeesTheWords();
        EXPECT_TRUE(log.contains(
            QStringLiteral("com.tavlo.CustomTextStore"),
            QStringLiteral("index.json: 5 entries held a word count other than their words' (or a "
                           "position, name, size or date past what the library writes); read as counted")));

        // What the library writes next holds the counts, and reads back
        // without a word.
        store().saveIndex();
        destroyStore();
        log.clear();
        store().loadIfNeeded();
        deliverQueued();
        expectEveryReaderSeesTheWords();
        EXPECT_TRUE(log.lines(QStringLiteral("com.tavlo.CustomTextStore")).isEmpty());
    }
}

// A text another computer sent: its count is counted from the words that
// came, the position (this computer's, or one fetched later) kept within.
TEST_F(WordCountCounted, AFetchedTextIsCountedFromItsWords)
{
    store().loadIfNeeded();
    int n = 0;
    for (const Claim& claim : kClaims) {
        SCOPED_TRACE(claim.what);
        ++n;
        CustomText fetched = makeText(n, n, claim.statedWords);
        fetched.cursorIndex = claim.statedPosition;
        const QString words = wordsText(claim.realWords);
        writeBytes(filePath(fetched.id + QStringLiteral(".txt")), words.toUtf8());
        store().applyRemoteContent(fetched, words);
        CustomTextCloudCodec::InboundPosition position;
        position.textId = fetched.id;
        position.cursorIndex = claim.statedPosition;
        position.cursorUpdatedAt = clock.nowDate();
        store().applyRemotePosition(position);
    }
    expectEveryReaderSeesTheWords();

    // Fetched again with new words over the text held here.
    CustomText again = makeText(1, 1, 0);
    const QString fewer = wordsText(40);
    writeBytes(filePath(again.id + QStringLiteral(".txt")), fewer.toUtf8());
    store().applyRemoteContent(again, fewer);
    EXPECT_EQ(store().entry(again.id)->wordCount, 40);
    EXPECT_FALSE(store().entry(again.id)->cursorIndex > 40);
}

// The counting is the reader's split: the pieces between spaces, line
// breaks and paragraph marks inside a word.
TEST_F(WordCountCounted, TheCountIsTheReadersSplit)
{
    for (const QString& text :
         {QString(), QStringLiteral("   "), QStringLiteral("one"), QStringLiteral("  two  words  "),
          QStringLiteral("a\nb c\u2029d"), QStringLiteral("\u00E9t\u00E9 \U0001F600 x")}) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(CustomTextBounds::countWords(text), CustomTextCleaner::tokenize(text).size());
    }
}

// The launch's load reads the index alone on the GUI thread; each text's
// words are counted on the pool. Until that lands no text is offered on its
// stated count, and the text asked for (the one selected at launch) is
// counted at once. A text whose words change meanwhile keeps its change's
// count; a store gone before the count lands takes nothing with it.
TEST_F(WordCountCounted, TheLaunchLoadCountsWordsOnThePool)
{
    std::vector<std::function<void()>> held;
    const JobRunner holding([&held](TaskPriority, std::function<void()> work) { held.push_back(std::move(work)); });
    writeLibrary();
    store().setJobRunner(holding);
    LogCapture log;
    store().loadIfNeeded();
    ASSERT_EQ(held.size(), 1u) << "the count waits on the pool";
    EXPECT_EQ(store().entries().size(), qsizetype(std::size(kClaims)));
    EXPECT_TRUE(store().practiceSources().isEmpty()) << "no text offered on its stated count";
    EXPECT_EQ(store().entryWordCount(idFor(1)), 60);
    EXPECT_EQ(store().entryWordCount(idFor(2)), 3);
    EXPECT_EQ(store().entry(idFor(3))->cursorIndex, 80);

    // Counted while text 5 is fetched again with more words: the fetched
    // words' count stands.
    std::exchange(held, {}).front()();
    CustomText fetched = makeText(5, 5, 0);
    const QString more = wordsText(90);
    writeBytes(filePath(fetched.id + QStringLiteral(".txt")), more.toUtf8());
    store().applyRemoteContent(fetched, more);
    deliverQueued();
    EXPECT_FALSE(store().isCountingWords());
    EXPECT_EQ(store().entry(idFor(5))->wordCount, 90);
    int n = 0;
    for (const Claim& claim : kClaims) {
        if (++n < 5) {
            EXPECT_EQ(store().entries()[n - 1].wordCount, claim.words) << claim.what;
        }
    }
    QStringList offered;
    for (const CustomText& text : store().practiceSources())
        offered.append(text.id);
    EXPECT_EQ(offered, (QStringList{idFor(1), idFor(3), idFor(4), idFor(5)}));
    EXPECT_TRUE(
        log.contains(QStringLiteral("com.tavlo.CustomTextStore"),
                     QStringLiteral("index.json: 5 entries held a word count other than their words' (or a "
                                    "position, name, size or date past what the library writes); read as counted")));

    // The store goes while its count waits.
    destroyStore();
    store().setJobRunner(holding);
    store().loadIfNeeded();
    ASSERT_EQ(held.size(), 1u);
    destroyStore();
    held.front()();
    deliverQueued();
}

// An index that holds one text twice (a damaged file, two merges over each
// other) shows it once: the entry changed last, the first of equals, at
// every load, with one log line; the next save writes it once.
TEST_F(WordCountCounted, ATextTheIndexHoldsTwiceIsReadOnce)
{
    struct Case {
        const char* what;
        int firstAgo;  // seconds before now each copy last changed
        int secondAgo;
        QString kept;
    };
    const Case cases[] = {
        {"the later copy changed last", 60, 0, QStringLiteral("Second")},
        {"the earlier copy changed last", 0, 60, QStringLiteral("First")},
        {"both at once", 0, 0, QStringLiteral("First")},
    };
    enum class Load { now, background, reload };
    for (const Case& c : cases) {
        for (const Load load : {Load::now, Load::background, Load::reload}) {
            SCOPED_TRACE(c.what);
            SCOPED_TRACE(int(load));
            startOver();
            CustomText first = makeText(1, 1, 60);
            first.name = QStringLiteral("First");
            first.updatedAt = clock.nowDate().addSecs(-c.firstAgo);
            CustomText second = first;
            second.name = QStringLiteral("Second");
            second.updatedAt = clock.nowDate().addSecs(-c.secondAgo);
            const CustomText other = makeText(2, 2, 60);
            const auto write = [&] {
                writeBytes(filePath(first.id + QStringLiteral(".txt")), wordsText(60).toUtf8());
                writeBytes(filePath(other.id + QStringLiteral(".txt")), wordsText(60).toUtf8());
                writeIndex({first, other, second});
            };
            write();
            LogCapture log;
            switch (load) {
            case Load::now:
                store().loadIfNeeded();
                break;
            case Load::background:
                store().loadInBackground();
                break;
            case Load::reload:
                store().loadIfNeeded();
                deliverQueued();
                log.clear();
                write();
                store().reload();
                break;
            }
            deliverQueued();
            QStringList ids;
            for (const CustomText& text : store().entries())
                ids.append(text.id);
            EXPECT_EQ(ids.count(first.id), 1);
            EXPECT_EQ(ids.count(other.id), 1);
            EXPECT_EQ(store().entry(first.id)->name, c.kept);
            EXPECT_EQ(log.lines(QStringLiteral("com.tavlo.CustomTextStore")).size(), 1);

            store().saveIndex();
            destroyStore();
            store().loadIfNeeded();
            deliverQueued();
            EXPECT_EQ(store().entries().size(), 2);
            EXPECT_EQ(store().entry(first.id)->name, c.kept);
        }
    }
}

}  // namespace
}  // namespace tavlo::test
