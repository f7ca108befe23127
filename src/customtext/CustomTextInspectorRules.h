#pragma once

#include "customtext/CustomText.h"
#include "customtext/CustomTextActions.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace tavlo {

// What the library window's inspector shows, as pure rules. Any thread but
// where noted.

// cursor / words capped at 1; 0 below one word.
double readingFraction(qint64 cursorIndex, qint64 wordCount);

// The code when it is one of the typing languages; otherwise "" (shown as
// "Unknown").
QString shownLanguage(const std::optional<QString>& languageCode);

struct LanguageMenuItem {
    QString title;  // "🇩🇪 German", or "Unknown"
    QString code;   // "" for Unknown
    QString flag;   // empty for Unknown
    bool operator==(const LanguageMenuItem&) const = default;
};
// "Unknown" first only while `shown` is "", then every typing language by
// display name in code-point order. Display names are those of the
// interface language in force.
QList<LanguageMenuItem> languageMenuItems(const QString& shown);

// The warning's lines: the count with the layout, and the examples line
// when there are examples. Empty when there is nothing to warn about.
QStringList skippedWarningTexts(const std::optional<CustomTextActions::UntypeableSummary>& report);

// Changes with the text, its word count and its language: the report is
// asked again for each new key.
QString reportKey(const CustomText& text);

}  // namespace tavlo
