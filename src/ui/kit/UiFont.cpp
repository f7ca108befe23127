/*
 * Builds the fonts the interface draws with, for sizes given in pixels. The named styles pass
 * through system(), which starts from the application font, while monospaced() starts from a
 * family shared by the whole process that setMonospacedFamily() can replace. A font already handed
 * out keeps its family, so the replacement has to come before the fonts are built.
 */
#include "ui/kit/UiFont.h"

#include "settings/ThemeStyle.h"

#include <QApplication>
#include <QFontDatabase>
#include <QPaintDevice>
#include <algorithm>
#include <cmath>

namespace tavlo {
namespace {

// A function-local static, built on first use; empty means the platform's fixed font.
QString& monospacedOverride()
{
    static QString family;
    return family;
}

}  // namespace

QFont UiFont::system(int pixelSize, QFont::Weight weight)
{
    QFont font = QApplication::font();
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

QFont UiFont::systemFractional(qreal pixelSize, QFont::Weight weight, const QPaintDevice& device)
{
    if (pixelSize == std::floor(pixelSize))
        return system(static_cast<int>(pixelSize), weight);
    // QFont takes whole pixels only, so a fraction goes through points: 12.5 px at 96 dpi is 9.375
    // pt. The max keeps a zero dpi from dividing.
    QFont font = QApplication::font();
    font.setPointSizeF(pixelSize * 72.0 / std::max(1, device.logicalDpiY()));
    font.setWeight(weight);
    return font;
}

QFont UiFont::monospaced(int pixelSize, QFont::Weight weight)
{
    QFont font = monospacedOverride().isEmpty() ? QFontDatabase::systemFont(QFontDatabase::FixedFont)
                                                : QFont(monospacedOverride());
    font.setStyleHint(QFont::Monospace);
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

QFont UiFont::style(Style style)
{
    switch (style) {
    case Style::body:
        return system(13);
    case Style::callout:
        return system(12);
    case Style::headline:
        return system(13, QFont::DemiBold);
    case Style::subheadline:
        return system(11);
    case Style::footnote:
    case Style::caption:
        return system(10);
    case Style::title3:
        return system(15);
    }
    return system(13);
}

QFont UiFont::controlLabel()
{
    return controlLabelFont();
}

QFont UiFont::tracked(QFont font, qreal pixels)
{
    font.setLetterSpacing(QFont::AbsoluteSpacing, pixels);
    return font;
}

void UiFont::setMonospacedFamily(const QString& family)
{
    monospacedOverride() = family;
}

}  // namespace tavlo
