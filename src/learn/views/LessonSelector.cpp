/*
 * Joins the learn engine to the toolbar's lesson button and the stage picker in its popover.
 * Engine signals lead to refreshSnapshot, which reads the engine into snapshot_, works out the
 * drill letters and passes the result to the face and to an open panel. Highlight and star shake
 * are kept apart in view_ and reach the panel through applyPanel. While the popover is open, an
 * application-wide event filter steers the highlight by keyboard. Choices go back to the engine or
 * to the Final Test callback, and the engine's signals close the circle.
 */
#include "learn/views/LessonSelector.h"

#include "appmodel/AppViewModel.h"
#include "diagnostics/DiagnosticLogger.h"
#include "kit/PopoverWindow.h"
#include "kit/SolidPopoverButton.h"
#include "learn/LearnEngine.h"
#include "learn/views/LessonPickerPanel.h"
#include "learn/views/LessonSelectorFace.h"
#include "settings/LocalizationManager.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QScreen>

namespace tavlo {

LessonSelector::LessonSelector(AppViewModel& settings, LearnEngine& engine, bool isSessionActive,
                               std::function<void()> onStartFinalTest, QWidget* parent, LessonSelectorServices services)
    : QWidget(parent),
      settings_(settings),
      engine_(engine),
      isSessionActive_(isSessionActive),
      onStartFinalTest_(std::move(onStartFinalTest)),
      services_(services),
      logger_(services.logger ? *services.logger : DiagnosticLogger::shared())
{
    setMinimumWidth(LessonPicker::kMinimumFrameWidth);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addStretch();
    face_ = new LessonSelectorFace(this);
    face_->setObjectName(QStringLiteral("lesson"));
    layout->addWidget(face_, 0, Qt::AlignVCenter);
    face_->setSessionActive(isSessionActive, false);

    popover_ = new SolidPopoverButton(
        face_, ArrowEdge::bottom, false, [this] { return buildPanel(); }, this);
    popover_->setAnchorPoint([this] { return anchorPoint(); });
    // The picker stays in the window: a face near its edge would push it out.
    popover_->setKeptInWindow(services_.keptInWindow);
    // The bookkeeping of the open state hangs on this signal and not on setOpen, so it does not
    // matter what opened or closed the popover.
    connect(popover_, &SolidPopoverButton::openChanged, this, &LessonSelector::openChanged);
    connect(face_, &QAbstractButton::clicked, this, [this] {
        // The toolbar lets the pointer through during a session; a click
        // that still arrives changes nothing.
        if (!isSessionActive_)
            setOpen(!isOpen());
    });

    const auto refresh = [this] { refreshSnapshot(); };
    // The braced list needs one common type, so a signal with a different signature cannot join it
    // and needs its own connect.
    for (auto signal :
         {&LearnEngine::progressChanged, &LearnEngine::sessionChanged, &LearnEngine::isGraduationTestActiveChanged,
          &LearnEngine::userSelectedRegularStageChanged, &LearnEngine::currentLanguageChanged,
          &LearnEngine::currentLayoutIdChanged, &LearnEngine::unlockedLettersChanged})
        connect(&engine, signal, this, refresh);
    // Forced, because the face and panel must look their texts up again even when the snapshot
    // compares equal.
    connect(&LocalizationManager::shared(), &LocalizationManager::updateCounterChanged, this,
            [this] { refreshSnapshot(true); });
    // The speed unit is not part of the snapshot and concerns the panel alone, so the engine is
    // not read again.
    connect(&settings, &AppViewModel::speedUnitChanged, this, &LessonSelector::applyPanel);
    // Forced, since a first snapshot equal to the default one would otherwise leave the face
    // without content.
    refreshSnapshot(true);
}

// Child widgets are deleted by the base class's destructor, when the members of this class are
// already gone. The popover is disconnected first so that no late signal runs openChanged on them.
LessonSelector::~LessonSelector()
{
    // The popover goes with the face without a word: close the books here.
    disconnect(popover_, nullptr, this, nullptr);
    removeKeyMonitor();
    // Lowers the shared flag only if this selector was the one that raised it.
    if (raisedPopoverFlag_)
        settings_.setIsPopoverOpen(false);
}

bool LessonSelector::isOpen() const
{
    return popover_->isOpen();
}

void LessonSelector::setOpen(bool open)
{
    popover_->setOpen(open);
}

// The flag must change before the refresh, because recomputeDrill reads it. The refresh is forced
// since the flag is not in the snapshot: with a live drill of z and a frozen one of q, neither in
// the group, starting a session turns the button's z into q although the snapshot is equal.
void LessonSelector::setIsSessionActive(bool active)
{
    if (active == isSessionActive_)
        return;
    isSessionActive_ = active;
    logger_.log(LessonPicker::sessionFlipLine(snapshot_, active));
    face_->setSessionActive(active);
    // The drill letters switch between the frozen and the live list.
    refreshSnapshot(true);
}

void LessonSelector::refreshSnapshot(bool force)
{
    LessonPickerSnapshot next = readLessonPickerSnapshot(engine_);
    // Several signals can report one change; those that bring nothing new stop here, before any
    // logging or redrawing.
    if (!force && next == snapshot_)
        return;
    snapshot_ = std::move(next);
    // Must follow the new snapshot and precede setContent, which takes the letters computed here.
    recomputeDrill();
    face_->setContent(snapshot_, drillLetters_);
    applyPanel();
}

void LessonSelector::recomputeDrill()
{
    LessonPicker::ToolbarDrill drill = LessonPicker::toolbarDrillLetters(snapshot_, isSessionActive_);
    if (drill.logLine)
        logger_.log(*drill.logLine);
    drillLetters_ = std::move(drill.letters);
}

void LessonSelector::applyPanel()
{
    // Without an open panel there is nothing to update; the next one is built from the current
    // state.
    if (panel_)
        panel_->apply(snapshot_, view_, settings_.speedUnit());
}

QWidget* LessonSelector::buildPanel()
{
    LessonPickerPanel::Actions actions;
    actions.pickStage = [this](int stage, double stars) { pickStage(stage, stars); };
    actions.pickFinalTest = [this](double stars) { pickFinalTest(stars); };
    actions.highlight = [this](int index) { highlight(index); };
    // The scroll metrics belong to the selector, so the panel of the next opening gets the same
    // object. The two heights are passed as callbacks and are measured when asked for, not when
    // the panel is built.
    LessonPickerPanel::ListFrame frame{&scrollMetrics_, [this] { return visibleScreenHeight(); },
                                       [this] { return roomInWindow(); }};
    auto* panel = new LessonPickerPanel(snapshot_, view_, settings_.speedUnit(), std::move(actions), std::move(frame),
                                        {services_.scheduler, services_.prefs});
    // Kept so that applyPanel can reach the panel, until openChanged(false) clears it.
    panel_ = panel;
    return panel;
}

std::optional<double> LessonSelector::visibleScreenHeight() const
{
    // A supplied service takes precedence over the real screen. Otherwise the window's own screen
    // is used, then the primary one, and with neither there is no height to report.
    if (services_.visibleScreenHeight)
        return services_.visibleScreenHeight();
    QScreen* screen = window()->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return std::nullopt;
    return screen->availableGeometry().height();
}

QPoint LessonSelector::anchorPoint() const
{
    // The arrow 43 in from the face's trailing edge, 12 below its middle.
    return {face_->width() - 43, face_->height() / 2 + 12};
}

std::optional<double> LessonSelector::roomInWindow() const
{
    const QWidget* top = window();
    // No limit applies when the popover may leave the window, when the selector is itself the
    // top-level window, or while the window is hidden.
    if (!services_.keptInWindow || top == this || !top->isVisible())
        return std::nullopt;
    // The popover's body starts below the arrow's tip and ends a margin
    // above the window's bottom.
    const QPoint tip = face_->mapToGlobal(anchorPoint());
    // Tip and bottom are both taken in global coordinates, as face and window each have their own
    // origin. With the bottom at 900 and the tip at 150, 750 remain before margin and arrow height
    // are taken off.
    const int bottom = top->mapToGlobal(QPoint(0, top->height())).y();
    return double(bottom - kWindowMargin - tip.y() - PopoverWindow::kArrowHeight);
}

void LessonSelector::openChanged(bool open)
{
    // Remembered for the destructor, which gets no closing signal after its disconnect.
    raisedPopoverFlag_ = open;
    settings_.setIsPopoverOpen(open);
    if (open) {
        view_.highlightedIndex = LessonPicker::openingHighlight(snapshot_);
        installKeyMonitor();
        // Brings the opening highlight into a panel that was built before it was set.
        applyPanel();
    } else {
        removeKeyMonitor();
        view_.highlightedIndex.reset();
        panel_ = nullptr;
    }
}

void LessonSelector::installKeyMonitor()
{
    if (keyMonitor_)
        return;
    // Installed on the application so that the keys are seen whichever of its widgets has the
    // focus. The flag keeps install and remove in pairs.
    qApp->installEventFilter(this);
    keyMonitor_ = true;
}

void LessonSelector::removeKeyMonitor()
{
    if (!keyMonitor_)
        return;
    qApp->removeEventFilter(this);
    keyMonitor_ = false;
}

bool LessonSelector::eventFilter(QObject* watched, QEvent* event)
{
    // A key event visits the application's filters once per receiver (the
    // window, then the focus widget): acting and consuming at its first
    // visit moves the highlight once per press.
    if (!keyMonitor_ || event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    // The four keys of the picker are consumed by returning true; other keys travel on to their
    // receiver.
    switch (static_cast<QKeyEvent*>(event)->key()) {
    case Qt::Key_Return:
        activateHighlighted();
        return true;
    case Qt::Key_Escape:
        setOpen(false);
        return true;
    case Qt::Key_Down:
        moveHighlight(+1);
        return true;
    case Qt::Key_Up:
        moveHighlight(-1);
        return true;
    default:
        return QWidget::eventFilter(watched, event);
    }
}

void LessonSelector::moveHighlight(int delta)
{
    const std::optional<int> next = LessonPicker::moveHighlight(snapshot_, view_.highlightedIndex, delta);
    // At the last reachable row the rules return the same index, so pressing Down there redraws
    // nothing.
    if (next == view_.highlightedIndex)
        return;
    view_.highlightedIndex = next;
    applyPanel();
}

void LessonSelector::highlight(int index)
{
    // An empty highlight equals no index, so row 0 is still set when nothing was highlighted.
    if (view_.highlightedIndex == index)
        return;
    view_.highlightedIndex = index;
    applyPanel();
}

void LessonSelector::activateHighlighted()
{
    const LessonPicker::Activation activation = LessonPicker::activateHighlighted(snapshot_, view_.highlightedIndex);
    switch (activation.kind) {
    case LessonPicker::Activation::Kind::none:
        return;
    case LessonPicker::Activation::Kind::jumpToStage:
        // No star shake from the keyboard; the popover stays open.
        engine_.jumpToGroup(activation.stage);
        applyPanel();
        return;
    case LessonPicker::Activation::Kind::startFinalTest:
        // Calling an empty std::function throws, so a selector without a callback just closes the
        // popover.
        if (onStartFinalTest_)
            onStartFinalTest_();
        setOpen(false);
        return;
    }
}

void LessonSelector::pickStage(int stage, double stars)
{
    // A stage without stars has nothing to shake. The counter makes a repeated pick visible as a
    // change: a second click on stage 4 leaves the index at 4 but raises the counter from 1 to 2.
    // Both are set before the jump, so a refresh set off by the engine already carries them.
    if (stars > 0) {
        view_.shakingIndex = stage;
        ++view_.shakeCounter;
    }
    engine_.jumpToGroup(stage);
    applyPanel();
}

void LessonSelector::pickFinalTest(double stars)
{
    if (stars > 0) {
        view_.shakingIndex = LessonPicker::kFinalTestIndex;
        ++view_.shakeCounter;
        // Applied before the test starts and the popover closes, as closing clears panel_ and the
        // shake could no longer reach it.
        applyPanel();
    }
    if (onStartFinalTest_)
        onStartFinalTest_();
    setOpen(false);
}

}  // namespace tavlo
