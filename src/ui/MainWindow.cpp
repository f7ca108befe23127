#include "ui/MainWindow.h"

#include "engine/views/TypingAreaView.h"
#include "keyboard/views/KeyboardContainerView.h"
#include "platform/BundleInfo.h"
#include "platform/AccessibilityPrefs.h"
#include "platform/Localized.h"
#include "platform/WindowSystem.h"
#include "settings/AppSettings.h"
#include "settings/AppViewModel.h"
#include "settings/ThemeColors.h"
#include "settings/ThemeManager.h"
#include "settings/views/SettingsWindowController.h"
#include "ui/main/ToolbarView.h"

#include <QAction>
#include <QEvent>
#include <QVBoxLayout>
#include <QWidget>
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
    // The dark themes' background lets the desktop show through where the
    // window system blends windows.
    if (windowSystemComposites())
        setAttribute(Qt::WA_TranslucentBackground);
    auto* central = new QWidget(this);
    central->setAutoFillBackground(true);
    setCentralWidget(central);
    applyThemeBackground();
    connect(&ThemeManager::shared(), &ThemeManager::effectiveThemeIdChanged, this,
            &MainWindow::applyThemeBackground);
    connect(&AppSettingsNotifier::shared(), &AppSettingsNotifier::reduceTransparencyChanged, this,
            &MainWindow::applyThemeBackground);
    connect(&AccessibilityPrefs::shared(), &AccessibilityPrefs::reduceTransparencyChanged, this,
            &MainWindow::applyThemeBackground);

    settingsAction_ = new QAction(localized(QStringLiteral("menu.app.settings"), QStringLiteral("Settings…")), this);
    settingsAction_->setObjectName(QStringLiteral("settings"));
    settingsAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    connect(settingsAction_, &QAction::triggered, this, [] { SettingsWindowController::show(); });
    addAction(settingsAction_);
}

qreal MainWindow::backgroundOpacity(bool lightTheme, bool fullScreen, bool systemReduceTransparency,
                                    bool reduceTransparency)
{
    return lightTheme || fullScreen || systemReduceTransparency || reduceTransparency ? 1.0 : 0.8;
}

QIcon MainWindow::appIcon()
{
    return QIcon(QStringLiteral(":/app/tavlo.svg"));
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

KeyboardContainerView* MainWindow::placeKeyboard(KeyboardViewModel& keyboard, AppViewModel& settings,
                                                 std::function<void(quint16)> onKeyDown,
                                                 std::function<void(quint16)> onKeyUp)
{
    if (keyboard_ || !keyboardSpace_)
        return keyboard_;
    // Not in the layout: the space below the typing area is kept for it,
    // and it lies at the bottom over whatever is there.
    keyboard_ = new KeyboardContainerView(&settings, &keyboard, std::move(onKeyDown), std::move(onKeyUp), {},
                                          centralWidget());
    disconnect(&settings, &AppViewModel::showKeyboardChanged, keyboardSpace_, nullptr);
    connect(keyboard_, &KeyboardContainerView::heightsChanged, this, &MainWindow::layOutKeyboard);
    centralWidget()->installEventFilter(this);
    layOutKeyboard();
    return keyboard_;
}

ToolbarView* MainWindow::placeToolbar(AppViewModel& settings, KeyboardLayoutProvider& layouts,
                                      WordListProvider& wordLists, CustomTextStore& customTexts)
{
    auto* layout = qobject_cast<QVBoxLayout*>(centralWidget()->layout());
    if (toolbar_ || !layout)
        return toolbar_;
    toolbar_ = new ToolbarView(settings, layouts, wordLists, customTexts, centralWidget());
    layout->insertWidget(0, toolbar_);
    return toolbar_;
}

void MainWindow::placeStatusZone(QWidget* zone)
{
    auto* layout = qobject_cast<QVBoxLayout*>(centralWidget()->layout());
    if (statusZone_ || !layout)
        return;
    statusZone_ = zone;
    zone->setParent(centralWidget());
    layout->addWidget(zone);
    layOutKeyboard();
}

void MainWindow::layOutKeyboard()
{
    if (!keyboard_)
        return;
    const int reserved = keyboard_->reservedHeight();
    keyboardSpace_->setFixedHeight(reserved);
    keyboardSpace_->setVisible(reserved > 0);
    const QRect area = centralWidget()->rect();
    const int height = keyboard_->preferredHeight();
    const int zone = statusZone_ ? statusZone_->sizeHint().height() : 0;
    keyboard_->setGeometry(0, area.height() - zone - height, area.width(), height);
    keyboard_->raise();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == centralWidget() && event->type() == QEvent::Resize)
        layOutKeyboard();
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::applyThemeBackground()
{
    const ThemeColors colors = ThemeManager::shared().effectiveThemeId().colors();
    QColor background = colors.windowBackground;
    // Only a window that can blend is ever drawn translucent.
    if (testAttribute(Qt::WA_TranslucentBackground))
        background.setAlphaF(static_cast<float>(
            backgroundOpacity(colors.isLight, isFullScreen(), AccessibilityPrefs::shared().reduceTransparency(),
                              AppSettings::reduceTransparency())));
    QPalette palette = centralWidget()->palette();
    palette.setColor(QPalette::Window, background);
    centralWidget()->setPalette(palette);
}

void MainWindow::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::WindowStateChange)
        applyThemeBackground();
    QMainWindow::changeEvent(event);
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
