/*
 * Runs WordListProvider against a temporary resource folder that holds good, broken and refused
 * files side by side. The static loaders read the folder directly. A provider first holds the sets
 * named to its constructor; preloadCatalog then lists the folder in the background, the GUI thread
 * takes the result as a posted event, and the words of other sets are read when asked for. Tests
 * that preload therefore write the files, make the provider, preload, and call
 * finishBackgroundWork before they look. Draws go through one bag per set id, which outlives a
 * change of the set list.
 */
#include "text/WordListProvider.h"

#include "TextTestSupport.h"
#include "model/BundleCrypto.h"
#include "platform/Files.h"
#include "platform/ResourceLocator.h"
#include "support/LogCapture.h"
#include "support/PoolSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThreadPool>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

using namespace tavlo;
using tavlo::test::asSet;
using tavlo::test::numbered;

namespace {

// The log checks look lines up under this category, so it must match the one the provider logs
// with.
const QString kWordListCategory = QStringLiteral("com.tavlo.WordListProvider");

// A set's id is its code and variant joined by "_": "en" and "200" give "en_200".
WordSet makeSet(const QString& code, const QString& variant, QStringList words = {QStringLiteral("word")},
                std::optional<QString> type = std::nullopt)
{
    return WordSet{QStringLiteral("Language"), code, variant, std::move(words), std::move(type)};
}

QByteArray json(const WordSet& set)
{
    // Compact output ends on the closing brace with no newline; the oversized file in writeFixture
    // relies on that when it cuts off the last byte.
    return QJsonDocument(set.toJson()).toJson(QJsonDocument::Compact);
}

QStringList idsOf(const QList<WordSet>& sets)
{
    QStringList ids;
    for (const WordSet& set : sets)
        ids.append(set.id());
    return ids;
}

// Lets the background load finish and hands its result to the GUI thread.
void finishBackgroundWork()
{
    // The order matters: sendPostedEvents delivers what has already been posted, so the pool must
    // be done first. It serves the calling thread's events, so call this on the GUI thread.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::sendPostedEvents();
}

// A resource root with a "WordSets" folder built at test time.
class WordListProviderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("WordSets/sub")));
        // The locator is shared by the whole process, so the override reaches the provider without
        // being passed along, and TearDown has to take it back before the temporary folder goes.
        ResourceLocator::shared().setRootOverride(root.path());
        ResourceLocator::shared().setSealedOpener(&BundleCrypto::openResource);
    }
    void TearDown() override { ResourceLocator::shared().clearRootOverride(); }

    void write(const QString& fileName, const QByteArray& bytes)
    {
        ASSERT_TRUE(Files::writeAtomically(root.filePath(QStringLiteral("WordSets/") + fileName), bytes));
    }
    void write(const QString& fileName, const WordSet& set) { write(fileName, json(set)); }

    // Every kind of file the folder may hold.
    void writeFixture()
    {
        // The words name the file they came from, so a test can tell which copy was read. The
        // variant is just a label: the "10k" set has two words as well.
        for (const char* variant : {"200", "1k", "10k"})
            write(
                QStringLiteral("en_%1.json").arg(QLatin1String(variant)),
                makeSet(QStringLiteral("en"), QLatin1String(variant), {QStringLiteral("en"), QLatin1String(variant)}));
        // The type is what makes this a quotes set; the misspelled set below is recognised without
        // one.
        write(QStringLiteral("en_quotes.json"), makeSet(QStringLiteral("en"), QStringLiteral("quotes"),
                                                        {QStringLiteral("A quote.")}, QStringLiteral("quotes")));
        write(QStringLiteral("en_misspelled.json"), makeSet(QStringLiteral("en"), QStringLiteral("misspelled")));
        // Sealed beside plain: the sealed one is the set.
        write(QStringLiteral("de_200.tvl"),
              BundleCrypto::seal(json(makeSet(QStringLiteral("de"), QStringLiteral("200"),
                                              {QStringLiteral("der"), QStringLiteral("die"), QStringLiteral("das")}))));
        write(QStringLiteral("de_200.json"),
              makeSet(QStringLiteral("de"), QStringLiteral("200"), {QStringLiteral("plain")}));
        // A broken sealed file beside a good plain one.
        write(QStringLiteral("fr_200.tvl"), QByteArray(64, 'x'));
        write(QStringLiteral("fr_200.json"),
              makeSet(QStringLiteral("fr"), QStringLiteral("200"), {QStringLiteral("le")}));
        // Extensions other than exactly ".json" and ".tvl".
        write(QStringLiteral("es_200.JSON"), makeSet(QStringLiteral("es"), QStringLiteral("200")));
        write(QStringLiteral("es_1k.txt"), makeSet(QStringLiteral("es"), QStringLiteral("1k")));
        // Not a word set, and a second document claiming en_200.
        write(QStringLiteral("broken_200.json"), QByteArray(R"({"language":"x","words":[]})"));
        // The file name says "zz", but the id comes from the code and variant inside, which makes
        // this a duplicate.
        write(QStringLiteral("zz_200.json"),
              makeSet(QStringLiteral("en"), QStringLiteral("200"), {QStringLiteral("dup")}));
        // Names the loader refuses although the files exist.
        write(QStringLiteral("sub/en_200.json"), makeSet(QStringLiteral("xx"), QStringLiteral("sub")));
        // The full load takes this file and gets its id from the contents; it is loadWordSet that
        // refuses the name.
        write(QStringLiteral("en..x.json"), makeSet(QStringLiteral("xx"), QStringLiteral("dots")));
        // On Unix-like systems a backslash is a plain character in a file name, so this is one
        // file in WordSets and not a path.
        write(QStringLiteral("en\\x.json"), makeSet(QStringLiteral("xx"), QStringLiteral("backslash")));
        // One byte over the full load's limit.
        QByteArray big = json(makeSet(QStringLiteral("it"), QStringLiteral("10k"), {QStringLiteral("uno")}));
        // Cuts off the closing brace, pads with spaces to 10,000,000 bytes and puts the brace
        // back. Spaces there are legal JSON, so the file stays a valid set and its size alone
        // keeps it out of the full load.
        big.chop(1);
        big.append(QByteArray(10'000'000 - big.size(), ' ')).append('}');
        ASSERT_EQ(big.size(), 10'000'001);
        write(QStringLiteral("it_10k.json"), big);
    }

    QTemporaryDir root;
};

}  // namespace

