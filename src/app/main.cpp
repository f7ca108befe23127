#include "app/AppUpdater.h"
#include "app/PlacementAnchor.h"
#include "app/SingleInstance.h"
#include "app/SupportMail.h"
#include "app/views/ContactSupportAlert.h"
#include "app/TavloApp.h"
#include "app/TavloAppDelegate.h"
#include "app/views/DatabaseIncidentAlert.h"
#include "app/views/MenuBarBuilder.h"
#include "app/views/MenuBarTidy.h"
#include "app/views/OpenWindow.h"
#include "app/views/ReviewPromptDialog.h"
#include "app/views/SilentKeyView.h"
#include "app/views/UpdateDialog.h"
#include "app/views/WindowChrome.h"
#include "app/views/WindowRegistry.h"
#include "platform/views/QtFileDialogs.h"
#include "customtext/CustomTextStore.h"
#include "customtext/views/CustomTextManagerView.h"
#include "customtext/views/CustomTextManagerWindow.h"
#include "diagnostics/views/DiagnosticLogWindow.h"
#include "engine/SessionCoordinator.h"
#include "whatsnew/DefaultWhatsNewCoordinator.h"
#include "whatsnew/views/WhatsNewMediaButton.h"
#include "whatsnew/views/WhatsNewWindow.h"
#include "engine/views/DeleteSessionAlert.h"
#include "engine/KeyEventService.h"
#include "appmodel/AppViewModel.h"
#include "keyboard/SystemKeyboardDetector.h"
#include "appmodel/AppViewModel.h"
#include "settings/LocalizationManager.h"
#include "settings/ThemeManager.h"
#include "backup/views/StatsExportWindow.h"
#include "settings/views/AppMenuLocalizer.h"
#include "settings/views/SettingsWindowController.h"
#include "text/WordListProvider.h"
#include "ui/MainWindow.h"
#include "ui/main/ContentView.h"
#include "ui/results/ResultsSharePresenter.h"
#include "ui/StandardPalette.h"

#include <QApplication>
#include <QMenuBar>

