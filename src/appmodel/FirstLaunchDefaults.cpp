/*
 * Picks the starting language, layout, keyboard shape and speed unit from a few facts about the
 * machine. The language is settled first, by the input source, then the preferred tags, then the
 * region, then a fallback; layout and speed unit follow from it. The keyboard shape is decided
 * apart from the language. The lookup tables are built once, on first use, and only read
 * afterwards.
 */
#include "appmodel/FirstLaunchDefaults.h"

#include "keyboard/KeyboardLayoutProvider.h"
#include "model/Language.h"

#include <QHash>
#include <QSet>

namespace tavlo {
namespace {

// Subtags the system reports under another code than the typing language's.
QString aliased(const QString& subtag)
{
    // Expects a lower-case subtag: the tag "uk-UA" arrives here as "uk" and leaves as "ua", the
    // code the other tables use.
    if (subtag == QLatin1String("uk"))
        return QStringLiteral("ua");
    if (subtag == QLatin1String("el"))
        return QStringLiteral("gr");
    return subtag;
}

bool isCpmLanguage(const QString& code)
{
    return code == QLatin1String("de") || code == QLatin1String("ru") || code == QLatin1String("ua")
           || code == QLatin1String("bg");
}

// Maps an upper-case region to one language code. It is consulted only when neither the input
// source nor a preferred tag gave a supported language.
const QHash<QString, QString>& regionLanguages()
{
    static const QHash<QString, QString> table = [] {
        const struct {
            const char* language;
            const char* regions;
        } groups[] = {
            {"ua", "UA"},
            {"ru", "RU BY KZ"},
            {"de", "DE AT CH LI"},
            {"pt", "BR PT"},
            {"es", "ES MX AR CO PE CL VE EC GT CU BO DO HN PY SV NI CR PA UY PR"},
            {"fr", "FR BE LU MC"},
            {"it", "IT SM VA"},
            {"nl", "NL"},
            {"sv", "SE"},
            {"no", "NO"},
            {"da", "DK"},
            {"fi", "FI"},
            {"pl", "PL"},
            {"cs", "CZ"},
            {"sk", "SK"},
            {"hu", "HU"},
            {"ro", "RO MD"},
            {"bg", "BG"},
            {"tr", "TR"},
            {"gr", "GR CY"},
        };
        QHash<QString, QString> map;
        for (const auto& group : groups) {
            const QString language = QString::fromLatin1(group.language);
            // "RU BY KZ" becomes three entries that all give "ru". A region may stand in one group
            // only, since a second insert would replace the first.
            for (const QString& region : QString::fromLatin1(group.regions).split(QLatin1Char(' ')))
                map.insert(region, language);
        }
        return map;
    }();
    return table;
}

const QSet<QString>& isoRegions()
{
    static const QSet<QString> regions = [] {
        const QStringList list =
            QStringLiteral("GB IE FR DE IT ES PT NL BE LU AT CH LI MC SM VA MT CY SE NO DK FI IS PL CZ SK HU RO "
                           "BG GR TR EE LV LT SI HR RS BA MK AL ME XK MD UA RU BY KZ AM AZ GE UZ KG TJ TM IL EG "
                           "MA TN DZ")
                .split(QLatin1Char(' '));
        return QSet<QString>(list.begin(), list.end());
    }();
    return regions;
}

}  // namespace

FirstLaunchDefaults resolveFirstLaunchDefaults(const QStringList& preferredLanguages,
                                               const std::optional<QString>& regionCode,
                                               const QStringList& supportedLanguageCodes,
                                               std::optional<PhysicalLayout> detectedPhysicalLayout,
                                               const std::optional<QString>& inputSourceLanguage,
                                               const std::optional<QString>& inputSourceLayoutId)
{
    FirstLaunchDefaults result;
    // Both region tables hold upper-case codes, so "de" has to become "DE" before it is looked up.
    const std::optional<QString> region = regionCode ? std::optional<QString>(regionCode->toUpper()) : std::nullopt;

    // A detected shape wins over the region. Without one, "DE" gives iso, while "US" or no region
    // gives ansi.
    if (detectedPhysicalLayout)
        result.physicalLayout = *detectedPhysicalLayout;
    else
        result.physicalLayout = region && isoRegions().contains(*region) ? PhysicalLayout::iso : PhysicalLayout::ansi;

    std::optional<QString> language;
    // An input source whose language is not supported is passed over whole: its layout is dropped
    // too, so language and layout cannot come from different sources.
    if (inputSourceLanguage && supportedLanguageCodes.contains(*inputSourceLanguage)) {
        language = *inputSourceLanguage;
        // A source that names a language names its layout too; should it
        // not, the language's own default is the layout.
        result.layoutId = inputSourceLayoutId && !inputSourceLayoutId->isEmpty()
                              ? *inputSourceLayoutId
                              : KeyboardLayoutProvider::defaultLayoutId(*language);
    } else {
        for (const QString& tag : preferredLanguages) {
            // Only the first part of a tag counts, so "de-CH" is looked up as "de". Empty parts
            // are skipped, and an empty tag leaves no parts, which would make first() invalid.
            const QStringList parts = tag.split(QLatin1Char('-'), Qt::SkipEmptyParts);
            if (parts.isEmpty())
                continue;
            const QString code = aliased(parts.first().toLower());
            if (supportedLanguageCodes.contains(code)) {
                language = code;
                break;
            }
        }
        // With the tags "ja-JP" and the region "CH", and only "de" of these supported, the loop
        // finds nothing and the region gives "de".
        if (!language && region) {
            const auto it = regionLanguages().constFind(*region);
            if (it != regionLanguages().constEnd() && supportedLanguageCodes.contains(*it))
                language = *it;
        }
        if (!language) {
            // An empty list also ends in "en", which keeps first() below from being called on an
            // empty list.
            if (supportedLanguageCodes.contains(QStringLiteral("en")) || supportedLanguageCodes.isEmpty())
                language = QStringLiteral("en");
            else
                language = supportedLanguageCodes.first();
        }
        result.layoutId = KeyboardLayoutProvider::defaultLayoutId(*language);
    }
    // Every path above has set the language by now, so the dereference holds.
    result.language = *language;
    result.speedUnit = isCpmLanguage(result.language) ? SpeedUnit::cpm : SpeedUnit::wpm;
    return result;
}

QStringList supportedLanguageCodes()
{
    QStringList codes;
    // The order matters: the first code is the fallback when "en" is not among them.
    for (const Language& language : Language::allCases())
        codes << language.rawValue();
    return codes;
}

FirstLaunchDefaults resolveFirstLaunchDefaults(const FirstLaunchInputs& inputs)
{
    return resolveFirstLaunchDefaults(inputs.preferredLanguages, inputs.regionCode, supportedLanguageCodes(),
                                      inputs.detectedPhysicalLayout, inputs.inputSourceLanguage,
                                      inputs.inputSourceLayoutId);
}

}  // namespace tavlo