TEST_F(WordListProviderTest, FullLoadTakesEachFileOnItsOwn)
{
    writeFixture();
    test::LogCapture log;
    const QList<WordSet> sets = WordListProvider::loadAllWordSets();

    // Sorted by id as text, so "en_10k" comes before "en_1k" and "en_200". Missing are the set in
    // the subfolder, those with other extensions, the broken document and the oversized one.
    EXPECT_EQ(idsOf(sets), (QStringList{"de_200", "en_10k", "en_1k", "en_200", "en_misspelled", "en_quotes", "fr_200",
                                        "xx_backslash", "xx_dots"}));
    QHash<QString, QStringList> wordsById;
    for (const WordSet& set : sets)
        wordsById.insert(set.id(), set.words);
    EXPECT_EQ(wordsById.value("de_200"), (QStringList{"der", "die", "das"}));
    // The full load falls back to the plain file when the sealed one cannot be opened; loadWordSet
    // does not.
    EXPECT_EQ(wordsById.value("fr_200"), QStringList{"le"});
    EXPECT_EQ(wordsById.value("en_200"), (QStringList{"en", "200"}));
    EXPECT_TRUE(log.contains(kWordListCategory, QStringLiteral("Loaded 9 word sets")));
    EXPECT_TRUE(log.contains(kWordListCategory,
                             QStringLiteral("Duplicate word set de_200: kept de_200.tvl, passed over de_200.json")));
    EXPECT_TRUE(log.contains(kWordListCategory,
                             QStringLiteral("Duplicate word set en_200: kept en_200.json, passed over zz_200.json")));
}

