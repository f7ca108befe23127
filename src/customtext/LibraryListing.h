#pragma once

#include "customtext/CustomText.h"

#include <QList>
#include <QLocale>
#include <QSet>
#include <QString>
#include <optional>

namespace tavlo {

// What the library window's sidebar lists, as pure rules over the store's
// visible entries and the search's matches. Any thread.

// cursorIndex / wordCount capped at 1, as a whole per cent (halves away from
// zero); 0 for no words.
int readingProgressPercent(qint64 cursorIndex, qint64 wordCount);

// The texts of one language section, in list order; `id` is the language
// code, "" for texts without one.
struct LanguageGroup {
    QString id;
    QList<CustomText> texts;
};

// All texts while no search is in force, else only the matches, in the
// order given.
QList<CustomText> filteredTexts(const QList<CustomText>& visibleEntries,
                                const std::optional<QSet<QString>>& searchMatchIds);

// One section per language key in order of first appearance; none (a flat
// list) for fewer than two keys.
std::optional<QList<LanguageGroup>> groupedTexts(const QList<CustomText>& texts);

// "🇩🇪 GERMAN" in an English interface; "Other" for "" and any code that
// names none of the typing languages.
QString groupTitle(const QString& sectionId);

// "N words — needs 50 to type" under 50 words, "N words" at the beginning,
// else "N words · P%"; N grouped by `locale`.
QString wordsCaption(const CustomText& text, const QLocale& locale = QLocale());

}  // namespace tavlo
