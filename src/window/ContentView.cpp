/*
 * Stacks the main window's layers and keeps them in step with the coordinator's state. Signals of
 * the app model, the coordinator and the learn engine lead to refresh(), where followScreen()
 * reads the router's screen and passes it to the zones, the blur and the overlay. The constructor
 * makes the layers and zones first, then connects, and follows the screen last, because the slots
 * use the zones without a null check. A language change swaps three zones through rebuildZones()
 * and repeats the layout and the screen. The window hook runs once and queues the coordinator's
 * set-up for a later turn of the event loop.
 */
#include "window/ContentView.h"

#include "appmodel/AppViewModel.h"
#include "appmodel/FocusedValues.h"
#include "appmodel/ProfileService.h"
#include "db/SessionStore.h"
#include "db/StatisticsStore.h"
#include "engine/KeyEventService.h"
#include "engine/SessionCoordinator.h"
#include "learn/LearnEngine.h"
#include "platform/AccessibilityPrefs.h"
#include "settings/AppSettings.h"
#include "settings/LocalizationManager.h"
#include "settings/ThemeColors.h"
#include "settings/ThemeManager.h"
#include "window/ChangeHandlers.h"
#include "window/MainWindowRules.h"
#include "window/OverlayHost.h"
#include "window/TopBarZone.h"

#include <QApplication>
#include <QGraphicsBlurEffect>
#include <QKeyEvent>
#include <QPainter>
#include <QWindow>

namespace tavlo {
namespace {

// A layer that fills its parent with one colour, read at each paint.
class FillLayer final : public QWidget {
public:
    FillLayer(std::function<QColor()> color, QWidget* parent) : QWidget(parent), color_(std::move(color))
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter painter(this);
        // Fills only the exposed rectangle. A colour with alpha blends with whatever the layers
        // below have already painted there.
        painter.fillRect(event->rect(), color_());
    }

private:
    std::function<QColor()> color_;
};

// The key view's stand-in: takes the focus, lets the mouse through.
QWidget* plainKeyView(QWidget* parent)
{
    auto* view = new QWidget(parent);
    view->setFocusPolicy(Qt::StrongFocus);
    view->setAttribute(Qt::WA_TransparentForMouseEvents);
    return view;
}

}  // namespace

