#pragma once

#include "model/Language.h"

#include <QList>
#include <QString>
#include <optional>

namespace tavlo {

// The typeface of the typing text. The settings store the raw value.
class TypingFont {
public:
    enum Case { systemMono, jetBrainsMono, firaCode, cascadiaMono, victorMono, openDyslexic };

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

private:
    Case case_;
};

}  // namespace tavlo
