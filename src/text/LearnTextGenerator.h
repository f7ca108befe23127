#pragma once

#include "platform/Random.h"
#include "text/LearnGenerationContext.h"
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
// a word pool of words typeable with the unlocked letters. The learn engine
// holds one and forwards to it; it reads the engine's live state through
// `LearnEngineState`, which must outlive it.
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

    static constexpr qint64 kWordsPerChunk = 40;
    static constexpr qint64 kMaxChunkWords = 1000;

    explicit LearnTextGenerator(const LearnEngineState& state);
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
    QString generateLearnText(WordListProvider& provider, const QString& language,
                              const CharacterResolver* resolver, const LearnGenerationContext& context,
                              Random& random = Random::system());

    // Empties every word cache: the matching words, the recent words and
    // the cached pool.
    void invalidateWordCaches();
    // Empties the matching words and the recent words, keeping the cached
    // pool (keyed by language, so a language switch needs no more).
    void invalidateDrillCaches();

    // The words of the language's sets typeable with `unlockedLetters`, read
    // in a cascade from the smallest set for the stage and widened to the
    // language's other sets when it gives 4 or fewer. Words keep their
    // spelling; no two share a lower-case form; quotes sets are never read.
    // `groupLetters` are the letters the stage introduces: larger sets are
    // read for them while fewer than 8 pool words hold one. Any thread.
    static QStringList buildWordPool(const WordListProvider& provider, const QString& language, qint64 stageIndex,
                                     const QSet<QString>& unlockedLetters, const QSet<QString>& groupLetters);
    static QStringList buildWordPool(const WordListProvider::Snapshot& sets, const QString& language,
                                     qint64 stageIndex, const QSet<QString>& unlockedLetters,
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

private:
    // What a chunk asks of a word: computed once per matching word (a chunk
    // is drawn every few seconds from the same words), never by hashing the
    // word again for every chunk.
    struct WordFacts {
        qsizetype length = 0;         // characters as written
        QString lowerForm;
        QStringList lowerCharacters;  // characters of the lower-case form
        static WordFacts of(const QString& word);
        bool contains(const QString& letter) const;
        bool containsAny(const QStringList& letters) const;
    };
    static WordWeights weigh(const QStringList& words, const QList<WordFacts>& facts,
                             const QSet<QString>& weakLetters, const QSet<QString>& watchLetters);
    // composeDrillText with the number of different words in `weighted`
    // known (the matching words keep it).
    QString compose(const QList<WeightedWord>& weighted, qsizetype differentWeighted, const QList<WeightedWord>& focus,
                    const QMap<QString, QList<WeightedWord>>& newLetterWords, qint64 count, qint64 newLetterQuota,
                    qint64 weakLetterQuota, Random& random);
    // Facts of a word drawn in a chunk, kept while the matching words stand.
    const WordFacts& factsOf(const QString& word);

    const LearnEngineState& state_;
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
};

}  // namespace tavlo