ContentView::ContentView(SessionCoordinator& coordinator, ContentViewServices services, QWidget* parent)
    : QWidget(parent), coordinator_(&coordinator), services_(std::move(services))
{
    // The fallback is written back into services_, so later code can dereference services_.prefs
    // without a check.
    AccessibilityPrefs& prefs = services_.prefs ? *services_.prefs : AccessibilityPrefs::shared();
    services_.prefs = &prefs;
    AppViewModel& app = *coordinator.appViewModel();

    // Siblings made later stack above earlier ones, so the order of creation here sets the order
    // from back to front. A factory may ignore the parent it is given; setParent() makes this view
    // the owner either way.
    keyView_ = services_.makeKeyView ? services_.makeKeyView(this) : plainKeyView(this);
    keyView_->setParent(this);
    // With no area the key view paints nothing, yet it can still hold the keyboard focus.
    keyView_->setGeometry(0, 0, 0, 0);
    backdrop_ =
        services_.makeBackdrop ? services_.makeBackdrop(this) : new FillLayer([] { return QColor(Qt::black); }, this);
    backdrop_->setParent(this);
    backdrop_->setAttribute(Qt::WA_TransparentForMouseEvents);
    background_ = new FillLayer(
        [this] {
            QColor color = ThemeManager::shared().effectiveThemeId().colors().windowBackground;
            color.setAlphaF(float(backgroundOpacity()));
            return color;
        },
        this);
    // The column has to exist before buildZones(), which makes the top bar and the status zone its
    // children.
    column_ = new QWidget(this);
    centreStage_ = new CentreStage(coordinator, services_.screens, services_.stage, column_);
    buildZones();

    handlers_ = ChangeHandlers::forCoordinator(coordinator, this);

    // One slot serves all of these signals. If a signal leaves the screen as it was, the chrome is
    // still updated, but the blur and the overlay are left alone.
    auto refreshNow = [this] { refresh(); };
    for (auto signal : {&AppViewModel::showResultsChanged, &AppViewModel::showProfileChanged,
                        &AppViewModel::modeChanged, &AppViewModel::hasSeenPracticeOnboardingChanged,
                        &AppViewModel::hasSeenLearnOnboardingChanged, &AppViewModel::hasSeenCourseCompleteChanged,
                        &AppViewModel::introRevealSuppressedChanged, &AppViewModel::isSessionActiveChanged})
        connect(&app, signal, this, refreshNow);
    for (auto signal : {&SessionCoordinator::isTypingActiveChanged, &SessionCoordinator::pendingUnlockChanged,
                        &SessionCoordinator::historicalResultChanged})
        connect(&coordinator, signal, this, refreshNow);
    LearnEngine& learn = coordinator.learnEngine();
    for (auto signal : {&LearnEngine::progressChanged, &LearnEngine::userSelectedRegularStageChanged,
                        &LearnEngine::isGraduationTestActiveChanged, &LearnEngine::currentLanguageChanged,
                        &LearnEngine::currentLayoutIdChanged})
        connect(&learn, signal, this, refreshNow);

    // The fill colour and its opacity are computed inside the paint, so a repaint is enough to
    // pick up a new theme or transparency setting.
    auto repaintBackground = [this] { background_->update(); };
    connect(&ThemeManager::shared(), &ThemeManager::effectiveThemeIdChanged, this, repaintBackground);
    connect(&AppSettingsNotifier::shared(), &AppSettingsNotifier::reduceTransparencyChanged, this, repaintBackground);
    connect(&prefs, &AccessibilityPrefs::reduceTransparencyChanged, this, repaintBackground);
    connect(&LocalizationManager::shared(), &LocalizationManager::updateCounterChanged, this,
            &ContentView::rebuildZones);

    // Tab from the typing shows the chrome before the focus moves on, so the
    // toolbar's controls are there to take it.
    keyView_->installEventFilter(this);
    // A keyboard user who moved into the toolbar or the status bar sees it,
    // also while a session runs.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        // The signal covers the whole application, so a cleared focus, the key view itself and
        // widgets of other windows are dropped first. isAncestorOf() is false across window
        // borders, which also leaves out popups.
        SessionCoordinator* c = coordinator_;
        if (!c || !now || now == keyView_ || !isAncestorOf(now))
            return;
        if (topBar_->isAncestorOf(now) || statusZone_->isAncestorOf(now))
            c->setIsTypingActive(false);
    });

    // The first screen shows at once.
    followScreen(false);
}

ContentView::~ContentView() = default;

// Shared by the constructor and rebuildZones(). The explicit show() calls matter for a rebuild: a
// child added to a parent that is already visible stays hidden until it is shown.
void ContentView::buildZones()
{
    SessionCoordinator& c = *coordinator_;
    topBar_ = new TopBarZone(c, services_.screens.toolbar, column_, services_.openWindow);
    statusZone_ = new StatusZone(c.appViewModel(), &c.typingSoundService(), services_.statusActions, column_);
    overlayHost_ = new OverlayHost(c, services_.screens, services_.requestReview, this);
    topBar_->show();
    statusZone_->show();
}

void ContentView::rebuildZones()
{
    SessionCoordinator* c = coordinator_;
    if (!c)
        return;
    // The old zones hear nothing more and go, their popups with them.
    const QList<QObject*> senders = {c->appViewModel(),        c,
                                     &c->sessionViewModel(),   &c->learnEngine(),
                                     &c->typingSoundService(), &LocalizationManager::shared(),
                                     &ThemeManager::shared()};
    // deleteLater() keeps the old zones alive until the event loop gets control again, so they are
    // cut off from the long-lived senders first. Otherwise they would go on reacting next to their
    // replacements. findChildren() leaves out the zone itself, hence the prepend.
    for (QWidget* zone :
         {static_cast<QWidget*>(topBar_), static_cast<QWidget*>(statusZone_), static_cast<QWidget*>(overlayHost_)}) {
        QList<QObject*> receivers = zone->findChildren<QObject*>();
        receivers.prepend(zone);
        for (QObject* sender : senders)
            for (QObject* receiver : receivers)
                QObject::disconnect(sender, nullptr, receiver, nullptr);
        zone->hide();
        zone->deleteLater();
    }
    buildZones();
    // The centre stage survives the rebuild, so it is told of the new language instead. The new
    // zones have no geometry before layOut() and no screen before followScreen(), which runs
    // without animation because the screen itself did not change.
    centreStage_->languageChanged(LocalizationManager::shared().updateCounter());
    layOut();
    followScreen(false);
}