// The loads run as jobs of the shared pool at start-up.
using PoolNestedWait = WordListProviderTest;

// The alias gives this test a suite name of its own on the same fixture. The loads fill the pool's
// threads, so a load that waited for a further job of that pool could wait for ever; the test
// expects them all to finish, each with the full 12 sets.
TEST_F(PoolNestedWait, WordSetFullLoadFromJobsFillingASmallPool)
{
    for (int i = 0; i < 12; ++i)
        write(QStringLiteral("l%1_200.json").arg(i), makeSet(QStringLiteral("l%1").arg(i), QStringLiteral("200")));
    for (const test::SmallPool& small : test::kSmallPools) {
        SCOPED_TRACE(testing::Message() << small.threads << " threads, " << small.jobs << " jobs");
        std::atomic<int> loaded{0};
        EXPECT_TRUE(test::finishOnSmallPool(small.threads, small.jobs,
                                            [&] { loaded += WordListProvider::loadAllWordSets().size(); }));
        EXPECT_EQ(loaded.load(), 12 * small.jobs);
    }
}

TEST_F(WordListProviderTest, LoadWordSetTakesTheSealedFileAndRefusesPaths)
{
    writeFixture();
    EXPECT_EQ(WordListProvider::loadWordSet(QStringLiteral("de_200"))->words, (QStringList{"der", "die", "das"}));
    // The broken sealed file hides the plain copy.
    EXPECT_EQ(WordListProvider::loadWordSet(QStringLiteral("fr_200")), std::nullopt);
    // No size limit here.
    EXPECT_EQ(WordListProvider::loadWordSet(QStringLiteral("it_10k"))->words, QStringList{"uno"});
    EXPECT_EQ(WordListProvider::loadWordSet(QStringLiteral("en_quotes"))->type, QStringLiteral("quotes"));

    // The names with "..", a slash or a backslash lead to files that exist, so it is the name that
    // is refused and not a missing file.
    for (const char* name :
         {"", "sub/en_200", "en..x", "en\\x", "../WordSets/en_200", "custom_0a1b2c3d", "broken_200", "missing_200"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(WordListProvider::loadWordSet(QString::fromUtf8(name)), std::nullopt);
    }
}

TEST_F(WordListProviderTest, ConstructorReadsTheSetsInForceOnly)
{
    writeFixture();
    struct Case {
        const char* primary;
        std::optional<QString> secondary;
        QStringList ids;
    };
    // The same id twice gives one set. A "custom_" id or a missing one adds nothing, and neither
    // does fr_200, whose broken sealed file is not passed over here.
    const Case cases[] = {
        {"en_200", QStringLiteral("en_1k"), {"en_200", "en_1k"}},
        {"en_1k", QStringLiteral("en_1k"), {"en_1k"}},
        {"custom_0A1B2C3D-0000-0000-0000-000000000000", QStringLiteral("en_1k"), {"en_1k"}},
        {"de_200", std::nullopt, {"de_200"}},
        {"fr_200", QStringLiteral("missing"), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.primary);
        const WordListProvider provider(QString::fromUtf8(c.primary), c.secondary);
        EXPECT_EQ(idsOf(provider.allWordSets()), c.ids);
    }

    // Until the full load lands, other sets answer as unknown ones.
    WordListProvider provider(QStringLiteral("en_200"), QStringLiteral("en_1k"));
    EXPECT_FALSE(provider.isQuotesWordSet(QStringLiteral("en_quotes")));
    EXPECT_FALSE(provider.isMisspelledWordSet(QStringLiteral("en_misspelled")));
    EXPECT_TRUE(provider.drawWords(QStringLiteral("en_10k"), 5).isEmpty());
    EXPECT_TRUE(provider.wordSets(QStringLiteral("de")).isEmpty());
    // With no German set known, the default is built from the language code, so an id comes back
    // even though the set is not listed.
    EXPECT_EQ(provider.defaultWordSetId(QStringLiteral("de")), QStringLiteral("de_200"));
    EXPECT_EQ(idsOf(provider.wordSets(QStringLiteral("en"))), (QStringList{"en_200", "en_1k"}));
}

TEST_F(WordListProviderTest, PreloadReplacesTheFirstSetsOnceAndKeepsTheBags)
{
    writeFixture();
    WordListProvider provider(QStringLiteral("en_200"));
    QSignalSpy changed(&provider, &WordListProvider::allWordSetsChanged);
    EXPECT_EQ(provider.drawWords(QStringLiteral("en_200"), 0), QStringList());  // makes the bag

    provider.preloadCatalog();
    EXPECT_EQ(changed.count(), 0);  // nothing before the GUI thread takes the result
    finishBackgroundWork();
    EXPECT_EQ(changed.count(), 1);
    // The catalogue should list the same sets as a full load, in the same order, but without their
    // words.
    QList<WordSet> headers = WordListProvider::loadAllWordSets();
    for (WordSet& set : headers)
        set.words.clear();
    EXPECT_EQ(provider.allWordSets(), headers);
    EXPECT_TRUE(provider.isQuotesWordSet(QStringLiteral("en_quotes")));
    EXPECT_TRUE(provider.isMisspelledWordSet(QStringLiteral("en_misspelled")));

    // An equal list is no change; a new copy of a set leaves its bag alone.
    provider.setAllWordSets(provider.allWordSets());
    EXPECT_EQ(changed.count(), 1);
    // The same id with other words. The list has changed, so the signal fires, but the bag made at
    // the start still gives the old words. Six draws from two items are three passes, enough to
    // show both.
    provider.setAllWordSets({makeSet(QStringLiteral("en"), QStringLiteral("200"), {QStringLiteral("new")})});
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(asSet(provider.drawWords(QStringLiteral("en_200"), 6)), (QSet<QString>{"en", "200"}));
}

TEST_F(WordListProviderTest, MissingFolderEmptiesTheSetsAndIsLogged)
{
    writeFixture();
    WordListProvider provider(QStringLiteral("en_200"));
    ASSERT_EQ(provider.allWordSets().size(), 1);
    // The folder goes after the constructor has read en_200, so the empty list below is the work
    // of the preload and not of a failed start.
    ASSERT_TRUE(QDir(root.filePath(QStringLiteral("WordSets"))).removeRecursively());

    test::LogCapture log;
    provider.preloadCatalog();
    finishBackgroundWork();
    EXPECT_TRUE(provider.allWordSets().isEmpty());
    EXPECT_EQ(provider.defaultWordSetId(QStringLiteral("en")), QStringLiteral("en_200"));
    const auto lines = log.lines(kWordListCategory);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines.first().type, QtCriticalMsg);
    EXPECT_EQ(lines.first().message, QStringLiteral("WordSets folder not found in bundle"));
}

