#include "ui/MainWindow.h"

#include <QWidget>
#include <QWindow>

namespace tavlo {

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("main"));
    setWindowTitle(QStringLiteral("Tavlo"));
    setMinimumSize(kDefaultWidth, kDefaultHeight);
    resize(kDefaultWidth, kDefaultHeight);
    setCentralWidget(new QWidget(this));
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
