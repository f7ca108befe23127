/*
 * Builds the lesson picker's panel and keeps its list sized, scrolled and hinted. apply pushes
 * each snapshot into the progress card, the rows and their tap handlers. Scrolling and resizing
 * are recorded in metrics_ by reportMetrics, and a recorded change runs on through updateFrame to
 * the list's height, the scroll hints and their bobbing chevrons. Taps and hovers leave through
 * the callbacks in actions_, each of which may be empty.
 */
#include "learn/views/LessonPickerPanel.h"

#include "kit/CardInfoButton.h"
#include "kit/Easing.h"
#include "kit/KitStyle.h"
#include "kit/ShakeHost.h"
#include "kit/UiFont.h"
#include "learn/views/FinalTestRowButton.h"
#include "learn/views/LessonPickerParts.h"
#include "learn/views/LessonProgressCard.h"
#include "learn/views/StageRowButton.h"
#include "learn/views/StageScrollHint.h"
#include "model/CardInfoContent.h"
#include "model/Curriculum.h"
#include "platform/AccessibilityPrefs.h"
#include "platform/Localized.h"
#include "settings/LocalizationManager.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace tavlo {
namespace {

// The 1-px rowActive line between the stages and the Final Test.
class PickerDivider final : public QWidget {
public:
    explicit PickerDivider(QWidget* parent) : QWidget(parent)
    {
        // 10 above the line, the line itself and 10 below it make 21.
        setFixedHeight(21);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter(this).fillRect(QRect(0, 10, width(), 1), kit::colors().rowActive);
    }
};

QFont headerFont()
{
    return UiFont::tracked(UiFont::system(11, QFont::DemiBold), 1);
}

QString capitals(const QString& text)
{
    // Upper-cases by the interface locale's rules, as these differ between languages: a Turkish i
    // becomes a dotted capital İ and not I.
    return LocalizationManager::shared().currentLocale().toUpper(text);
}

// Out over the first half of the loop and back over the second, each half
// eased in and out: the chevrons' bob as one looping animation.
qreal outAndBack(qreal progress)
{
    // setCustomType takes a plain function pointer, which cannot capture anything, so the inner
    // curve is a static built on first use.
    static const QEasingCurve ease = easeInOutCurve();
    // Progress 0.25 and 0.75 both give the curve's value at 0.5, and 0.5 gives its end. Both ends
    // of the loop map to the curve's start, so it repeats without a jump.
    return progress < 0.5 ? ease.valueForProgress(2 * progress) : ease.valueForProgress(2 - 2 * progress);
}

}  // namespace

