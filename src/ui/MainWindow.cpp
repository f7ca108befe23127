#include "ui/MainWindow.h"

#include "platform/BundleInfo.h"
#include "platform/Localized.h"
#include "settings/views/SettingsWindowController.h"
#include "ui/main/ContentView.h"

#include <QAction>
#include <QWindow>

namespace tavlo {

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("main"));
    // A visible title on native decorations: a hidden title bar would mean a
    // frameless window, which Wayland handles poorly.
    setWindowTitle(BundleInfo::appName());
    setWindowIcon(appIcon());
    setMinimumSize(kDefaultWidth, kDefaultHeight);
    resize(kDefaultWidth, kDefaultHeight);
    setCentralWidget(new QWidget(this));

    settingsAction_ = new QAction(localized(QStringLiteral("menu.app.settings"), QStringLiteral("Settings…")), this);
    settingsAction_->setObjectName(QStringLiteral("settings"));
    settingsAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    connect(settingsAction_, &QAction::triggered, this, [] { SettingsWindowController::show(); });
    addAction(settingsAction_);
}

QIcon MainWindow::appIcon()
{
    return QIcon(QStringLiteral(":/app/tavlo.svg"));
}

ContentView* MainWindow::installContentView(SessionCoordinator& coordinator, ContentViewServices services)
{
    if (contentView_)
        return contentView_;
    contentView_ = new ContentView(coordinator, std::move(services), this);
    setCentralWidget(contentView_);
    return contentView_;
}

void MainWindow::showEvent(QShowEvent* event)
{
    // Qt names a widget's native window "<objectName>Window"; windows are
    // found by their identifier.
    if (QWindow* handle = windowHandle())
        handle->setObjectName(objectName());
    QMainWindow::showEvent(event);
}

}  // namespace tavlo
