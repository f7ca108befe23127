#include "window/MainWindow.h"

#include "kit/FittingScrollArea.h"
#include "kit/WindowPlacement.h"
#include "platform/BundleInfo.h"
#include "window/ContentView.h"

#include <QScreen>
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
    contentArea_ = new FittingScrollArea(this);
    contentArea_->setWidget(new QWidget);
    setCentralWidget(contentArea_);
}

QIcon MainWindow::appIcon()
{
    return QIcon(QStringLiteral(":/app/tavlo.svg"));
}

ContentView* MainWindow::installContentView(SessionCoordinator& coordinator, ContentViewServices services)
{
    if (contentView_)
        return contentView_;
    contentView_ = new ContentView(coordinator, std::move(services), contentArea_->viewport());
    contentArea_->setWidget(contentView_);
    fitToScreen();
    return contentView_;
}

QSize MainWindow::defaultSizeOnScreen() const
{
    return WindowPlacement::fitted(*this, QSize(kDefaultWidth, kDefaultHeight), windowHandle());
}

void MainWindow::fitToScreen()
{
    // The root view is drawn for the space a 1150 × 680 window gives it,
    // below the menu bar; a smaller window scrolls it.
    const QWidget* menu = menuWidget();
    const int menuHeight = menu && !menu->isHidden() ? menu->sizeHint().height() : 0;
    contentArea_->widget()->setMinimumSize(kDefaultWidth, kDefaultHeight - menuHeight);
    const QSize least = defaultSizeOnScreen();
    if (least != minimumSize())
        setMinimumSize(least);
    WindowPlacement::keepOnScreen(*this, windowHandle());
}

void MainWindow::setVisible(bool visible)
{
    const bool appearing = visible && !isVisible();
    if (appearing) {
        // The native window first: its screen and decorations are the room's.
        winId();
        fitToScreen();
    }
    QMainWindow::setVisible(visible);
    if (!appearing)
        return;
    followScreens();
    // A desktop gives the decorations once the window is up.
    QMetaObject::invokeMethod(this, &MainWindow::fitToScreen, Qt::QueuedConnection);
}

void MainWindow::followScreens()
{
    QWindow* handle = windowHandle();
    if (!handle || screenWatch_)
        return;
    // Queued: the move that brought the window to another screen ends first.
    const auto refit = [this] { QMetaObject::invokeMethod(this, &MainWindow::fitToScreen, Qt::QueuedConnection); };
    const auto watchArea = [this, refit](QScreen* screen) {
        disconnect(areaWatch_);
        if (screen)
            areaWatch_ = connect(screen, &QScreen::availableGeometryChanged, this, refit);
    };
    screenWatch_ = connect(handle, &QWindow::screenChanged, this, [watchArea, refit](QScreen* screen) {
        watchArea(screen);
        refit();
    });
    watchArea(handle->screen());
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
