#include "app/TavloApp.h"
#include "customtext/CustomTextStore.h"
#include "platform/UserDefaults.h"
#include "settings/AppViewModel.h"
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

    // The interface language is in force before the first window exists.
    tavlo::LocalizationManager::shared();
    // Created here so it lives on the GUI thread.
    tavlo::ThemeManager::shared();
    tavlo::TavloApp app;
    app.setAppViewModel(new tavlo::AppViewModel(
        tavlo::UserDefaults::standard(), {.customTexts = &tavlo::CustomTextStore::shared()}, &app));
    tavlo::MainWindow window;
    app.addMainWindowReadyStep([&window] { tavlo::AppMenuLocalizer::shared().start(window.menuBar()); });
    window.show();
    QTimer::singleShot(0, &app, [&app] { app.mainWindowReady(); });
    return QApplication::exec();
}
