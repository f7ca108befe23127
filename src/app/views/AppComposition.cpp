#include "app/views/AppComposition.h"

#include "app/AppUpdater.h"
#include "app/PlacementAnchor.h"
#include "app/SupportMail.h"
#include "app/TavloApp.h"
#include "app/TavloAppDelegate.h"
#include "app/views/ContactSupportAlert.h"
#include "app/views/DatabaseIncidentAlert.h"
#include "app/views/MenuBarBuilder.h"
#include "app/views/MenuBarTidy.h"
#include "app/views/OpenWindow.h"
#include "app/views/ReviewPromptDialog.h"
#include "app/views/SilentKeyView.h"
#include "app/views/UpdateDialog.h"
#include "app/views/WindowChrome.h"
#include "app/views/WindowRegistry.h"
#include "appmodel/AppViewModel.h"
#include "appmodel/DesktopLayoutFollower.h"
#include "backup/views/StatsExportWindow.h"
#include "customtext/CustomTextStore.h"
#include "customtext/views/CustomTextManagerView.h"
#include "customtext/views/CustomTextManagerWindow.h"
#include "diagnostics/views/DiagnosticLogWindow.h"
#include "engine/SessionCoordinator.h"
#include "engine/views/DeleteSessionAlert.h"
#include "keyboard/SystemKeyboardDetector.h"
#include "kit/StandardPalette.h"
#include "kit/WindowPlacement.h"
#include "onboarding/OnboardingFlowState.h"
#include "onboarding/views/OnboardingPresenter.h"
#include "onboarding/views/OnboardingWindowController.h"
#include "platform/AccessibilityPrefs.h"
#include "platform/InputSource.h"
#include "platform/PortalDesktopAccessibility.h"
#include "platform/views/QtFileDialogs.h"
#include "settings/LocalizationManager.h"
#include "settings/ThemeManager.h"
#include "settings/views/AppMenuLocalizer.h"
#include "settings/views/SettingsWindowController.h"
#include "whatsnew/DefaultWhatsNewCoordinator.h"
#include "whatsnew/views/WhatsNewMediaButton.h"
#include "whatsnew/views/WhatsNewWindow.h"
#include "window/ContentView.h"
#include "window/MainWindow.h"
#include "window/results/ResultsSharePresenter.h"

#include <QMenuBar>
#include <optional>

