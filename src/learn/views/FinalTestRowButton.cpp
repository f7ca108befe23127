/*
 * Feeds one set of FinalTestRowValues into a picker row. setValues is the single path for changes:
 * it stores the values, restyles the title and hands the figures to applyCommon, while
 * accessibleValue answers from the stored copy.
 */
#include "learn/views/FinalTestRowButton.h"

#include "kit/KitStyle.h"
#include "kit/UiFont.h"
#include "learn/views/LessonPickerParts.h"

#include <QHBoxLayout>

namespace tavlo {

FinalTestRowButton::FinalTestRowButton(const FinalTestRowValues& values, QWidget* parent,
                                       const PickerRowServices& services)
    : PickerRowButton(parent, services)
{
    title_ = new PickerText(
        UiFont::system(13, QFont::Medium),
        [this] { return kit::withAlpha(kit::colors().textUntyped, values_.isLocked ? 0.75 : 1.0); }, this);
    nameSlot()->addWidget(title_, 0, Qt::AlignVCenter);
    // Every part differs from a default-made row's.
    values_.isActive = !values.isActive;
    // The flipped isActive makes the equality test in setValues fail, so the first fill runs even
    // for values equal to a default-made row's.
    setValues(values);
}

void FinalTestRowButton::setValues(const FinalTestRowValues& values)
{
    if (values == values_)
        return;
    values_ = values;
    title_->setText(LessonPicker::finalTestTitle());
    title_->setFont(UiFont::system(13, values.isActive ? QFont::DemiBold : QFont::Medium));
    // The title's colour closure reads values_.isLocked, so a change of the lock alone needs this
    // repaint.
    title_->update();
    // The Final Test's figures are never marked as below a goal.
    applyCommon(LessonPicker::finalTestRowIcon(values), QString(), values.mission.bestWpm, values.mission.bestAccuracy,
                false, false, values.stars, values.starShakeAmount,
                LessonPicker::rowBackground(values.isHighlighted, values.isActive), values.isActive);
}

QString FinalTestRowButton::accessibleText() const
{
    return LessonPicker::finalTestTitle();
}

QString FinalTestRowButton::accessibleValue() const
{
    return LessonPicker::finalTestRowValue(values_);
}

}  // namespace tavlo
