#pragma once

#include "settings/ThemeColors.h"

#include <QHashFunctions>
#include <QList>
#include <QString>
#include <optional>

namespace tavlo {

// A colour theme. The raw value is stored per profile and is also the
// theme's shown name (never translated).
class ThemeId {
public:
    enum Case {
        tavlo,
        tavloRose,
        tavloRoseLight,
        tavloMatcha,
        macchiato,
        frappe,
        latte,
        ayu,
        dracula,
        everforest,
        gruvbox,
        kanagawa,
        nord,
        rosePine,
        solarized,
        tokyoNight,
    };

    constexpr ThemeId(Case c) : case_(c) {}
    constexpr operator Case() const { return case_; }

    // Exact match of a raw value (case, accents and spaces included).
    static std::optional<ThemeId> fromRawValue(const QString& rawValue);
    static const QList<ThemeId>& allCases();
    // The twelve offered for choice, in case order. The other four stay
    // valid values: a stored choice of one is restored and drawn.
    static const QList<ThemeId>& selectableCases();

    QString rawValue() const;
    QString id() const { return rawValue(); }

    // A copy of the theme's palette. Each palette is built once, on the first
    // call for its theme, from any thread; later calls only copy.
    ThemeColors colors() const;

    // How many palettes this process has built so far.
    static int paletteBuildCount();

private:
    Case case_;
};

inline size_t qHash(ThemeId id, size_t seed = 0)
{
    return ::qHash(static_cast<int>(ThemeId::Case(id)), seed);
}

}  // namespace tavlo
