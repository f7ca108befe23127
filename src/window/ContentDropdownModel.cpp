/*
 * Works out what the content dropdown displays, without building a widget: the button label, the
 * column widths, the info cards and whether the add-ons are off. The functions keep no state and
 * take the selection, word sets and texts from the caller. Labels and headings come from one
 * function each, shared by the width calculation and the info cards, so a measured text is the
 * text on show. Texts are looked up at each call, so a caller must ask again after the interface
 * language changes.
 */
#include "window/ContentDropdownModel.h"

#include "customtext/CustomTextStore.h"
#include "kit/KitStyle.h"
#include "kit/UiFont.h"
#include "platform/Localized.h"
#include "text/WordListProvider.h"

#include <QFontMetricsF>
#include <algorithm>
#include <cmath>

namespace tavlo {

namespace {

// Pixels added to the measured text for everything else in a heading, a menu row or a switch row.
// They have to follow the real row layouts: if a row gets wider parts and its margin here stays,
// its label is cut short.
constexpr int kHeaderMargin = 46;
constexpr int kMenuRowMargin = 72;
constexpr int kToggleRowMargin = 116;
// Limits for the finished column width. The lower one keeps short names from making a sliver, the
// upper one keeps a single long name from stretching the panel.
constexpr int kMinColumn = 150;
constexpr int kMaxColumn = 320;
constexpr int kMinCustomColumn = 170;
constexpr int kCustomColumnExtra = 8;

QColor variantColor()
{
    // A function and not a constant, so each card takes the colour of the palette in force when it
    // is built.
    return kit::withAlpha(kit::colors().textUntyped, 0.85);
}

CardInfoContent::Variant variant(const QString& label, const QString& description,
                                 std::optional<QString> icon = std::nullopt)
{
    return {label, variantColor(), description, std::move(icon)};
}

}  // namespace

std::optional<CustomText> selectedCustomText(const QString& selectedWordSetId, const CustomTextStore& store)
{
    // The prefix alone decides: any other id counts as a word set and the store isn't asked.
    if (!selectedWordSetId.startsWith(QStringLiteral("custom_")))
        return std::nullopt;
    return store.entry(selectedWordSetId);
}

QString contentButtonLabel(const QString& selectedWordSetId, const std::optional<CustomText>& customText,
                           const QList<WordSet>& languageSets)
{
    if (customText) {
        // Progress shows only for a text that remembers its position and has words, so the
        // percentage is never worked out against a count of zero. A text "Notes" at 40 percent
        // reads "Notes · 40%"; the last percent sign in the pattern has no digit after it and
        // stays literal.
        if (customText->rememberPosition && customText->wordCount > 0)
            return QStringLiteral("%1 \u00B7 %2%")
                .arg(customText->name)
                .arg(readingProgressPercent(customText->cursorIndex, customText->wordCount));
        return customText->name;
    }
    // The id may be missing from the list, for example while the sets are still being loaded; the
    // button then shows the general word below instead of an empty label.
    for (const WordSet& set : languageSets)
        if (set.id() == selectedWordSetId)
            return set.displayName();
    return localized(QStringLiteral("toolbar.content.wordsDefault"), QStringLiteral("Words"));
}

bool contentAddOnsDisabled(const QString& selectedWordSetId, const WordListProvider& provider, bool customTextPresent)
{
    // One reason is enough: a custom text, a quotes set or a misspelled set. The caller passes in
    // whether the text exists, so a custom id whose text can't be found doesn't count as a text
    // here.
    return customTextPresent || provider.isQuotesWordSet(selectedWordSetId)
           || provider.isMisspelledWordSet(selectedWordSetId);
}

qreal contentTextWidth(const QString& text, ContentTextKind kind)
{
    // Has to be the font the row is drawn with, or the columns come out too narrow or too wide.
    // Switch rows draw their label at the same size 14; headings are small, semi-bold and
    // letter-spaced.
    const QFont font = kind == ContentTextKind::header ? UiFont::tracked(UiFont::system(10, QFont::DemiBold), 1.0)
                                                       : UiFont::system(14);
    return QFontMetricsF(font).horizontalAdvance(text);
}

ContentColumnWidths contentColumnWidths(const QStringList& wordSetNames, const QStringList& customTextNames,
                                        const ContentTextWidth& measure)
{
    const auto width = [&](const QString& text, ContentTextKind kind, int margin) {
        // Rounds up before adding the margin: a menu row text of 80.3 gives 81 + 72 = 153.
        // Rounding down could leave the text a fraction short of room and cut it.
        return static_cast<int>(std::ceil(measure(text, kind))) + margin;
    };
    const auto header = [&](const QString& title) { return width(title, ContentTextKind::header, kHeaderMargin); };

    ContentColumnWidths widths;
    // Starts from the heading, so an empty list of sets still gives a usable width.
    int wordSet = header(contentSectionWordSet());
    for (const QString& name : wordSetNames)
        wordSet = std::max(wordSet, width(name, ContentTextKind::row, kMenuRowMargin));
    // A longest name of 100 gives 172. One of 40 gives 112 and is raised to 150, and one of 300
    // gives 372 and is held at 320.
    widths.wordSet = std::clamp(wordSet, kMinColumn, kMaxColumn);

    // This column has two headings, and either may be the widest text in some translation.
    int addToLesson = std::max(header(contentSectionAddToLesson()), header(contentSectionSmartDrill()));
    for (const QString& label :
         {contentNumbersLabel(), contentCapitalsLabel(), contentPunctuationLabel(), contentSmartDrillLabel()})
        addToLesson = std::max(addToLesson, width(label, ContentTextKind::row, kToggleRowMargin));
    widths.addToLesson = std::clamp(addToLesson, kMinColumn, kMaxColumn);

    // The library row is measured along with the heading because it doesn't depend on the list of
    // texts.
    int custom = std::max(header(contentSectionMyTexts()),
                          width(contentManageTextsLabel(), ContentTextKind::row, kMenuRowMargin));
    for (const QString& name : customTextNames)
        custom = std::max(custom, width(name, ContentTextKind::row, kMenuRowMargin));
    // The extra is added before the limits apply, so it can't push the column past the maximum: a
    // name of 100 gives 172 + 8 = 180, one of 300 gives 380 and ends at 320.
    widths.customTexts = std::clamp(custom + kCustomColumnExtra, kMinCustomColumn, kMaxColumn);
    return widths;
}

CardInfoContent wordSetInfo(const QList<WordSet>& languageSets)
{
    CardInfoContent card;
    card.title = localized(QStringLiteral("toolbar.info.wordSet.title"), QStringLiteral("Word Set"));
    card.description = localized(QStringLiteral("toolbar.info.wordSet.description"),
                                 QStringLiteral("Choose which words appear in your typing session. Larger sets add "
                                                "rarer words for a bigger challenge."));
    // The line on frequency sets is added for every language, even with an empty list; the next
    // two depend on the sets passed in.
    card.variants.append(
        variant(localized(QStringLiteral("toolbar.info.wordSet.frequency.label"), QStringLiteral("Top 200–5K/10K")),
                localized(QStringLiteral("toolbar.info.wordSet.frequency.description"),
                          QStringLiteral("the most common words, ordered from most to least used"))));
    // Quotes and misspelled words are explained only if the language has such a set, so the card
    // doesn't describe a choice that the column lacks.
    const bool hasQuotes = std::any_of(languageSets.begin(), languageSets.end(), WordListProvider::isQuotesSet);
    const bool hasMisspelled = std::any_of(languageSets.begin(), languageSets.end(), WordListProvider::isMisspelledSet);
    if (hasQuotes)
        card.variants.append(
            variant(localized(QStringLiteral("toolbar.info.wordSet.quotes.label"), QStringLiteral("Quotes")),
                    localized(QStringLiteral("toolbar.info.wordSet.quotes.description"),
                              QStringLiteral("real sentences from movies or books"))));
    if (hasMisspelled)
        card.variants.append(
            variant(localized(QStringLiteral("toolbar.info.wordSet.misspelled.label"), QStringLiteral("Misspelled")),
                    localized(QStringLiteral("toolbar.info.wordSet.misspelled.description"),
                              QStringLiteral("commonly misspelled words to train accuracy"))));
    return card;
}

CardInfoContent addToLessonInfo(const QString& languageCode)
{
    CardInfoContent card;
    card.title = localized(QStringLiteral("toolbar.info.addToLesson.title"), QStringLiteral("Add to the Lesson"));
    card.description = localized(QStringLiteral("toolbar.info.addToLesson.description"),
                                 QStringLiteral("Mix extra character types into your word set. They’re spread "
                                                "evenly through the text.\n\nThis is turned off for special sets, "
                                                "such as the English Misspelled set."));
    // Same order and same label functions as the switch rows, so each explanation can be matched
    // to its switch. Only the punctuation line depends on the typing language.
    card.variants = {
        variant(contentNumbersLabel(),
                localized(QStringLiteral("toolbar.info.addToLesson.numbers.description"),
                          QStringLiteral("years, prices, codes (2024, $15, 3.14)")),
                QStringLiteral("number")),
        variant(contentCapitalsLabel(),
                localized(QStringLiteral("toolbar.info.addToLesson.capitals.description"),
                          QStringLiteral("random words start with Shift")),
                QStringLiteral("textformat.abc")),
        variant(contentPunctuationLabel(), punctuationDescription(languageCode), QStringLiteral("textformat")),
    };
    return card;
}

// Has no variants, as there is a single switch to explain. The percentages are plain words in the
// text and aren't read from the drill's own settings, so a change there must be repeated here and
// in the translations.
CardInfoContent smartDrillInfo()
{
    CardInfoContent card;
    card.title = localized(QStringLiteral("toolbar.info.smartDrill.title"), QStringLiteral("Smart Drill"));
    card.description = localized(
        QStringLiteral("toolbar.info.smartDrill.description"),
        QStringLiteral("Smart Drill watches how accurately you type each letter. When some letters drop below 93% "
                       "accuracy, about 25% of words are swapped for words that use those weak letters, so you get "
                       "extra practice.\n\nThis is turned off for special sets, such as the English Misspelled "
                       "set."));
    return card;
}

QString punctuationDescription(const QString& languageCode)
{
    // Picks by typing language, while localized() supplies the wording. The codes are compared
    // exactly, so "EN" or a language not listed gets the general text at the end.
    if (languageCode == QLatin1String("en"))
        return localized(QStringLiteral("toolbar.info.punctuation.en"),
                         QStringLiteral(". , ? ! ; : \" ' ( ) - and contractions"));
    if (languageCode == QLatin1String("es"))
        return localized(QStringLiteral("toolbar.info.punctuation.es"), QStringLiteral(". , ¿? ¡! ; : \" ( ) -"));
    if (languageCode == QLatin1String("fr"))
        return localized(QStringLiteral("toolbar.info.punctuation.fr"),
                         QStringLiteral(". , ? ! ; : \" ( ) - with French spacing"));
    if (languageCode == QLatin1String("gr"))
        return localized(QStringLiteral("toolbar.info.punctuation.gr"),
                         QStringLiteral(". , ; (= question mark) : \" ( ) -"));
    return localized(QStringLiteral("toolbar.info.punctuation.default"), QStringLiteral(". , ? ! ; : \" ( ) -"));
}

// This and the next three labels serve both the switch rows and the width calculation; a longer
// translation therefore widens the column by itself, up to the maximum.
QString contentNumbersLabel()
{
    return localized(QStringLiteral("toolbar.content.numbers"), QStringLiteral("Numbers"));
}

QString contentCapitalsLabel()
{
    return localized(QStringLiteral("toolbar.content.capitals"), QStringLiteral("Capitals"));
}

QString contentPunctuationLabel()
{
    return localized(QStringLiteral("toolbar.content.punctuation"), QStringLiteral("Punctuation"));
}

QString contentSmartDrillLabel()
{
    return localized(QStringLiteral("toolbar.content.smartDrill"), QStringLiteral("Smart Drill"));
}

QString contentManageTextsLabel()
{
    return localized(QStringLiteral("toolbar.content.manageTexts"), QStringLiteral("Open Library…"));
}

// The fallback headings are written in capitals here and measured as they stand, so a heading
// changed to capitals only when drawn would be wider than its measured width.
QString contentSectionWordSet()
{
    return localized(QStringLiteral("toolbar.section.wordSet"), QStringLiteral("WORD SET"));
}

QString contentSectionAddToLesson()
{
    return localized(QStringLiteral("toolbar.section.addToLesson"), QStringLiteral("ADD TO THE LESSON"));
}

QString contentSectionSmartDrill()
{
    return localized(QStringLiteral("toolbar.section.smartDrill"), QStringLiteral("SMART DRILL"));
}

QString contentSectionMyTexts()
{
    return localized(QStringLiteral("toolbar.section.myTexts"), QStringLiteral("CUSTOM TEXTS"));
}

}  // namespace tavlo
