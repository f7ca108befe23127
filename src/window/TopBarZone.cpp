/*
 * Layers the window's top strip: a toolbar from a factory, a click shield, the timer row and a key
 * hint button. The toolbar gets closures that query or drive the session coordinator and never a
 * strong hold on it. refresh() reads the coordinator and model, derives one state from them and
 * applies it to the layers, then updates the clock and the geometry. The session's timer signals
 * take the shorter path through refreshClock(), while nothing here connects screen or typing
 * changes to refresh().
 */
#include "window/TopBarZone.h"

#include "appmodel/AppViewModel.h"
#include "backup/views/StatsExportWindow.h"
#include "engine/KeyEventService.h"
#include "engine/SessionCoordinator.h"
#include "engine/TypingSessionViewModel.h"
#include "kit/KeyboardHintButton.h"
#include "kit/KitStyle.h"
#include "kit/UiFont.h"
#include "platform/Localized.h"
#include "settings/ThemeColors.h"
#include "stats/models/ProfileViewModel.h"

#include <QHBoxLayout>
#include <QPainter>

namespace tavlo {
namespace {

// Eats the clicks meant for the toolbar while it takes none.
class ClickShield final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // QWidget's own handlers ignore the event and let it go on to the parent. These empty
    // overrides leave it accepted, so it ends here.
    void mousePressEvent(QMouseEvent*) override {}
    void mouseReleaseEvent(QMouseEvent*) override {}
};

}  // namespace

TimerLabel::TimerLabel(QWidget* parent) : QWidget(parent)
{
    kit::ensureInstalled();
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TimerLabel::setClock(const QString& text, bool onResults, int totalDuration, int timeRemaining)
{
    // The colour also depends on the durations, but they don't affect the size, so a change in
    // them alone needs a repaint and no new layout.
    const bool sizeChanged = text != text_ || onResults != onResults_;
    text_ = text;
    onResults_ = onResults;
    totalDuration_ = totalDuration;
    timeRemaining_ = timeRemaining;
    if (sizeChanged)
        updateGeometry();
    update();
}

void TimerLabel::setAccessibilityHidden(bool hidden)
{
    accessibilityHidden_ = hidden;
}

QColor TimerLabel::color() const
{
    return timerColor(onResults_, totalDuration_, timeRemaining_, kit::colors());
}

QString TimerLabel::accessibleText() const
{
    return localized(QStringLiteral("session.timer.a11y"), QStringLiteral("Time remaining"));
}

void TimerLabel::addAccessibleState(QAccessible::State& state) const
{
    if (accessibilityHidden_)
        state.invisible = true;
}

QSize TimerLabel::sizeHint() const
{
    // Uses the same font as paintEvent(), with 2 px to spare beyond the measured advance.
    const QFontMetrics metrics(UiFont::system(fontPixelSize()));
    return {metrics.horizontalAdvance(text_) + 2, metrics.height()};
}

void TimerLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setFont(UiFont::system(fontPixelSize()));
    painter.setPen(color());
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, text_);
}

TopBarZone::TopBarZone(SessionCoordinator& coordinator, const ToolbarFactory& toolbar, QWidget* parent,
                       std::function<void(const QString&)> openWindow)
    : QWidget(parent), coordinator_(&coordinator)
{
    setFixedHeight(kHeight);
    ToolbarInputs inputs;
    // The toolbar may call these closures after the coordinator is gone, so each one tests a weak
    // pointer and falls back to false, nothing or no action.
    QPointer<SessionCoordinator> weak = &coordinator;
    // For the toolbar, an active session means hidden chrome, not the model's isSessionActive()
    // flag that the Esc hint below uses.
    inputs.isSessionActive = [weak] { return weak && !weak->isChromeVisible(); };
    inputs.showSessionEscHint = [weak] {
        if (!weak)
            return false;
        const AppViewModel& app = *weak->appViewModel();
        // The hint needs a running session plus either shown results or a pause in typing. While
        // keys are being typed with no results up, it is false.
        return app.isSessionActive() && (app.showResults() || !weak->isTypingActive());
    };
    inputs.escEndsSession = [weak] { return weak && weak->sessionViewModel().totalDuration() == 0; };
    inputs.customTextProgressPercent = [weak] { return weak ? weak->customTextProgressPercent() : std::nullopt; };
    // Exactly what the keys do.
    inputs.onCancelSession = [weak] {
        if (weak)
            weak->keyEventService().callbacks().onEscPressed();
    };
    inputs.onStartFinalTest = [weak] {
        if (weak)
            weak->startFinalTest();
    };
    // The statistics bar's Export: the selected tab's sessions, when it has any.
    inputs.onExportStats = [weak] {
        if (!weak)
            return;
        std::optional<StatsExportInputs> context = weak->profileViewModel().exportContext();
        if (!context)
            return;
        StatsExportWindow::open(std::move(*context), weak->sharedSessionStore(), &weak->layoutProvider());
    };
    inputs.openWindow = std::move(openWindow);
    // The factory may be empty or return null. An empty widget then stands in, so refresh() and
    // layOut() can use toolbar_ without testing it.
    toolbar_ = toolbar ? toolbar(coordinator, inputs, this) : nullptr;
    if (!toolbar_)
        toolbar_ = new QWidget(this);
    toolbar_->setParent(this);
    shield_ = new ClickShield(this);
    shield_->hide();

    timerRow_ = new QWidget(this);
    // Its empty space lets clicks through to the toolbar below.
    timerRow_->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* row = new QHBoxLayout(timerRow_);
    row->setContentsMargins(34, 25, 34, 12);
    timerLabel_ = new TimerLabel(timerRow_);
    row->addWidget(timerLabel_);
    row->addStretch(1);
    // Not a child of the row: the row takes no clicks, the hint does.
    hint_ = makeHint(false);

    TypingSessionViewModel& session = coordinator.sessionViewModel();
    connect(&session, &TypingSessionViewModel::timeRemainingChanged, this, &TopBarZone::refreshClock);
    connect(&session, &TypingSessionViewModel::elapsedSecondsChanged, this, &TopBarZone::refreshClock);
    connect(&session, &TypingSessionViewModel::totalDurationChanged, this, &TopBarZone::refreshClock);
    refresh();
}

