/*
 * Requests practice text from LearnTextGenerator and checks which source it comes from and how it
 * is shaped. Letter groups draw from a cached word pool, while the later phases and the Final Test
 * shape the words of the 1k set, or use a fallback sentence when that set has no words. The
 * fixture joins a fake engine state, a provider whose sets the tests replace, and a seeded random
 * source. Pool builds are observed through their log lines and through the cache key and words the
 * generator exposes. The last test makes the same requests from two threads while the main thread
 * changes the state, the caches and the sets.
 */
#include "learn/LearnTextGenerator.h"

#include "model/Curriculum.h"
#include "support/LogCapture.h"

#include "text/LearnTextTestSupport.h"
#include "text/TextTestSupport.h"

#include <QRegularExpression>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

using namespace tavlo;
using namespace tavlo::test;

namespace {

const QString kLearnCategory = QStringLiteral("com.tavlo.LearnEngine");
const QString kGenerationCategory = QStringLiteral("com.tavlo.WordListProvider.Generation");
const QString kEn = QStringLiteral("en");
// Quotations are joined by a zero-width space and a plain space, so splitting on this pair leaves
// the ordinary spaces inside a quotation alone.
const QString kSeparator = QStringLiteral("\u200B ");

// A pool build writes one line with this prefix and a cache hit writes none, so the number of
// lines is the number of builds.
QStringList cascadeLines(const LogCapture& log)
{
    QStringList lines;
    for (const auto& line : log.lines(kLearnCategory)) {
        if (line.message.startsWith(QLatin1String("Cascade:")))
            lines.append(line.message);
    }
    return lines;
}

// Stages below the Final Test are marked as an advanced phase, the Final Test as the graduation
// test, never both. The unlocked letters stay unset, unlike in a letter context.
LearnGenerationContext phaseContext(qint64 group)
{
    LearnGenerationContext context;
    context.groupIndex = group;
    context.isAdvancedPhase = group < Curriculum::finalTestStage;
    context.isGraduationTest = group == Curriculum::finalTestStage;
    return context;
}

class LearnTextRouting : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The space belongs to the unlocked characters along with the four letters.
        state.unlocked = characters(QStringLiteral("etno "));
        state.group = 2;
    }
    // Without a resolver no word is dropped for being untypeable on the layout. The language comes
    // from the fake state, so a test switches it there.
    QString learnText(const LearnGenerationContext& context, const CharacterResolver* resolver = nullptr)
    {
        return generator.generateLearnText(*provider, state.language, resolver, context, random);
    }

    // Must be declared before the generator: members are initialised in declaration order, and the
    // generator is constructed from this state.
    FakeLearnEngineState state;
    LearnTextGenerator generator{state};
    std::unique_ptr<WordListProvider> provider =
        providerWith({wordSet(kEn, "200", alternatingWords(QStringLiteral("tn"), QStringLiteral("eo"), 60, 2, 5))});
    SeededRandom random{1};
};

}  // namespace

TEST_F(LearnTextRouting, ThePoolIsBuiltOncePerLanguageGroupSetCountAndLetters)
{
    const LogCapture log;
    const LearnGenerationContext context = letterContext(2, state.unlocked);
    learnText(context);
    const QString text = learnText(context);
    EXPECT_EQ(wordsOf(text).size(), 40);
    // Two requests but one line: the second was served from the cache. Both numbers are 60 because
    // no resolver took a word away.
    EXPECT_EQ(cascadeLines(log), QStringList{QStringLiteral("Cascade: 60 words for en group 2 (pre-filter: 60)")});
    ASSERT_TRUE(generator.cascadeCacheKey());
    EXPECT_EQ(*generator.cascadeCacheKey(),
              (LearnTextGenerator::CascadeCacheKey{kEn, 2, 1, characters(QStringLiteral("etno "))}));

    // Each change of the key builds again, once.
    LearnGenerationContext moreLetters = context;
    // One more letter changes the last part of the key. The first request builds again and the
    // second finds the new pool, which makes two lines in all.
    moreLetters.unlockedLetters.insert(QStringLiteral("a"));
    learnText(moreLetters);
    learnText(moreLetters);
    EXPECT_EQ(cascadeLines(log).size(), 2);

    // A German set adds no English word, but the number of sets in the key goes from 1 to 2, and
    // that alone causes a build.
    provider->setAllWordSets(provider->allWordSets() + QList<WordSet>{wordSet(QStringLiteral("de"), "200", {"tonne"})});
    learnText(moreLetters);
    EXPECT_EQ(cascadeLines(log).size(), 3);

    state.language = QStringLiteral("de");
    learnText(moreLetters);
    EXPECT_EQ(cascadeLines(log).size(), 4);
    // "tonne" has only unlocked letters, but its doubled n is not accepted at this early stage, so
    // the German pool is empty.
    EXPECT_EQ(cascadeLines(log).last(), QStringLiteral("Cascade: 0 words for de group 2 (pre-filter: 0)"));

    // Drops the key as well as the words, so the same request has to build once more.
    generator.invalidateWordCaches();
    EXPECT_FALSE(generator.cascadeCacheKey());
    EXPECT_TRUE(generator.cascadeCacheWords().isEmpty());
    learnText(moreLetters);
    EXPECT_EQ(cascadeLines(log).size(), 5);
}

