/*
 * Builds the text of a learn stage, one chunk of words at a time. The word list provider writes
 * the final test and the advanced phases; for other stages a cached word pool is cut to what the
 * layout can type and handed to generateDrillText. That keeps the words the unlocked letters
 * allow, weighs them and lets compose draw from shuffled bags with quotas for new and weak
 * letters, or turns to pseudo-words when too few words match. Caches and recent words are shared
 * between calls under generatorLock_, which methods take again while their caller holds it, so it
 * must be re-entrant.
 */
#include "learn/LearnTextGenerator.h"

#include "keyboard/CharacterResolver.h"
#include "learn/LearnEngineState.h"
#include "learn/LearnLog.h"
#include "model/Curriculum.h"
#include "model/Language.h"
#include "model/Unicode.h"
#include "text/LearnWordRules.h"

#include <algorithm>
#include <iterator>
#include <type_traits>

namespace tavlo {
namespace {

using WeightedWord = LearnTextGenerator::WeightedWord;

// Fewer different matching words than this give pseudo-words.
constexpr qsizetype kMinimumDifferentWords = 5;
// Up to this many words every word weighs the same, and the start of the
// course has no quotas.
constexpr qsizetype kSmallVocabulary = 150;
// The size does not matter to the main bag: expandByWeight divides by the smallest weight, so
// equal weights give one copy of each entry.
constexpr qint64 kEqualWeight = 10;
constexpr qint64 kFocusBonus = 100;
// Per cent of a chunk's words.
constexpr qint64 kNewLetterShare = 65;
constexpr qint64 kWeakLetterShare = 15;
// Groups 0 to 4 refuse doubled letters, both in pool words and in the character pairs behind
// pseudo-words.
constexpr qint64 kFirstGroupWithDoubledLetters = 5;
// Indexed by group; groups past the end have no limit.
constexpr qint64 kMaxWordLength[] = {5, 5, 5, 6, 6, 7, 7, 8, 8};
// Pseudo-word growth stops once the list holds more than this many.
constexpr qsizetype kMaxPseudoWords = 1999;
const QString kSpace = QStringLiteral(" ");

// Sorted and compared rather than hashed: a chunk counts a thousand words.
template <typename Words>
qsizetype differentWords(const Words& words)
{
    // A copy is sorted, so the caller's order stays. The comparison is exact: "The" and "the"
    // count as two words.
    QStringList sorted;
    sorted.reserve(words.size());
    for (const auto& entry : words) {
        if constexpr (std::is_same_v<std::decay_t<decltype(entry)>, WeightedWord>)
            sorted.append(entry.word);
        else
            sorted.append(entry);
    }
    std::sort(sorted.begin(), sorted.end());
    return std::unique(sorted.begin(), sorted.end()) - sorted.begin();
}

QString repeated(const QString& word, qint64 count)
{
    QStringList words;
    words.reserve(count);
    for (qint64 i = 0; i < count; ++i)
        words.append(word);
    return words.join(QLatin1Char(' '));
}

QString sortedCharacters(const QSet<QString>& characters)
{
    QStringList list(characters.begin(), characters.end());
    list.sort();
    return list.join(QString());
}

QStringList lowerCharacters(const QString& word)
{
    // Normalised first, so a letter typed as base plus accent equals its composed form when
    // characters are compared.
    return text::graphemes(text::nfc(word.toLower()));
}

// The pool words whose lower-case form the layout can type, spaces aside.
// `characters` holds each word's lower-case characters and `alphabet` all
// of them, so a layout that types the whole alphabet costs no word checks.
QStringList typeableWords(const QStringList& pool, const QList<QStringList>& characters, const QSet<QString>& alphabet,
                          const QHash<QString, CharacterResolver::ReverseInfo>& reverseMap)
{
    QSet<QString> untypeable;
    for (const QString& character : alphabet) {
        if (character != kSpace && !reverseMap.contains(character))
            untypeable.insert(character);
    }
    if (untypeable.isEmpty())
        return pool;
    QStringList kept;
    kept.reserve(pool.size());
    // pool and characters run in parallel, so entry i of one must describe entry i of the other.
    for (qsizetype i = 0; i < pool.size(); ++i) {
        const QStringList& word = characters.at(i);
        if (std::none_of(word.begin(), word.end(), [&](const QString& c) { return untypeable.contains(c); }))
            kept.append(pool.at(i));
    }
    return kept;
}

// Depth-first growth of pseudo-words: every text of 2 … `longest`
// characters reachable through `next`, in the order the choices come.
class PseudoWordGrowth {
public:
    // Keeps a reference to the list, which must outlive this object.
    PseudoWordGrowth(QStringList& words, qsizetype longest) : words_(words), longest_(longest) {}

