#include "ui/MainWindow.h"

#include "engine/views/TypingAreaView.h"
#include "settings/AppViewModel.h"
#include "settings/ThemeColors.h"
#include "settings/ThemeManager.h"

#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>

namespace tavlo {

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("main"));
    setWindowTitle(QStringLiteral("Tavlo"));
    setMinimumSize(kDefaultWidth, kDefaultHeight);
    resize(kDefaultWidth, kDefaultHeight);
    auto* central = new QWidget(this);
    central->setAutoFillBackground(true);
    setCentralWidget(central);
    applyThemeBackground();
    connect(&ThemeManager::shared(), &ThemeManager::effectiveThemeIdChanged, this,
            &MainWindow::applyThemeBackground);
}

TypingAreaView* MainWindow::placeTypingArea(TypingSessionViewModel& session, AppViewModel& settings)
{
    if (typingArea_)
        return typingArea_;
    auto* layout = new QVBoxLayout(centralWidget());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    typingArea_ = new TypingAreaView(&session, &settings, {}, centralWidget());
    layout->addWidget(typingArea_, 1);
    // Until the on-screen keyboard exists, its place stays empty.
    keyboardSpace_ = new QWidget(centralWidget());
    keyboardSpace_->setFixedHeight(kKeyboardSpaceHeight);
    keyboardSpace_->setVisible(settings.showKeyboard());
    layout->addWidget(keyboardSpace_);
    connect(&settings, &AppViewModel::showKeyboardChanged, keyboardSpace_,
            [space = keyboardSpace_, &settings] { space->setVisible(settings.showKeyboard()); });
    // Blinking stays on (not suppressed) until the screens that cover the
    // typing area exist.
    return typingArea_;
}

void MainWindow::applyThemeBackground()
{
    QPalette palette = centralWidget()->palette();
    palette.setColor(QPalette::Window, ThemeManager::shared().effectiveThemeId().colors().windowBackground);
    centralWidget()->setPalette(palette);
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