TEST_F(LearnTextRouting, AGroupPastTheLastBuildsWithoutGroupLetters)
{
    // Stage 10 brings j x q z: with 1k at the target, 5k is read for them.
    const QStringList words = alternatingWords(QStringLiteral("tn"), QStringLiteral("eo"), 400, 2, 8);
    provider->setAllWordSets({wordSet(kEn, "1k", words), wordSet(kEn, "5k", {"zone", "zete"})});
    state.unlocked = characters(QStringLiteral("etnoz "));
    // At stage 10 the letter z has no word in the 1k set, so "zone" and "zete" are added to the
    // 400. Stage 11 has no letters of its own that could lack words, and the 5k set is left alone.
    const struct {
        qint64 group;
        qsizetype expected;
    } cases[] = {{10, 402}, {11, 400}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.group);
        state.group = c.group;
        learnText(letterContext(c.group, state.unlocked));
        EXPECT_EQ(generator.cascadeCacheWords().size(), c.expected);
    }
}

TEST_F(LearnTextRouting, AResolverKeepsUntypeableWordsOutOfThePoolAndTheText)
{
    // These three words pass the unlocked letters but not the resolver, which explains the 63
    // before the filter and the 60 after it.
    const QStringList withA{"neat", "tona", "anon"};
    provider->setAllWordSets(
        {wordSet(kEn, "200", alternatingWords(QStringLiteral("tn"), QStringLiteral("eo"), 60, 2, 5) + withA)});
    state.unlocked = characters(QStringLiteral("etnoa "));
    const CharacterResolver noA = resolverFor(QStringLiteral("etno"));
    const LogCapture log;
    // Words are drawn at random, so several chunks give an "a" more chances to slip through. They
    // still share one pool, hence the single log line below.
    for (int chunk = 0; chunk < 5; ++chunk) {
        // The one-letter word "a" joins the matching words; the last filter
        // takes it out again.
        const QString text = learnText(letterContext(2, state.unlocked), &noA);
        EXPECT_FALSE(text.contains(u'a')) << text.toStdString();
        EXPECT_FALSE(text.isEmpty());
    }
    EXPECT_EQ(cascadeLines(log), QStringList{QStringLiteral("Cascade: 60 words for en group 2 (pre-filter: 63)")});

    const CharacterResolver nothing = resolverFor(QString());
    // The key checked in the first test has no part for the resolver. Without emptying the caches,
    // the pool filtered for the other resolver would be found again.
    generator.invalidateWordCaches();
    learnText(letterContext(2, state.unlocked), &nothing);
    EXPECT_EQ(cascadeLines(log).last(), QStringLiteral("Cascade: 0 words for en group 2 (pre-filter: 63)"));
}

TEST_F(LearnTextRouting, AMissingOneKSetGivesTheFallbackSentence)
{
    const QString sentence = WordListProvider::learnFallbackSentence();
    EXPECT_EQ(sentence.size(), 124);
    EXPECT_EQ(sentence, sentence.toLower());
    const LogCapture log;
    // The fixture loads only a 200 set. The sentence comes back unchanged, without the capitals
    // and punctuation that these stages otherwise add.
    EXPECT_EQ(learnText(phaseContext(Curriculum::finalTestStage)), sentence);
    EXPECT_TRUE(log.contains(kGenerationCategory, QStringLiteral("Word set en_1k not found, using fallback")));
    EXPECT_EQ(learnText(phaseContext(12)), sentence);

    // An empty set counts as missing; the filter still runs.
    provider->setAllWordSets({wordSet(kEn, "1k", {})});
    const CharacterResolver noQ = resolverFor(QStringLiteral("abcdefghijklmnoprstuvwxyz"));
    QString expected = sentence;
    // A word with one untypeable letter goes as a whole, together with its space, so no gap is
    // left in the sentence.
    expected.remove(QStringLiteral("quick "));
    EXPECT_EQ(learnText(phaseContext(Curriculum::finalTestStage), &noQ), expected);
    const CharacterResolver nothing = resolverFor(QString());
    // With nothing typeable the result is an empty string, not the unfiltered sentence.
    EXPECT_EQ(learnText(phaseContext(Curriculum::finalTestStage), &nothing), QString());
}

TEST_F(LearnTextRouting, AQuotesOneKSetGivesTenQuotationsInEveryStage)
{
    // Twelve quotations for ten places, so a text cannot simply be the whole set. Each piece must
    // equal a quotation exactly, which shows that no phase reshapes it.
    QStringList quotes;
    for (int i = 0; i < 12; ++i)
        quotes.append(QStringLiteral("Quote number %1, said someone.").arg(i));
    provider->setAllWordSets({wordSet(kEn, "1k", quotes, QStringLiteral("quotes"))});
    for (qint64 group = Curriculum::capitalsStage; group <= Curriculum::finalTestStage; ++group) {
        SCOPED_TRACE(group);
        const QStringList pieces = learnText(phaseContext(group)).split(kSeparator);
        EXPECT_EQ(pieces.size(), 10);
        for (const QString& piece : pieces)
            EXPECT_TRUE(quotes.contains(piece)) << piece.toStdString();
    }
}