TEST_F(WordListProviderTest, ALoadThatOutlivesItsProviderIsDropped)
{
    writeFixture();
    test::LogCapture log;
    auto* provider = new WordListProvider(QStringLiteral("en_200"));
    std::vector<std::function<void()>> held;
    // Holds the work back, so the test decides when the load runs and when the provider dies.
    provider->setBackgroundRunner([&held](std::function<void()> work) { held.push_back(std::move(work)); });
    provider->preloadCatalog();
    ASSERT_EQ(held.size(), 1u);
    // Runs the load off the GUI thread and waits for its end. Its result is then due on the GUI
    // thread but not yet taken.
    std::thread(held[0]).join();
    // The provider goes between the end of the load and the delivery of its result; a delivery
    // that still reached for it would touch freed memory.
    delete provider;
    finishBackgroundWork();
    // The load ran to its end; its result had nowhere to go.
    EXPECT_TRUE(log.contains(kWordListCategory, QStringLiteral("Loaded 9 word sets")));
}

TEST_F(WordListProviderTest, DisplayOrderAndDefaults)
{
    WordListProvider provider(QStringLiteral("none"));
    provider.setAllWordSets({makeSet("en", "10k"), makeSet("en", "1k"), makeSet("en", "200"),
                             makeSet("en", "misspelled"), makeSet("en", "quotes", {"q"}, QStringLiteral("quotes")),
                             makeSet("en", "abc"), makeSet("en", "abd"), makeSet("de", "200")});
    // Equal keys (no number: 0) keep the list's order, ahead of the sizes.
    EXPECT_EQ(idsOf(provider.wordSets(QStringLiteral("en"))),
              (QStringList{"en_abc", "en_abd", "en_200", "en_1k", "en_10k", "en_quotes", "en_misspelled"}));
    EXPECT_EQ(idsOf(provider.wordSets(QStringLiteral("EN"))), QStringList());

    struct Case {
        QList<WordSet> sets;
        const char* expected;
    };
    // Without a "200" set the answer is 10k, which also sorts ahead of quotes. With no set of the
    // language at all it is still "en_200".
    const Case cases[] = {
        {{makeSet("en", "10k"), makeSet("en", "200")}, "en_200"},
        {{makeSet("en", "10k"), makeSet("en", "quotes")}, "en_10k"},
        {{makeSet("de", "200")}, "en_200"},
        {{}, "en_200"},
    };
    for (const Case& c : cases) {
        provider.setAllWordSets(c.sets);
        EXPECT_EQ(provider.defaultWordSetId(QStringLiteral("en")), QLatin1String(c.expected));
    }

    // A quotes set is known by its type, spelled exactly; the misspelled one is recognised
    // although it has no type.
    provider.setAllWordSets({makeSet("en", "quotes"), makeSet("de", "quotes", {"q"}, QStringLiteral("Quotes")),
                             makeSet("fr", "quotes", {"q"}, QStringLiteral("quotes")), makeSet("en", "misspelled")});
    EXPECT_FALSE(provider.isQuotesWordSet(QStringLiteral("en_quotes")));  // no type
    EXPECT_FALSE(provider.isQuotesWordSet(QStringLiteral("de_quotes")));  // compared exactly
    EXPECT_TRUE(provider.isQuotesWordSet(QStringLiteral("fr_quotes")));
    EXPECT_TRUE(provider.isMisspelledWordSet(QStringLiteral("en_misspelled")));
    EXPECT_FALSE(provider.isMisspelledWordSet(QStringLiteral("en_quotes")));
}