    // Adds the text itself before its longer forms. With the letters a and b, no repeats and a
    // longest of 3, the order is ab, aba, ba, bab. A single character is not listed, and a
    // character without followers ends its branch.
    template <typename Next>
    void grow(const QString& text, const QString& last, qsizetype length, const Next& next)
    {
        if (length > 1)
            words_.append(text);
        // The size test stops deeper growth only. Loops already open still add one text for each
        // remaining choice, so the list can end somewhat above the limit.
        if (length >= longest_ || words_.size() > kMaxPseudoWords)
            return;
        for (const QString& character : next(last))
            grow(text + character, character, length + 1, next);
    }

private:
    QStringList& words_;
    qsizetype longest_;
};

}  // namespace

LearnTextGenerator::LearnTextGenerator(LearnEngineState& state) : state_(state) {}

QString LearnTextGenerator::generateLearnText(WordListProvider& provider, const QString& language,
                                              const CharacterResolver* resolver, const LearnGenerationContext& context,
                                              Random& random)
{
    std::lock_guard lock(generatorLock_);
    if (context.isGraduationTest || context.isAdvancedPhase) {
        // Without a resolver this stays unset, which is different from an empty set of characters.
        std::optional<QSet<QString>> typeable;
        if (resolver)
            typeable = resolver->typeableCharacters();
        return context.isGraduationTest ? provider.finalTestText(language, typeable, random)
                                        : provider.phaseText(language, typeable, context.groupIndex, random);
    }

    // One snapshot for the key and the pool, so the count names the sets read.
    const auto sets = provider.snapshot();
    // The pool is found again by language, group, word count and letters. The layout is not in the
    // key, since the cached pool is unfiltered and the layout's filter runs on each call. A change
    // of the word lists that keeps the count shows only after invalidateWordCaches.
    CascadeCacheKey key{language, context.groupIndex, sets->all.size(), context.unlockedLetters};
    const bool hit = cascadeCacheKey_ && *cascadeCacheKey_ == key;
    if (!hit) {
        const QStringList groupLetters = Curriculum::groupLetters(context.groupIndex, language);
        cascadeCacheWords_ = buildWordPool(provider, *sets, language, context.groupIndex, context.unlockedLetters,
                                           QSet<QString>(groupLetters.begin(), groupLetters.end()));
        cascadeCacheKey_ = std::move(key);
        // Both are rebuilt together with the pool; typeableWords relies on one character list for
        // each pool word, in the same order.
        cascadeCacheCharacters_.clear();
        cascadeCacheAlphabet_.clear();
        for (const QString& word : cascadeCacheWords_) {
            cascadeCacheCharacters_.append(lowerCharacters(word));
            for (const QString& character : cascadeCacheCharacters_.constLast())
                cascadeCacheAlphabet_.insert(character);
        }
    }
    const QStringList pool = resolver ? typeableWords(cascadeCacheWords_, cascadeCacheCharacters_,
                                                      cascadeCacheAlphabet_, resolver->reverseMap())
                                      : cascadeCacheWords_;
    if (!hit) {
        qCDebug(lcLearnEngine, "Cascade: %ld words for %s group %ld (pre-filter: %ld)", long(pool.size()),
                qUtf8Printable(language), long(context.groupIndex), long(cascadeCacheWords_.size()));
    }
    const QString text = generateDrillText(pool, kWordsPerChunk, context, random);
    // The finished text is filtered once more, because one-letter words and pseudo-words are added
    // after the pool was filtered and may hold characters the layout cannot type.
    return resolver ? CharacterResolver::filterTypeableWords(text, resolver->reverseMap()) : text;
}

// Drops the pool along with the matching words, for when the word lists themselves change. The
// next generateLearnText then builds both again.
void LearnTextGenerator::invalidateWordCaches()
{
    std::lock_guard lock(generatorLock_);
    invalidateDrillCaches();
    cascadeCacheKey_.reset();
    cascadeCacheWords_.clear();
    cascadeCacheCharacters_.clear();
    cascadeCacheAlphabet_.clear();
}

// Makes the next refreshMatchingWords see other letters and rebuild its list, while the recent
// words stay and still keep repeats away.
void LearnTextGenerator::clearCachedLetterSet()
{
    std::lock_guard lock(generatorLock_);
    cachedLetterSet_.clear();
}

// Drops the state of the drills but not the word pool, whose key already names the language and
// the group.
void LearnTextGenerator::resetForSwitch()
{
    std::lock_guard lock(generatorLock_);
    invalidateDrillCaches();
    smartDrillCache_.reset();
    practiceDrillBag_.reset();
    practiceRecentDrillWords_.reset();
}

// Empties the matching words with all that is derived from them. The count of different words has
// to go too, since generateDrillText decides by it whether real words are used. The pool size and
// the recent words are cleared only on request.
void LearnTextGenerator::clearMatchingWords(MatchingWordsReset also)
{
    std::lock_guard lock(generatorLock_);
    cachedLetterSet_.clear();
    cachedWords_.clear();
    cachedFacts_.clear();
    cachedDifferentWords_ = 0;
    wordFacts_.clear();
    if (also.wordListCount)
        cachedWordListCount_ = 0;
    if (also.recentWords)
        sessionRecentWords_.clear();
}

void LearnTextGenerator::invalidateDrillCaches()
{
    clearMatchingWords({.recentWords = true, .wordListCount = true});
}

QString LearnTextGenerator::generateDrillText(const QStringList& pool, qint64 count,
                                              const LearnGenerationContext& context, Random& random)
{
    std::lock_guard lock(generatorLock_);
    // A count of 0 or less becomes 1, so the quotas and the loop in compose have at least one
    // position.
    count = std::clamp<qint64>(count, 1, kMaxChunkWords);
    refreshMatchingWords(pool);
    if (cachedDifferentWords_ < kMinimumDifferentWords)
        return fallbackDrillText(count, random);

    WordWeights weights = weigh(cachedWords_, cachedFacts_, context.weakLetters, context.watchLetters);
    const QStringList groupLetters = Curriculum::groupLetters(context.groupIndex, state_.currentLanguage());
    const QSet<QString> newLetters(groupLetters.begin(), groupLetters.end());
    // The space is unlocked but is not a letter of the group; left in, it would keep the two sets
    // from being equal at the start of the course.
    QSet<QString> unlockedLetters = context.unlockedLetters;
    unlockedLetters.remove(kSpace);
    // The first group with few words is drilled evenly: no quotas.
    const bool smallStart =
        !newLetters.isEmpty() && newLetters == unlockedLetters && cachedWords_.size() <= kSmallVocabulary;

    QMap<QString, QList<WeightedWord>> newLetterWords;
    // With no focus words and no new-letter words, compose sets no quotas and uses its longer
    // window for plain drawing.
    if (smallStart) {
        weights.focus.clear();
    } else {
        for (const QString& letter : newLetters) {
            QList<WeightedWord> words;
            // weighted holds one entry for each cached word in the same order, so i fits
            // cachedFacts_ as well.
            for (qsizetype i = 0; i < weights.weighted.size(); ++i) {
                if (cachedFacts_.at(i).contains(letter))
                    words.append(weights.weighted.at(i));
            }
            // A letter without words takes no part: it could never be served.
            if (!words.isEmpty())
                newLetterWords.insert(letter, words);
        }
    }
    if (weights.weighted.isEmpty())
        return fallbackDrillText(count, random);

    // A chunk of 20 words asks for 13 with new letters and 3 with focus letters. The minimums of 2
    // and 1 keep short chunks from rounding down to none.
    const qint64 newLetterQuota = newLetterWords.isEmpty() ? 0 : std::max<qint64>(2, count * kNewLetterShare / 100);
    const qint64 weakLetterQuota =
        smallStart || weights.focus.isEmpty() ? 0 : std::max<qint64>(1, count * kWeakLetterShare / 100);
    return compose(weights.weighted, cachedDifferentWords_, weights.focus, newLetterWords, count, newLetterQuota,
                   weakLetterQuota, random);
}

// Rebuilds the list of words that fit the unlocked letters and the stage's limits, but only when
// the letters or the pool size changed. The stage is not compared, so whoever changes it must
// clear the matching words, as jumpToGroup does.
void LearnTextGenerator::refreshMatchingWords(const QStringList& pool)
{
    std::lock_guard lock(generatorLock_);
    const QSet<QString> unlocked = state_.unlockedLetters();
    if (unlocked == cachedLetterSet_ && pool.size() == cachedWordListCount_)
        return;
    cachedLetterSet_ = unlocked;
    cachedWordListCount_ = pool.size();
    // The facts depend on the word alone; clearing them keeps the map from collecting words of
    // former pools.
    wordFacts_.clear();

    const qint64 group = state_.currentGroupIndex();
    const QString language = state_.currentLanguage();
    const qint64 maxLength = maxWordLengthByGroup(group);
    const bool refuseDoubledLetters = group < kFirstGroupWithDoubledLetters;
    QStringList words;
    for (const QString& word : pool) {
        if (LearnWordRules::wordQualifies(word, unlocked, maxLength, refuseDoubledLetters, language))
            words.append(word);
    }
    // One-letter words are added only if the pool did not supply them; a second entry would give
    // such a word extra copies in the bag.
    const QSet<QString> fromPool(words.begin(), words.end());
    for (const QString& word : LearnWordRules::oneLetterWords(language)) {
        if (!word.isEmpty() && unlocked.contains(text::graphemes(word).first()) && !fromPool.contains(word))
            words.append(word);
    }
    cachedWords_ = std::move(words);
    cachedFacts_.clear();
    cachedFacts_.reserve(cachedWords_.size());
    for (const QString& word : cachedWords_)
        cachedFacts_.append(WordFacts::of(word));
    cachedDifferentWords_ = differentWords(cachedWords_);

    qCDebug(lcLearnEngine, "Text gen: %ld words match from %ld total. Letters: %s, maxLen=%s",
            long(cachedWords_.size()), long(pool.size()), qUtf8Printable(sortedCharacters(unlocked)),
            qUtf8Printable(maxLength > 0 ? QString::number(maxLength) : QStringLiteral("\u221E")));
    if (cachedWords_.size() <= 30)
        qCDebug(lcLearnEngine, "  Matching words: %s", qUtf8Printable(cachedWords_.join(QStringLiteral(", "))));
}

// Works out the facts from the words given, so it needs neither the caches nor the lock.
LearnTextGenerator::WordWeights LearnTextGenerator::wordWeights(const QStringList& words,
                                                                const QSet<QString>& weakLetters,
                                                                const QSet<QString>& watchLetters)
{
    QList<WordFacts> facts;
    facts.reserve(words.size());
    for (const QString& word : words)
        facts.append(WordFacts::of(word));
    return weigh(words, facts, weakLetters, watchLetters);
}

// Gives each word a weight by its place in the list and collects those with a weak or watched
// letter as focus words. These stay in weighted too, so the main bag can also serve them. facts
// must match words index by index.
LearnTextGenerator::WordWeights LearnTextGenerator::weigh(const QStringList& words, const QList<WordFacts>& facts,
                                                          const QSet<QString>& weakLetters,
                                                          const QSet<QString>& watchLetters)
{
    WordWeights weights;
    const QStringList focusLetters = (weakLetters + watchLetters).values();
    const qsizetype n = words.size();
    weights.weighted.reserve(n);
    for (qsizetype i = 0; i < n; ++i) {
        const QString& word = words.at(i);
        // Up to 150 words weigh the same; in longer lists the earlier words weigh more. Of 200
        // words the first weighs 100, the one at index 100 weighs 60 and the last 21.
        const qint64 weight = n <= kSmallVocabulary ? kEqualWeight : std::max<qint64>(20, 100 - (i * 80) / n);
        weights.weighted.append({word, weight});
        if (facts.at(i).containsAny(focusLetters))
            weights.focus.append({word, weight + kFocusBonus});
    }
    return weights;
}

// Turns weights into copies by whole division through the smallest weight: 100, 60 and 21 give 4,
// 2 and 1 copies, so no word is lost.
QStringList LearnTextGenerator::expandByWeight(const QList<WeightedWord>& words)
{
    QStringList expanded;
    if (words.isEmpty())
        return expanded;
    qint64 smallest = words.first().weight;
    for (const WeightedWord& entry : words)
        smallest = std::min(smallest, entry.weight);
    smallest = std::max<qint64>(smallest, 1);  // a weight of 0 must not divide
    for (const WeightedWord& entry : words) {
        for (qint64 copies = std::max<qint64>(1, entry.weight / smallest); copies > 0; --copies)
            expanded.append(entry.word);
    }
    return expanded;
}

// Counts the different words itself, where generateDrillText hands over the count it has cached.
QString LearnTextGenerator::composeDrillText(const QList<WeightedWord>& weighted, const QList<WeightedWord>& focus,
                                             const QMap<QString, QList<WeightedWord>>& newLetterWords, qint64 count,
                                             qint64 newLetterQuota, qint64 weakLetterQuota, Random& random)
{
    return compose(weighted, differentWords(weighted), focus, newLetterWords, count, newLetterQuota, weakLetterQuota,
                   random);
}

// Fills the chunk position by position, trying the focus bag, then a new-letter bag, then the main
// bag. The recent words come from the last chunk and go back at the end, so repeats are avoided
// across chunks too.
QString LearnTextGenerator::compose(const QList<WeightedWord>& weighted, qsizetype differentWeighted,
                                    const QList<WeightedWord>& focus,
                                    const QMap<QString, QList<WeightedWord>>& newLetterWords, qint64 count,
                                    qint64 newLetterQuota, qint64 weakLetterQuota, Random& random)
{
    std::lock_guard lock(generatorLock_);
    const auto wordsOf = [](const QList<WeightedWord>& entries) {
        QStringList words;
        words.reserve(entries.size());
        for (const WeightedWord& entry : entries)
            words.append(entry.word);
        return words;
    };
    struct LetterBag {
        ShuffleBag bag;
        qint64 uses = 0;
        qint64 cap = 0;
    };
    ShuffleBag mainBag(expandByWeight(weighted));
    ShuffleBag focusBag(wordsOf(focus));
    QMap<QString, LetterBag> letterBags;  // ascending by letter
    // The cap limits how often a letter with few words is served: 2 different words allow 6 uses
    // in a chunk, after which other letters or the main bag take over.
    for (auto it = newLetterWords.cbegin(); it != newLetterWords.cend(); ++it)
        letterBags.insert(it.key(), {ShuffleBag(wordsOf(*it)), 0, 3 * differentWords(*it)});

    const qsizetype different = differentWeighted;
    const bool hasQuotas = !newLetterWords.isEmpty() || !focus.isEmpty();
    // With quotas, 67 different words give a window of 16, 100 give 25, and 128 or more give 32.
    // Without quotas, 20 different words give 19, which leaves at least one of them free to draw.
    const qsizetype window = hasQuotas ? (different < 68 ? 16 : std::min<qsizetype>(different / 4, 32))
                                       : (different < 5 ? 3 : different - 1);
    const qsizetype keptLength = std::max<qsizetype>(32, window);

    QStringList recent = sessionRecentWords_;
    // Counts rather than a set, because a word can stand in the recent list more than once.
    QHash<QString, int> recentCounts;
    for (const QString& word : recent)
        ++recentCounts[word];
    // Zero means no previous word, so the first draw avoids no length.
    qsizetype previousLength = recent.isEmpty() ? 0 : factsOf(recent.last()).length;

    // The first entry from drawIndex on that is not recent and, after a word
    // of 1-3 characters, not of that length; the entry at drawIndex when
    // every one is. A chunk reads a few entries of its bags' passes, so the
    // passes are shuffled only as far as they are read.
    const auto draw = [&](ShuffleBag& bag) -> std::optional<QString> {
        if (bag.items.isEmpty())
            return std::nullopt;
        if (bag.drawIndex >= bag.remaining.size())
            bag.refillLazily();
        const bool avoidLength = previousLength >= 1 && previousLength <= 3;
        return bag.drawFirst(
            [&](const QString& entry) {
                return !recentCounts.contains(entry) && !(avoidLength && factsOf(entry).length == previousLength);
            },
            random);
    };

    QStringList chunk;
    chunk.reserve(count);
    qint64 focusUsed = 0;
    qint64 newLetterUsed = 0;
    for (qint64 position = 0; position < count; ++position) {
        // With 3 words needed and 20 positions left the chance is 3 in 20; with 3 needed and 3
        // left the number drawn from 0 to 2 is below 3 every time, so the quota is caught up
        // before the end.
        const qint64 left = count - position;
        std::optional<QString> word;
        // Each quota is spread over the positions left: x < needed / left.
        if (weakLetterQuota > focusUsed && !focus.isEmpty()
            && random.uniformInt(0, left - 1) < weakLetterQuota - focusUsed) {
            word = draw(focusBag);
            if (word)
                ++focusUsed;
        }
        if (!word && newLetterQuota > newLetterUsed && !letterBags.isEmpty()
            && random.uniformInt(0, left - 1) < newLetterQuota - newLetterUsed) {
            // Picks the letter used least so far; on a tie the first in letter order wins. When
            // all have reached their cap none is picked, and the main bag serves the position.
            LetterBag* leastUsed = nullptr;
            for (LetterBag& letterBag : letterBags) {
                if (letterBag.uses < letterBag.cap && (!leastUsed || letterBag.uses < leastUsed->uses))
                    leastUsed = &letterBag;
            }
            if (leastUsed)
                word = draw(leastUsed->bag);
            if (word) {
                ++newLetterUsed;
                const WordFacts& facts = factsOf(*word);
                // The word counts for each new letter it holds, not only the one it was drawn for.
                // With e and n new, "ten" raises both, and the next pick goes to a letter that is
                // behind.
                for (auto it = letterBags.begin(); it != letterBags.end(); ++it) {
                    if (facts.contains(it.key()))
                        ++it->uses;
                }
            }
        }
        // Reached when no quota took the position or its bag gave nothing.
        if (!word)
            word = draw(mainBag);
        if (!word)
            word = weighted.isEmpty() ? QStringLiteral("the") : weighted.first().word;

        chunk.append(*word);
        previousLength = factsOf(*word).length;
        recent.append(*word);
        ++recentCounts[*word];
        while (recent.size() > window) {
            const QString oldest = recent.takeFirst();
            // An entry at zero must be removed, because draw asks only whether the word is in the
            // map and would still treat it as recent.
            if (--recentCounts[oldest] == 0)
                recentCounts.remove(oldest);
        }
    }
    while (recent.size() > keptLength)
        recent.removeFirst();
    sessionRecentWords_ = std::move(recent);
    return chunk.join(QLatin1Char(' '));
}

// Writes a chunk of pseudo-words from the unlocked letters, grown from the language's common pairs
// if they suffice and from free letter combinations otherwise.
QString LearnTextGenerator::fallbackDrillText(qint64 count, Random& random)
{
    std::lock_guard lock(generatorLock_);
    count = std::clamp<qint64>(count, 1, kMaxChunkWords);
    QStringList letters;
    for (const QString& character : state_.unlockedLetters()) {
        if (text::isLetter(character))
            letters.append(character);
    }
    // The letters come from a set without a fixed order; sorted, the same letters give the same
    // list of pseudo-words.
    letters.sort();
    // Growth needs two letters. With one, that letter is repeated, and with none "a" is.
    if (letters.size() < 2)
        return repeated(letters.isEmpty() ? QStringLiteral("a") : letters.first(), count);

    // Fewer letters get longer words to keep enough variety: 4 letters allow 5 characters, 8 allow
    // 4, and 9 or more allow 3.
    const qsizetype longest = letters.size() < 5 ? 5 : letters.size() < 9 ? 4 : 3;
    QStringList pseudoWords;
    PseudoWordGrowth growth(pseudoWords, longest);

    QList<Language::BigramWeight> pairs =
        Language::availableBigrams(QSet<QString>(letters.begin(), letters.end()), state_.currentLanguage());
    if (state_.currentGroupIndex() < kFirstGroupWithDoubledLetters) {
        pairs.removeIf([](const Language::BigramWeight& pair) {
            const QStringList characters = text::graphemes(pair.bigram);
            return characters.isEmpty() || characters.first() == characters.last();
        });
    }
    if (pairs.size() >= 3) {
        // Maps a character to those that may follow it. A last character without an entry yields
        // an empty list, which ends the branch.
        QMap<QString, QStringList> followers;  // ascending by first character
        for (const Language::BigramWeight& pair : pairs) {
            const QStringList characters = text::graphemes(pair.bigram);
            if (characters.size() == 2)
                followers[characters.first()].append(characters.last());
        }
        const auto next = [&](const QString& last) { return followers.value(last); };
        for (auto it = followers.keyBegin(); it != followers.keyEnd(); ++it)
            growth.grow(*it, *it, 1, next);
    }
    // Four or fewer texts would repeat too soon, so they are dropped and grown anew from the
    // letters, where a letter may follow any other but itself.
    if (pseudoWords.size() <= 4) {
        pseudoWords.clear();
        const auto next = [&](const QString& last) {
            QStringList others = letters;
            others.removeAll(last);
            return others;
        };
        // The empty start lets each letter come first, as there is no last one to leave out. Four
        // letters give 12 + 36 + 108 + 324 = 480 texts.
        growth.grow(QString(), QString(), 0, next);
        if (pseudoWords.isEmpty())
            return repeated(letters.first(), count);
    }

    ShuffleBag bag(pseudoWords);
    QStringList chunk;
    chunk.reserve(count);
    std::optional<QString> previous;
    for (qint64 i = 0; i < count; ++i) {
        if (bag.drawIndex >= bag.remaining.size())
            bag.refillLazily();
        // Passing the previous word asks the bag for another one, so that a new pass does not open
        // with the word just written.
        const QString word = bag.drawDifferent(previous, random).value_or(pseudoWords.first());
        chunk.append(word);
        previous = word;
    }
    return chunk.join(QLatin1Char(' '));
}

// Group 3 gives 6 and group 8 gives 8; from group 9 on the result is 0, which means no limit. A
// negative group counts as 0.
qint64 LearnTextGenerator::maxWordLengthByGroup(qint64 groupIndex)
{
    const qint64 groups = qint64(std::size(kMaxWordLength));
    if (groupIndex >= groups)
        return 0;
    return kMaxWordLength[std::max<qint64>(groupIndex, 0)];
}

// Returns a copy taken under the lock, so the caller can go on using it while the generator
// changes; the getters below do the same.
QStringList LearnTextGenerator::cachedWords() const
{
    std::lock_guard lock(generatorLock_);
    return cachedWords_;
}

QSet<QString> LearnTextGenerator::cachedLetterSet() const
{
    std::lock_guard lock(generatorLock_);
    return cachedLetterSet_;
}

qsizetype LearnTextGenerator::cachedWordListCount() const
{
    std::lock_guard lock(generatorLock_);
    return cachedWordListCount_;
}

QStringList LearnTextGenerator::sessionRecentWords() const
{
    std::lock_guard lock(generatorLock_);
    return sessionRecentWords_;
}

std::optional<LearnTextGenerator::CascadeCacheKey> LearnTextGenerator::cascadeCacheKey() const
{
    std::lock_guard lock(generatorLock_);
    return cascadeCacheKey_;
}

QStringList LearnTextGenerator::cascadeCacheWords() const
{
    std::lock_guard lock(generatorLock_);
    return cascadeCacheWords_;
}

// Empty until a practice drill has filtered a word set, and again after resetForSwitch.
std::optional<LearnTextGenerator::SmartDrillCache> LearnTextGenerator::smartDrillCache() const
{
    std::lock_guard lock(generatorLock_);
    return smartDrillCache_;
}

std::optional<LearnTextGenerator::PracticeDrillBag> LearnTextGenerator::practiceDrillBag() const
{
    std::lock_guard lock(generatorLock_);
    return practiceDrillBag_;
}

std::optional<LearnTextGenerator::PracticeRecentDrillWords> LearnTextGenerator::practiceRecentDrillWords() const
{
    std::lock_guard lock(generatorLock_);
    return practiceRecentDrillWords_;
}

// The length counts the characters of the word as written; the other two fields come from its
// normalised lower-case form.
LearnTextGenerator::WordFacts LearnTextGenerator::WordFacts::of(const QString& word)
{
    const QString lower = text::nfc(word.toLower());
    return {text::graphemeCount(word), lower, text::graphemes(lower)};
}

// The letter must be in normalised lower case like the stored form, or it is not found.
bool LearnTextGenerator::WordFacts::contains(const QString& letter) const
{
    // A substring search turns most words away before the characters are
    // compared (a letter may also sit inside another character).
    return lowerForm.contains(letter) && lowerCharacters.contains(letter);
}

// An empty list gives false, so without weak or watched letters there are no focus words.
bool LearnTextGenerator::WordFacts::containsAny(const QStringList& letters) const
{
    return std::any_of(letters.begin(), letters.end(), [&](const QString& letter) { return contains(letter); });
}

// Works out a word's facts on first use and keeps them. Callers must hold the lock and use the
// reference before the next call, since an insertion can move the entries.
const LearnTextGenerator::WordFacts& LearnTextGenerator::factsOf(const QString& word)
{
    auto it = wordFacts_.find(word);
    if (it == wordFacts_.end())
        it = wordFacts_.insert(word, WordFacts::of(word));
    return *it;
}

}  // namespace tavlo