// Without metrics from the caller the panel uses its own, and without prefs the shared ones. Both
// are referred to and not copied, so what the caller passes must outlive the panel. The widgets
// are all made before apply and applyTexts run, since those two dereference them.
LessonPickerPanel::LessonPickerPanel(const LessonPickerSnapshot& snapshot, const LessonPickerViewState& view,
                                     SpeedUnit unit, Actions actions, ListFrame frame,
                                     const PickerRowServices& services, QWidget* parent)
    : QWidget(parent),
      actions_(std::move(actions)),
      snapshot_(snapshot),
      unit_(unit),
      metrics_(frame.metrics ? frame.metrics : &ownMetrics_),
      visibleScreenHeight_(std::move(frame.visibleScreenHeight)),
      roomInWindow_(std::move(frame.roomInWindow)),
      prefs_(services.prefs ? *services.prefs : AccessibilityPrefs::shared())
{
    kit::ensureInstalled();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 10, 0, 10);
    column->setSpacing(0);

    auto* cardBox = new QWidget(this);
    auto* cardMargins = new QVBoxLayout(cardBox);
    cardMargins->setContentsMargins(14, 12, 14, 14);
    card_ = new LessonProgressCard(LessonPicker::lessonCard(snapshot, unit), cardBox);
    cardMargins->addWidget(card_);
    column->addWidget(cardBox);

    // Made without a parent; the scroll area takes ownership in setWidget below.
    list_ = new QWidget();
    list_->setObjectName(QStringLiteral("stageList"));
    auto* rows = new QVBoxLayout(list_);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);

    const auto untyped = [] { return kit::colors().textUntyped; };
    courseTitle_ = new PickerText(headerFont(), untyped);
    courseInfo_ = new CardInfoButton(CardInfoContent::courseInfo(unit), true);
    rows->addWidget(
        header(new PickerSymbol(symbol("book"), 11, SymbolWeight::regular, untyped), courseTitle_, courseInfo_));

    for (int i = 0; i < LessonPicker::kStageCount; ++i) {
        auto* row = new StageRowButton(LessonPicker::stageRow(snapshot, i, view), list_, services);
        row->setObjectName(QStringLiteral("stage%1").arg(i));
        // Only entering is reported. When the pointer leaves, the last highlight stays as far as
        // this row is concerned.
        row->setOnHoverChanged([this, i](bool inside) {
            if (inside && actions_.highlight)
                actions_.highlight(i);
        });
        stageRows_ << row;
        // The layout holds the row's host and not the row itself, so rowTopValue and initialScroll
        // measure the host as well.
        rows->addWidget(row->host());
    }
    rows->addWidget(new PickerDivider(list_));

    graduateIcon_ = new PickerSymbol(symbol("graduationcap"), 11, SymbolWeight::regular, untyped);
    graduateTitle_ = new PickerText(headerFont(), untyped);
    graduateInfo_ = new CardInfoButton(CardInfoContent::graduateInfo(unit), true);
    rows->addWidget(header(graduateIcon_, graduateTitle_, graduateInfo_));

    finalTestRow_ = new FinalTestRowButton(LessonPicker::finalTestRow(snapshot, view), list_, services);
    finalTestRow_->setObjectName(QStringLiteral("finalTest"));
    finalTestRow_->setOnHoverChanged([this](bool inside) {
        if (inside && actions_.highlight)
            actions_.highlight(LessonPicker::kFinalTestIndex);
    });
    rows->addWidget(finalTestRow_->host());

    listArea_ = new QScrollArea(this);
    listArea_->setFrameShape(QFrame::NoFrame);
    listArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    listArea_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    listArea_->setFocusPolicy(Qt::NoFocus);
    // Lets the list follow the viewport's width; the Fixed vertical policy set below keeps this
    // from stretching its height.
    listArea_->setWidgetResizable(true);
    listArea_->setWidget(list_);
    // The popover paints the ground.
    listArea_->setAutoFillBackground(false);
    listArea_->viewport()->setAutoFillBackground(false);
    // Has to come after setWidget, which turns on the background fill of the widget it is given.
    list_->setAutoFillBackground(false);
    // The list keeps its own height: the area never stretches it.
    list_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    column->addWidget(listArea_);

    // Over the viewport, full width, each at its edge.
    topHint_ = new StageScrollHint(StageScrollHint::Edge::top, listArea_);
    // Both hints are children of the area and not of list_, so they stay in place while the rows
    // scroll. No layout manages them; placeHints sets their geometry.
    bottomHint_ = new StageScrollHint(StageScrollHint::Edge::bottom, listArea_);
    connect(topHint_, &QAbstractButton::clicked, this, [this] { scrollByPage(false); });
    connect(bottomHint_, &QAbstractButton::clicked, this, [this] { scrollByPage(true); });

    bob_ = new QVariantAnimation(this);
    bob_->setStartValue(0.0);
    bob_->setEndValue(1.0);
    // One loop covers the way out and the way back, hence twice the time of a single bob.
    bob_->setDuration(2 * StageListScroll::kBobMilliseconds);
    QEasingCurve bobCurve;
    bobCurve.setCustomType(outAndBack);
    bob_->setEasingCurve(bobCurve);
    bob_->setLoopCount(-1);
    connect(bob_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { applyBob(v.toDouble()); });
    connect(&prefs_, &AccessibilityPrefs::reduceMotionChanged, this, &LessonPickerPanel::updateBob);

    QScrollBar* bar = listArea_->verticalScrollBar();
    // Both signals are needed: the value changes on scrolling, while the range can change with the
    // list's or the viewport's height and leave the value as it was.
    connect(bar, &QScrollBar::valueChanged, this, &LessonPickerPanel::reportMetrics);
    connect(bar, &QScrollBar::rangeChanged, this, &LessonPickerPanel::reportMetrics);
    list_->installEventFilter(this);
    listArea_->installEventFilter(this);

    connect(&LocalizationManager::shared(), &LocalizationManager::updateCounterChanged, this,
            &LessonPickerPanel::applyTexts);
    // unit_ already equals unit here, so apply leaves the info buttons alone; applyTexts then sets
    // them and gives the headers their first text.
    apply(snapshot, view, unit);
    applyTexts();
}

// Takes an icon, title and info button made without parents and gives them their owners. The
// stretch between label and button pushes the button to the right end.
QWidget* LessonPickerPanel::header(PickerSymbol* icon, PickerText* title, CardInfoButton* info)
{
    auto* box = new QWidget(list_);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(12, 0, 12, 8);
    row->setSpacing(0);
    auto* label = new QWidget(box);
    auto* inner = new QHBoxLayout(label);
    inner->setContentsMargins(0, 4, 0, 4);
    inner->setSpacing(7);
    icon->setParent(label);
    title->setParent(label);
    inner->addWidget(icon, 0, Qt::AlignVCenter);
    inner->addWidget(title, 0, Qt::AlignVCenter);
    row->addWidget(label, 0, Qt::AlignVCenter);
    row->addStretch();
    info->setParent(box);
    row->addWidget(info, 0, Qt::AlignVCenter);
    return box;
}

