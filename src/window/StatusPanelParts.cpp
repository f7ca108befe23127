/*
 * Paints the separators, symbols and text of the status panels, and fades whole widgets. The parts
 * ask for colours while painting, so a theme change needs a repaint and no stored colour to be
 * updated. The fade functions keep no record of their own: the opacity lives in the widget's
 * graphics effect, and a widget without one counts as fully opaque.
 */
#include "window/StatusPanelParts.h"

#include "kit/CrispLine.h"
#include "kit/KitStyle.h"
#include "kit/SymbolIcons.h"
#include "kit/UiFont.h"
#include "settings/ThemeColors.h"

#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <cmath>

namespace tavlo::statuspanel {
namespace {

class Rule final : public QWidget {
public:
    Rule(Qt::Orientation orientation, QWidget* parent) : QWidget(parent), orientation_(orientation)
    {
        if (orientation == Qt::Horizontal)
            setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        else
            setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    }
    // The thickness includes the clear space: 6 + 1 + 6 = 13 across, and 4 + 1 + 4 = 9 as the
    // smallest upright size.
    QSize sizeHint() const override { return orientation_ == Qt::Horizontal ? QSize(1, 13) : QSize(1, 9); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // At a height of 40 the upright line starts at 4 and is 32 long, ending at 36. Below 8 the
        // max() gives an empty line instead of a negative length.
        const QRectF line =
            orientation_ == Qt::Horizontal ? QRectF(0, 6, width(), 1) : QRectF(0, 4, 1, std::max(0, height() - 8));
        painter.fillRect(line, kit::colors().rowActive);
    }

private:
    Qt::Orientation orientation_;
};

QFont rowFont()
{
    return UiFont::controlLabel();
}

}  // namespace

QWidget* rule(Qt::Orientation orientation, QWidget* parent)
{
    return new Rule(orientation, parent);
}

Glyph::Glyph(QString name, qreal px, ColorRole role, qreal frameWidth, QWidget* parent)
    : QWidget(parent), name_(std::move(name)), px_(px), role_(role), frameWidth_(frameWidth)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Clicks on the symbol pass to the widget beneath it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void Glyph::setOpacity(qreal opacity)
{
    if (opacity == opacity_)
        return;
    opacity_ = opacity;
    update();
}

QSize Glyph::sizeHint() const
{
    return {static_cast<int>(std::ceil(frameWidth_)), static_cast<int>(std::ceil(px_ * SymbolIcons::kMargin))};
}

void Glyph::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setOpacity(opacity_);
    // role_ is a pointer to a ThemeColors member, so it picks its colour from whatever theme is
    // current at this paint.
    SymbolIcons::draw(painter, QRectF(rect()).center(), name_, px_, SymbolWeight::regular, kit::colors().*role_);
}

RowText::RowText(QString text, QWidget* parent) : QWidget(parent), text_(std::move(text))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize RowText::sizeHint() const
{
    // Must measure with the font paintEvent() uses, or the fixed-size widget would cut the text.
    // Rounding up keeps the last fraction of a pixel.
    const QFontMetricsF metrics(rowFont());
    return {static_cast<int>(std::ceil(metrics.horizontalAdvance(text_))),
            static_cast<int>(std::ceil(metrics.height()))};
}

void RowText::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setFont(rowFont());
    painter.setPen(kit::colors().textUntyped);
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, text_);
}

void setOpacity(QWidget* widget, qreal opacity)
{
    if (opacity >= 1) {
        // Qt deletes the effect that is replaced here, so don't hold a pointer to it across calls.
        widget->setGraphicsEffect(nullptr);
        return;
    }
    // Reuses the effect from the previous step of a fade. If there is none, or one of another
    // kind, a new one is installed and the widget takes ownership.
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(widget->graphicsEffect());
    if (!effect) {
        effect = new QGraphicsOpacityEffect(widget);
        widget->setGraphicsEffect(effect);
    }
    effect->setOpacity(opacity);
}

qreal opacityOf(const QWidget* widget)
{
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(widget->graphicsEffect());
    return effect ? effect->opacity() : 1.0;
}

}  // namespace tavlo::statuspanel
