/*
 * Works out how release notes appear to the reader: which language, which text, which media
 * address, which entries and which section symbol. The overloads without a code look up the
 * current language and pass it to those that take one, which hold the actual rules. Media
 * addresses are built on the build's endpoint, checked once per process, or on a placeholder base
 * when there is none.
 */
#include "whatsnew/ReleaseNotes.h"

#include "AppConfig.h"
#include "platform/SystemLocale.h"
#include "settings/LocalizationManager.h"
#include "settings/LocalizedText.h"

namespace tavlo {

namespace {

// A reserved top-level name: an address under it never resolves.
const QString kPlaceholderMediaBase = QStringLiteral("https://media.invalid/whatsnew/tavlo/");

// Per Unicode scalar, so a letter outside ASCII is dropped whole, never in
// halves of a surrogate pair.
QString keepAddressCharacters(const QString& text)
{
    // Slashes and spaces go too, so the result stays one path segment: "2.0 beta/1" becomes
    // "2.0beta1".
    QString kept;
    for (const char32_t c : text.toUcs4()) {
        const bool allowed = (c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z') || (c >= U'0' && c <= U'9')
                             || c == U'.' || c == U'_' || c == U'-';
        if (allowed)
            kept.append(QChar(static_cast<char16_t>(c)));
    }
    return kept;
}

}  // namespace

QString whatsNewLanguageCode()
{
    const LangState state = LangState::current();
    // A code that is set wins without being compared with the supported ones.
    if (state.code && !state.code->isEmpty())
        return *state.code;
    for (const QString& tag : SystemLocale::preferredLanguages()) {
        // "pt-BR" is looked up as "pt". A tag that is not carried is skipped, and the next
        // preferred one gets its turn.
        const QString part = tag.section(QLatin1Char('-'), 0, 0).toLower();
        if (part == QLatin1String("en") || LocalizationManager::supportedCodes().contains(part))
            return part;
    }
    return QStringLiteral("en");
}

QString LocalizedString::resolvedText() const
{
    return resolvedText(whatsNewLanguageCode());
}

QString LocalizedString::resolvedText(const QString& code) const
{
    // The entry's presence decides, not its content: an empty text under the code is returned and
    // stops the fallback.
    if (const auto it = translations.constFind(code); it != translations.cend())
        return *it;
    // Applies to the exact code only; "uk-UA" goes straight on to "en".
    if (code == QLatin1String("uk")) {
        if (const auto it = translations.constFind(QStringLiteral("ua")); it != translations.cend())
            return *it;
    }
    if (const auto it = translations.constFind(QStringLiteral("en")); it != translations.cend())
        return *it;
    return translations.isEmpty() ? QString() : translations.first();
}

std::optional<QString> whatsNewMediaBaseFor(const QString& endpoint)
{
    const QUrl url(endpoint, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative() || url.scheme() != QLatin1String("https") || url.host().isEmpty())
        return std::nullopt;
    QString base = url.toString();
    // Endpoints ending in "/media" and "/media/" give the same base. The result must end in a
    // slash too, since forRelease() appends the version directly to it.
    if (!base.endsWith(QLatin1Char('/')))
        base.append(QLatin1Char('/'));
    return base + QStringLiteral("whatsnew/tavlo/");
}

std::optional<QString> configuredWhatsNewMediaBase()
{
    // Worked out on the first call and kept for the life of the process.
    static const std::optional<QString> base = whatsNewMediaBaseFor(QString::fromUtf8(AppConfig::whatsNewMediaBase));
    return base;
}

QString whatsNewMediaBase()
{
    return configuredWhatsNewMediaBase().value_or(kPlaceholderMediaBase);
}

ReleaseMedia ReleaseMedia::forRelease(const QString& version, const QString& name, Kind kind,
                                      const std::optional<QString>& base)
{
    const QString root = base.value_or(whatsNewMediaBase());
    const QString extension = kind == Kind::video ? QStringLiteral("mp4") : QStringLiteral("png");
    // Version "1.2.0" and name "board view" as an image end in "1.2.0/boardview.png".
    const QString text = root + keepAddressCharacters(version) + QLatin1Char('/') + keepAddressCharacters(name)
                         + QLatin1Char('.') + extension;
    QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative())
        url = QUrl(root + QStringLiteral("missing"));
    return ReleaseMedia{url, kind};
}

bool ReleaseItem::isVisibleInCurrentLanguage() const
{
    return isVisibleInCurrentLanguage(whatsNewLanguageCode());
}

bool ReleaseItem::isVisibleInCurrentLanguage(const QString& code) const
{
    if (!onlyForLanguages)
        return true;
    for (const QString& allowed : *onlyForLanguages) {
        // The added "-" keeps "en" from matching "eng". A listed "pt" covers "pt-BR", but a listed
        // "pt-BR" does not cover "pt", and case counts.
        if (code == allowed || code.startsWith(allowed + QLatin1Char('-')))
            return true;
    }
    return false;
}

QString ReleaseSection::symbolName() const
{
    return symbolName(title);
}

QString ReleaseSection::symbolName(const QString& title)
{
    // The whole title must match, so "Bug Fixes" gives "ant" while "Fixes in 2.0" falls through to
    // the default.
    const QString lowered = title.toLower();
    if (lowered == QLatin1String("new") || lowered == QLatin1String("new features"))
        return QStringLiteral("sparkles");
    if (lowered == QLatin1String("improvements") || lowered == QLatin1String("enhancements"))
        return QStringLiteral("leaf.fill");
    if (lowered == QLatin1String("fixes") || lowered == QLatin1String("bug fixes"))
        return QStringLiteral("ant");
    if (lowered == QLatin1String("changes"))
        return QStringLiteral("arrow.triangle.2.circlepath");
    if (lowered == QLatin1String("removed") || lowered == QLatin1String("deprecated"))
        return QStringLiteral("minus.circle");
    if (lowered == QLatin1String("security"))
        return QStringLiteral("lock.shield");
    if (lowered == QLatin1String("performance"))
        return QStringLiteral("gauge.with.dots.needle.bottom.50percent");
    return QStringLiteral("circle.fill");
}

}  // namespace tavlo
