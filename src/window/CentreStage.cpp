/*
 * Stacks the statistics, results and typing layers over one area and decides which of them show
 * for the current screen. Changes of screen come in through setScreen(), while new results and
 * keyboard changes arrive as signals from the models. Resizing the stage resizes the two scroll
 * areas, and their viewports' resize events then lay out what is inside them. The coordinator is
 * held weakly, so the later steps check it and do nothing once it is gone.
 */
#include "window/CentreStage.h"

#include "appmodel/AppViewModel.h"
#include "engine/ResultsViewModel.h"
#include "engine/SessionCoordinator.h"
#include "keyboard/views/KeyboardContainerView.h"
#include "kit/Animation.h"
#include "platform/AccessibilityPrefs.h"
#include "settings/LocalizationManager.h"

#include <QEvent>
#include <QScrollArea>
#include <algorithm>

namespace tavlo {
namespace {

// A scroll area without bars whose viewport reports its resizes.
QScrollArea* barlessScrollArea(QWidget* parent, QObject* resizeWatcher)
{
    // Widget resizing is left off, so the content keeps the size the stage gives it. That is why
    // the viewport's resizes have to be watched.
    auto* area = new QScrollArea(parent);
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setFocusPolicy(Qt::NoFocus);
    // The window's background shows through.
    area->setAutoFillBackground(false);
    area->viewport()->setAutoFillBackground(false);
    area->viewport()->installEventFilter(resizeWatcher);
    return area;
}

// Runs a callback on each resize of the watched widget, whose size() is already the new one by
// then. It returns false so that the event still reaches the widget.
class ResizeWatcher final : public QObject {
public:
    ResizeWatcher(QObject* parent, std::function<void()> onResize) : QObject(parent), onResize_(std::move(onResize)) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Resize)
            onResize_();
        return false;
    }

private:
    std::function<void()> onResize_;
};

}  // namespace

CentreStage::CentreStage(SessionCoordinator& coordinator, ScreenFactories factories, CentreStageServices services,
                         QWidget* parent)
    : QWidget(parent), coordinator_(&coordinator), factories_(std::move(factories)), services_(std::move(services))
{
    AppViewModel& app = *coordinator.appViewModel();
    // Back to front: statistics (made at its first opening), results, typing.
    results_ = barlessScrollArea(this, new ResizeWatcher(this, [this] {
                                     if (resultsView_)
                                         resultsView_->resize(results_->viewport()->size());
                                 }));
    results_->hide();

    // layOutTyping() uses the content, the typing area and the keyboard unchecked, so all three
    // must exist before this viewport first resizes.
    typing_ = barlessScrollArea(this, new ResizeWatcher(this, [this] { layOutTyping(); }));
    typingContent_ = new QWidget;
    typingContent_->setAutoFillBackground(false);
    typingArea_ = new TypingAreaView(&coordinator.sessionViewModel(), &app, services_.typingArea, typingContent_);
    // The keyboard keeps these callbacks, so they hold the coordinator weakly and ignore keys
    // after it has gone.
    QPointer<SessionCoordinator> weak = &coordinator;
    // Its first show is the launch's first frame: no fade after it.
    KeyboardViewServices keyboardServices = services_.keyboard;
    keyboardServices.highlightsAtOnceOnFirstShow = true;
    keyboard_ = new KeyboardContainerView(
        &app, &coordinator.keyboardViewModel(),
        [weak](quint16 keyCode) {
            if (weak)
                weak->onScreenKeyDown(keyCode);
        },
        [weak](quint16 keyCode) {
            if (weak)
                weak->onScreenKeyUp(keyCode);
        },
        keyboardServices, typingContent_);
    typing_->setWidget(typingContent_);
    // setWidget turns the fill on; the window's colour shows through.
    typingContent_->setAutoFillBackground(false);
    // The keyboard's height is part of the content height, so a change needs the whole typing
    // layout again.
    connect(keyboard_, &KeyboardContainerView::heightsChanged, this, [this] { layOutTyping(); });
    connect(&app, &AppViewModel::showKeyboardChanged, this, [this] {
        layOutTyping();
        placeKeyboard(true);
    });
    // Both signals may report the same result; showResultsOf() compares ids and then keeps the
    // present view.
    connect(&coordinator.resultsViewModel(), &ResultsViewModel::resultChanged, this, [this] { showResultsOf(); });
    connect(&coordinator, &SessionCoordinator::historicalResultChanged, this, [this] { showResultsOf(); });
}