TEST_F(WordListProviderTest, DrawsComeFromOneBagPerSet)
{
    WordListProvider provider(QStringLiteral("none"));
    provider.setAllWordSets({makeSet("en", "200", numbered(100)), makeSet("de", "200", numbered(7)),
                             makeSet("fr", "1", {"seul"}), makeSet("es", "2", {"x", "y"}), makeSet("pt", "0", {})});

    // Practice and learn callers continue the same passes, and another
    // set's draws in between change nothing.
    const QStringList deFirst = provider.drawWords(QStringLiteral("de_200"), 3);
    const QStringList enFirst = provider.drawWords(QStringLiteral("en_200"), 100);
    const QStringList deRest = provider.drawWords(QStringLiteral("de_200"), 4);
    const QStringList enRest = provider.drawWords(QStringLiteral("en_200"), 50);
    EXPECT_EQ(asSet(enFirst), asSet(numbered(100)));
    EXPECT_EQ(asSet(enRest).size(), 50);
    EXPECT_NE(enRest.first(), enFirst.last());
    // Three and then four draws are one pass of the seven words, though English draws came
    // between.
    EXPECT_EQ(asSet(deFirst + deRest), asSet(numbered(7)));

    EXPECT_EQ(provider.drawWords(QStringLiteral("fr_1"), 3), QStringList(3, QStringLiteral("seul")));
    const QStringList alternating = provider.drawWords(QStringLiteral("es_2"), 9);
    for (qsizetype i = 1; i < alternating.size(); ++i)
        EXPECT_NE(alternating.at(i), alternating.at(i - 1));
    EXPECT_TRUE(provider.drawWords(QStringLiteral("pt_0"), 5).isEmpty());
    EXPECT_TRUE(provider.drawWords(QStringLiteral("xx_200"), 5).isEmpty());
}