TEST_F(LearnTextRouting, EachPhaseShapesTheOneKWords)
{
    // The list mixes both languages so that the same words can be given to each and only the
    // capital rule differs.
    const QStringList words{"the", "house", "und", "schnell", "abend", "ende", "time", "water", "is", "are"};
    provider->setAllWordSets({wordSet(kEn, "1k", words), wordSet(QStringLiteral("de"), "1k", words)});

    // Capitals: German nouns in "de"; every second word and the first elsewhere.
    state.language = QStringLiteral("de");
    const QStringList german = wordsOf(learnText(phaseContext(Curriculum::capitalsStage)));
    ASSERT_EQ(german.size(), 100);
    // Recomputes each word from its lower-case form. The flag is true only at index 0, where the
    // first word gets its capital whatever its kind.
    for (qsizetype i = 0; i < german.size(); ++i)
        EXPECT_EQ(german[i], WordListProvider::capitalizeGermanWord(german[i].toLower(), i == 0));
    EXPECT_TRUE(german.contains(QStringLiteral("schnell")));
    EXPECT_TRUE(german.contains(QStringLiteral("Abend")));

    state.language = kEn;
    const QStringList english = wordsOf(learnText(phaseContext(Curriculum::capitalsStage)));
    ASSERT_EQ(english.size(), 100);
    for (qsizetype i = 0; i < english.size(); ++i) {
        // Capitals fall on indexes 0, 1, 3, 5 and so on: the first word, then every second word
        // counted from one.
        const bool capital = i == 0 || i % 2 == 1;
        EXPECT_EQ(english[i].at(0).isUpper(), capital) << i << " " << english[i].toStdString();
    }

    struct Case {
        qint64 group;
        const char* pattern;  // found somewhere in the text
    };
    // Each pattern is a search, so anchors are used where the place matters: 12 and 14 check the
    // last character, 13 and 15 accept a quote mark or a digit anywhere.
    const Case cases[] = {
        {12, R"([.!?]$)"},
        {13, R"(")"},
        {14, R"(;$)"},
        {15, R"(\d)"},
        {Curriculum::finalTestStage, R"(^[A-Z].*[.!?;]$)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.group);
        const QString text = learnText(phaseContext(c.group));
        EXPECT_TRUE(text.contains(QRegularExpression(QString::fromLatin1(c.pattern)))) << text.toStdString();
    }
}

TEST_F(LearnTextRouting, RequestsFromSeveralThreadsRunOneAfterAnother)
{
    // Two refill threads ask for chunks while the GUI thread opens letters
    // (under the generator lock, as the engine does), empties the caches and
    // swaps the provider's sets.
    const QStringList words = alternatingWords(QStringLiteral("tnh"), QStringLiteral("eoa"), 400, 2, 6);
    provider->setAllWordSets({wordSet(kEn, "200", words), wordSet(kEn, "1k", words)});
    // Both refill threads add to this, so it has to be atomic.
    std::atomic<int> bad{0};
    const auto refill = [&](bool withPhases) {
        for (int i = 0; i < 60; ++i) {
            // The letters travel in the context, so a chunk keeps its 40 words even while the main
            // thread narrows the state to "etno ".
            LearnGenerationContext context = letterContext(2, characters(QStringLiteral("etnoah ")));
            if (withPhases && i % 3 == 0)
                context = phaseContext(13);
            // Uses the system source because the fixture's seeded one would be shared by both
            // threads.
            const QString text = generator.generateLearnText(*provider, kEn, nullptr, context, Random::system());
            // Only letter chunks have a fixed length of 40. A phase text merely has to be
            // non-empty.
            if (text.isEmpty() || (!context.isAdvancedPhase && wordsOf(text).size() != 40))
                ++bad;
        }
    };
    std::thread first(refill, false);
    std::thread second(refill, true);
    for (int i = 0; i < 30; ++i) {
        {
            std::lock_guard lock(generator.generatorLock());
            state.unlocked = characters(i % 2 ? QStringLiteral("etnoah ") : QStringLiteral("etno "));
        }
        generator.invalidateWordCaches();
        // The 200 set grows from 200 to 229 words over the rounds, but the number of sets stays at
        // two. The key therefore does not notice the swap, and the caches are emptied explicitly.
        provider->setAllWordSets({wordSet(kEn, "200", words.mid(0, 200 + i)), wordSet(kEn, "1k", words)});
    }
    // Both threads use locals and fixture members by reference, so they must end before the count
    // is read and the test returns.
    first.join();
    second.join();
    EXPECT_EQ(bad, 0);
}
