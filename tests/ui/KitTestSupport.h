#pragma once

#include "settings/ThemeId.h"
#include "settings/ThemeManager.h"
#include "ui/kit/UiFont.h"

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

}  // namespace tavlo::test
