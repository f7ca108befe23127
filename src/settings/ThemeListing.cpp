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
    std::stable_sort(themes.begin(), themes.end(), [&](ThemeId a, ThemeId b) {
        return collator.compare(shownName(a), shownName(b)) < 0;
    });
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
    const double luminance = 0.299 * rgb.redF() + 0.587 * rgb.greenF() + 0.114 * rgb.blueF();
    return luminance > 0.6 ? QColor::fromRgbF(0, 0, 0, 0.35f) : QColor::fromRgbF(1, 1, 1, 0.4f);
}

}  // namespace tavlo
