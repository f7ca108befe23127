#pragma once

#include <QFont>

class QPaintDevice;

namespace tavlo {

// The interface's fonts, sized in pixels. The system font is the
// application font; the monospaced one the desktop's fixed font (tests and
// tavlo-shot pin both). "Rounded" designs are the system font.
namespace UiFont {

enum class Style { body, callout, headline, subheadline, footnote, caption, title3 };

QFont system(int pixelSize, QFont::Weight weight = QFont::Normal);
QFont monospaced(int pixelSize, QFont::Weight weight = QFont::Normal);
// A system font whose size need not be a whole pixel (12.5): setPixelSize
// takes whole pixels, so a fractional size goes in points for the logical
// DPI of `device`. Qt 6.4's font matching still rounds the size it renders
// to a whole pixel (12.5 draws as 13).
QFont systemFractional(qreal pixelSize, QFont::Weight weight, const QPaintDevice& device);
// body 13, callout 12, headline 13 semibold, subheadline 11, footnote and
// caption 10, title3 15.
QFont style(Style style);
// 14 px regular: popover rows and dropdown labels.
QFont controlLabel();
// Letter spacing in pixels, added after every character.
QFont tracked(QFont font, qreal pixels);

// One line of `text` in `font` fitted into `width`: drawn at `scale` (1 when
// it fits, else down to `minScale`), and `text` cut with "…" when even
// `minScale` is too large. `fitScale` is the scale step alone.
struct Fit {
    qreal scale = 1;
    QString text;
};
qreal fitScale(qreal naturalWidth, qreal width, qreal minScale);
Fit fitFont(const QString& text, const QFont& font, qreal width, qreal minScale);

// Replaces the monospaced family (tests, tavlo-shot); empty restores the
// desktop's.
void setMonospacedFamily(const QString& family);

}  // namespace UiFont

}  // namespace tavlo
