#pragma once

#include "learn/views/LessonPickerRules.h"
#include "learn/views/PickerRowButton.h"

#include <QList>
#include <QWidget>
#include <functional>

class QScrollArea;

namespace tavlo {

class CardInfoButton;
class FinalTestRowButton;
class LessonProgressCard;
class PickerSymbol;
class PickerText;
class StageRowButton;

// The stage picker inside the lesson selector's popover, exactly
// LessonPicker::popoverWidth wide and padded 10 above and below: the lesson
// card, then the list (the "Course" header with its "i", the sixteen stage
// rows, a divider, the "Graduate" header with its "i", the Final Test row)
// in a scroll area without bars. Built at each opening; while open it
// follows apply() in place, so hover, highlight and a running star bounce
// survive a pick. Clicks and hovers go to the actions. GUI thread.
class LessonPickerPanel final : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void(int stage, double stars)> pickStage;
        std::function<void(double stars)> pickFinalTest;
        std::function<void(int index)> highlight;
    };

    LessonPickerPanel(const LessonPickerSnapshot& snapshot, const LessonPickerViewState& view, SpeedUnit unit,
                      Actions actions, const PickerRowServices& services = {}, QWidget* parent = nullptr);

    void apply(const LessonPickerSnapshot& snapshot, const LessonPickerViewState& view, SpeedUnit unit);

    LessonProgressCard* card() const { return card_; }
    StageRowButton* stageRow(int index) const { return stageRows_.value(index); }
    FinalTestRowButton* finalTestRow() const { return finalTestRow_; }
    // Row `index` of the flat list (16: the Final Test).
    PickerRowButton* row(int index) const;
    QScrollArea* listArea() const { return listArea_; }
    QWidget* list() const { return list_; }

    // Exactly the popover's width: the layout alone would ask for less.
    QSize sizeHint() const override;
    CardInfoButton* courseInfo() const { return courseInfo_; }
    CardInfoButton* graduateInfo() const { return graduateInfo_; }
    PickerSymbol* graduateIcon() const { return graduateIcon_; }
    PickerText* courseTitle() const { return courseTitle_; }
    PickerText* graduateTitle() const { return graduateTitle_; }

private:
    QWidget* header(PickerSymbol* icon, PickerText* title, CardInfoButton* info);
    void applyTexts();

    Actions actions_;
    LessonPickerSnapshot snapshot_;
    SpeedUnit unit_;
    LessonProgressCard* card_;
    QScrollArea* listArea_;
    QWidget* list_;
    PickerText* courseTitle_;
    CardInfoButton* courseInfo_;
    PickerSymbol* graduateIcon_;
    PickerText* graduateTitle_;
    CardInfoButton* graduateInfo_;
    QList<StageRowButton*> stageRows_;
    FinalTestRowButton* finalTestRow_;
};

}  // namespace tavlo
