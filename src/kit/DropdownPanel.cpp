/*
 * Provides building blocks for dropdown panels: a holder that replaces its whole body on request,
 * a tight top-aligned column, and a thin rule with margins. The holder builds its first body in
 * its constructor, so the builder must be ready to run by then.
 */
#include "kit/DropdownPanel.h"

#include "kit/CrispLine.h"
#include "kit/KitStyle.h"

#include <QPainter>
#include <QVBoxLayout>

namespace tavlo {

RebuildingPanel::RebuildingPanel(Builder builder, QWidget* parent)
    : QWidget(parent), builder_(std::move(builder)), layout_(new QVBoxLayout(this))
{
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    layout_->setSizeConstraint(QLayout::SetMinimumSize);
    rebuild();
}

void RebuildingPanel::rebuild()
{
    // The old body leaves the view and the layout at once but is deleted later, so a rebuild may
    // be started from a handler of a widget inside it.
    if (body_) {
        body_->hide();
        layout_->removeWidget(body_);
        body_->deleteLater();
    }
    // The builder must return a widget, which this panel then owns.
    body_ = builder_();
    body_->setParent(this);
    layout_->addWidget(body_);
    // Setting a parent hides a widget, so the new body has to be shown explicitly.
    body_->show();
    updateGeometry();
}

QWidget* panelColumn(QWidget* parent, QVBoxLayout** layout)
{
    auto* widget = new QWidget(parent);
    auto* stack = new QVBoxLayout(widget);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(2);
    stack->setAlignment(Qt::AlignTop);
    *layout = stack;
    return widget;
}

PanelRule::PanelRule(Qt::Orientation orientation, int across, int along, QWidget* parent)
    : QWidget(parent), orientation_(orientation), across_(across), along_(along)
{
    if (orientation == Qt::Vertical) {
        setFixedWidth(1 + 2 * across);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    } else {
        setFixedHeight(1 + 2 * across);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
}

// With across 4 and along 8, a vertical rule 100 high is 9 wide and its line runs from (4, 8), 1
// by 84. A rule shorter than both end margins gets a line of length 0.
QRectF PanelRule::lineRect() const
{
    if (orientation_ == Qt::Vertical)
        return QRectF(across_, along_, 1, std::max(0, height() - 2 * along_));
    return QRectF(along_, across_, std::max(0, width() - 2 * along_), 1);
}

QSize PanelRule::sizeHint() const
{
    return orientation_ == Qt::Vertical ? QSize(1 + 2 * across_, 0) : QSize(0, 1 + 2 * across_);
}

void PanelRule::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    CrispLine::fill(painter, lineRect(), kit::colors().rowActive);
}

}  // namespace tavlo