// apply fixes the panel's width, so the minimum width is the real one; only the height comes from
// the layout.
QSize LessonPickerPanel::sizeHint() const
{
    return QSize(minimumWidth(), QWidget::sizeHint().height());
}

PickerRowButton* LessonPickerPanel::row(int index) const
{
    if (index == LessonPicker::kFinalTestIndex)
        return finalTestRow_;
    // An index outside the list yields null, which rowTopValue and initialScroll test for.
    return stageRows_.value(index);
}

void LessonPickerPanel::apply(const LessonPickerSnapshot& snapshot, const LessonPickerViewState& view, SpeedUnit unit)
{
    // Compared before unit_ is overwritten below, or a change would never be seen.
    const bool unitChanged = unit != unit_;
    snapshot_ = snapshot;
    unit_ = unit;
    setFixedWidth(LessonPicker::popoverWidth(Curriculum::maxGroupSize(snapshot.language)));
    card_->setValues(LessonPicker::lessonCard(snapshot, unit));
    for (int i = 0; i < stageRows_.size(); ++i) {
        StageRowButton* row = stageRows_[i];
        row->setValues(LessonPicker::stageRow(snapshot, i, view));
        // The handler reads the stars when the tap happens, so it passes on the row's current
        // count. A row that is not tappable has its handler cleared, or one set by an earlier
        // snapshot would still fire.
        if (row->values().tappable)
            row->setOnTap([this, row, i] {
                if (actions_.pickStage)
                    actions_.pickStage(i, row->values().stars);
            });
        else
            row->setOnTap(nullptr);
    }
    finalTestRow_->setValues(LessonPicker::finalTestRow(snapshot, view));
    if (finalTestRow_->values().tappable)
        finalTestRow_->setOnTap([this] {
            if (actions_.pickFinalTest)
                actions_.pickFinalTest(finalTestRow_->values().stars);
        });
    else
        finalTestRow_->setOnTap(nullptr);
    graduateIcon_->setColor(snapshot.finalTestReachable
                                ? std::function<QColor()>([] { return kit::colors().learnAccent; })
                                : std::function<QColor()>([] { return kit::colors().textUntyped; }));
    if (unitChanged) {
        courseInfo_->setInfo(CardInfoContent::courseInfo(unit));
        graduateInfo_->setInfo(CardInfoContent::graduateInfo(unit));
    }
    // Comes last because the height depends on the panel's size hint, which the new card and row
    // values may have changed.
    updateFrame();
}

// Works out the list's room by taking everything else off the window's room. With 600 of room, a
// size hint of 500 and a list area now 300 high, the other parts need 200 and the list may take
// 400. A missing callback, or one that returns no value, leaves that limit out.
double LessonPickerPanel::listHeight() const
{
    std::optional<double> listRoom;
    if (const std::optional<double> room = roomInWindow_ ? roomInWindow_() : std::nullopt) {
        // What the panel shows besides the list stays; the list takes the rest.
        listRoom = *room - (sizeHint().height() - listArea_->height());
    }
    return StageListScroll::listHeight(visibleScreenHeight_ ? visibleScreenHeight_() : std::nullopt, *metrics_,
                                       listRoom);
}

void LessonPickerPanel::reportMetrics()
{
    const QScrollBar* bar = listArea_->verticalScrollBar();
    // updateFrame can change the area's height, which shifts the scroll bar's range and leads back
    // here. The chain ends as soon as recordScrollMetrics returns false.
    if (StageListScroll::recordScrollMetrics(*metrics_, std::max(0, bar->value()), list_->height()))
        updateFrame();
}

void LessonPickerPanel::updateFrame()
{
    const int height = static_cast<int>(std::lround(listHeight()));
    // The popover follows the panel's new size hint.
    if (listArea_->minimumHeight() != height || listArea_->maximumHeight() != height)
        listArea_->setFixedHeight(height);
    // Placed after the height is set, since the bottom hint is positioned from the area's height.
    placeHints();
    updateHints();
}

void LessonPickerPanel::placeHints()
{
    const int width = listArea_->width();
    const int height = topHint_->sizeHint().height();
    topHint_->setGeometry(0, 0, width, height);
    // An area 300 high with a hint of 20 puts the bottom hint at y 280. Raising both keeps them
    // above the viewport, which is their sibling.
    bottomHint_->setGeometry(0, listArea_->height() - height, width, height);
    topHint_->raise();
    bottomHint_->raise();
}

void LessonPickerPanel::updateHints()
{
    const double height = listHeight();
    topHint_->setShown(StageListScroll::canScrollUp(*metrics_, height));
    bottomHint_->setShown(StageListScroll::canScrollDown(*metrics_, height));
    updateBob();
}

