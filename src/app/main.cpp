#include "app/FontRegistration.h"
#include "app/PlacementAnchor.h"
#include "app/SingleInstance.h"
#include "app/TavloApp.h"
#include "app/views/SilentKeyView.h"
#include "customtext/CustomTextStore.h"
#include "diagnostics/views/DiagnosticLogWindow.h"
#include "engine/SessionCoordinator.h"
#include "engine/views/DeleteSessionAlert.h"
#include "keyboard/KeyEventService.h"
#include "keyboard/SystemKeyboardDetector.h"
#include "settings/LocalizationManager.h"
#include "settings/ThemeManager.h"
#include "settings/views/AppMenuLocalizer.h"
#include "ui/MainWindow.h"

#include <QApplication>
#include <QTimer>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tavlo"));
    QApplication::setOrganizationDomain(QStringLiteral("tavlo"));
    QApplication::setOrganizationName(QStringLiteral("Tavlo"));
    QApplication::setQuitOnLastWindowClosed(true);
    tavlo::installQuitOnSignals();

    // Before anything reads or writes the data folder: a second copy would
    // overwrite this one's settings.
    tavlo::SingleInstance instance;
    if (instance.claim() == tavlo::SingleInstance::Claim::another)
        return 0;

    // The live log's window and the report's save dialog.
    tavlo::installDiagnosticLogWindows();
    // The interface language is in force before the first window exists.
    tavlo::LocalizationManager::shared();
    // Created here so it lives on the GUI thread.
    tavlo::ThemeManager::shared();
    // The typing fonts, before any window measures them.
    tavlo::registerApplicationFonts();
    // The desktop's keyboard proposes the first language, layout and shape.
    // Declared before the app so it outlives the settings model that the
    // app's coordinator owns.
    const tavlo::DesktopKeyboardDetector keyboard;
    tavlo::TavloApp app;
    // Before the main window, which hands its window to the key input. Its
    // key clicks start with it, so the first keystroke already clicks.
    auto* coordinator = new tavlo::SessionCoordinator(
        tavlo::AppViewModelServices{.keyboard = &keyboard, .customTexts = &tavlo::CustomTextStore::shared()},
        tavlo::SessionCoordinatorServices{.placementAnchor = &tavlo::placementAnchor},
        &app);
    app.setSessionCoordinator(coordinator);
    tavlo::MainWindow window;
    window.placeTypingArea(coordinator->sessionViewModel(), *coordinator->appViewModel());
    window.placeKeyboard(
        coordinator->keyboardViewModel(), *coordinator->appViewModel(),
        [coordinator](quint16 keyCode) { coordinator->onScreenKeyDown(keyCode); },
        [coordinator](quint16 keyCode) { coordinator->onScreenKeyUp(keyCode); });
    new tavlo::SilentKeyView(window.centralWidget());
    // Command-Delete on the results asks over the main window.
    coordinator->setConfirmDeleteAlert(std::make_unique<tavlo::DeleteSessionAlert>(&window));
    app.addMainWindowReadyStep([&window] { tavlo::AppMenuLocalizer::shared().start(window.menuBar()); });
    // The native window exists once the window is shown.
    app.addMainWindowReadyStep([&window, coordinator] {
        coordinator->keyEventService().setMainWindow(window.windowHandle());
        coordinator->setup();
    });
    window.show();
    QObject::connect(&instance, &tavlo::SingleInstance::activationRequested, &window, [&window] {
        window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
        window.show();
        window.raise();
        window.activateWindow();
    });
    QTimer::singleShot(0, &app, [&app] { app.mainWindowReady(); });
    return QApplication::exec();
}
