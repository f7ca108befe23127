/*
 * Shows one course stage as a row and paints its status mark. The child widgets are built once in
 * the constructor; after that each setter stores its new value and calls refresh, which pushes the
 * whole model into them and shows or hides them. refresh begins with hoverChanged, so a new model
 * and a change of hover reach the status icon by the same path. A theme change runs refresh as
 * well, because the label is handed its colours and does not ask for them.
 */
#include "stats/views/CourseStageRowView.h"

#include "kit/Accent.h"
#include "kit/KitStyle.h"
#include "kit/StarRatingView.h"
#include "kit/StatsLabel.h"
#include "kit/SymbolIcons.h"
#include "kit/UiFont.h"
#include "model/Curriculum.h"
#include "settings/ThemeManager.h"
#include "stats/views/CourseRowParts.h"

#include <QHBoxLayout>
#include <QPainter>

namespace tavlo {

StageStatusIcon::StageStatusIcon(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedWidth(20);
}

void StageStatusIcon::setState(qint64 index, bool isCurrent, bool isCompleted, bool isFuture, bool isHovered)
{
    if (index == index_ && isCurrent == current_ && isCompleted == completed_ && isFuture == future_
        && isHovered == hovered_)
        return;
    index_ = index;
    current_ = isCurrent;
    completed_ = isCompleted;
    future_ = isFuture;
    hovered_ = isHovered;
    update();
}

StageStatusIcon::Look StageStatusIcon::look() const
{
    // The order settles overlapping flags: current beats completed, and completed beats future. A
    // stage both current and completed shows the dot, and hover changes nothing unless the stage
    // is completed and not current.
    if (current_)
        return Look::dot;
    if (completed_)
        return hovered_ ? Look::number : Look::checkmark;
    if (future_)
        return Look::dimNumber;
    return Look::ring;
}

void StageStatusIcon::paintEvent(QPaintEvent*)
{
    const ThemeColors colors = kit::colors();
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    const QPointF centre = QRectF(rect()).center();
    // Half of 7 either side of the centre: in a 20 × 12 icon the centre is (10, 6), so the circle
    // spans 6.5 to 13.5 across and 2.5 to 9.5 down.
    const QRectF circle(centre.x() - 3.5, centre.y() - 3.5, 7, 7);
    switch (look()) {
    case Look::dot:
        painter.setPen(Qt::NoPen);
        painter.setBrush(colors.learnAccent);
        painter.drawEllipse(circle);
        break;
    case Look::checkmark:
        SymbolIcons::draw(painter, centre, symbol("checkmark"), 9, SymbolWeight::bold, colors.completedGreen);
        break;
    case Look::number:
    case Look::dimNumber:
        painter.setFont(UiFont::monospaced(10, QFont::Medium));
        painter.setPen(kit::withAlpha(colors.textUntyped, look() == Look::number ? 0.7 : 0.4));
        // The index counts from 0 and the number shown from 1, so index 4 reads "5".
        painter.drawText(rect(), Qt::AlignCenter, numberText());
        break;
    case Look::ring: {
        // The stroke straddles the circle's edge, 0.75 to each side, so the ring measures 8.5
        // across on the outside while the dot stays at 7.
        QPen pen(kit::withAlpha(colors.textUntyped, 0.5), 1.5, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
        pen.setMiterLimit(10);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(circle);
        break;
    }
    }
}

// The base class is initialised before the members, so `model.index` is read before `model` is
// moved into `model_`.
CourseStageRowView::CourseStageRowView(CourseStageRowModel model, ProfileViewModel& viewModel,
                                       StatsHoverState& hoverState, SpeedUnit speedUnit, QWidget* parent)
    : CourseListRowFrame(model.index, viewModel, hoverState, parent), model_(std::move(model)), speedUnit_(speedUnit)
{
    statusIcon_ = new StageStatusIcon;
    addPart(statusIcon_);
    const LessonLabelChips::Look look = labelLook();
    label_ = new LessonLabelChips(model_.index, model_.language, model_.detail, look.chipBorderColor,
                                  look.chipLabelColor, look.fallbackColor, look.fallbackFont);
    addPart(label_);
    content()->addStretch(1);
    figuresLabel_ = new StatsLabel({});
    addPart(figuresLabel_);
    stars_ = new StarRatingView(0, 8, 1);
    stars_->setEmptyColor(kit::colors().textUntyped, 0.35);
    addPart(stars_);
    lock_ = new CourseRowSymbol(
        symbol("lock.fill"), 8, false, [] { return kit::withAlpha(kit::colors().textUntyped, 0.3); }, 0);
    addPart(lock_);
    // The empty-star colour is stored in the stars and is not part of refresh, so it is set again
    // here first.
    connect(&ThemeManager::shared(), &ThemeManager::effectiveThemeIdChanged, this, [this] {
        stars_->setEmptyColor(kit::colors().textUntyped, 0.35);
        refresh();
    });
    // Stars and lock have both been added by now; this first pass hides one of them. hoverChanged
    // is virtual, and in this constructor's body the call already reaches this class's version.
    refresh();
}

void CourseStageRowView::setModel(const CourseStageRowModel& model)
{
    // Pass a model with the index the row was built with: the frame's stage comes from the
    // constructor and is not touched here, while the icon and label follow the new index.
    if (model == model_)
        return;
    model_ = model;
    refresh();
}

void CourseStageRowView::setSpeedUnit(SpeedUnit unit)
{
    if (unit == speedUnit_)
        return;
    speedUnit_ = unit;
    refresh();
}

void CourseStageRowView::hoverChanged()
{
    statusIcon_->setState(model_.index, model_.isCurrent, model_.isCompleted, model_.isFuture, isHovered());
}

// Reads the model and theme as they are at the call, so it has to run again after either changes.
// Being future dims the three colours; being current only makes the fallback font heavier.
LessonLabelChips::Look CourseStageRowView::labelLook() const
{
    const ThemeColors colors = kit::colors();
    const bool future = model_.isFuture;
    return {kit::withAlpha(practiceAccentColor(), future ? 0.2 : 0.55),
            future ? kit::withAlpha(colors.keyLabel, 0.4) : colors.keyLabel,
            future ? kit::withAlpha(colors.textUntyped, 0.5) : colors.textUntyped,
            UiFont::system(12, model_.isCurrent ? QFont::DemiBold : QFont::Medium)};
}

void CourseStageRowView::refresh()
{
    hoverChanged();
    label_->setContent(model_.index, model_.language, model_.detail);
    label_->setLook(labelLook());
    // Hides speed and accuracy together: a best of 0 shows neither, a best of 1 shows the label.
    figuresLabel_->setVisible(model_.bestWpm >= 1);
    StatsLabel::Values values;
    values.wpm = model_.bestWpm;
    values.accuracy = model_.bestAcc;
    values.speedUnit = speedUnit_;
    // A language with groups of up to 4 shows its speed; with 5 or more only the accuracy is left.
    values.showWpm = Curriculum::maxGroupSize(model_.language) < 5;
    figuresLabel_->setValues(values);
    // Stars and lock test the same flag in opposite ways, so a row shows exactly one of them.
    stars_->setVisible(!model_.isFuture);
    stars_->setStars(model_.stars);
    lock_->setVisible(model_.isFuture);
    update();
}

}  // namespace tavlo
