#pragma once

#include "learn/LearnGenerationContext.h"
#include "model/LetterMastery.h"
#include "platform/Random.h"
#include "text/ShuffleBag.h"
#include "text/WordListProvider.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <mutex>
#include <optional>

namespace tavlo {

class CharacterResolver;
class LearnEngineState;

// Every chunk of learn-mode text: the final test and the advanced phases
// from the language's "_1k" set, the letter groups as drill text drawn from
// a word pool of words typeable with the unlocked letters. Besides, the
// letters both modes drill (weak letters, Smart Drill letters), the pending
// practice records, and the Smart Drill words put into practice text. The
// learn engine holds one and forwards to it; it reads the engine's live
// state through `LearnEngineState`, which must outlive it.
//
// Threads: every non-static member takes generatorLock() (recursive) for
// its whole run, so requests from the GUI thread and from the typing
// engine's background refill run one after another; the static ones keep no
// state. Word draws take the provider's bag lock
// inside it, never the other way round. The engine takes generatorLock()
// around its own changes of the state it exposes.
class LearnTextGenerator {
public:
    struct WeightedWord {
        QString word;
        qint64 weight = 0;
        friend bool operator==(const WeightedWord&, const WeightedWord&) = default;
    };
    struct WordWeights {
        QList<WeightedWord> weighted;  // every word with its position weight
        QList<WeightedWord> focus;     // words holding a weak or watch letter, weight + 100
    };
    // What the cached pool was built for. The unlocked letters are kept
    // whole, not hashed, so two sets never share a pool.
    struct CascadeCacheKey {
        QString language;
        qint64 groupIndex = 0;
        qsizetype wordSetCount = 0;
        QSet<QString> unlockedLetters;
        friend bool operator==(const CascadeCacheKey&, const CascadeCacheKey&) = default;
    };

    // The Smart Drill fields: each remembers the word set and the drill
    // letters it was made for, and is made anew when either differs.
    struct SmartDrillCache {
        QString wordSetId;
        QSet<QString> letters;
        QStringList words;             // the set's words holding a drill letter, as written, in set order
        qsizetype differentWords = 0;  // of `words`, told apart by their lower-case forms
        friend bool operator==(const SmartDrillCache&, const SmartDrillCache&) = default;
    };
    struct PracticeDrillBag {
        QString wordSetId;
        QSet<QString> letters;
        ShuffleBag bag;  // over the drill words
        friend bool operator==(const PracticeDrillBag&, const PracticeDrillBag&) = default;
    };
    struct PracticeRecentDrillWords {
        QString wordSetId;
        QSet<QString> letters;
        QStringList words;  // the drill words placed last, oldest first
        friend bool operator==(const PracticeRecentDrillWords&, const PracticeRecentDrillWords&) = default;
    };
    // A practice token around its core: the wrapping marks before and after.
    struct PunctuationSplit {
        QString leading;
        QString core;
        QString trailing;
        friend bool operator==(const PunctuationSplit&, const PunctuationSplit&) = default;
    };

    static constexpr qint64 kWordsPerChunk = 40;
    static constexpr qint64 kMaxChunkWords = 1000;

    explicit LearnTextGenerator(LearnEngineState& state);
    LearnTextGenerator(const LearnTextGenerator&) = delete;
    LearnTextGenerator& operator=(const LearnTextGenerator&) = delete;

    // Serialises all learn text generation and every change of the caches
    // below; the engine takes it around its own changes of the state it
    // exposes through LearnEngineState.
    std::recursive_mutex& generatorLock() const { return generatorLock_; }

    // One chunk for the context: the final test, a phase text, or 40 words of
    // drill text from the (cached) word pool. With a resolver, pool words the
    // layout cannot type are dropped first and the finished text goes
    // through CharacterResolver::filterTypeableWords (null: no layout known).
    // Never fails; the text may be empty after the filter. Any thread.
    QString generateLearnText(WordListProvider& provider, const QString& language, const CharacterResolver* resolver,
                              const LearnGenerationContext& context, Random& random = Random::system());

    // Empties every word cache of learn text: the matching words, the
    // recent words and the cached pool. The Smart Drill fields stay.
    void invalidateWordCaches();
    // Forgets the letters the matching words were computed for, so the next
    // chunk computes them again (an unlock). The words themselves stay.
    void clearCachedLetterSet();
    // What else goes with the matching words in clearMatchingWords.
    struct MatchingWordsReset {
        bool recentWords = false;    // sessionRecentWords
        bool wordListCount = false;  // cachedWordListCount, set to 0
    };
    // Empties the matching words and the letters they were computed for (a
    // stage choice, a rebuild of the track), and what `also` names.
    void clearMatchingWords(MatchingWordsReset also);
    // What a switch of language, layout or profile empties (the engine calls
    // it holding generatorLock()): the matching words, the recent words and
    // the three Smart Drill fields. The cached pool stays: it is keyed by
    // language and letters.
    void resetForSwitch();

