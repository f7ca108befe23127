/*
 * Works out what the inspector shows for a text: reading progress, language menu, warning lines
 * about skipped words and the key for asking the report again. The functions keep no state and
 * depend on their arguments, the language list and the localized strings.
 */
#include "customtext/CustomTextInspectorRules.h"

#include "model/Language.h"
#include "platform/Localized.h"
#include "platform/LocalizedFormat.h"

#include <algorithm>

namespace tavlo {

double readingFraction(qint64 cursorIndex, qint64 wordCount)
{
    if (wordCount < 1)
        return 0;
    // Converted to double first, as integer division would give 0 for nearly every position.
    // Cursor 50 of 200 words gives 0.25, 250 of 200 gives 1, and a negative cursor gives 0.
    return std::clamp(double(cursorIndex) / double(wordCount), 0.0, 1.0);
}

QString shownLanguage(const std::optional<QString>& languageCode)
{
    if (languageCode && Language::fromRawValue(*languageCode))
        return *languageCode;
    return QString();
}

QList<LanguageMenuItem> languageMenuItems(const QString& shown)
{
    QList<LanguageMenuItem> languages;
    for (const Language& language : Language::allCases())
        languages.append({language.flag() + u' ' + language.displayName(), language.rawValue(), language.flag()});
    // Plain code-point order of the names, as asked; not a collator.
    std::sort(languages.begin(), languages.end(), [](const LanguageMenuItem& a, const LanguageMenuItem& b) {
        // Skips the flag and the space so that names are compared. size() counts UTF-16 units: the
        // German flag takes 4, so its name starts at 5.
        return a.title.mid(a.flag.size() + 1) < b.title.mid(b.flag.size() + 1);
    });
    if (!shown.isEmpty())
        return languages;
    QList<LanguageMenuItem> items{
        {localized(QStringLiteral("customtext.inspector.languageUnknown"), QStringLiteral("Unknown")), QString(),
         QString()}};
    return items + languages;
}

QStringList skippedWarningTexts(const std::optional<CustomTextActions::UntypeableSummary>& report)
{
    if (!report || report->count <= 0)
        return {};
    QStringList lines{localizedFormat(
        QStringLiteral("customtext.inspector.skippedWords"),
        QStringLiteral("%lld words use letters the %@ layout can't type — they'll be skipped while typing."),
        {report->count, report->layoutName})};
    if (!report->examples.isEmpty()) {
        QStringList quoted;
        for (const QString& example : report->examples)
            quoted << QStringLiteral("\u201C") + example + QStringLiteral("\u201D");
        lines << localizedFormat(QStringLiteral("customtext.inspector.skippedExamples"),
                                 QStringLiteral("For example: %@…"), {quoted.join(QStringLiteral(", "))});
    }
    return lines;
}

QString reportKey(const CustomText& text)
{
    // For example "custom_A|120|de"; without a language the last part is empty.
    return text.id + u'|' + QString::number(text.wordCount) + u'|' + text.languageCode.value_or(QString());
}

}  // namespace tavlo
