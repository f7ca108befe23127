#include "app/SingleInstance.h"
#include "app/TavloApp.h"
#include "app/views/AppComposition.h"
#include "app/views/WindowRegistry.h"
#include "backup/ExportArchiveService.h"
#include "platform/AppPaths.h"
#include "platform/FirstPaintGate.h"
#include "platform/FreedMemory.h"
#include "window/MainWindow.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    tavlo::limitAllocatorArenas();
    // The release notes' videos: FFmpeg reads MP4 without further packages.
    if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND"))
        qputenv("QT_MEDIA_BACKEND", "ffmpeg");
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tavlo"));
    QApplication::setOrganizationDomain(QStringLiteral("tavlo"));
    QApplication::setOrganizationName(QStringLiteral("Tavlo"));
    tavlo::AppPaths::keepToolkitSettingsUnderHome();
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
    // Before the history, the library or the learn files are read: a restore
    // a kill interrupted is finished or rolled back, and what killed
    // restores and exports left is removed.
    tavlo::ExportArchiveService::standard().cleanUpAtLaunch();

    // What the composition queues for later waits until the first frame.
    tavlo::FirstPaintGate::close();
    tavlo::AppComposition composition;
    composition.launch();
    QObject::connect(&instance, &tavlo::SingleInstance::activationRequested, &composition.mainWindow(),
                     [&composition] { composition.activate(); });
    return QApplication::exec();
}
