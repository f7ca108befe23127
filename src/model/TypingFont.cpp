/*
 * Maps the typing font choices to concrete QFont objects. A choice gives the name of a regular or
 * bold face, the name is looked up in the table of shipped faces, and the entry found there
 * supplies family and weight. A choice without a usable face ends in the system's fixed-width
 * font. font and boldFont take a face from the table as it stands, while nsFont and boldNSFont can
 * also ask a caller's check whether it is installed.
 */
#include "model/TypingFont.h"

#include "platform/Localized.h"

#include <QFontDatabase>
#include <algorithm>

namespace tavlo {

// The reverse of rawValue, found by scanning allCases, so a font left out of that list cannot be
// read back. The match is exact, including letter case.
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
    static const QList<TypingFont> cases{systemMono, jetBrainsMono, firaCode, cascadiaMono, victorMono, openDyslexic};
    return cases;
}

// Drops openDyslexic for the four languages whose letters it lacks and keeps the order of allCases
// otherwise.
QList<TypingFont> TypingFont::availableFonts(Language language)
{
    const bool lacksGlyphs =
        language == Language::gr || language == Language::bg || language == Language::ua || language == Language::ru;
    QList<TypingFont> fonts;
    for (TypingFont font : allCases()) {
        if (!(lacksGlyphs && font == openDyslexic))
            fonts.append(font);
    }
    return fonts;
}

// These texts are what fromRawValue compares against; changing one makes the old text unreadable.
// They also serve as display names for the fonts other than systemMono.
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

// The names are keys into shippedFaces and must match its postScriptName entries letter for
// letter. A name without an entry does not fail loudly: the caller silently gets the system font.
std::optional<QString> TypingFont::regularFaceName() const
{
    switch (case_) {
    case systemMono:
        return std::nullopt;
    case jetBrainsMono:
        return QStringLiteral("JetBrainsMono-Regular");
    case firaCode:
        return QStringLiteral("FiraCode-Regular");
    case cascadiaMono:
        // Cascadia's text weight is its Light.
        return QStringLiteral("CascadiaMono-Light");
    case victorMono:
        return QStringLiteral("VictorMono-Regular");
    case openDyslexic:
        return QStringLiteral("OpenDyslexicMono-Regular");
    }
    return std::nullopt;
}

// None has two meanings for the callers: systemMono takes its bold from the system font, and
// openDyslexic reuses its regular face. Three of the fonts use a semi-bold face as their bold.
std::optional<QString> TypingFont::boldFaceName() const
{
    switch (case_) {
    case systemMono:
    case openDyslexic:
        return std::nullopt;
    case jetBrainsMono:
        return QStringLiteral("JetBrainsMono-Bold");
    case firaCode:
        return QStringLiteral("FiraCode-SemiBold");
    case cascadiaMono:
        return QStringLiteral("CascadiaMono-SemiBold");
    case victorMono:
        return QStringLiteral("VictorMono-SemiBold");
    }
    return std::nullopt;
}

// Joins a face name to the family and weight that QFont needs. The two can differ widely:
// "CascadiaMono-Light" is requested as family "Cascadia Code Light".
const QList<TypingFontFace>& TypingFont::shippedFaces()
{
    // Families as the shipped files name them: the Cascadia files are
    // Cascadia Code (the same letters; one-character cells form no
    // ligatures), and the web-font weights each carry a family of their own.
    static const QList<TypingFontFace> faces{
        {QStringLiteral("JetBrainsMono-Regular"), QStringLiteral("JetBrains Mono"), QFont::Normal,
         QStringLiteral(":/fonts/JetBrainsMono-Regular.ttf")},
        {QStringLiteral("JetBrainsMono-Bold"), QStringLiteral("JetBrains Mono"), QFont::Bold,
         QStringLiteral(":/fonts/JetBrainsMono-Bold.ttf")},
        {QStringLiteral("FiraCode-Regular"), QStringLiteral("Fira Code"), QFont::Normal,
         QStringLiteral(":/fonts/FiraCode-Regular.ttf")},
        {QStringLiteral("FiraCode-SemiBold"), QStringLiteral("Fira Code"), QFont::DemiBold,
         QStringLiteral(":/fonts/FiraCode-SemiBold.ttf")},
        {QStringLiteral("CascadiaMono-Light"), QStringLiteral("Cascadia Code Light"), QFont::Light,
         QStringLiteral(":/fonts/CascadiaCode-Light.ttf")},
        {QStringLiteral("CascadiaMono-SemiBold"), QStringLiteral("Cascadia Code SemiBold"), QFont::DemiBold,
         QStringLiteral(":/fonts/CascadiaCode-SemiBold.ttf")},
        {QStringLiteral("VictorMono-Regular"), QStringLiteral("Victor Mono"), QFont::Normal,
         QStringLiteral(":/fonts/VictorMono-Regular.ttf")},
        {QStringLiteral("VictorMono-SemiBold"), QStringLiteral("Victor Mono SemiBold"), QFont::DemiBold,
         QStringLiteral(":/fonts/VictorMono-SemiBold.ttf")},
        {QStringLiteral("OpenDyslexicMono-Regular"), QStringLiteral("OpenDyslexicMono"), QFont::Normal,
         QStringLiteral(":/fonts/OpenDyslexicMono-Regular.otf")},
    };
    return faces;
}

