#pragma once

#include "settings/ThemeColors.h"
#include "settings/ThemeId.h"

#include <QColor>
#include <QList>
#include <QLocale>
#include <QString>
#include <array>

namespace tavlo {

// What the themes tab shows of each theme. Pure functions; any thread.
namespace ThemeListing {

// The raw value without a leading "Tavlo " (name and blank): "Tavlo Rosé"
// shows as "Rosé", "Tavlo" stays "Tavlo".
QString shownName(ThemeId theme);

// The selectable themes sorted by shown name the way a file browser sorts
// names in `locale`: case-insensitive, digit runs by their value.
QList<ThemeId> sortedThemes(const QLocale& locale);
// sortedThemes of the user's locale, built once and kept for the process.
const QList<ThemeId>& listedThemes();

// A row's five swatches, left to right: window background, untyped text,
// cursor, active accent, learn accent.
std::array<QColor, 5> swatchColors(const ThemeColors& colors);

// The thin border that stands out against a swatch of `color`: black at
// 35 % above a luminance (0.299 r + 0.587 g + 0.114 b, sRGB) of 0.6, white
// at 40 % at or below it. An invalid colour is judged as mid grey.
QColor swatchBorderColor(const QColor& color);

}  // namespace ThemeListing

}  // namespace tavlo