TEST(WordListProvider, BagItemsDropTheExcludedWordsOfTheIdentifiersLanguage)
{
    const QStringList words{"Asia", "usa", "the", "NATO", "Cat"};
    struct Case {
        const char* identifier;
        QStringList items;
    };
    // The language is the part before the first "_". "Asia", "usa" and "NATO" are dropped for
    // English but stay for Finnish, which drops "the" instead.
    const Case cases[] = {
        {"en_200", {"the", "Cat"}},
        {"en", {"the", "Cat"}},                     // no "_": the whole identifier
        {"fi_1k", {"Asia", "usa", "NATO", "Cat"}},  // the Finnish row: "the"
        {"_en_200", words},                         // language "": nothing excluded
        {"de_200", words},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.identifier);
        EXPECT_EQ(WordListProvider::bagItems(words, QString::fromUtf8(c.identifier)), c.items);
    }
}

TEST_F(WordListProviderTest, ExcludedWordsNeverComeOutOfABag)
{
    WordListProvider provider(QStringLiteral("none"));
    // "asia" and "USA" are dropped just as "Asia" and "usa" are, which leaves the second set with
    // nothing to put in a bag.
    provider.setAllWordSets(
        {makeSet("en", "200", {"Asia", "usa", "the", "NATO", "Cat"}), makeSet("en", "1k", {"asia", "USA"})});
    EXPECT_EQ(asSet(provider.drawWords(QStringLiteral("en_200"), 10)), (QSet<QString>{"the", "Cat"}));
    EXPECT_TRUE(provider.drawWords(QStringLiteral("en_1k"), 5).isEmpty());
    EXPECT_TRUE(provider.drawWords(QStringLiteral("en_1k"), 5).isEmpty());
}

TEST_F(WordListProviderTest, DrawOnAWorkerWhileTheGuiThreadSwapsTheSnapshot)
{
    WordListProvider provider(QStringLiteral("none"));
    // Both lists hold this same set, so the answers the worker expects do not depend on which list
    // is in force.
    const WordSet drawn = makeSet("en", "200", numbered(50));
    const QList<WordSet> one{drawn};
    const QList<WordSet> two{drawn, makeSet("de", "200")};
    // The set must be there before the worker starts, or its first draws would come back empty.
    provider.setAllWordSets(one);

    std::atomic<bool> finished{false};
    // A plain counter is enough: the worker alone writes it, and it is read after the join.
    int wrongAnswers = 0;
    std::thread worker([&] {
        for (int i = 0; i < 2000; ++i) {
            if (provider.drawWords(QStringLiteral("en_200"), 10).size() != 10)
                ++wrongAnswers;
            if (provider.wordSets(QStringLiteral("en")).size() != 1)
                ++wrongAnswers;
        }
        finished = true;
    });
    // Starts with the longer list and then alternates, so each call brings a list that differs
    // from the one in force.
    for (int swap = 0; !finished; ++swap)
        provider.setAllWordSets(swap % 2 ? one : two);
    worker.join();
    EXPECT_EQ(wrongAnswers, 0);
}

