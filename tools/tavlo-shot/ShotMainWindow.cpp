// main-window: the main window at its default size, as the app opens it.
#include "ShotRegistry.h"
#include "ui/MainWindow.h"

namespace tavlo::shot {
namespace {

const Registrar registrar({
    QStringLiteral("main-window"),
    QString(),
    [](const ShotRequest&, QString*) {
        return ShotView{std::make_unique<MainWindow>(), QSize(MainWindow::kDefaultWidth, MainWindow::kDefaultHeight)};
    },
});

}  // namespace
}  // namespace tavlo::shot
