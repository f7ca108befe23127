/*
 * Builds the interface's fonts from the application font and the desktop's fixed font, and fits
 * single lines into a given width. The named styles go through system(), so they follow the
 * application font as it is at the time of the call. The monospaced family can be replaced through
 * one shared string, read each time monospaced() runs.
 */
#include "kit/UiFont.h"

#include "settings/ThemeStyle.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPaintDevice>
#include <algorithm>
#include <cmath>

namespace tavlo {
namespace {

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
    QFont font = QApplication::font();
    // Points are 1/72 inch: 12.5 px at 96 DPI is 12.5 * 72 / 96 = 9.375 pt. The DPI is held to at
    // least 1 to avoid dividing by zero.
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

qreal UiFont::fitScale(qreal naturalWidth, qreal width, qreal minScale)
{
    if (naturalWidth <= width || naturalWidth <= 0)
        return 1;
    // A text 200 wide in a room of 150 gets 0.75, or 0.8 when that is `minScale`. The test above
    // leaves only widths over 0 to divide by.
    return std::max(minScale, width / naturalWidth);
}

UiFont::Fit UiFont::fitFont(const QString& text, const QFont& font, qreal width, qreal minScale)
{
    const QFontMetricsF metrics(font);
    Fit fit;
    fit.scale = fitScale(metrics.horizontalAdvance(text), width, minScale);
    // At the smallest scale the room is width / scale in the font's own size.
    fit.text = metrics.elidedText(text, Qt::ElideRight, width / fit.scale);
    return fit;
}

void UiFont::setMonospacedFamily(const QString& family)
{
    monospacedOverride() = family;
}

}  // namespace tavlo
