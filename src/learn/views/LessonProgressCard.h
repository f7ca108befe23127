#pragma once

#include "kit/KitAccessibility.h"
#include "learn/views/LessonPickerRules.h"

#include <QFrame>

namespace tavlo {

class LetterChipsRow;
class PickerText;
class StarRatingView;

// The card at the top of the stage picker: "Stage n of 17" with the stars,
// then the stage's letters (or its phase's name, or the Final Test), the
// letters being drilled (at most six chips), and either the best speed and
// accuracy (coloured when below the goal) or NOT ATTEMPTED over the goal.
// It is as high without figures as with them. Drawn on a radius-9
// cardBackground fill under a hairline of cardBorder. One accessibility
// element. GUI thread.
class LessonProgressCard final : public QFrame, public AccessibleControl {
    Q_OBJECT
public:
    explicit LessonProgressCard(const LessonCardValues& values, QWidget* parent = nullptr);

    const LessonCardValues& values() const { return values_; }
    // Redraws the card in place.
    void setValues(const LessonCardValues& values);

    StarRatingView* stars() const { return stars_; }
    LetterChipsRow* groupChips() const { return groupChips_; }
    LetterChipsRow* drillChips() const { return drillChips_; }
    PickerText* advancedText() const { return advancedText_; }
    PickerText* speedValue() const { return speedValue_; }
    PickerText* accuracyValue() const { return accuracyValue_; }
    PickerText* goalText() const { return goalText_; }
    // The columns: figures (speed and accuracy) or the goal, never both.
    bool showsFigures() const;
    bool showsGoal() const;
    bool showsDrill() const;

    QAccessible::Role accessibleRole() const override { return QAccessible::StaticText; }
    QString accessibleText() const override;
    QString accessibleValue() const override;
    bool accessibleLeaf() const override { return true; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void applyTexts();
    void recolor();

    LessonCardValues values_;
    PickerText* header_;
    StarRatingView* stars_;
    PickerText* leftCaption_;
    QWidget* advancedBox_;
    PickerText* advancedText_;
    LetterChipsRow* groupChips_;
    QWidget* drillColumn_;
    PickerText* drillCaption_;
    LetterChipsRow* drillChips_;
    QWidget* speedColumn_;
    PickerText* speedCaption_;
    PickerText* speedValue_;
    QWidget* accuracyColumn_;
    PickerText* accuracyCaption_;
    PickerText* accuracyValue_;
    QWidget* goalColumn_;
    PickerText* goalCaption_;
    PickerText* goalText_;
};

}  // namespace tavlo