CentreStage::~CentreStage() = default;

void CentreStage::setContentWidth(int width)
{
    if (width == contentWidth_)
        return;
    contentWidth_ = width;
    layOutStatistics();
}

// Reads the app model's flags and not screen_. Results win when both flags are set.
bool CentreStage::statisticsShown() const
{
    const SessionCoordinator* c = coordinator_;
    return c && c->appViewModel()->showProfile() && !c->appViewModel()->showResults();
}

void CentreStage::setScreen(ContentScreen screen)
{
    // Taken before anything changes. isVisibleTo() asks about the layer's own state, so it also
    // works while the stage itself is hidden.
    const bool wasShowingStatistics = statistics_ && statistics_->isVisibleTo(this);
    screen_ = screen;
    const bool showStatistics = statisticsShown();
    // Made at its first opening, and anew when opened after a language
    // change it has not shown.
    const int counter = LocalizationManager::shared().updateCounter();
    // For example, a layer built at counter 4 and hidden is rebuilt when it opens at counter 5.
    // One already showing is left to languageChanged().
    if (showStatistics && (!statistics_ || (!wasShowingStatistics && counter != statsLangSeen_))) {
        statsLangSeen_ = counter;
        rebuildStatistics();
    }
    if (statistics_)
        statistics_->setVisible(showStatistics);
    const bool results = screen == ContentScreen::results;
    results_->setVisible(results);
    // Any screen but results and profile leaves the typing layer showing.
    typing_->setVisible(screen != ContentScreen::results && screen != ContentScreen::profile);
    // showResultsOf() returns early unless screen_ is already results, so it has to come after the
    // assignment above.
    if (results)
        showResultsOf();
    typingArea_->setBlinkSuppressed(isOverlayScreen(screen));
}

void CentreStage::languageChanged(int counter)
{
    // Leaving the seen counter untouched here is what makes setScreen() notice the mismatch at the
    // next opening.
    if (!statisticsShown())
        return;
    statsLangSeen_ = counter;
    rebuildStatistics();
}

void CentreStage::rebuildStatistics()
{
    SessionCoordinator* c = coordinator_;
    if (!c)
        return;
    // The new layer takes over the old one's visibility; at the first build this is false and
    // setScreen() shows it afterwards.
    const bool visible = statistics_ && statistics_->isVisibleTo(this);
    if (statistics_) {
        statistics_->hide();
        // Deleted from the event loop, so code of the old layer that is still running can finish.
        statistics_->deleteLater();
    }
    ++statsLangToken_;
    statistics_ = factories_.statistics ? factories_.statistics(*c, this) : nullptr;
    // A missing factory, or one that returns null, gives a blank widget, so the layer exists after
    // every rebuild.
    if (!statistics_)
        statistics_ = new QWidget(this);
    // Changing the parent hides a widget, so its visibility is set after this. A new child also
    // starts on top of its siblings and has to be lowered behind results and typing.
    statistics_->setParent(this);
    statistics_->setVisible(visible);
    statistics_->lower();
    layOutStatistics();
}

void CentreStage::showResultsOf()
{
    SessionCoordinator* c = coordinator_;
    if (!c || screen_ != ContentScreen::results)
        return;
    const QUuid id = c->resultsViewModel().result().id;
    // The view is checked as well as the id, because a null id would equal the initial
    // shownResultId_ before any view exists.
    if (resultsView_ && id == shownResultId_)
        return;
    shownResultId_ = id;
    QWidget* view = factories_.results ? factories_.results(*c, ResultsScreenInputs::of(*c), nullptr) : nullptr;
    if (!view)
        view = new QWidget;
    view->resize(results_->viewport()->size());
    // Later: the old view may be running one of its own actions.
    if (QWidget* old = results_->takeWidget()) {
        old->hide();
        old->deleteLater();
    }
    results_->setWidget(view);
    view->setAutoFillBackground(false);
    resultsView_ = view;
}

