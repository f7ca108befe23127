#pragma once

#include "engine/OverlayRouter.h"
#include "kit/Tween.h"
#include "window/CentreStage.h"
#include "window/ScreenFactories.h"
#include "window/StatusZone.h"

#include <QPointer>
#include <QWidget>
#include <functional>

class QGraphicsBlurEffect;
class QWindow;

namespace tavlo {

class AccessibilityPrefs;
class ChangeHandlers;
class OverlayHost;
class SessionCoordinator;
class TopBarZone;
class UserDefaults;

// What the root view is built with; each missing one is the app's own.
struct ContentViewServices {
    ScreenFactories screens = ScreenFactories::standard();
    CentreStageServices stage{};
    StatusZoneActions statusActions{};
    // The focus-holding key view, back-most; none: a plain focus widget.
    std::function<QWidget*(QWidget* parent)> makeKeyView{};
    // The opaque backdrop under the window colour; none: black.
    std::function<QWidget*(QWidget* parent)> makeBackdrop{};
    // More of the window hook, after the key input got the window.
    std::function<void(QWindow*)> windowReady{};
    // Opens a window of the app by its identifier.
    std::function<void(const QString&)> openWindow{};
    // The review request after a graduation choice.
    std::function<void()> requestReview{};
    AccessibilityPrefs* prefs = nullptr;  // AccessibilityPrefs::shared()
    UserDefaults* defaults = nullptr;     // "reduceTransparency": AppSettings' store
};

// The main window's root view, made once with the coordinator. Back to
// front: the key view, the backdrop and the window colour at
// backgroundOpacity, the main column (top bar, centre stage, status zone)
// and the overlay host. The column is blurred (radius 5, the effect present
// only while above 0) while an overlay screen shows; blur and overlay move
// on overlayAnimations. A change of interface language makes the top bar,
// the status zone and the overlay host anew (not the centre stage). Owns the
// change handlers, publishes the focused values and, at the first show,
// hands the window and the key view to the key input and queues the
// coordinator's set-up. Tab moves the focus from the key view through the
// toolbar and the status bar, which show while they hold it; Escape brings
// it back to the key view.
// Lives as long as the window (which only hides). GUI thread.
class ContentView final : public QWidget {
    Q_OBJECT
public:
    ContentView(SessionCoordinator& coordinator, ContentViewServices services = {}, QWidget* parent = nullptr);
    ~ContentView() override;

    TopBarZone* topBar() const { return topBar_; }
    CentreStage* centreStage() const { return centreStage_; }
    StatusZone* statusZone() const { return statusZone_; }
    OverlayHost* overlayHost() const { return overlayHost_; }
    QWidget* column() const { return column_; }
    ChangeHandlers* changeHandlers() const { return handlers_; }

    ContentScreen screen() const { return screen_; }
    int contentWidth() const;
    double backgroundOpacity() const;
    // The column's blur now (moving towards 5 or 0).
    double blurRadius() const { return blur_.value(); }
    double blurTarget() const { return blur_.target(); }
    QGraphicsBlurEffect* blurEffect() const { return blurEffect_; }

    bool isFullScreen() const { return isFullScreen_; }
    // The window's full-screen reporter writes here.
    void setFullScreen(bool fullScreen);

    // The window's set-up of the first appearance (key service, focused
    // values, profiles, the coordinator's setup a turn later); runs once,
    // from here or from the first show, whichever comes first. Start-up
    // calls it before any show, so a first launch can keep the window
    // hidden behind the tour.
    void runWindowHookIfNeeded();

    // Reads the screen and the chrome again and hands them to the zones;
    // every transition that may change them calls it.
    void refresh();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Hands the screen to the zones; moves the blur and the overlay on
    // their curves, or at once.
    void followScreen(bool animated);
    void buildZones();
    void rebuildZones();
    void layOut();
    void applyBlur();
    void runWindowHook();

    QPointer<SessionCoordinator> coordinator_;
    ContentViewServices services_;
    QWidget* keyView_ = nullptr;
    QWidget* backdrop_ = nullptr;
    QWidget* background_ = nullptr;
    QWidget* column_ = nullptr;
    TopBarZone* topBar_ = nullptr;
    CentreStage* centreStage_ = nullptr;
    StatusZone* statusZone_ = nullptr;
    OverlayHost* overlayHost_ = nullptr;
    ChangeHandlers* handlers_ = nullptr;
    QGraphicsBlurEffect* blurEffect_ = nullptr;
    Tween blur_{0};
    ContentScreen screen_ = ContentScreen::typing;
    bool isFullScreen_ = false;
    bool shown_ = false;
};

}  // namespace tavlo
