#include "model/TypingFont.h"

#include "platform/Localized.h"

namespace tavlo {

std::optional<TypingFont> TypingFont::fromRawValue(const QString& rawValue)
{
    for (TypingFont font : allCases()) {
        if (font.rawValue() == rawValue)
            return font;
    }
    return std::nullopt;
}

const QList<TypingFont>& TypingFont::allCases()
{
    static const QList<TypingFont> cases{systemMono, jetBrainsMono, firaCode,
                                         cascadiaMono, victorMono, openDyslexic};
    return cases;
}

QList<TypingFont> TypingFont::availableFonts(Language language)
{
    const bool lacksGlyphs = language == Language::gr || language == Language::bg
                             || language == Language::ua || language == Language::ru;
    QList<TypingFont> fonts;
    for (TypingFont font : allCases()) {
        if (!(lacksGlyphs && font == openDyslexic))
            fonts.append(font);
    }
    return fonts;
}

QString TypingFont::rawValue() const
{
    switch (case_) {
    case systemMono:
        return QStringLiteral("System Mono");
    case jetBrainsMono:
        return QStringLiteral("JetBrains Mono");
    case firaCode:
        return QStringLiteral("Fira Code");
    case cascadiaMono:
        return QStringLiteral("Cascadia Mono");
    case victorMono:
        return QStringLiteral("Victor Mono");
    case openDyslexic:
        return QStringLiteral("OpenDyslexic");
    }
    return {};
}

QString TypingFont::displayName() const
{
    if (case_ == systemMono)
        return localized(QStringLiteral("statusbar.font.systemMono"), QStringLiteral("System Mono"));
    return rawValue();
}

}  // namespace tavlo
