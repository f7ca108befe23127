#pragma once

#include "settings/SettingsTab.h"
#include "settings/views/AppLanguageObserver.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class QAction;
class QPropertyAnimation;
class QToolBar;
class QWindow;

namespace tavlo {

class AccessibilityPrefs;
class BackupTabController;
class FittingScrollArea;
class LocalizationManager;
class SettingsTabState;
class ThemeManager;
class TimerSoundService;
class UserDefaults;

// What the settings window and its tabs work on. Each empty one is the
// process's shared instance; no anchor finder centres the window on the
// screen.
struct SettingsServices {
    LocalizationManager* localization = nullptr;
    ThemeManager* themes = nullptr;
    TimerSoundService* timerSound = nullptr;
    UserDefaults* defaults = nullptr;  // the application-wide settings' store
    AccessibilityPrefs* accessibility = nullptr;
    // The window to place against (the app passes placementAnchor).
    std::function<QWindow*()> placementAnchor;
    BackupTabController* backupTab = nullptr;

    // The same with every empty service filled with the shared one.
    SettingsServices resolved() const;
};

// The whole content area: the selected tab's view, 440 wide, as tall as the
// tab. Rebuilt on each change of the interface language and of the tab;
// only the selected tab's view exists.
class SettingsContent final : public AppLanguageObserver {
    Q_OBJECT
public:
    static constexpr int kWidth = 440;

    SettingsContent(SettingsTabState& state, const SettingsServices& services, QWidget* parent = nullptr);

    // The tab the content shows.
    SettingsTab shownTab() const;
    QSize sizeHint() const override;

Q_SIGNALS:
    // The shown view asked for a new layout (a row appeared or went, a
    // section changed page): its height may have changed.
    void viewLayoutRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    SettingsTabState& state_;
};

// The settings window: a toolbar of the three tabs over the content. Its
// title, checked item and size follow the selected tab and the interface
// language. Closing only hides it. GUI thread.
class SettingsWindow final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kInitialContentHeight = 320;
    static constexpr int kFallbackWidth = 440;
    static constexpr int kFallbackHeight = 260;
    static constexpr int kCollapsedSide = 50;
    static constexpr int kRefitMilliseconds = 200;
    static constexpr int kAnchorLift = 20;

    explicit SettingsWindow(SettingsServices services, SettingsTab tab = SettingsTab::general,
                            QWidget* parent = nullptr);

    SettingsTabState& tabState() const { return *state_; }
    QToolBar* toolBar() const { return toolBar_; }
    // The toolbar item of a tab, or of an identifier (none for any other).
    QAction* actionFor(SettingsTab tab) const;
    QAction* actionFor(const QString& identifier) const;
    SettingsContent* content() const { return content_; }
    FittingScrollArea* contentArea() const { return contentArea_; }

    // The content size a fitting size gives: a side of 50 or less is the
    // fallback 440 (width) or 260 (height).
    static QSize fittedContentSize(const QSize& fitting);

    // Title and checked item from `tab`; a refit one event-loop turn later.
    void applyTab(SettingsTab tab);
    // Title and item labels in the interface language; a refit one turn
    // later. Runs also while the window is hidden.
    void relabel();
    // The client area becomes the toolbar plus the fitted content, its
    // top-left kept as far as the anchor's screen lets it: over 0.2 s, or at
    // once with reduce motion or while hidden.
    void refit();

    // Once, when built: 20 above the anchor's centre, or centred on the
    // screen without an anchor; wholly on the anchor's screen either way.
    void place();
    // Shown again: moved onto the anchor's screen unless it lies wholly on it.
    void keepOnScreen();

Q_SIGNALS:
    void tabApplied(tavlo::SettingsTab tab);

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QWindow* anchor() const;
    void tabClicked(const QString& identifier);
    void refreshIcons();

    SettingsServices services_;
    SettingsTabState* state_;
    QToolBar* toolBar_;
    QList<QAction*> actions_;
    SettingsContent* content_;
    FittingScrollArea* contentArea_;
    QPointer<QPropertyAnimation> refitAnimation_;
};

// The process's one settings window: built on the first show and kept until
// the process ends. GUI thread.
class SettingsWindowController {
public:
    // Before the first show (the app: its placement anchor; tests: fakes).
    static void setServices(SettingsServices services);

    // Builds the window or brings it back, raised and active. A requested
    // tab is selected; without one the window keeps its tab (General when
    // new).
    static void show(std::optional<SettingsTab> tab = std::nullopt);

    // The window once built.
    static SettingsWindow* window();

    // Tests: deletes the window and forgets the services, as in a new
    // process.
    static void resetForTests();
};

}  // namespace tavlo