int main(int argc, char* argv[])
{
    // The release notes' videos: FFmpeg reads MP4 without further packages.
    if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND"))
        qputenv("QT_MEDIA_BACKEND", "ffmpeg");
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tavlo"));
    QApplication::setOrganizationDomain(QStringLiteral("tavlo"));
    QApplication::setOrganizationName(QStringLiteral("Tavlo"));
    // The desktop entry "tavlo.desktop" names the app and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("tavlo"));
    QApplication::setWindowIcon(tavlo::MainWindow::appIcon());
    // The window registry's last-window rule decides when closing quits.
    QApplication::setQuitOnLastWindowClosed(false);
    tavlo::installQuitOnSignals();

    // Before anything reads or writes the data folder: a second copy would
    // overwrite this one's settings.
    tavlo::SingleInstance instance;
    if (instance.claim() == tavlo::SingleInstance::Claim::another)
        return 0;

    // Standard windows follow the desktop's light or dark preference.
    tavlo::followDesktopColorScheme();
    // The live log's window and the report's save dialog.
    tavlo::installDiagnosticLogWindows();
    // The interface language is in force before the app builds its texts.
    tavlo::LocalizationManager::shared();
    // Created here so it lives on the GUI thread.
    tavlo::ThemeManager::shared();
    // The desktop's keyboard proposes the first language, layout and shape.
    // Declared before the app so it outlives the settings model that the
    // app's coordinator owns.
    const tavlo::DesktopKeyboardDetector keyboard;
    // The start-up steps, in order, before any window.
    tavlo::TavloApp app(tavlo::TavloAppServices{
        .appViewModel = {.keyboard = &keyboard, .customTexts = &tavlo::CustomTextStore::shared()}});
    tavlo::SessionCoordinator* coordinator = app.sessionCoordinator();
    // What a requested update check found.
    tavlo::UpdateDialogPresenter updatePresenter;
    tavlo::AppUpdater::shared().setPresenter(&updatePresenter);
    // The release notes' window, shown after an update and from Help.
    tavlo::WhatsNewWindowPresenter whatsNewPresenter({
        .onRate = tavlo::reviewPageURL() ? std::function<void()>([] { tavlo::openAppStoreReview(); })
                                         : std::function<void()>(),
        .onRequestFeature = [] { tavlo::openFeatureRequestMail(); },
    });
    tavlo::DefaultWhatsNewCoordinator::shared().setPresenter(&whatsNewPresenter);
    tavlo::WhatsNewView::setMediaButtonFactory([](const tavlo::ReleaseMedia& media, const QColor& tint) -> QWidget* {
        return new tavlo::WhatsNewMediaButton(media, tint);
    });
    // The settings window opens over the window it is placed against.
    tavlo::SettingsWindowController::setServices({.placementAnchor = &tavlo::placementAnchor});
    tavlo::StatsExportWindow::setPlacementAnchor(&tavlo::placementAnchor);
    // The folder and file dialogs of the backup and export screens.
    tavlo::QtFileDialogs fileDialogs;
    tavlo::FileDialogs::install(&fileDialogs);

    // The results' Share chip: the card is drawn and offered by the interface.
    tavlo::ResultsSharePresenter sharePresenter;
    coordinator->setShareResultPresenter(&sharePresenter);

    tavlo::MainWindow window;
    tavlo::ContentViewServices content;
    content.statusActions.openStatisticsFromResults = [coordinator] { coordinator->openStatisticsFromResults(); };
    content.statusActions.deleteShownResult = [coordinator] { coordinator->router().deleteShownResult(); };
    content.statusActions.confirmDeleteShownResult = [coordinator] {
        coordinator->router().confirmDeleteShownResult();
    };
    content.statusActions.shareResult = [coordinator] { coordinator->shareResult(); };
    content.statusActions.openFeatureRequestMail = [] { tavlo::openFeatureRequestMail(); };
    content.statusActions.showContactSupportAlert = [&window] { tavlo::showContactSupportAlert(&window); };
    content.openWindow = [](const QString& identifier) { tavlo::openWindow(identifier); };
    content.makeKeyView = [](QWidget* parent) { return new tavlo::KeySilencerView(parent); };
    content.makeBackdrop = [](QWidget* parent) { return new tavlo::VisualEffectBackground(parent); };
    // The root view holds the change handlers: the window only hides, so
    // they live for the process.
    tavlo::ContentView* root = window.installContentView(*coordinator, std::move(content));
    new tavlo::WindowFullScreenReporter({[root] { return root->isFullScreen(); },
                                         [root](bool fullScreen) { root->setFullScreen(fullScreen); }},
                                        root);
    new tavlo::DatabaseIncidentAlert(&window);
    // Command-Delete on the results asks over the main window.
    coordinator->setConfirmDeleteAlert(std::make_unique<tavlo::DeleteSessionAlert>(&window));
    // The menu bar: the same menus on the main and the library window.
    tavlo::MenuBarServices menuServices;
    menuServices.addFromFile = [](tavlo::ImportedTextHandler done) {
        tavlo::CustomTextManagerView::addFromFile(tavlo::CustomTextStore::shared(), std::move(done));
    };
    menuServices.pasteText = [](tavlo::ImportedTextHandler done) {
        tavlo::CustomTextManagerView::pasteText(tavlo::CustomTextStore::shared(), std::move(done));
    };
    menuServices.rebuilt = [&app] { app.delegate().tidyMenusIfChanged(); };
    tavlo::MenuBarBuilder menus(tavlo::MenuBarServices::standard(std::move(menuServices)));
    menus.attach(window.menuBar());
    // Launch finished: the menus are tidied and titled in the interface
    // language.
    app.addMainWindowReadyStep([&window, &app] {
        app.delegate().setMainMenu(tavlo::mainMenuOf(window.menuBar()));
        app.delegate().applicationDidFinishLaunching();
        tavlo::AppMenuLocalizer::shared().start(window.menuBar());
    });
    // The review prompt's action and its first-launch date.
    app.addMainWindowReadyStep([&window] { tavlo::installReviewPrompt(&window); });
    // Each appearance runs the start-up tasks; the first one the ready steps.
    auto& windows = tavlo::WindowRegistry::shared();
    windows.registerWindow(QStringLiteral("main"), &window, true, [&app] { app.mainWindowShown(); });
    // The library window carries the same menus; closing deletes it, and
    // the next opening builds it again.
    windows.registerWindow(QStringLiteral("TavloCustomTextsWindow"),
                           tavlo::WindowRegistry::Window{.make = [&menus]() -> QWidget* {
                                                             auto* library = new tavlo::CustomTextManagerWindow;
                                                             menus.attach(library->menuBar());
                                                             return library;
                                                         },
                                                         .carriesMenuBar = true});
    windows.openWindow(QStringLiteral("main"));
    QObject::connect(&instance, &tavlo::SingleInstance::activationRequested, &window,
                     [&windows] { windows.openWindow(QStringLiteral("main")); });
    return QApplication::exec();
}