// The pointer refers to an entry of the static table, which is not changed after it is built, so
// callers may keep it. Null means the name is not in the table.
const TypingFontFace* TypingFont::shippedFace(const QString& postScriptName)
{
    for (const TypingFontFace& face : shippedFaces()) {
        if (face.postScriptName == postScriptName)
            return &face;
    }
    return nullptr;
}

QFont TypingFont::systemMonospaced(int pixelSize, QFont::Weight weight)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

// Asks for an upright style of exactly this weight, as the family's presence alone is not enough:
// a family with just Bold and Light Italic fails for both Normal and Light.
bool TypingFont::isInstalled(const QString& family, QFont::Weight weight)
{
    if (!QFontDatabase::hasFamily(family))
        return false;
    const QStringList styles = QFontDatabase::styles(family);
    return std::any_of(styles.cbegin(), styles.cend(), [&](const QString& style) {
        return QFontDatabase::weight(family, style) == weight && !QFontDatabase::italic(family, style);
    });
}

namespace {

// Builds a request by family name; if that family is not available, Qt substitutes another font
// without an error.
QFont namedFace(const TypingFontFace& face, int pixelSize)
{
    QFont font(face.family);
    font.setPixelSize(pixelSize);
    font.setWeight(face.weight);
    return font;
}

// The font of a face by name; a name outside the table is no face at all.
std::optional<QFont> faceFont(const std::optional<QString>& name, int pixelSize,
                              TypingFont::InstalledCheck installed = nullptr)
{
    if (!name)
        return std::nullopt;
    const TypingFontFace* face = TypingFont::shippedFace(*name);
    // With no check passed, a face in the table counts as usable.
    if (!face || (installed && !installed(face->family, face->weight)))
        return std::nullopt;
    return namedFace(*face, pixelSize);
}

}  // namespace

// The argument of value_or is evaluated even when the face is found, so the system font is looked
// up on each call.
QFont TypingFont::font(int pixelSize) const
{
    return faceFont(regularFaceName(), pixelSize).value_or(systemMonospaced(pixelSize, QFont::Normal));
}

QFont TypingFont::boldFont(int pixelSize) const
{
    if (case_ == systemMono)
        return systemMonospaced(pixelSize, QFont::DemiBold);
    // Must come before the lookup below: this font has no bold face name, so it would otherwise
    // turn into the system font in bold text.
    if (case_ == openDyslexic)
        return font(pixelSize);
    return faceFont(boldFaceName(), pixelSize).value_or(systemMonospaced(pixelSize, QFont::DemiBold));
}

// Like font, but a face that `installed` refuses is replaced by the system font at normal weight.
QFont TypingFont::nsFont(int pixelSize, InstalledCheck installed) const
{
    return faceFont(regularFaceName(), pixelSize, installed).value_or(systemMonospaced(pixelSize, QFont::Normal));
}

// Falls back differently from boldFont: when the bold face is refused, the regular face of the
// same font is tried before the system font, so the letter shapes stay the same at the cost of the
// weight.
QFont TypingFont::boldNSFont(int pixelSize, InstalledCheck installed) const
{
    // Without this case systemMono, having no face names, would fall through to nsFont and lose
    // its bold weight.
    if (case_ == systemMono)
        return systemMonospaced(pixelSize, QFont::DemiBold);
    if (auto bold = faceFont(boldFaceName(), pixelSize, installed))
        return *bold;
    return nsFont(pixelSize, installed);
}

}  // namespace tavlo