    // ---- Weak letters and practice records (LearnWeakLetters.cpp)

    // At most two letters of `letters` to favour, from their `statistics`:
    // letters with 10 or more attempts; one of `drilled` (the last
    // session's) stays until it reaches 97 after more than one drill
    // session, any other needs to be under 93, a watched one first. Ordered
    // by drilled, watched, other, then by ascending accuracy; ties go to the
    // letter that sorts first. Pure; any thread.
    static QSet<QString> findWeakLetters(const QSet<QString>& letters, const QMap<QString, LetterMastery>& statistics,
                                         const QSet<QString>& drilled);
    // At most two lower-case letters for the Smart Drill of a practice
    // session on the active track: under 97 when they were drilled in the
    // last practice session (session().practiceDrillLetters), else under 93,
    // with 10 or more attempts; the stored practice statistics with the
    // track's pending records laid over them. Engine's thread.
    QSet<QString> practiceDrillLetters();
    // The record a practice keystroke continues from: the pending one, else
    // the stored one, else a fresh record (accuracy 100). Engine's thread.
    LetterMastery practiceMastery(const QString& trackKey, const QString& letter);
    // Moves the pending practice records of `trackKey` (every track when
    // absent) into the tracks' practiceLetterStats, replacing per letter;
    // one setLanguageProgress per track, a track without progress starting
    // from an empty one. Saves nothing. Engine's thread.
    void flushPracticeEMAOverrides(const std::optional<QString>& trackKey = std::nullopt);

    // ---- Smart Drill (LearnSmartDrill.cpp)

    // The chunk with about a quarter of its space-separated tokens (at least
    // one, at most the number of different drill words) replaced by words of
    // the set that hold one of `drillLetters` (lower case). A replacement
    // keeps the token's wrapping marks and its capital; tokens without a
    // core or of numbers are passed over. Drill words come from a bag kept
    // across chunks and stay out of a recent window. The chunk comes back
    // unchanged for a quotes or misspelled set, a set not loaded or empty,
    // no drill letters, or no word holding one. Any thread.
    QString drawPracticeDrillWords(const QString& chunk, const WordListProvider& provider, const QString& wordSetId,
                                   const QString& languageCode, const QSet<QString>& drillLetters,
                                   Random& random = Random::system());
    // The token's leading and trailing characters of wrapPunctuation() and
    // the core between them; a token of such characters only is all leading
    // marks.
    static PunctuationSplit splitPunctuation(const QString& token);
    // , . ! ? : ; " ' ( ) ¡ ¿
    static const QSet<QString>& wrapPunctuation();
    // The recent window of a number of different drill words: 8 under 27,
    // else a third of them up to 16.
    static qsizetype recentDrillWindow(qsizetype differentDrillWords);

    // The words of the language's sets typeable with `unlockedLetters`, read
    // in a cascade from the smallest set for the stage and widened to the
    // language's other sets when it gives 4 or fewer. Words keep their
    // spelling; no two share a lower-case form; quotes sets are never read.
    // `groupLetters` are the letters the stage introduces: larger sets are
    // read for them while fewer than 8 pool words hold one. Any thread.
    static QStringList buildWordPool(const WordListProvider& provider, const QString& language, qint64 stageIndex,
                                     const QSet<QString>& unlockedLetters, const QSet<QString>& groupLetters);
    // The same over one catalog taken by the caller; the words come from
    // the provider, read only for the sets the cascade reaches.
    static QStringList buildWordPool(const WordListProvider& provider, const WordListProvider::Snapshot& sets,
                                     const QString& language, qint64 stageIndex, const QSet<QString>& unlockedLetters,
                                     const QSet<QString>& groupLetters);

