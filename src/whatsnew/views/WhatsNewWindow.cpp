/*
 * Opens, fronts and closes the single release notes window. A static weak pointer records the open
 * window; it empties itself when closing deletes the window, and the next request then builds a
 * new one. The window keeps the releases, actions and occasion as members because its content is
 * built again from them after a language change. Close, Return and Escape all end in close().
 */
#include "whatsnew/views/WhatsNewWindow.h"

#include "kit/SymbolIcons.h"
#include "kit/SystemColors.h"
#include "kit/WindowPlacement.h"
#include "platform/DesktopColorScheme.h"
#include "platform/Log.h"
#include "settings/LocalizationManager.h"
#include "settings/LocalizedText.h"
#include "settings/views/AppLanguageObserver.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QShortcut>
#include <QToolBar>
#include <QWindow>

TAVLO_LOGGING_CATEGORY(lcWhatsNewWindow, "com.tavlo.WhatsNewWindow")

namespace tavlo {

namespace {

// A QPointer turns null when its window is destroyed, so nobody has to reset it on closing.
QPointer<WhatsNewWindow>& openWhatsNewWindow()
{
    static QPointer<WhatsNewWindow> window;
    return window;
}

}  // namespace

WhatsNewWindow* WhatsNewWindow::current()
{
    return openWhatsNewWindow().data();
}

void WhatsNewWindow::present(const QList<Release>& releases, const Actions& actions, WhatsNewOccasion occasion)
{
    // Tested before the empty list: while a window is open, the new releases, actions and occasion
    // are ignored and the window just comes to the front.
    if (WhatsNewWindow* open = current()) {
        open->show();
        open->raise();
        open->activateWindow();
        return;
    }
    if (releases.isEmpty()) {
        qCInfo(lcWhatsNewWindow, "No releases to display, skipping window");
        return;
    }
    auto* window = new WhatsNewWindow(releases, actions, occasion);
    openWhatsNewWindow() = window;

    // Placed before it is shown, so it does not appear elsewhere and then jump.
    WindowPlacement::centreOnScreen(*window, WindowPlacement::anchor());
    window->show();
    window->raise();
    window->activateWindow();
    qCInfo(lcWhatsNewWindow, "Window shown with %lld releases", static_cast<long long>(releases.size()));
}

WhatsNewWindow::WhatsNewWindow(QList<Release> releases, Actions actions, WhatsNewOccasion occasion)
    : QMainWindow(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint),
      releases_(std::move(releases)),
      actions_(std::move(actions)),
      occasion_(occasion)
{
    setObjectName(QStringLiteral("WhatsNewWindow"));
    // Nothing else deletes the window, as it has no parent.
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedWidth(kWidth);
    setMinimumHeight(kMinimumHeight);
    setMaximumHeight(kMaximumHeight);
    resize(kWidth, kMinimumHeight);

    auto* toolbar = new QToolBar(this);
    toolbar->setObjectName(QStringLiteral("WhatsNewToolbar"));
    toolbar->setMovable(false);
    toolbar->setFloatable(false);
    toolbar->setContextMenuPolicy(Qt::PreventContextMenu);
    // Keeps the toolbar out of the main window's own menu for showing and hiding bars.
    toolbar->toggleViewAction()->setVisible(false);
    toolbar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    toolbar->setIconSize(QSize(16, 16));
    // An expanding blank widget pushes the rate action to the far end of the bar.
    auto* gap = new QWidget(toolbar);
    gap->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    toolbar->addWidget(gap);
    // The text stays empty here; retitle() fills it in below and again after each language change.
    rate_ = toolbar->addAction(
        SymbolIcons::icon(symbol("star.fill"), SymbolWeight::regular,
                          SystemColors::color(SystemColors::Name::yellow, DesktopColorScheme::shared().prefersDark())),
        QString());
    rate_->setObjectName(QStringLiteral("whatsnew.rate"));
    rate_->setVisible(static_cast<bool>(actions_.onRate));
    connect(rate_, &QAction::triggered, this, [this] {
        if (actions_.onRate)
            actions_.onRate();
    });
    addToolBar(Qt::TopToolBarArea, toolbar);
    // Without a review page the bar would be an empty strip.
    toolbar->setVisible(static_cast<bool>(actions_.onRate));

    // The builder runs again for each language, long after the constructor has returned, so it
    // reads the members and not the parameters, which have been moved from.
    auto* host = new AppLanguageObserver(
        [this]() -> QWidget* {
            WhatsNewView::Actions viewActions;
            viewActions.onDismiss = [this] { close(); };
            viewActions.onRequestFeature = actions_.onRequestFeature;
            return new WhatsNewView(releases_, viewActions, nullptr, BundleInfo::shortVersion(), occasion_);
        },
        this);
    setCentralWidget(host);
    // Needs rate_ to exist already, since it sets the action's texts.
    retitle();
    connect(&LocalizationManager::shared(), &LocalizationManager::localizationDidChange, this,
            &WhatsNewWindow::retitle);

    // QPushButton::setDefault acts only inside dialogs.
    for (const auto key : {Qt::Key_Return, Qt::Key_Enter}) {
        // Return is the main key and Enter the keypad's. The view is looked up at each press
        // because a language change replaces it, and click() takes the same path as the mouse.
        auto* press = new QShortcut(QKeySequence(key), this);
        connect(press, &QShortcut::activated, this, [this] {
            if (WhatsNewView* content = view())
                content->closeButton()->click();
        });
    }
    // Filtering the whole application catches Escape whichever widget has the focus. Qt drops the
    // filter when the window is destroyed.
    qApp->installEventFilter(this);

    // Forces the native window into being; before that windowHandle() is null and the name could
    // not be set.
    winId();
    if (QWindow* handle = windowHandle())
        handle->setObjectName(QStringLiteral("WhatsNewWindow"));
}

AppLanguageObserver* WhatsNewWindow::contentHost() const
{
    // The unchecked cast holds only while the constructor's observer stays the central widget.
    return static_cast<AppLanguageObserver*>(centralWidget());
}

WhatsNewView* WhatsNewWindow::view() const
{
    // Null when the observer's content is not a WhatsNewView, so callers have to check.
    return qobject_cast<WhatsNewView*>(contentHost()->content());
}

void WhatsNewWindow::retitle()
{
    setWindowTitle(localizedText(QStringLiteral("whatsnew.window.title"), QStringLiteral("Release Notes")));
    const QString text = localizedText(QStringLiteral("whatsnew.rate.toolbar"), QStringLiteral("Rate Tavlo"));
    rate_->setText(text);
    const QString tip =
        localizedText(QStringLiteral("whatsnew.rate.toolbar.tooltip"), QStringLiteral("Leave a review"));
    rate_->setToolTip(tip);
    // The button's accessible description is the action's status tip.
    rate_->setStatusTip(tip);
}

bool WhatsNewWindow::eventFilter(QObject* watched, QEvent* event)
{
    // Sees the key presses of every window in the application, hence the test that this one is
    // active. Only the key is compared, not its modifiers.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape
        && QApplication::activeWindow() == this) {
        // Closed one turn later; a second Escape before then finds nothing.
        QMetaObject::invokeMethod(
            qApp,
            [] {
                // Captures no window and asks current() again, because this one may be gone by the
                // time the queued call runs.
                if (WhatsNewWindow* open = current())
                    open->close();
            },
            Qt::QueuedConnection);
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

}  // namespace tavlo
