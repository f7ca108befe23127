/*
 * Swaps a share of the words in a practice chunk for words from the chosen word set that hold a
 * drilled letter. The set is filtered once for a pair of set id and letters and then kept, while
 * the shuffled bag and the latest drawn words pass from chunk to chunk under the same pair, so a
 * chunk carries on where the last one stopped. Replaced tokens keep their outer punctuation and a
 * capital at the start. This state is read and written under the generator's lock.
 */
#include "learn/LearnTextGenerator.h"

#include "model/Unicode.h"
#include "text/Shuffle.h"

#include <algorithm>
#include <numeric>

namespace tavlo {
namespace {

// Per cent of a chunk's tokens that become drill words.
constexpr qsizetype kReplacedShare = 25;
constexpr qsizetype kSmallDrillVocabulary = 27;
constexpr qsizetype kSmallWindow = 8;
constexpr qsizetype kLargestWindow = 16;
constexpr qsizetype kRecentKept = 16;

bool holdsAny(const QString& word, const QSet<QString>& letters)
{
    const QStringList characters = text::graphemes(text::nfc(word.toLower()));
    return std::any_of(characters.begin(), characters.end(),
                       [&](const QString& character) { return letters.contains(character); });
}

// Counts words regardless of case, so "The" and "the" are one; counted as two they would raise the
// quota and the window.
qsizetype differentLowerForms(const QStringList& words)
{
    QSet<QString> forms;
    for (const QString& word : words)
        forms.insert(word.toLower());
    return forms.size();
}

bool allNumbers(const QString& core)
{
    const QStringList characters = text::graphemes(core);
    return std::all_of(characters.begin(), characters.end(), [](const QString& c) { return text::isNumber(c); });
}

bool startsWithCapital(const QString& core)
{
    const QString first = text::graphemePrefix(core, 1);
    return text::isLetter(first) && text::isUppercase(first);
}

}  // namespace

QString LearnTextGenerator::drawPracticeDrillWords(const QString& chunk, const WordListProvider& provider,
                                                   const QString& wordSetId, const QString& languageCode,
                                                   const QSet<QString>& drillLetters, Random& random)
{
    std::lock_guard lock(generatorLock_);
    const std::optional<WordSet> set = provider.wordSet(wordSetId);
    if (!set || WordListProvider::isQuotesSet(*set) || WordListProvider::isMisspelledSet(*set) || drillLetters.isEmpty()
        || set->words.isEmpty())
        return chunk;

    // The filter reads the whole set, so its result is kept until the set id or the letters change
    // or resetForSwitch drops it.
    if (!smartDrillCache_ || smartDrillCache_->wordSetId != wordSetId || smartDrillCache_->letters != drillLetters) {
        QStringList words;
        for (const QString& word : set->words) {
            if (holdsAny(word, drillLetters))
                words.append(word);
        }
        const qsizetype different = differentLowerForms(words);
        smartDrillCache_ = SmartDrillCache{wordSetId, drillLetters, std::move(words), different};
    }
    // A reference into the cache, valid because the lock is held to the end and nothing below
    // replaces the entry.
    const QStringList& drillWords = smartDrillCache_->words;
    if (drillWords.isEmpty())
        return chunk;

    QStringList tokens = chunk.split(QLatin1Char(' '));
    const qsizetype different = smartDrillCache_->differentWords;
    // 50 tokens give 12 words to replace, 3 tokens give 0 and so the minimum of 1; with only 5
    // different drill words the quota is never above 5.
    const qsizetype quota = std::min(std::max<qsizetype>(1, tokens.size() * kReplacedShare / 100), different);

    const auto sameDrill = [&](const auto& field) {
        return field && field->wordSetId == wordSetId && field->letters == drillLetters;
    };
    ShuffleBag bag = sameDrill(practiceDrillBag_) ? practiceDrillBag_->bag : ShuffleBag(drillWords);
    QStringList recent = sameDrill(practiceRecentDrillWords_) ? practiceRecentDrillWords_->words : QStringList();
    QSet<QString> recentSet(recent.begin(), recent.end());
    const qsizetype window = recentDrillWindow(different);

    QList<qsizetype> places(tokens.size());
    std::iota(places.begin(), places.end(), 0);
    text::shufflePrefix(places, quota, random);
    places.resize(quota);
    // The random places go back into reading order, so words are drawn and remembered in the order
    // they are typed.
    std::sort(places.begin(), places.end());

    std::optional<std::pair<qsizetype, QString>> previousPlaced;
    for (const qsizetype place : places) {
        const PunctuationSplit split = splitPunctuation(tokens.at(place));
        // Numbers, bare punctuation and the empty tokens between double spaces stay as they are.
        // Their place is used up, so fewer words than the quota may change.
        if (split.core.isEmpty() || allNumbers(split.core))
            continue;
        if (bag.drawIndex >= bag.remaining.size())
            bag.refill(random);
        QSet<QString> avoid = recentSet;
        if (previousPlaced && previousPlaced->first == place - 1)
            avoid.insert(previousPlaced->second);
        const QString drawn = bag.drawAvoiding(avoid, random).value_or(drillWords.first());
        const QString written =
            startsWithCapital(split.core) ? text::withUpperFirstCharacter(drawn, languageCode) : drawn;
        tokens[place] = split.leading + written + split.trailing;
        previousPlaced = {place, drawn};

        recent.append(drawn);
        recentSet.insert(drawn);
        // A small vocabulary can put a word in the list twice, so the set lets go of it only when
        // its last copy has left.
        while (recent.size() > window) {
            const QString oldest = recent.takeFirst();
            if (!recent.contains(oldest))
                recentSet.remove(oldest);
        }
    }
    if (recent.size() > kRecentKept)
        recent = recent.sliced(recent.size() - kRecentKept);
    practiceRecentDrillWords_ = PracticeRecentDrillWords{wordSetId, drillLetters, std::move(recent)};
    practiceDrillBag_ = PracticeDrillBag{wordSetId, drillLetters, std::move(bag)};
    return tokens.join(QLatin1Char(' '));
}

// Cuts marks off the two ends only: (don't), becomes "(", "don't" and "),", with the inner
// apostrophe kept. A token of marks alone comes back whole as the leading part with an empty core.
LearnTextGenerator::PunctuationSplit LearnTextGenerator::splitPunctuation(const QString& token)
{
    const QSet<QString>& marks = wrapPunctuation();
    const QStringList characters = text::graphemes(token);
    const auto isMark = [&](const QString& c) { return marks.contains(c); };
    const auto coreBegin = std::find_if_not(characters.begin(), characters.end(), isMark);
    if (coreBegin == characters.end())
        return {token, QString(), QString()};
    const auto coreEnd = std::find_if_not(characters.rbegin(), characters.rend(), isMark).base();
    const auto join = [](auto first, auto last) {
        QString text;
        for (; first != last; ++first)
            text += *first;
        return text;
    };
    return {join(characters.begin(), coreBegin), join(coreBegin, coreEnd), join(coreEnd, characters.end())};
}

const QSet<QString>& LearnTextGenerator::wrapPunctuation()
{
    static const QSet<QString> marks{
        QStringLiteral(","), QStringLiteral("."), QStringLiteral("!"),      QStringLiteral("?"),
        QStringLiteral(":"), QStringLiteral(";"), QStringLiteral("\""),     QStringLiteral("'"),
        QStringLiteral("("), QStringLiteral(")"), QStringLiteral("\u00A1"), QStringLiteral("\u00BF"),
    };
    return marks;
}

// 26 different words give a window of 8, 27 give 9, and 48 or more give 16.
qsizetype LearnTextGenerator::recentDrillWindow(qsizetype differentDrillWords)
{
    if (differentDrillWords < kSmallDrillVocabulary)
        return kSmallWindow;
    return std::min(differentDrillWords / 3, kLargestWindow);
}

}  // namespace tavlo
