#include "window/MainWindow.h"

#include "platform/BundleInfo.h"
#include "window/ContentView.h"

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
