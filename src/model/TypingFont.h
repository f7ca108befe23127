#pragma once

#include "model/Language.h"

#include <QFont>
#include <QList>
#include <QString>
#include <optional>

namespace tavlo {

// One face of a typing font that ships with the app: how the font database
// knows it (the family the file carries and its weight) and its file in
// ":/fonts/".
struct TypingFontFace {
    QString postScriptName;
    QString family;
    QFont::Weight weight;
    QString resourcePath;
};

// The typeface of the typing text. The settings store the raw value.
//
// The faces come at a size in logical pixels. `font` and `boldFont` ask for
// the face by name and leave a missing face to the font database's own
// matching; `nsFont` and `boldNSFont` fall back to the system's monospaced
// font when the face is not installed, so what is measured always exists.
class TypingFont {
public:
    enum Case { systemMono, jetBrainsMono, firaCode, cascadiaMono, victorMono, openDyslexic };

    // Whether the font database holds `family` at `weight`.
    using InstalledCheck = bool (*)(const QString& family, QFont::Weight weight);

    constexpr TypingFont(Case c) : case_(c) {}
    constexpr operator Case() const { return case_; }

    // Exact match of a raw value (case and spaces included).
    static std::optional<TypingFont> fromRawValue(const QString& rawValue);
    static const QList<TypingFont>& allCases();
    // All six in declaration order, except OpenDyslexic for the languages
    // whose letters it lacks (gr, bg, ua, ru).
    static QList<TypingFont> availableFonts(Language language);

    QString rawValue() const;
    // The name in the status bar's font menu.
    QString displayName() const;

    // The PostScript names of the regular and bold faces; none for the
    // system font, and no bold face for OpenDyslexic.
    std::optional<QString> regularFaceName() const;
    std::optional<QString> boldFaceName() const;

    QFont font(int pixelSize) const;
    // OpenDyslexic has no bold face: its bold is its regular font.
    QFont boldFont(int pixelSize) const;
    // The face to measure with: the regular face when installed, else the
    // system's monospaced font.
    QFont nsFont(int pixelSize, InstalledCheck installed = isInstalled) const;
    // The bold face when installed, else the regular face when installed,
    // else the system's monospaced font at regular weight.
    QFont boldNSFont(int pixelSize, InstalledCheck installed = isInstalled) const;

    // Every face that ships with the app, by PostScript name.
    static const QList<TypingFontFace>& shippedFaces();
    static const TypingFontFace* shippedFace(const QString& postScriptName);
    // The system's monospaced font at a size and weight.
    static QFont systemMonospaced(int pixelSize, QFont::Weight weight);
    // Whether a non-italic style of `family` has `weight` in the font
    // database.
    static bool isInstalled(const QString& family, QFont::Weight weight);

private:
    Case case_;
};

}  // namespace tavlo
