#include "settings/ThemeListing.h"

#include <QCollator>
#include <algorithm>

namespace tavlo {

QString ThemeListing::shownName(ThemeId theme)
{
    static const QString prefix = QStringLiteral("Tavlo ");
    const QString raw = theme.rawValue();
    return raw.startsWith(prefix) ? raw.mid(prefix.size()) : raw;
}

QList<ThemeId> ThemeListing::sortedThemes(const QLocale& locale)
{
    QCollator collator(locale);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(true);
    QList<ThemeId> themes = ThemeId::selectableCases();
    std::stable_sort(themes.begin(), themes.end(),
                     [&](ThemeId a, ThemeId b) { return collator.compare(shownName(a), shownName(b)) < 0; });
    return themes;
}

const QList<ThemeId>& ThemeListing::listedThemes()
{
    // A function-local static: built once, safely from any thread.
    static const QList<ThemeId> themes = sortedThemes(QLocale::system());
    return themes;
}

std::array<QColor, 5> ThemeListing::swatchColors(const ThemeColors& colors)
{
    return {colors.windowBackground, colors.textUntyped, colors.cursor, colors.accentActive, colors.learnAccent};
}

QColor ThemeListing::swatchBorderColor(const QColor& color)
{
    const QColor rgb = color.isValid() ? color.toRgb() : QColor::fromRgbF(0.5f, 0.5f, 0.5f);
    // In double from the stored 16-bit components: QColor's float
    // accessors put a grey of 0.6 a little above it.
    const QRgba64 c = rgb.rgba64();
    const double luminance = (0.299 * c.red() + 0.587 * c.green() + 0.114 * c.blue()) / 65535.0;
    // Rounding must not push a luminance of exactly 0.6 over the line; one
    // step of a stored component moves it by far more.
    constexpr double kThreshold = 0.6 + 1e-9;
    return luminance > kThreshold ? QColor::fromRgbF(0, 0, 0, 0.35f) : QColor::fromRgbF(1, 1, 1, 0.4f);
}

}  // namespace tavlo