void TopBarZone::refresh()
{
    SessionCoordinator* c = coordinator_;
    if (!c)
        return;
    const AppViewModel& app = *c->appViewModel();
    // Stored first because topBarState() below and refreshClock() at the end both read it.
    screen_ = c->router().currentScreen();
    state_ = topBarState(screen_, c->isChromeVisible(), app.isSessionActive(), app.showResults(), c->isTypingActive());
    toolbar_->setVisible(state_.toolbarOpacity > 0);
    // Needed just while the toolbar is visible but not clickable; at opacity 0 the toolbar is
    // hidden and has nothing to shield.
    shield_->setVisible(state_.toolbarOpacity > 0 && !state_.toolbarClickable);
    timerRow_->setVisible(state_.timerRowShown);
    timerLabel_->setVisible(state_.timerLabelOpacity > 0);
    timerLabel_->setAccessibilityHidden(!app.isSessionActive());

    // A result opened from history is closed with Esc; otherwise the button continues with Enter.
    const bool escape = c->historicalResult().has_value();
    if (escape != hintEscape_) {
        hintEscape_ = escape;
        // A new button: its symbol is fixed at construction.
        KeyboardHintButton* next = makeHint(escape);
        // The button's own press can lead back here, so deleting it directly could destroy it
        // inside its click handler. Deletion waits for the event loop, hence the hide() that takes
        // it off screen now.
        hint_->deleteLater();
        hint_->hide();
        hint_ = next;
    }
    // Comes after the swap so that a new button gets its visibility too.
    hint_->setVisible(state_.timerRowShown && state_.hintOpacity > 0);
    // Runs after the row's visibility is set, since refreshClock() returns early for a hidden row.
    // layOut() follows because a new hint has no geometry yet.
    refreshClock();
    layOut();
}

KeyboardHintButton* TopBarZone::makeHint(bool escape)
{
    // Runs exactly what the key it names runs.
    QPointer<SessionCoordinator> weak = coordinator_;
    auto press = [weak, escape] {
        if (!weak)
            return;
        // The callbacks are looked up at the press, so ones set after the button was made are
        // used.
        const KeyEventCallbacks& keys = weak->keyEventService().callbacks();
        escape ? keys.onEscPressed() : keys.onEnterPressed();
    };
    if (escape)
        return new KeyboardHintButton(
            QStringLiteral("escape"), localized(QStringLiteral("toolbar.hint.escKeyLabel"), QStringLiteral("esc")),
            localized(QStringLiteral("app.returnHint.closeAccent"), QStringLiteral("close")), 1.0, press, this);
    return new KeyboardHintButton(
        QStringLiteral("return"), localized(QStringLiteral("toolbar.hint.returnKeyLabel"), QStringLiteral("Enter")),
        localized(QStringLiteral("app.returnHint.continueAccent"), QStringLiteral("continue")), 1.0, press, this);
}

void TopBarZone::refreshClock()
{
    SessionCoordinator* c = coordinator_;
    // Ticks are skipped while the row is hidden; the refresh() that shows the row brings the clock
    // up to date.
    if (!c || !timerRow_->isVisibleTo(this))
        return;
    const TypingSessionViewModel& session = c->sessionViewModel();
    timerLabel_->setClock(c->timerText(), screen_ == ContentScreen::results, session.totalDuration(),
                          session.timeRemaining());
}

void TopBarZone::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layOut();
}

void TopBarZone::layOut()
{
    const QRect area = rect();
    toolbar_->setGeometry(area);
    shield_->setGeometry(area);
    timerRow_->setGeometry(area);
    // The hint stands where the row's trailing edge puts it.
    const QSize hint = hint_->sizeHint();
    // Centres the hint between the row's margins of 25 and 12. With a zone 80 high and a hint 23
    // high, that is 25 + (80 - 25 - 12 - 23) / 2 = 35.
    const int top = 25 + (area.height() - 25 - 12 - hint.height()) / 2;
    // QRect::right() is one less than the left edge plus the width, hence the + 1. In a zone 800
    // wide, a hint of 100 starts at 799 - 34 - 100 + 1 = 666 and ends 34 px from the edge.
    hint_->setGeometry(area.right() - 34 - hint.width() + 1, top, hint.width(), hint.height());
    // The order of these calls sets the stacking: toolbar, shield, timer row, hint. A shield above
    // the hint would swallow the hint's clicks.
    shield_->raise();
    timerRow_->raise();
    hint_->raise();
}

}  // namespace tavlo
