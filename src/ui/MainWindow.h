#pragma once

#include <QMainWindow>

namespace tavlo {

// The main window ("main"): the typing screen and everything around it.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    static constexpr int kDefaultWidth = 1150;
    static constexpr int kDefaultHeight = 680;

    explicit MainWindow(QWidget* parent = nullptr);
};

}  // namespace tavlo