int ContentView::contentWidth() const
{
    return mainContentWidth(width());
}

double ContentView::backgroundOpacity() const
{
    // The app's own switch comes from the injected store if there is one, else from the default
    // store. It is passed on separately from the accessibility preference.
    const bool userReduce =
        services_.defaults ? AppSettings::reduceTransparency(*services_.defaults) : AppSettings::reduceTransparency();
    // The namespace is spelled out because the member function of the same name hides the free
    // one.
    return tavlo::backgroundOpacity(ThemeManager::shared().effectiveThemeId().colors().isLight, isFullScreen_,
                                    services_.prefs->reduceTransparency(), userReduce);
}

void ContentView::setFullScreen(bool fullScreen)
{
    if (fullScreen == isFullScreen_)
        return;
    // The opacity depends on this flag, so the background has to be painted again when it flips.
    isFullScreen_ = fullScreen;
    background_->update();
}

void ContentView::refresh()
{
    followScreen(true);
}

void ContentView::followScreen(bool animated)
{
    SessionCoordinator* c = coordinator_;
    if (!c)
        return;
    // Kept before screen_ is overwritten, to tell a real change of screen from a mere refresh.
    const ContentScreen previous = screen_;
    screen_ = c->router().currentScreen();
    topBar_->refresh();
    statusZone_->setTypingActive(c->isTypingActive());
    statusZone_->setCurrentScreen(screen_);
    centreStage_->setScreen(screen_);
    // An animated call for the same screen stops here, so a blur or overlay already under way
    // keeps its curve. A call without animation goes on even for the same screen, which is how the
    // constructor and a rebuild set the starting state.
    if (animated && screen_ == previous)
        return;
    OverlayAnimations curves = overlayAnimations(services_.prefs->reduceMotion(), screen_);
    if (!animated)
        curves = {Motion::immediate(), Motion::immediate()};
    overlayHost_->setScreen(screen_, curves.overlay);
    blur_.moveTo(columnBlurRadius(screen_), curves.backdrop, [this] { applyBlur(); });
    // Applies the value the tween holds right now, without waiting for its callback.
    applyBlur();
}

void ContentView::applyBlur()
{
    const double radius = blur_.value();
    // The effect re-renders the whole column on every repaint: only while
    // there is something to blur.
    if (radius > 0.01) {
        // The effect is made when the radius first rises above 0.01 and then reused, so each
        // further step of the tween only changes the radius.
        if (!blurEffect_) {
            blurEffect_ = new QGraphicsBlurEffect(column_);
            blurEffect_->setBlurHints(QGraphicsBlurEffect::QualityHint);
            column_->setGraphicsEffect(blurEffect_);
        }
        blurEffect_->setBlurRadius(radius);
    } else if (blurEffect_) {
        // Removing the effect from the widget also deletes it, so the raw pointer must be cleared
        // as well. A radius of 0.005 near the end of a fade already counts as none.
        column_->setGraphicsEffect(nullptr);
        blurEffect_ = nullptr;
    }
}

void ContentView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layOut();
}

