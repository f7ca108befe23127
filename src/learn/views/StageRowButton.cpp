/*
 * Shows one stage as a row with either letter chips or a detail text in its name slot; both
 * widgets exist all the time and setValues switches their visibility. Every change of content goes
 * through setValues, which stores the values before anything is redrawn, because recolor and the
 * detail text's colour callback read values_. A theme change takes the shorter path through
 * recolor alone.
 */
#include "learn/views/StageRowButton.h"

#include "kit/KitStyle.h"
#include "kit/LetterChipsRow.h"
#include "kit/StageGoalLine.h"
#include "kit/UiFont.h"
#include "learn/views/LessonPickerParts.h"
#include "settings/ThemeManager.h"

#include <QHBoxLayout>

namespace tavlo {

StageRowButton::StageRowButton(const StageRowValues& values, QWidget* parent, const PickerRowServices& services)
    : PickerRowButton(parent, services)
{
    // The empty letters and colours are placeholders until setValues runs at the end of the
    // constructor. The chips ignore the mouse so that clicks reach the row itself.
    chips_ = new LetterChipsRow({}, QColor(), QColor(), 13, this);
    chips_->setAttribute(Qt::WA_TransparentForMouseEvents);
    detailText_ = new PickerText(
        UiFont::system(13, QFont::Medium),
        [this] { return kit::withAlpha(kit::colors().textUntyped, values_.isFuture ? 0.75 : 1.0); }, this);
    nameSlot()->addWidget(chips_, 0, Qt::AlignVCenter);
    nameSlot()->addWidget(detailText_, 0, Qt::AlignVCenter);
    connect(&ThemeManager::shared(), &ThemeManager::effectiveThemeIdChanged, this, &StageRowButton::recolor);
    // Every part differs from a default-made row's.
    values_.index = -1;
    // setValues returns early on equal values, so the -1 makes this first call go through.
    setValues(values);
}

void StageRowButton::setValues(const StageRowValues& values)
{
    if (values == values_)
        return;
    values_ = values;
    chips_->setVisible(values.letters.has_value());
    detailText_->setVisible(!values.letters);
    chips_->setLetters(values.letters.value_or(QStringList()));
    detailText_->setText(values.detail);
    recolor();
    const PickerRowIcon icon = LessonPicker::stageRowIcon(values);
    // The index counts from zero, so index 0 shows as "1".
    applyCommon(icon, QString::number(values.index + 1), values.bestWpm, values.bestAcc, values.wpmBelowThreshold,
                values.accBelowThreshold, values.stars, values.starShakeAmount,
                LessonPicker::rowBackground(values.isHighlighted, values.isCurrent), values.isCurrent);
}

void StageRowButton::recolor()
{
    // A locked stage's chips: the border at 0.55 × 0.4, the labels at half.
    const ThemeColors colors = kit::colors();
    chips_->setColors(kit::withAlpha(StageGoalLine::goalColor(), values_.isFuture ? 0.22 : 0.55),
                      kit::withAlpha(colors.keyLabel, values_.isFuture ? 0.5 : 1.0));
    detailText_->update();
}

QString StageRowButton::accessibleText() const
{
    return LessonPicker::stageRowLabel(values_);
}

QString StageRowButton::accessibleValue() const
{
    return LessonPicker::stageRowValue(values_);
}

}  // namespace tavlo
