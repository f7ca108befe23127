/*
 * Builds the card's child widgets once, in two rows, and afterwards just changes their texts,
 * colours and visibility. New values enter through setValues, which stores them in values_,
 * chooses the columns to show and then calls recolor and applyTexts. Those two are also run alone,
 * the first on a theme change and the second on a language change, so they take no arguments and
 * work from stored state. The colour callbacks of speed and accuracy look into values_ too.
 * paintEvent draws the background and border behind the children.
 */
#include "learn/views/LessonProgressCard.h"

#include "kit/KitStyle.h"
#include "kit/LetterChipsRow.h"
#include "kit/StageGoalLine.h"
#include "kit/StarRatingView.h"
#include "kit/UiFont.h"
#include "learn/views/LessonPickerParts.h"
#include "platform/Localized.h"
#include "settings/LocalizationManager.h"
#include "settings/ThemeManager.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>
#include <cmath>

namespace tavlo {
namespace {

QFont captionFont()
{
    return UiFont::tracked(UiFont::system(11, QFont::DemiBold), 0.5);
}

// Serves the two figures and also the height reserved for the goal text in applyTexts, so a new
// size here changes both together.
QFont valueFont()
{
    return UiFont::system(16, QFont::Bold);
}

// Gives a callback instead of a colour: the theme is looked up when the callback runs, while a
// QColor taken in the constructor would stay that of the old theme.
std::function<QColor()> untyped()
{
    return [] { return kit::colors().textUntyped; };
}

// A caption over its content, 2 apart, aligned at the given edge.
QWidget* column(QWidget* parent, PickerText* caption, QWidget* content, Qt::Alignment edge)
{
    auto* box = new QWidget(parent);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    // Both become children of the box, so hiding or deleting the returned column takes the caption
    // and its content along. Callers may therefore create them without a parent.
    caption->setParent(box);
    content->setParent(box);
    layout->addWidget(caption, 0, edge);
    layout->addWidget(content, 0, edge);
    // Takes up spare height below the content, which keeps caption and content together at the
    // top.
    layout->addStretch();
    return box;
}

}  // namespace

LessonProgressCard::LessonProgressCard(const LessonCardValues& values, QWidget* parent) : QFrame(parent)
{
    kit::ensureInstalled();
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* card = new QVBoxLayout(this);
    card->setContentsMargins(12, 11, 12, 11);
    card->setSpacing(8);

    auto* first = new QHBoxLayout();
    first->setSpacing(0);
    header_ = new PickerText(UiFont::system(11, QFont::DemiBold), untyped(), this);
    stars_ = new StarRatingView(0, 10, 3, this);
    first->addWidget(header_, 0, Qt::AlignVCenter);
    first->addStretch();
    first->addWidget(stars_, 0, Qt::AlignVCenter);
    card->addLayout(first);

    auto* second = new QHBoxLayout();
    second->setSpacing(10);

    leftCaption_ = new PickerText(captionFont(), untyped());
    auto* left = new QWidget(this);
    auto* leftContent = new QVBoxLayout(left);
    leftContent->setContentsMargins(0, 0, 0, 0);
    leftContent->setSpacing(0);
    // The box carries the 4 pixel top margin, so hiding it removes the margin along with the text.
    // It shares its place with groupChips_, and setValues shows one or the other.
    advancedBox_ = new QWidget(left);
    auto* advanced = new QVBoxLayout(advancedBox_);
    advanced->setContentsMargins(0, 4, 0, 0);
    advancedText_ = new PickerText(
        UiFont::system(13, QFont::DemiBold), [] { return kit::colors().learnAccent; }, advancedBox_);
    advanced->addWidget(advancedText_);
    // Starts with no letters and invalid colours; the setValues call that ends the constructor
    // supplies both.
    groupChips_ = new LetterChipsRow({}, QColor(), QColor(), 13, left);
    leftContent->addWidget(advancedBox_, 0, Qt::AlignLeft);
    leftContent->addWidget(groupChips_, 0, Qt::AlignLeft);
    second->addWidget(column(this, leftCaption_, left, Qt::AlignLeft), 0, Qt::AlignTop);

    drillCaption_ = new PickerText(captionFont(), untyped());
    drillChips_ = new LetterChipsRow({}, QColor(), QColor(), 13);
    drillColumn_ = column(this, drillCaption_, drillChips_, Qt::AlignLeft);
    second->addWidget(drillColumn_, 0, Qt::AlignTop);
    // The stretch holds the letter columns at the left and pushes the figures or the goal to the
    // right edge.
    second->addStretch();

    // Pointers into values_, not copies of the flags: the callbacks below then see the flags of
    // the latest setValues. The addresses hold because values_ is a member and a QObject is never
    // copied or moved.
    const bool* belowSpeed = &values_.wpmBelowThreshold;
    const bool* belowAccuracy = &values_.accBelowThreshold;
    speedCaption_ = new PickerText(captionFont(), untyped());
    speedValue_ = new PickerText(
        valueFont(), [belowSpeed] { return *belowSpeed ? kit::colors().accuracyLow : kit::colors().textUntyped; });
    speedColumn_ = column(this, speedCaption_, speedValue_, Qt::AlignRight);
    second->addWidget(speedColumn_, 0, Qt::AlignTop);

    accuracyCaption_ = new PickerText(captionFont(), untyped());
    accuracyValue_ = new PickerText(valueFont(), [belowAccuracy] {
        return *belowAccuracy ? kit::colors().accuracyLow : kit::colors().textUntyped;
    });
    accuracyColumn_ = column(this, accuracyCaption_, accuracyValue_, Qt::AlignRight);
    second->addWidget(accuracyColumn_, 0, Qt::AlignTop);

    goalCaption_ = new PickerText(captionFont(), untyped());
    goalText_ = new PickerText(UiFont::system(10, QFont::Medium),
                               [] { return kit::withAlpha(kit::colors().textUntyped, 0.85); });
    goalText_->setAlignment(Qt::AlignRight | Qt::AlignBottom);
    goalColumn_ = column(this, goalCaption_, goalText_, Qt::AlignRight);
    second->addWidget(goalColumn_, 0, Qt::AlignTop);
    card->addLayout(second);

    connect(&ThemeManager::shared(), &ThemeManager::effectiveThemeIdChanged, this, &LessonProgressCard::recolor);
    connect(&LocalizationManager::shared(), &LocalizationManager::updateCounterChanged, this,
            &LessonProgressCard::applyTexts);
    // Values that are all defaults would equal the fresh values_, and setValues would return at
    // once, leaving the texts unset and the chips without colours.
    values_ = values;
    values_.stageIndex = -1;  // differs: the first setValues applies everything
    setValues(values);
}

void LessonProgressCard::setValues(const LessonCardValues& values)
{
    if (values == values_)
        return;
    // Stored before the calls below, because applyTexts reads the member and not the argument.
    values_ = values;
    stars_->setStars(values.stars);
    advancedBox_->setVisible(values.advancedLabel.has_value());
    groupChips_->setVisible(!values.advancedLabel);
    groupChips_->setLetters(values.groupLetters);
    drillColumn_->setVisible(!values.drillLetters.isEmpty());
    // mid stops at the end of a shorter list: nine letters give the first six, four letters give
    // all four.
    drillChips_->setLetters(values.drillLetters.mid(0, LessonPicker::kCardMaxDrillChips));
    // Speed alone decides whether the stage counts as attempted: wpm 0 with accuracy 97 still
    // shows the goal. The three columns follow this one flag, so figures and goal never appear
    // together.
    const bool figures = values.wpm >= 1;
    speedColumn_->setVisible(figures);
    accuracyColumn_->setVisible(figures);
    goalColumn_->setVisible(!figures);
    recolor();
    applyTexts();
}

// Fills the hidden columns as well, so a column that is shown later already has its text in the
// current language.
void LessonProgressCard::applyTexts()
{
    header_->setText(LessonPicker::cardHeader(values_));
    leftCaption_->setText(LessonPicker::cardLeftCaption(values_));
    advancedText_->setText(values_.advancedLabel.value_or(QString()));
    drillCaption_->setText(localized(QStringLiteral("toolbar.lessonCard.drillColumn"), QStringLiteral("DRILL")));
    speedCaption_->setText(SpeedUnits::label(values_.speedUnit));
    speedValue_->setText(QString::number(LessonPicker::cardDisplayedSpeed(values_)));
    accuracyCaption_->setText(localized(QStringLiteral("toolbar.lessonCard.accColumn"), QStringLiteral("ACC, %")));
    accuracyValue_->setText(LessonPicker::accuracyText(values_.accuracy));
    goalCaption_->setText(
        localized(QStringLiteral("toolbar.lessonCard.notAttempted"), QStringLiteral("NOT ATTEMPTED")));
    goalText_->setText(LessonPicker::cardGoalText(values_.speedUnit));
    // The goal stands on an invisible "W" of the figures' font: the card is
    // as high without figures as with them.
    goalText_->setMinimumHeight(static_cast<int>(std::ceil(QFontMetricsF(valueFont()).height())));
    update();
}

// Stars and chips are handed finished colours, so a theme change has to push new ones into them.
// The texts got callbacks at construction and need nothing here.
void LessonProgressCard::recolor()
{
    const ThemeColors colors = kit::colors();
    stars_->setEmptyColor(colors.textUntyped, 0.5);
    groupChips_->setColors(kit::withAlpha(StageGoalLine::goalColor(), 0.55), colors.keyLabel);
    drillChips_->setColors(kit::withAlpha(colors.textError, 0.55), colors.keyLabel);
    update();
}

bool LessonProgressCard::showsFigures() const
{
    // isVisibleTo tells whether the column would show if the card did, so the answer is right even
    // before the card is on screen, when isVisible would be false.
    return speedColumn_->isVisibleTo(this) && accuracyColumn_->isVisibleTo(this);
}

bool LessonProgressCard::showsGoal() const
{
    return goalColumn_->isVisibleTo(this);
}

bool LessonProgressCard::showsDrill() const
{
    return drillColumn_->isVisibleTo(this);
}

QString LessonProgressCard::accessibleText() const
{
    return LessonPicker::cardAccessibilityLabel(values_);
}

QString LessonProgressCard::accessibleValue() const
{
    return LessonPicker::cardAccessibilityValue(values_);
}

void LessonProgressCard::paintEvent(QPaintEvent*)
{
    const ThemeColors colors = kit::colors();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = QRectF(rect());
    painter.setPen(Qt::NoPen);
    painter.setBrush(colors.cardBackground);
    painter.drawRoundedRect(bounds, 9, 9);
    // A half-pixel line inside the edge.
    painter.setPen(QPen(kit::withAlpha(colors.cardBorder, 0.6), 0.5));
    // Without this the outline would be filled with the background brush a second time.
    painter.setBrush(Qt::NoBrush);
    // A pen is centred on its path: with width 0.5, an inset of 0.25 makes the line cover 0 to 0.5
    // from the edge. The radius shrinks by the same 0.25, from 9 to 8.75, to keep the corners
    // parallel to the fill.
    painter.drawRoundedRect(bounds.adjusted(0.25, 0.25, -0.25, -0.25), 8.75, 8.75);
}

}  // namespace tavlo