// The catalog lists every set; a set's words are read when first asked for,
// from the file the catalog chose, and kept.
TEST_F(WordListProviderTest, WordsAreReadOnFirstNeedFromTheCataloguedFile)
{
    writeFixture();
    WordListProvider provider(QStringLiteral("en_200"));
    // Naming a language has the preload read the words of its sets too, which is why fr_200 is
    // held below before it was asked for.
    provider.preloadCatalog(QStringLiteral("fr"));
    finishBackgroundWork();
    // The constructor's set and the words of the language asked for.
    EXPECT_EQ(provider.loadedWordSetIds(), (QStringList{"en_200", "fr_200"}));
    // Words that have been read are kept apart from this list, even for the two sets already held.
    for (const WordSet& set : provider.allWordSets())
        EXPECT_TRUE(set.words.isEmpty()) << qPrintable(set.id());

    struct Case {
        const char* id;
        std::optional<QStringList> words;
    };
    const Case cases[] = {
        {"de_200", QStringList{"der", "die", "das"}},  // the sealed copy, as the full load takes it
        {"fr_200", QStringList{"le"}},                 // the broken sealed copy passed over
        {"en_200", QStringList{"en", "200"}},          // the duplicate in zz_200.json lost
        {"it_10k", std::nullopt},                      // too large to catalogue
        {"es_200", std::nullopt},
        {"sub/en_200", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const std::optional<WordSet> set = provider.wordSet(QString::fromUtf8(c.id));
        EXPECT_EQ(set.has_value(), c.words.has_value());
        if (set && c.words) {
            EXPECT_EQ(set->words, *c.words);
        }
    }
    // Ids that gave nothing leave no entry behind.
    EXPECT_EQ(provider.loadedWordSetIds(), (QStringList{"de_200", "en_200", "fr_200"}));

    // Held now: the file is not read again.
    ASSERT_TRUE(QFile::remove(root.filePath(QStringLiteral("WordSets/de_200.tvl"))));
    // The plain de_200.json is still there with other words, so turning to that copy would show.
    EXPECT_EQ(provider.wordSet(QStringLiteral("de_200"))->words, (QStringList{"der", "die", "das"}));

    // A file gone before its first read: none, logged, and tried again.
    ASSERT_TRUE(QFile::remove(root.filePath(QStringLiteral("WordSets/en_1k.json"))));
    test::LogCapture log;
    // The catalogue still lists the set, so the provider goes to the file and finds it gone.
    EXPECT_EQ(provider.wordSet(QStringLiteral("en_1k")), std::nullopt);
    EXPECT_TRUE(provider.drawWords(QStringLiteral("en_1k"), 3).isEmpty());
    EXPECT_TRUE(log.contains(kWordListCategory, QStringLiteral("Word set en_1k could not be read")));
    // Neither failure may be remembered: an empty bag kept from the draw above would leave the
    // next draw empty too.
    write(QStringLiteral("en_1k.json"), makeSet(QStringLiteral("en"), QStringLiteral("1k"), {QStringLiteral("back")}));
    EXPECT_EQ(provider.drawWords(QStringLiteral("en_1k"), 2), (QStringList{"back", "back"}));
}

TEST_F(WordListProviderTest, ThreadsAskingForOneSetAtOnceAllGetItsWords)
{
    for (int i = 0; i < 4; ++i)
        write(QStringLiteral("en_%1k.json").arg(i),
              makeSet(QStringLiteral("en"), QStringLiteral("%1k").arg(i), numbered(500)));
    WordListProvider provider(QStringLiteral("none"));
    provider.preloadCatalog();
    finishBackgroundWork();
    ASSERT_EQ(provider.allWordSets().size(), 4);

    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t) {
        // t is captured by value because the loop changes it while the threads run.
        threads.emplace_back([&, t] {
            for (int i = 0; i < 4; ++i) {
                // Thread t begins at set t % 4, so threads 0 and 4 ask for en_0k first and threads
                // 1 and 5 for en_1k. That lets first reads of the same set meet.
                const QString id = QStringLiteral("en_%1k").arg((i + t) % 4);
                if (provider.drawWords(id, 10).size() != 10 || provider.wordSet(id)->words != numbered(500))
                    ++wrong;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(provider.loadedWordSetIds().size(), 4);
}
