#pragma once

#include <QMainWindow>

namespace tavlo {

// The main window ("main"): the typing screen and everything around it. Its
// identifier is the object name of the widget and of its QWindow.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    static constexpr int kDefaultWidth = 1150;
    static constexpr int kDefaultHeight = 680;

    explicit MainWindow(QWidget* parent = nullptr);

protected:
    // Names the native window "main" once it exists.
    void showEvent(QShowEvent* event) override;
};

}  // namespace tavlo
