// Texts of the learn course's final test and advanced phases.
#include "text/WordListProvider.h"

#include "keyboard/CharacterResolver.h"
#include "learn/Curriculum.h"
#include "text/PracticeShared.h"

namespace tavlo {
namespace {

constexpr qsizetype kWordCount = 100;
constexpr qsizetype kQuotationCount = 10;
constexpr double kNumberRate = 0.3;
constexpr double kPhaseCapitalRate = 0.5;
constexpr int kShortestSentence = 4;
constexpr int kLongestSentence = 10;
const QString kGerman = QStringLiteral("de");

// The frame both texts share: the language's "_1k" set, ten quotations from
// a quotes set or `shape` over drawn words, the fallback sentence for a set
// that is missing or empty, the typeable filter last.
template <typename Shape>
QString stageText(WordListProvider& provider, const QString& languageCode,
                  const std::optional<QSet<QString>>& typeable, Random& random, const Shape& shape)
{
    const QString identifier = languageCode + QLatin1String("_1k");
    const auto sets = provider.snapshot();
    const auto set = sets->byId.constFind(identifier);
    QString text;
    if (set == sets->byId.cend() || set->words.isEmpty()) {
        qCCritical(lcGeneration, "Word set %s not found, using fallback", qUtf8Printable(identifier));
        text = WordListProvider::learnFallbackSentence();
    } else if (set->type == QLatin1String("quotes")) {
        text = provider.drawWords(identifier, kQuotationCount, random).join(QStringLiteral("\u200B "));
    } else {
        QStringList words = provider.drawWords(identifier, kWordCount, random);
        shape(words);
        text = words.join(QLatin1Char(' '));
    }
    return typeable ? CharacterResolver::filterTypeableWords(text, *typeable) : text;
}

}  // namespace

const QString& WordListProvider::learnFallbackSentence()
{
    static const QString sentence = QStringLiteral(
        "the quick brown fox jumps over the lazy dog and then continues to type more words for practice until the "
        "fingers grow strong");
    return sentence;
}

QString WordListProvider::finalTestText(const QString& languageCode, const std::optional<QSet<QString>>& typeable,
                                        Random& random)
{
    return stageText(*this, languageCode, typeable, random, [&](QStringList& words) {
        insertNumbers(words, kNumberRate, random);
        addPunctuation(words, languageCode, true, typeable, kShortestSentence, kLongestSentence, random);
        if (languageCode == kGerman)
            capitalizeGermanNouns(words);
    });
}

QString WordListProvider::phaseText(const QString& languageCode, const std::optional<QSet<QString>>& typeable,
                                    qint64 groupIndex, Random& random)
{
    return stageText(*this, languageCode, typeable, random, [&](QStringList& words) {
        switch (groupIndex) {
        case Curriculum::capitalsStage:
            if (languageCode == kGerman) {
                capitalizeGermanNouns(words);
            } else {
                capitalizeAtRate(words, languageCode, kPhaseCapitalRate);
                if (!words.isEmpty())
                    words[0] = capitalizeFirst(words[0], languageCode);
            }
            break;
        case Curriculum::capitalsStage + 1:
            addBasicPunctuationDrill(words, languageCode, typeable, random);
            break;
        case Curriculum::capitalsStage + 2:
            addQuoteDrill(words, languageCode, random);
            break;
        case Curriculum::capitalsStage + 3:
            addAdvancedSymbolDrill(words, languageCode, random);
            break;
        case Curriculum::numbersStage:
            insertNumbers(words, kNumberRate, random);
            break;
        default:
            break;
        }
    });
}

}  // namespace tavlo
