#include "app/TavloApp.h"
#include "keyboard/SystemKeyboardDetector.h"
#include "platform/UserDefaults.h"
#include "settings/AppViewModel.h"
#include "settings/LocalizationManager.h"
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

    // The interface language is in force before the first window exists.
    tavlo::LocalizationManager::shared();
    // The desktop's keyboard proposes the first language, layout and shape.
    // Declared before the app so it outlives the settings model the app owns.
    const tavlo::DesktopKeyboardDetector keyboard;
    tavlo::TavloApp app;
    app.setAppViewModel(new tavlo::AppViewModel(tavlo::UserDefaults::standard(),
                                                tavlo::AppViewModelServices{.keyboard = &keyboard}, &app));
    tavlo::MainWindow window;
    window.show();
    QTimer::singleShot(0, &app, [&app] { app.mainWindowReady(); });
    return QApplication::exec();
}
