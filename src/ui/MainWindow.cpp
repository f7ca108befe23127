#include "ui/MainWindow.h"

#include <QWidget>

namespace tavlo {

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("main"));
    setWindowTitle(QStringLiteral("Tavlo"));
    setMinimumSize(kDefaultWidth, kDefaultHeight);
    resize(kDefaultWidth, kDefaultHeight);
    setCentralWidget(new QWidget(this));
}

}  // namespace tavlo
