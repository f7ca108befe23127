#pragma once

#include "learn/views/LessonPickerRules.h"
#include "learn/views/PickerRowButton.h"
#include "learn/views/StageListScroll.h"

#include <QList>
#include <QWidget>
#include <functional>

class QPropertyAnimation;
class QScrollArea;
class QVariantAnimation;

namespace tavlo {

class CardInfoButton;
class FinalTestRowButton;
class LessonProgressCard;
class PickerSymbol;
class PickerText;
class StageRowButton;
class StageScrollHint;

// Where the picker's list keeps its measurements (the selector's, so the
// next opening knows them; none: the panel's own), the visible height of
// the screen the list is sized for (none: no screen) and the height the
// window leaves the whole panel below the popover's arrow (none: no bound).
struct LessonPickerListFrame {
    StageListMetrics* metrics = nullptr;
    std::function<std::optional<double>()> visibleScreenHeight;
    std::function<std::optional<double>()> roomInWindow;
};

// The stage picker inside the lesson selector's popover, exactly
// LessonPicker::popoverWidth wide and padded 10 above and below: the lesson
// card, then the list (the "Course" header with its "i", the sixteen stage
// rows, a divider, the "Graduate" header with its "i", the Final Test row)
// in a scroll area without bars, StageListScroll::listHeight high, so the
// panel ends within the window. The list
// reports its offset and height (the scroll bar's value and range, its own
// resize) into the metrics; hints at both edges fade in while rows lie
// beyond them, their chevrons bob while shown (not under reduce motion,
// never while hidden), and a click on one scrolls a page (0.25 s). Each
// opening scrolls, unanimated, to the current stage (the Final Test while
// it runs). Built at each opening; while open it follows apply() in place,
// so hover, highlight and a running star bounce survive a pick. Clicks and
// hovers go to the actions. Its timers and animations are its own: a
// panel closed mid-scroll leaves nothing running. GUI thread.
class LessonPickerPanel final : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void(int stage, double stars)> pickStage;
        std::function<void(double stars)> pickFinalTest;
        std::function<void(int index)> highlight;
    };

    using ListFrame = LessonPickerListFrame;

    LessonPickerPanel(const LessonPickerSnapshot& snapshot, const LessonPickerViewState& view, SpeedUnit unit,
                      Actions actions, ListFrame frame = {}, const PickerRowServices& services = {},
                      QWidget* parent = nullptr);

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
    StageScrollHint* topHint() const { return topHint_; }
    StageScrollHint* bottomHint() const { return bottomHint_; }
    // The chevrons' bob: runs only while a hint shows, motion is allowed
    // and the panel is on screen.
    QVariantAnimation* bobAnimation() const { return bob_; }
    // The page scroll a hint's click started; none before the first.
    QPropertyAnimation* pageAnimation() const { return page_; }
    const StageListMetrics& metrics() const { return *metrics_; }
    // listHeight for the screen and the metrics now.
    double listHeight() const;
    // Scrolls a page from the offset, as a click on that hint does.
    void scrollByPage(bool down);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* header(PickerSymbol* icon, PickerText* title, CardInfoButton* info);
    void applyTexts();
    void reportMetrics();
    void updateFrame();
    void placeHints();
    void updateHints();
    void updateBob();
    void applyBob(qreal value);
    void initialScroll();
    // The scroll value that brings row `index`'s top to the top.
    int rowTopValue(int index) const;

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
    StageListMetrics ownMetrics_;
    StageListMetrics* metrics_;
    std::function<std::optional<double>()> visibleScreenHeight_;
    std::function<std::optional<double>()> roomInWindow_;
    AccessibilityPrefs& prefs_;
    StageScrollHint* topHint_;
    StageScrollHint* bottomHint_;
    QVariantAnimation* bob_;
    QPropertyAnimation* page_ = nullptr;
    bool shownOnce_ = false;
};

}  // namespace tavlo
