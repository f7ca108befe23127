#pragma once

#include "customtext/CustomText.h"
#include "customtext/LibraryListing.h"
#include "model/CardInfoContent.h"
#include "model/WordSet.h"

#include <QList>
#include <QString>
#include <functional>
#include <optional>

namespace tavlo {

class CustomTextStore;
class WordListProvider;

// What the content dropdown derives from the settings, kept apart from the
// widgets so the rules can be checked on their own. GUI thread.

// The visible custom text `selectedWordSetId` names (not deleted, of the
// active profile), if it names one.
std::optional<CustomText> selectedCustomText(const QString& selectedWordSetId, const CustomTextStore& store);

// "name · N%", the name, the display name of the language's set with that
// id, else "Words".
QString contentButtonLabel(const QString& selectedWordSetId, const std::optional<CustomText>& customText,
                           const QList<WordSet>& languageSets);

// A quotes or misspelled set in force, or a custom text present: the four
// add-on switches do not apply.
bool contentAddOnsDisabled(const QString& selectedWordSetId, const WordListProvider& provider, bool customTextPresent);

enum class ContentTextKind { header, row };
// The width of a text in the font the panel draws that kind with.
using ContentTextWidth = std::function<qreal(const QString& text, ContentTextKind kind)>;
// 10 px semibold with 1 px letter spacing for headers, 14 px regular rows.
qreal contentTextWidth(const QString& text, ContentTextKind kind);

struct ContentColumnWidths {
    int wordSet = 0;
    int addToLesson = 0;
    int customTexts = 0;
    bool operator==(const ContentColumnWidths&) const = default;
};
// From the display names of the language's sets and the names of the
// practice texts of the language or of none, in the interface language.
ContentColumnWidths contentColumnWidths(const QStringList& wordSetNames, const QStringList& customTextNames,
                                        const ContentTextWidth& measure = contentTextWidth);

// The information cards of the panel's three sections.
CardInfoContent wordSetInfo(const QList<WordSet>& languageSets);
CardInfoContent addToLessonInfo(const QString& languageCode);
CardInfoContent smartDrillInfo();
// The punctuation marks practised in a typing language.
QString punctuationDescription(const QString& languageCode);

// The localized texts the panel and its cards share (one key, one default).
QString contentNumbersLabel();
QString contentCapitalsLabel();
QString contentPunctuationLabel();
QString contentSmartDrillLabel();
QString contentManageTextsLabel();
QString contentSectionWordSet();
QString contentSectionAddToLesson();
QString contentSectionSmartDrill();
QString contentSectionMyTexts();

}  // namespace tavlo
