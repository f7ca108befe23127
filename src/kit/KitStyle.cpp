#include "kit/KitStyle.h"

#include "kit/Accent.h"
#include "kit/KitAccessibility.h"
#include "settings/LocalizationManager.h"
#include "settings/ThemeManager.h"

#include <QApplication>
#include <QPainter>
#include <QWidget>

namespace tavlo::kit {

ThemeColors colors()
{
    return ThemeManager::shared().effectiveThemeId().colors();
}

QColor withAlpha(QColor color, qreal alpha)
{
    color.setAlphaF(static_cast<float>(color.alphaF() * alpha));
    return color;
}

void fillRounded(QPainter& painter, const QRectF& rect, qreal radius, const QColor& color)
{
    if (color.alpha() == 0)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawRoundedRect(rect, radius, radius);
    painter.restore();
}

void focusRing(QPainter& painter, const QRectF& rect, qreal radius)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Accent::color(), 2));
    painter.drawRoundedRect(rect.adjusted(1, 1, -1, -1), std::max<qreal>(0, radius - 1),
                            std::max<qreal>(0, radius - 1));
    painter.restore();
}

void ensureInstalled()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    // Colours are read at paint time, so one repaint of every window is all
    // a theme change needs; popups are top-level windows too.
    QObject::connect(&ThemeManager::shared(), &ThemeManager::effectiveThemeIdChanged, qApp, [] {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (window->isVisible())
                window->update();
        }
    });
    // Fixed texts are looked up at paint time; sizes that hold them are
    // measured again.
    QObject::connect(&LocalizationManager::shared(), &LocalizationManager::updateCounterChanged, qApp, [] {
        for (QWidget* widget : QApplication::allWidgets()) {
            widget->updateGeometry();
            widget->update();
        }
    });
    installKitAccessibility();
}

}  // namespace tavlo::kit