void CentreStage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // These two reach their contents through the viewport watchers; the statistics layer has none
    // and is placed directly.
    results_->setGeometry(rect());
    typing_->setGeometry(rect());
    layOutStatistics();
}

void CentreStage::layOutStatistics()
{
    if (!statistics_)
        return;
    // A content width of 0 means none was set, and the stage's own width is used. With both at
    // 1400 the layer is 1240 wide and starts at x = 80.
    const int width = std::min(contentWidth_ > 0 ? contentWidth_ : this->width(), kMaxStatisticsWidth);
    statistics_->setGeometry((this->width() - width) / 2, 0, width, height());
}

void CentreStage::layOutTyping()
{
    SessionCoordinator* c = coordinator_;
    if (!c)
        return;
    AppViewModel& app = *c->appViewModel();
    const QSize stage = typing_->viewport()->size();
    const int w = stage.width();
    const int h = stage.height();
    const bool showKeyboard = app.showKeyboard();
    layout_ = typingStageLayout(w, h, showKeyboard);
    // The font ceiling is passed on only when the height changes; lastHeight_ starts at -1, so the
    // first layout always counts as a change.
    if (h != lastHeight_) {
        lastHeight_ = h;
        if (app.maxFontSize() != layout_.fontCeiling)
            app.setMaxFontSize(layout_.fontCeiling);
    }
    const int keyboardHeight = keyboard_->preferredHeight();
    // With an inset of 40, an area of 300 and a keyboard of 320, the content needs 40 + 300 + 320
    // - 30 = 630. A stage 600 high then scrolls by 30, and one 800 high uses 800.
    const int contentHeight =
        showKeyboard ? std::max(h, layout_.topInset + layout_.areaHeight + keyboardHeight - 30) : h;
    typingContent_->resize(w, contentHeight);
    typingArea_->setGeometry(0, layout_.topInset, w, showKeyboard ? layout_.areaHeight : h);
    // Comes last because it relies on the new layout_ and on the content's new width.
    placeKeyboard(false);
}

// The keyboard's top in content coordinates. With the numbers above it is 40 + 300 - 30 = 310 when
// shown, and 600 - 320 = 280 when hidden, flush with the bottom. A lost coordinator counts as
// hidden.
int CentreStage::keyboardTarget() const
{
    // Hidden, it leaves over the bottom of the area.
    if (!coordinator_ || !coordinator_->appViewModel()->showKeyboard())
        return typing_->viewport()->height() - keyboard_->preferredHeight();
    return layout_.topInset + layout_.areaHeight - 30;
}

void CentreStage::placeKeyboard(bool animated)
{
    const int target = keyboardTarget();
    const bool reduceMotion =
        services_.reduceMotion ? services_.reduceMotion() : AccessibilityPrefs::shared().reduceMotion();
    // Reads width and height afresh each time, so a step of a running slide picks up a new size.
    // Raising keeps the keyboard above the typing area it overlaps.
    auto apply = [this] {
        keyboard_->setGeometry(0, int(std::lround(keyboardY_.value())), typingContent_->width(),
                               keyboard_->preferredHeight());
        keyboard_->raise();
    };
    // A slide already heading for the same target is left to run, so a layout pass in the middle
    // does not cut it short.
    if (animated && !reduceMotion && keyboard_->isVisible())
        keyboardY_.moveTo(target, Motion::onSpring(Animation::keyboardSlideSpring()), apply);
    else if (!keyboardY_.isAnimating() || keyboardY_.target() != target)
        keyboardY_.jumpTo(target);
    // Also applied directly, because the width or height may have changed while the position did
    // not.
    apply();
}

}  // namespace tavlo
