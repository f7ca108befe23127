/*
 * Draws the ground and outline of one stage's row and ties the row to two shared states: the
 * selected stage in the view model and the hovered stage in the hover state. Mouse events only
 * write to these states; their change signals then make each row compare its own stage and
 * repaint, so the row losing the mark updates along with the one gaining it.
 */
#include "stats/views/CourseListRowFrame.h"

#include "kit/KitStyle.h"
#include "stats/models/HistoryStores.h"
#include "stats/models/ProfileViewModel.h"

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QPainter>

namespace tavlo {

CourseListRowFrame::CourseListRowFrame(qint64 stage, ProfileViewModel& viewModel, StatsHoverState& hoverState,
                                       QWidget* parent)
    : QAbstractButton(parent), viewModel_(viewModel), hoverState_(hoverState), stage_(stage)
{
    kit::ensureInstalled();
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    content_ = new QHBoxLayout(this);
    content_->setContentsMargins(kOuterPadding + kPaddingX, kPaddingY, kOuterPadding + kPaddingX, kPaddingY);
    content_->setSpacing(kSpacing);
    connect(this, &QAbstractButton::clicked, this, &CourseListRowFrame::select);
    // update has several overloads, so qOverload picks the one without arguments.
    connect(&viewModel_, &ProfileViewModel::learnSelectedStageChanged, this, qOverload<>(&QWidget::update));
    connect(&hoverState_, &StatsHoverState::hoveredStageChanged, this, [this] {
        hoverChanged();
        update();
    });
}

bool CourseListRowFrame::isSelected() const
{
    return viewModel_.learnSelectedStage() == stage_;
}

bool CourseListRowFrame::isHovered() const
{
    return hoverState_.hoveredStage() == stage_;
}

QColor CourseListRowFrame::backgroundColor() const
{
    const ThemeColors colors = kit::colors();
    if (isSelected())
        return colors.rowActive;
    if (isHovered())
        return kit::withAlpha(colors.rowActive, 0.4);
    return Qt::transparent;
}

QColor CourseListRowFrame::outlineColor() const
{
    return isSelected() ? kit::withAlpha(kit::colors().learnAccent, 0.7) : QColor(Qt::transparent);
}

// Parts let the mouse through, so a press on one of them still clicks the row.
void CourseListRowFrame::addPart(QWidget* part, int stretch)
{
    part->setAttribute(Qt::WA_TransparentForMouseEvents);
    content_->addWidget(part, stretch, Qt::AlignVCenter);
}

// Nothing is repainted here; that follows from the model's change signal.
void CourseListRowFrame::select()
{
    if (acceptsSelection())
        viewModel_.setLearnSelectedStage(stage_);
}

void CourseListRowFrame::enterEvent(QEnterEvent* event)
{
    hoverState_.setHoveredStage(stage_);
    QAbstractButton::enterEvent(event);
}

void CourseListRowFrame::leaveEvent(QEvent* event)
{
    // Another row may have taken the hover already; leave it there.
    if (hoverState_.hoveredStage() == stage_)
        hoverState_.setHoveredStage(std::nullopt);
    QAbstractButton::leaveEvent(event);
}

void CourseListRowFrame::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Inset at both sides by kOuterPadding, which the content margins include too, so parts start
    // kPaddingX inside the ground.
    const QRectF ground = QRectF(rect()).adjusted(kOuterPadding, 0, -kOuterPadding, 0);
    kit::fillRounded(painter, ground, kRadius, backgroundColor());
    const QColor outline = outlineColor();
    if (outline.alpha() > 0) {
        painter.setPen(QPen(outline, 1));
        painter.setBrush(Qt::NoBrush);
        // A 1 px pen is centred on its path; moved in by 0.5, a left edge at 8 is drawn from 8 to
        // 9, within the ground.
        painter.drawRoundedRect(ground.adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
    }
}

}  // namespace tavlo