void ContentView::layOut()
{
    const QRect area = rect();
    backdrop_->setGeometry(area);
    background_->setGeometry(area);
    column_->setGeometry(area);
    overlayHost_->setGeometry(area);
    const int width = contentWidth();
    // Centres the bar: a content width of 1000 in a window 1200 wide puts its left edge at 100.
    // The status zone below spans the full width instead.
    topBar_->setGeometry((area.width() - width) / 2, 0, width, TopBarZone::kHeight);
    const int zoneHeight = statusZone_->sizeHint().height();
    statusZone_->setGeometry(0, area.height() - zoneHeight, area.width(), zoneHeight);
    centreStage_->setContentWidth(width);
    // The stage gets the height left between the two bars, held at 0 when the window is too low
    // for both.
    centreStage_->setGeometry(0, TopBarZone::kHeight, area.width(),
                              std::max(0, area.height() - TopBarZone::kHeight - zoneHeight));
    // Keeps the overlay above its siblings, whatever the order in which they were made.
    overlayHost_->raise();
}

bool ContentView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == keyView_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        SessionCoordinator* c = coordinator_;
        // Shift+Tab arrives as Key_Backtab, so both directions count. The event is not consumed:
        // it goes on to the key view and the focus can still move.
        if ((key == Qt::Key_Tab || key == Qt::Key_Backtab) && c && c->isTypingActive())
            c->setIsTypingActive(false);
    }
    return QWidget::eventFilter(watched, event);
}

// Escape that no control took (a toolbar control the user tabbed to) brings
// the keys back to the typing.
void ContentView::keyPressEvent(QKeyEvent* event)
{
    // With the focus already on the key view there is nothing to bring back, and Escape goes to
    // the base class like other keys.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && !keyView_->hasFocus()) {
        keyView_->setFocus(Qt::OtherFocusReason);
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ContentView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    runWindowHookIfNeeded();
}

void ContentView::runWindowHookIfNeeded()
{
    if (shown_)
        return;
    // Set before the hook runs, so a show event caused by the hook cannot start it a second time.
    shown_ = true;
    runWindowHook();
}

void ContentView::runWindowHook()
{
    SessionCoordinator* c = coordinator_;
    // Null while the window has no native handle. The key service and windowReady then receive
    // null and no focused values are published. As the hook is not repeated, a caller ahead of the
    // first show needs the native window to exist.
    QWindow* handle = window()->windowHandle();
    if (!c)
        return;
    c->keyEventService().setMainWindow(handle);
    c->keyEventService().setTypingFocus(keyView_);
    if (services_.windowReady)
        services_.windowReady(handle);
    if (handle) {
        FocusedValues values;
        values.sessionCoordinatorObject = c;
        values.appViewModel = c->appViewModel();
        values.learnEngineObject = &c->learnEngine();
        values.resultsViewModelObject = &c->resultsViewModel();
        values.sessionStoreObject = &c->sessionStore();
        values.statisticsStoreObject = &c->statisticsStore();
        FocusedValues::publish(handle, values);
    }
    // The profile service comes once the database has opened after the
    // set-up: the window's set gains it then (the menu follows the set).
    QPointer<SessionCoordinator> weak = c;
    // Both are weak because the lambda may run much later, when the coordinator or the window has
    // gone.
    QPointer<QWindow> weakHandle = handle;
    const auto publishProfiles = [weak, weakHandle] {
        if (!weak || !weakHandle || !weak->profileService())
            return;
        // Reads the published set back and changes one field, so the objects published earlier
        // stay in it.
        FocusedValues values = FocusedValues::of(weakHandle);
        values.profileServiceObject = weak->profileService();
        FocusedValues::publish(weakHandle, values);
    };
    // Connected before the set-up is queued, so a service that arrives during setup() is noticed.
    connect(c, &SessionCoordinator::profileServiceChanged, this, publishProfiles);
    // One turn later, so the first frame is painted before the set-up.
    QMetaObject::invokeMethod(
        this,
        [weak, publishProfiles] {
            // The view is the context of the queued call, which is dropped if the view goes first;
            // the coordinator needs this check of its own. Publishing again after setup() covers a
            // service that was there before the connection was made.
            if (!weak)
                return;
            weak->setup();
            publishProfiles();
        },
        Qt::QueuedConnection);
}

}  // namespace tavlo
