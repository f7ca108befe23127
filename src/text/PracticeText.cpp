// Practice texts: the shaping order of a practice session and the frame
// shared with the learn stage texts.
#include "text/WordListProvider.h"

#include "text/PracticeShared.h"

namespace tavlo {
namespace {

constexpr qsizetype kWordCount = 100;
constexpr qsizetype kQuotationCount = 10;
// insertNumbers turns 0.3 into steps of 3 or 4 words (1 / 0.3 rounds to 3).
constexpr double kNumberRate = 0.3;
constexpr double kCapitalRate = 0.15;
constexpr int kShortestSentence = 4;
constexpr int kLongestSentence = 10;

}  // namespace

// Numbers go in first because insertNumbers replaces whole words and would wipe out marks already
// attached. German nouns come after punctuation, as capitalizeGermanWord skips the marks around a
// word.
void WordListProvider::shapePracticeWords(QStringList& words, const QString& languageCode, PracticeExtras extras,
                                          const std::optional<QSet<QString>>& typeable, Random& random)
{
    if (extras.numbers)
        insertNumbers(words, kNumberRate, random);
    if (extras.punctuation)
        addPunctuation(words, languageCode, extras.capitals, typeable, kShortestSentence, kLongestSentence, random);
    if (!extras.capitals)
        return;
    if (languageCode == QLatin1String("de")) {
        capitalizeGermanNouns(words);
    } else if (!extras.punctuation) {
        // With punctuation, capitals come from the sentence starts alone.
        capitalizeAtRate(words, languageCode, kCapitalRate);
        // A rate of 0.15 first falls on the seventh word, so the opening word is raised
        // separately.
        if (!words.isEmpty())
            words[0] = capitalizeFirst(words[0], languageCode);
    }
}

QString WordListProvider::practiceText(const QString& identifier, const QString& languageCode, PracticeExtras extras,
                                       const std::optional<QSet<QString>>& typeable, Random& random)
{
    return shapedSetText(
        identifier, [&](QStringList& words) { shapePracticeWords(words, languageCode, extras, typeable, random); },
        random);
}

// Shapes only ordinary word sets. Quotation sets come out as drawn, so the extras do not reach
// them, and are joined by a zero-width space and a space, which sets the gap between two
// quotations apart from a plain space. A missing or empty set gives the fallback sentence, also
// unshaped.
QString WordListProvider::shapedSetText(const QString& identifier, const std::function<void(QStringList&)>& shape,
                                        Random& random)
{
    const std::optional<WordSet> set = wordSet(identifier);
    if (!set || set->words.isEmpty()) {
        qCCritical(lcGeneration, "Word set %s not found, using fallback", qUtf8Printable(identifier));
        return learnFallbackSentence();
    }
    if (isQuotesSet(*set))
        return drawWords(identifier, kQuotationCount, random).join(QStringLiteral("\u200B "));
    QStringList words = drawWords(identifier, kWordCount, random);
    shape(words);
    return words.join(QLatin1Char(' '));
}

}  // namespace tavlo