namespace tavlo {

// Declared in launch order, so they go in the reverse one.
struct AppComposition::Parts {
    // The desktop's keyboard proposes the first language, layout and shape.
    // Made before the app so it outlives the settings model that the app's
    // coordinator owns.
    std::optional<DesktopKeyboardDetector> keyboard;
    std::optional<TavloApp> app;
    // The layout in force follows the desktop's while the app runs.
    std::optional<DesktopLayoutFollower> layoutFollower;
    std::optional<UpdateDialogPresenter> updatePresenter;
    std::optional<WhatsNewWindowPresenter> whatsNewPresenter;
    std::optional<QtFileDialogs> fileDialogs;
    std::optional<ResultsSharePresenter> sharePresenter;
    std::optional<MainWindow> window;
    std::optional<MenuBarBuilder> menus;
};

AppComposition::AppComposition() : parts_(std::make_unique<Parts>())
{
    Parts& p = *parts_;
    // Standard windows follow the desktop's light or dark preference.
    followDesktopColorScheme();
    // Reduced motion and high contrast come from the desktop and follow it.
    AccessibilityPrefs::shared().followDesktop(PortalDesktopAccessibility::shared());
    // The live log's window and the report's save dialog.
    installDiagnosticLogWindows();
    // The interface language is in force before the app builds its texts.
    LocalizationManager::shared();
    // Created here so it lives on the GUI thread.
    ThemeManager::shared();
    p.keyboard.emplace();
    // The start-up steps, in order, before any window.
    p.app.emplace(
        TavloAppServices{.appViewModel = {.keyboard = &*p.keyboard, .customTexts = &CustomTextStore::shared()}});
    TavloApp& app = *p.app;
    SessionCoordinator* coordinator = app.sessionCoordinator();
    p.layoutFollower.emplace(InputSource::system(), *coordinator->appViewModel());
    InputSource::system().watch();
    // What a requested update check found.
    p.updatePresenter.emplace();
    AppUpdater::shared().setPresenter(&*p.updatePresenter);
    // The release notes' window, shown after an update and from Help.
    p.whatsNewPresenter.emplace(WhatsNewWindow::Actions{
        .onRate = reviewPageURL() ? std::function<void()>([] { openAppStoreReview(); }) : std::function<void()>(),
        .onRequestFeature = [] { openFeatureRequestMail(); },
    });
    DefaultWhatsNewCoordinator::shared().setPresenter(&*p.whatsNewPresenter);
    WhatsNewView::setMediaButtonFactory(
        [](const ReleaseMedia& media, const QColor& tint) -> QWidget* { return new WhatsNewMediaButton(media, tint); });
    // The settings window opens over the window it is placed against.
    SettingsWindowController::setServices({.placementAnchor = &placementAnchor});
    StatsExportWindow::setPlacementAnchor(&placementAnchor);
    // The library, What's New and the live log open on the main window's
    // screen.
    WindowPlacement::setAnchorFinder(&placementAnchor);
    // The folder and file dialogs of the backup and export screens.
    p.fileDialogs.emplace();
    FileDialogs::install(&*p.fileDialogs);

    // The results' Share chip: the card is drawn and offered by the interface.
    p.sharePresenter.emplace();
    coordinator->setShareResultPresenter(&*p.sharePresenter);

    MainWindow& window = p.window.emplace();
    ContentViewServices content;
    content.statusActions.openStatisticsFromResults = [coordinator] { coordinator->openStatisticsFromResults(); };
    content.statusActions.deleteShownResult = [coordinator] { coordinator->router().deleteShownResult(); };
    content.statusActions.confirmDeleteShownResult = [coordinator] {
        coordinator->router().confirmDeleteShownResult();
    };
    content.statusActions.shareResult = [coordinator] { coordinator->shareResult(); };
    content.statusActions.openFeatureRequestMail = [] { openFeatureRequestMail(); };
    content.statusActions.showContactSupportAlert = [&window] { showContactSupportAlert(&window); };
    content.openWindow = [](const QString& identifier) { openWindow(identifier); };
    content.makeKeyView = [](QWidget* parent) { return new KeySilencerView(parent); };
    content.makeBackdrop = [](QWidget* parent) { return new VisualEffectBackground(parent); };
    // The root view holds the change handlers: the window only hides, so
    // they live for the process.
    ContentView* root = window.installContentView(*coordinator, std::move(content));
    new WindowFullScreenReporter(
        {[root] { return root->isFullScreen(); }, [root](bool fullScreen) { root->setFullScreen(fullScreen); }}, root);
    new DatabaseIncidentAlert(&window);
    // Ctrl+Delete on the results asks over the main window.
    coordinator->setConfirmDeleteAlert(std::make_unique<DeleteSessionAlert>(&window));
    // The menu bar: the same menus on the main and the library window.
    MenuBarServices menuServices;
    menuServices.addFromFile = [](ImportedTextHandler done) {
        CustomTextManagerView::addFromFile(CustomTextStore::shared(), std::move(done));
    };
    menuServices.pasteText = [](ImportedTextHandler done) {
        CustomTextManagerView::pasteText(CustomTextStore::shared(), std::move(done));
    };
    menuServices.rebuilt = [&app] { app.delegate().tidyMenusIfChanged(); };
    MenuBarBuilder& menus = p.menus.emplace(MenuBarServices::standard(std::move(menuServices)));
    menus.attach(window.menuBar());
    // Launch finished: the menus are tidied and titled in the interface
    // language.
    app.addMainWindowReadyStep([&window, &app] {
        app.delegate().setMainMenu(mainMenuOf(window.menuBar()));
        app.delegate().applicationDidFinishLaunching();
        AppMenuLocalizer::shared().start(window.menuBar());
    });
    // The review prompt's action and its first-launch date.
    app.addMainWindowReadyStep([&window] { installReviewPrompt(&window); });
    // Each appearance runs the start-up tasks; the first one the ready steps.
    auto& windows = WindowRegistry::shared();
    windows.registerWindow(QStringLiteral("main"), &window, true, [&app] { app.mainWindowShown(); });
    // The library window carries the same menus; closing deletes it, and
    // the next opening builds it again.
    windows.registerWindow(QStringLiteral("TavloCustomTextsWindow"),
                           WindowRegistry::Window{.make = [&menus]() -> QWidget* {
                                                      auto* library = new CustomTextManagerWindow;
                                                      menus.attach(library->menuBar());
                                                      return library;
                                                  },
                                                  .carriesMenuBar = true});
}

AppComposition::~AppComposition() = default;

void AppComposition::openMainWindow()
{
    WindowRegistry::shared().openWindow(QStringLiteral("main"));
}

void AppComposition::launch()
{
    MainWindow& window = *parts_->window;
    TavloApp& app = *parts_->app;
    // The first appearance's set-up runs before any show: on a first launch
    // the tour stands in for the main window, which must never be seen
    // before it, while the set-up and the What's New check go on.
    window.winId();  // creates the native window, so the handle exists
    if (ContentView* root = window.contentView())
        root->runWindowHookIfNeeded();
    app.mainWindowAppearingHidden();
    AppViewModel* settings = app.appViewModel();
    auto& onboarding = OnboardingPresenter::shared();
    OnboardingPresenter::Services services;
    services.showMainWindow = [](QWidget*) { WindowRegistry::shared().openWindow(QStringLiteral("main")); };
    onboarding.setServices(std::move(services));
    onboarding.presentIfNeeded(&window, settings, [settings](AppMode mode, OnboardingFlowState& state) {
        if (settings)
            state.apply(*settings, mode);
    });
    if (!onboarding.controller())
        openMainWindow();
}

void AppComposition::activate()
{
    if (OnboardingWindowController* tour = OnboardingPresenter::shared().controller()) {
        tour->window()->raise();
        tour->window()->activateWindow();
        return;
    }
    openMainWindow();
}

MainWindow& AppComposition::mainWindow()
{
    return *parts_->window;
}

TavloApp& AppComposition::app()
{
    return *parts_->app;
}

}  // namespace tavlo
