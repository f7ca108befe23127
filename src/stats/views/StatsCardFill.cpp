/*
 * Fills the widget with one translucent rounded rectangle and stores only the radius, so a repaint
 * picks up new theme colours.
 */
#include "stats/views/StatsCardFill.h"

#include "kit/KitStyle.h"

#include <QPainter>

namespace tavlo {

StatsCardFill::StatsCardFill(qreal radius, QWidget* parent) : QWidget(parent), radius_(radius) {}

void StatsCardFill::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    kit::fillRounded(painter, rect(), radius_, kit::withAlpha(kit::colors().keyLabel, 0.06));
}

}  // namespace tavlo