void LessonPickerPanel::updateBob()
{
    // Worked out afresh from the current state, so this can be called at any time: from the hints,
    // from a show event or when Reduce Motion changes.
    const bool wanted = (topHint_->isShown() || bottomHint_->isShown()) && !prefs_.reduceMotion() && isVisible();
    if (!wanted) {
        bob_->stop();
        // Stopping alone would leave the chevrons at their last offset.
        applyBob(0);
        return;
    }
    if (bob_->state() != QAbstractAnimation::Running)
        bob_->start();
    // A hint that has just appeared or gone gets its offset now and not at the animation's next
    // step.
    applyBob(bob_->currentValue().toDouble());
}

void LessonPickerPanel::applyBob(qreal value)
{
    // Each chevron moves only while its hint shows, outwards.
    const bool running = bob_->state() == QAbstractAnimation::Running;
    topHint_->setChevronOffset(running && topHint_->isShown() ? -StageListScroll::kBobDistance * value : 0);
    bottomHint_->setChevronOffset(running && bottomHint_->isShown() ? StageListScroll::kBobDistance * value : 0);
}

// A row's top inside the list is the scroll value that brings it to the top of the viewport. The
// last rows cannot get that far, hence the upper limit: an 800 high list in a 300 high viewport
// scrolls to 500 at most, so a row at 620 gives 500. A missing row gives 0.
int LessonPickerPanel::rowTopValue(int index) const
{
    const PickerRowButton* target = row(index);
    const int top = target ? target->host()->mapTo(list_, QPoint(0, 0)).y() : 0;
    return std::clamp(top, 0, listArea_->verticalScrollBar()->maximum());
}

void LessonPickerPanel::scrollByPage(bool down)
{
    const int target = StageListScroll::scrollByPage(*metrics_, listHeight(), down, LessonPicker::kFinalTestIndex);
    QScrollBar* bar = listArea_->verticalScrollBar();
    // Made on the first click and then reused.
    if (!page_) {
        page_ = new QPropertyAnimation(bar, "value", this);
        page_->setDuration(StageListScroll::kPageMilliseconds);
        page_->setEasingCurve(easeInOutCurve());
    }
    // A click during a running page turn halts it and starts the next one from where the bar
    // stands now.
    page_->stop();
    page_->setStartValue(bar->value());
    page_->setEndValue(rowTopValue(target));
    page_->start();
}

// Jumps without animation to the row chosen from the snapshot. It measures the rows' real
// positions, so it must not run before they are laid out. Moving the bar emits valueChanged, which
// records the new position and refreshes the hints.
void LessonPickerPanel::initialScroll()
{
    const int index =
        StageListScroll::initialRow(snapshot_.graduating, snapshot_.current, LessonPicker::kFinalTestIndex);
    const PickerRowButton* target = row(index);
    if (!target)
        return;
    QScrollBar* bar = listArea_->verticalScrollBar();
    const int top = target->host()->mapTo(list_, QPoint(0, 0)).y();
    bar->setValue(StageListScroll::initialScrollValue(top, target->host()->height(), listArea_->viewport()->height(),
                                                      bar->maximum()));
}

void LessonPickerPanel::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Only the first show scrolls to the chosen row; showing the same panel again keeps the
    // position the user left.
    if (!shownOnce_) {
        shownOnce_ = true;
        // After the first layout, so the rows stand where they will; the
        // timer dies with the panel.
        QTimer::singleShot(0, this, &LessonPickerPanel::initialScroll);
    }
    // hideEvent stops the bob, so each show has to decide anew whether it runs.
    updateBob();
}

void LessonPickerPanel::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // A closed picker costs nothing.
    bob_->stop();
    applyBob(0);
}

bool LessonPickerPanel::eventFilter(QObject* watched, QEvent* event)
{
    // A new list height changes the recorded metrics, while a new area size only moves the hints.
    // The event itself is passed on in both cases.
    if (event->type() == QEvent::Resize) {
        if (watched == list_)
            reportMetrics();
        else if (watched == listArea_)
            placeHints();
    }
    return QWidget::eventFilter(watched, event);
}

// Runs once from the constructor and again when the localization manager reports an update. The
// widgets hold finished strings, so each header and info text has to be looked up and set again.
void LessonPickerPanel::applyTexts()
{
    courseTitle_->setText(capitals(localized(QStringLiteral("toolbar.lesson.courseHeader"), QStringLiteral("Course"))));
    graduateTitle_->setText(
        capitals(localized(QStringLiteral("toolbar.lesson.graduateHeader"), QStringLiteral("Graduate"))));
    courseInfo_->setInfo(CardInfoContent::courseInfo(unit_));
    graduateInfo_->setInfo(CardInfoContent::graduateInfo(unit_));
}

}  // namespace tavlo
