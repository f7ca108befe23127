/*
 * Turns the user's language tags into typing languages and finds the layouts and names to show for
 * a choice. moreLanguages takes a list of suggestions and returns the languages outside it, so it
 * depends on the suggestions being made first. An id that the provider or Language does not know
 * falls back to a substitute value or an empty list.
 */
#include "onboarding/OnboardingKeyboardMatch.h"

#include "keyboard/KeyboardLayoutProvider.h"
#include "platform/LocalizedFormat.h"

#include <QSet>

namespace tavlo::OnboardingKeyboardMatch {

QList<Language> suggestedLanguages(const QStringList& preferredTags)
{
    QList<Language> result;
    QSet<QString> taken;
    for (const QString& tag : preferredTags) {
        const QStringList pieces = tag.split(u'-', Qt::SkipEmptyParts);
        // An empty tag or one made only of dashes has no first piece, and first() must not be
        // called on an empty list.
        if (pieces.isEmpty())
            continue;
        // "uk-UA" gives "uk" and then "ua"; the later pieces play no part.
        QString code = pieces.first().toLower();
        if (code == QLatin1String("uk"))
            code = QStringLiteral("ua");
        else if (code == QLatin1String("el"))
            code = QStringLiteral("gr");
        const auto language = Language::fromRawValue(code);
        // With "en-US" and "en-GB" the second yields the same raw value and is dropped, so the
        // first mention sets the place.
        if (!language || taken.contains(language->rawValue()))
            continue;
        result.append(*language);
        taken.insert(language->rawValue());
    }
    if (!taken.contains(QStringLiteral("en")))
        result.append(Language::en);
    return result;
}

QList<Language> moreLanguages(const QList<Language>& suggested)
{
    QList<Language> result;
    for (const Language& language : Language::allCases()) {
        if (!suggested.contains(language))
            result.append(language);
    }
    return result;
}

QList<LogicalKeyboardLayout> layoutChoices(const KeyboardLayoutProvider& provider, const QString& languageId,
                                           const QString& layoutId, PhysicalLayout physical)
{
    const LogicalKeyboardLayouts matching = provider.layoutsForLanguage(languageId, physical);
    if (!matching.isEmpty())
        return matching;
    // Keeps the current layout on offer when the language has none for this shape; its own
    // language and shape are not checked.
    if (const auto current = provider.logicalLayout(layoutId))
        return {*current};
    return {};
}

QString selectedLayoutName(const KeyboardLayoutProvider& provider, const QString& layoutId)
{
    const auto layout = provider.logicalLayout(layoutId);
    return layout ? layout->name : layoutId;
}

QString previewValue(const QString& languageId, const QString& layoutName, PhysicalLayout physical)
{
    const Language language = Language::fromRawValue(languageId).value_or(Language::en);
    return localizedFormat(QStringLiteral("onboarding.keyboard.a11y.previewValue"), QStringLiteral("%@, %@, %@"),
                           {language.displayName(), layoutName,
                            physical == PhysicalLayout::iso ? QStringLiteral("ISO") : QStringLiteral("ANSI")});
}

}  // namespace tavlo::OnboardingKeyboardMatch
