#include "customtext/LibraryListing.h"

#include "customtext/CustomTextStore.h"
#include "model/Language.h"
#include "platform/Localized.h"
#include "platform/LocalizedFormat.h"

#include <algorithm>
#include <cmath>

namespace tavlo {

int readingProgressPercent(qint64 cursorIndex, qint64 wordCount)
{
    if (wordCount <= 0)
        return 0;
    // Per cent first, so a half per cent is exact before rounding.
    const double percent = std::min(100.0, static_cast<double>(cursorIndex) * 100.0 / static_cast<double>(wordCount));
    return static_cast<int>(std::round(std::max(0.0, percent)));
}

QList<CustomText> filteredTexts(const QList<CustomText>& visibleEntries,
                                const std::optional<QSet<QString>>& searchMatchIds)
{
    if (!searchMatchIds)
        return visibleEntries;
    QList<CustomText> matches;
    for (const CustomText& text : visibleEntries)
        if (searchMatchIds->contains(text.id))
            matches.append(text);
    return matches;
}

std::optional<QList<LanguageGroup>> groupedTexts(const QList<CustomText>& texts)
{
    QList<LanguageGroup> groups;
    for (const CustomText& text : texts) {
        const QString key = text.languageCode.value_or(QString());
        auto group = std::find_if(groups.begin(), groups.end(), [&](const LanguageGroup& g) { return g.id == key; });
        if (group == groups.end())
            groups.append({key, {text}});
        else
            group->texts.append(text);
    }
    if (groups.size() < 2)
        return std::nullopt;
    return groups;
}

QString groupTitle(const QString& sectionId)
{
    const std::optional<Language> language = Language::fromRawValue(sectionId);
    if (!language)
        return localized(QStringLiteral("customtext.sidebar.otherLanguage"), QStringLiteral("Other"));
    return language->flag() + QLatin1Char(' ') + language->displayName().toUpper();
}

QString wordsCaption(const CustomText& text, const QLocale& locale)
{
    const QString count = locale.toString(text.wordCount);
    if (text.wordCount < CustomTextStore::kMinimumWords)
        return localizedFormat(QStringLiteral("customtext.row.wordsDraft"),
                               QStringLiteral("%@ words — needs %lld to type"),
                               {count, CustomTextStore::kMinimumWords});
    if (text.cursorIndex <= 0)
        return localizedFormat(QStringLiteral("customtext.row.words"), QStringLiteral("%@ words"), {count});
    return localizedFormat(QStringLiteral("customtext.row.wordsProgress"), QStringLiteral("%@ words · %lld%%"),
                           {count, readingProgressPercent(text.cursorIndex, text.wordCount)});
}

}  // namespace tavlo
