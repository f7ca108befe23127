// Texts of the learn course's final test and advanced phases.
#include "text/WordListProvider.h"

#include "keyboard/CharacterResolver.h"
#include "model/Curriculum.h"

namespace tavlo {
namespace {

constexpr double kLearnNumberRate = 0.3;
constexpr double kPhaseCapitalRate = 0.5;
const QString kGerman = QStringLiteral("de");

// A text of the language's "_1k" set, filtered when a typeable set is given.
QString stageText(WordListProvider& provider, const QString& languageCode, const std::optional<QSet<QString>>& typeable,
                  Random& random, const std::function<void(QStringList&)>& shape)
{
    // The code "de" reads the set "de_1k". The shape function edits the word list before it is
    // joined into the text.
    const QString text = provider.shapedSetText(languageCode + QLatin1String("_1k"), shape, random);
    // Filtering comes after shaping, so the digits, marks and capitals that shaping added are
    // checked against the typeable set as well.
    return typeable ? CharacterResolver::filterTypeableWords(text, *typeable) : text;
}

}  // namespace

const QString& WordListProvider::learnFallbackSentence()
{
    // Built on the first call and kept for the whole run, so the returned reference stays valid.
    static const QString sentence = QStringLiteral(
        "the quick brown fox jumps over the lazy dog and then continues to type more words for practice until the "
        "fingers grow strong");
    return sentence;
}

QString WordListProvider::finalTestText(const QString& languageCode, const std::optional<QSet<QString>>& typeable,
                                        Random& random)
{
    // A practice text with every extra on.
    return stageText(*this, languageCode, typeable, random, [&](QStringList& words) {
        shapePracticeWords(words, languageCode, {.numbers = true, .punctuation = true, .capitals = true}, typeable,
                           random);
    });
}

QString WordListProvider::phaseText(const QString& languageCode, const std::optional<QSet<QString>>& typeable,
                                    qint64 groupIndex, Random& random)
{
    // The group index picks one kind of shaping. The lambda captures by reference, so it must not
    // be kept beyond this call.
    return stageText(*this, languageCode, typeable, random, [&](QStringList& words) {
        switch (groupIndex) {
        case Curriculum::capitalsStage:
            // German capitals follow the nouns; the other languages have words capitalised at a
            // fixed rate.
            if (languageCode == kGerman) {
                capitalizeGermanNouns(words);
            } else {
                capitalizeAtRate(words, languageCode, kPhaseCapitalRate);
                // The first word is capitalised whatever the rate picked. The test for an empty
                // list guards the access to words[0].
                if (!words.isEmpty())
                    words[0] = capitalizeFirst(words[0], languageCode);
            }
            break;
        // This and the next two cases are counted from capitalsStage, so the order of the stages
        // in Curriculum must match the order of the drills here.
        case Curriculum::capitalsStage + 1:
            addBasicPunctuationDrill(words, languageCode, typeable, random);
            break;
        case Curriculum::capitalsStage + 2:
            // The quote and symbol drills are not given the typeable set; only the filter in
            // stageText takes out what the layout cannot type.
            addQuoteDrill(words, languageCode, random);
            break;
        case Curriculum::capitalsStage + 3:
            addAdvancedSymbolDrill(words, languageCode, random);
            break;
        case Curriculum::numbersStage:
            insertNumbers(words, kLearnNumberRate, random);
            break;
        // Any other index leaves the words unshaped, as plain text of the set.
        default:
            break;
        }
    });
}

}  // namespace tavlo
