#pragma once

#include "settings/ThemeColors.h"

namespace tavlo {

// A colour theme. Only the default theme exists so far; the other themes,
// their palettes and the per-profile choice join it with the themes tab.
class ThemeId {
public:
    enum Case { dracula };

    constexpr ThemeId(Case c) : case_(c) {}
    constexpr operator Case() const { return case_; }

    // Built once per theme on first use; each call returns a copy.
    ThemeColors colors() const;

private:
    Case case_;
};

// The process-wide theme state. The committed theme starts as dracula.
class ThemeManager {
public:
    static ThemeManager& shared();

    ThemeId committedThemeId() const { return committed_; }
    // The previewed theme when one is set, else the committed one.
    ThemeId effectiveThemeId() const { return committed_; }

private:
    ThemeManager() = default;
    ThemeId committed_ = ThemeId::dracula;
};

}  // namespace tavlo