    // Exactly `count` words (clamped to 1 … 1,000) joined by single spaces:
    // the matching words of `pool`, weighted towards the front of the pool,
    // with quotas for the context's new letters and for its weak and watch
    // letters; pseudo-words when fewer than 5 different words match. Carries
    // the recent words on to the next chunk.
    QString generateDrillText(const QStringList& pool, qint64 count, const LearnGenerationContext& context,
                              Random& random = Random::system());
    // Recomputes cachedWords() unless the engine's unlocked letters and the
    // pool's size are those it was computed for.
    void refreshMatchingWords(const QStringList& pool);
    // Weight 10 each for 150 words or fewer, else from 100 at the front down
    // to 20; the focus list holds the words with a weak or watch letter, at
    // their weight + 100.
    static WordWeights wordWeights(const QStringList& words, const QSet<QString>& weakLetters,
                                   const QSet<QString>& watchLetters);
    // Each word max(1, weight / smallest weight) times, in order.
    static QStringList expandByWeight(const QList<WeightedWord>& words);
    // Draws the chunk from a main bag, a focus bag (up to `weakLetterQuota`
    // positions) and one bag per new letter (up to `newLetterQuota`
    // positions, each going to the least-used letter under its cap), keeping
    // recent words and, after a word of 1-3 characters, words of that length
    // out of the way while the bag offers others. Keys of `newLetterWords`
    // are the new letters that have words.
    QString composeDrillText(const QList<WeightedWord>& weighted, const QList<WeightedWord>& focus,
                             const QMap<QString, QList<WeightedWord>>& newLetterWords, qint64 count,
                             qint64 newLetterQuota, qint64 weakLetterQuota, Random& random = Random::system());
    // `count` pseudo-words from the language's letter pairs, or from
    // combinations of the unlocked letters; one letter (or "a") repeated when
    // fewer than two letters are unlocked. Leaves the recent words alone.
    QString fallbackDrillText(qint64 count, Random& random = Random::system());
    // Longest drill word of a letter group: 5, 5, 5, 6, 6, 7, 7, 8, 8 for
    // groups 0-8 (a negative index counts as 0), 0 (no limit) from 9 on.
    static qint64 maxWordLengthByGroup(qint64 groupIndex);

    // The caches, read under generatorLock() (copies).
    QStringList cachedWords() const;
    QSet<QString> cachedLetterSet() const;
    qsizetype cachedWordListCount() const;
    QStringList sessionRecentWords() const;
    std::optional<CascadeCacheKey> cascadeCacheKey() const;
    QStringList cascadeCacheWords() const;
    std::optional<SmartDrillCache> smartDrillCache() const;
    std::optional<PracticeDrillBag> practiceDrillBag() const;
    std::optional<PracticeRecentDrillWords> practiceRecentDrillWords() const;

private:
    // Empties the matching words and the recent words.
    void invalidateDrillCaches();

    // What a chunk asks of a word: computed once per matching word (a chunk
    // is drawn every few seconds from the same words), never by hashing the
    // word again for every chunk.
    struct WordFacts {
        qsizetype length = 0;  // characters as written
        QString lowerForm;
        QStringList lowerCharacters;  // characters of the lower-case form
        static WordFacts of(const QString& word);
        bool contains(const QString& letter) const;
        bool containsAny(const QStringList& letters) const;
    };
    static WordWeights weigh(const QStringList& words, const QList<WordFacts>& facts, const QSet<QString>& weakLetters,
                             const QSet<QString>& watchLetters);
    // composeDrillText with the number of different words in `weighted`
    // known (the matching words keep it).
    QString compose(const QList<WeightedWord>& weighted, qsizetype differentWeighted, const QList<WeightedWord>& focus,
                    const QMap<QString, QList<WeightedWord>>& newLetterWords, qint64 count, qint64 newLetterQuota,
                    qint64 weakLetterQuota, Random& random);
    // Facts of a word drawn in a chunk, kept while the matching words stand.
    const WordFacts& factsOf(const QString& word);

    LearnEngineState& state_;
    mutable std::recursive_mutex generatorLock_;

    QStringList cachedWords_;
    QList<WordFacts> cachedFacts_;  // one per entry of cachedWords_
    qsizetype cachedDifferentWords_ = 0;
    QSet<QString> cachedLetterSet_;
    qsizetype cachedWordListCount_ = 0;
    QStringList sessionRecentWords_;
    std::optional<CascadeCacheKey> cascadeCacheKey_;
    QStringList cascadeCacheWords_;
    // The pool's lower-case characters, per word and all together, for the
    // layout filter of every chunk.
    QList<QStringList> cascadeCacheCharacters_;
    QSet<QString> cascadeCacheAlphabet_;
    QHash<QString, WordFacts> wordFacts_;
    std::optional<SmartDrillCache> smartDrillCache_;
    std::optional<PracticeDrillBag> practiceDrillBag_;
    std::optional<PracticeRecentDrillWords> practiceRecentDrillWords_;
};

}  // namespace tavlo
