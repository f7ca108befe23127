#pragma once

#include "kit/UiFont.h"
#include "settings/ThemeId.h"
#include "settings/ThemeManager.h"

#include <QApplication>
#include <QFont>
#include <QImage>
#include <QWidget>

namespace tavlo::test {

// Kit tests draw with pinned fonts and a known theme.
inline void pinKitLook(ThemeId theme = ThemeId::dracula)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(13);
    QApplication::setFont(font);
    UiFont::setMonospacedFamily(QStringLiteral("DejaVu Sans Mono"));
    ThemeManager::shared().setPreviewThemeId(theme);
}

// The widget drawn into an image of the given device pixel ratio.
inline QImage renderAt(QWidget& widget, qreal ratio)
{
    QImage image((QSizeF(widget.size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// The mean lightness (0 to 255) of the widget as it draws itself: light
// and dark looks apart whatever the roles the style reads.
inline double meanLightness(QWidget& widget)
{
    const QImage image = widget.grab().toImage();
    if (image.isNull())
        return -1;
    double sum = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            sum += QColor(image.pixel(x, y)).lightness();
    return sum / (double(image.width()) * image.height());
}

}  // namespace tavlo::test
