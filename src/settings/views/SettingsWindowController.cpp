#include "settings/views/SettingsWindowController.h"

#include "backup/BackupTabController.h"
#include "backup/views/BackupSettingsTab.h"
#include "kit/Easing.h"
#include "kit/FittingScrollArea.h"
#include "kit/GroupedForm.h"
#include "kit/SymbolIcons.h"
#include "kit/WindowKeys.h"
#include "kit/WindowPlacement.h"
#include "platform/AccessibilityPrefs.h"
#include "settings/AppSettings.h"
#include "settings/LocalizationManager.h"
#include "settings/SettingDeclarations.h"
#include "settings/SettingsTabState.h"
#include "settings/ThemeManager.h"
#include "settings/views/GeneralSettingsTab.h"
#include "settings/views/ThemeSettingsTab.h"
#include "sound/TimerSoundService.h"

#include <QAction>
#include <QActionGroup>
#include <QEvent>
#include <QPropertyAnimation>
#include <QScrollBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

namespace tavlo {
namespace {

const QString kIdentifier = QStringLiteral("TavloSettingsWindow");
const QString kToolbarIdentifier = QStringLiteral("TavloSettingsToolbar");

QString titleFor(SettingsTab tab)
{
    return QStringLiteral("Tavlo ") + tab.title();
}

QWidget* makeTabView(SettingsTab tab, const SettingsServices& services)
{
    switch (tab) {
    case SettingsTab::general:
        return new GeneralSettingsTab(*services.localization, *services.timerSound, *services.defaults);
    case SettingsTab::themes:
        return new ThemeSettingsTab(*services.themes);
    case SettingsTab::backup:
        return new BackupSettingsTab(*services.backupTab);
    }
    return nullptr;
}

struct ControllerSlots {
    SettingsServices services;
    SettingsWindow* window = nullptr;
};

ControllerSlots& controllerSlots()
{
    // Kept for the life of the process, like the window.
    static ControllerSlots* slots_ = new ControllerSlots;
    return *slots_;
}

}  // namespace

SettingsServices SettingsServices::resolved() const
{
    SettingsServices out = *this;
    if (!out.localization)
        out.localization = &LocalizationManager::shared();
    if (!out.themes)
        out.themes = &ThemeManager::shared();
    if (!out.timerSound)
        out.timerSound = &TimerSoundService::shared();
    if (!out.defaults)
        out.defaults = &AppSettings::standardStore();
    if (!out.accessibility)
        out.accessibility = &AccessibilityPrefs::shared();
    if (!out.backupTab)
        out.backupTab = &BackupTabController::shared();
    return out;
}

SettingsContent::SettingsContent(SettingsTabState& state, const SettingsServices& services, QWidget* parent)
    : AppLanguageObserver(
        *services.localization,
        [this, &state, services] {
            QWidget* view = makeTabView(state.selectedTab(), services);
            view->setProperty("settingsTab", state.selectedTab().rawValue());
            // A tab whose height changes while shown (the Backup tab's
            // status rows) refits the window too.
            view->installEventFilter(this);
            return view;
        },
        parent),
      state_(state)
{
    setFixedWidth(kWidth);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Every assignment is announced; only another tab is built anew, so a
    // click on the shown tab's item changes nothing.
    connect(&state_, &SettingsTabState::selectedTabChanged, this, [this] {
        if (state_.selectedTab() != shownTab())
            rebuild();
        updateGeometry();
    });
}

bool SettingsContent::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::LayoutRequest && watched == content())
        Q_EMIT viewLayoutRequested();
    return AppLanguageObserver::eventFilter(watched, event);
}

SettingsTab SettingsContent::shownTab() const
{
    const QWidget* view = content();
    const auto tab = view ? SettingsTab::fromRawValue(view->property("settingsTab").toString()) : std::nullopt;
    return tab.value_or(SettingsTab::general);
}

QSize SettingsContent::sizeHint() const
{
    const QWidget* view = content();
    if (!view)
        return {kWidth, 0};
    // Wrapped texts (a long description in some languages) are measured at
    // the content's own width.
    return {kWidth, view->hasHeightForWidth() ? view->heightForWidth(kWidth) : view->sizeHint().height()};
}

SettingsWindow::SettingsWindow(SettingsServices services, SettingsTab tab, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      services_(services.resolved())
{
    setObjectName(kIdentifier);
    state_ = new SettingsTabState(this);
    state_->setSelectedTab(tab);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The window's size is refit's alone; the layout must not force it.
    layout->setSizeConstraint(QLayout::SetNoConstraint);

    toolBar_ = new QToolBar(this);
    toolBar_->setObjectName(kToolbarIdentifier);
    toolBar_->setMovable(false);
    toolBar_->setFloatable(false);
    toolBar_->setContextMenuPolicy(Qt::PreventContextMenu);
    toolBar_->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    toolBar_->setIconSize(QSize(22, 22));
    auto spacer = [this] {
        auto* space = new QWidget(toolBar_);
        space->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        return space;
    };
    toolBar_->addWidget(spacer());
    auto* group = new QActionGroup(this);
    group->setExclusive(true);
    for (SettingsTab tab : SettingsTab::allCases()) {
        auto* action = new QAction(tab.title(), group);
        action->setObjectName(tab.toolbarItemIdentifier());
        action->setCheckable(true);
        toolBar_->addAction(action);
        // Tab focus, so the three are reachable without a mouse; Space
        // selects.
        if (QWidget* button = toolBar_->widgetForAction(action))
            button->setFocusPolicy(Qt::TabFocus);
        connect(action, &QAction::triggered, this, [this, id = action->objectName()] { tabClicked(id); });
        actions_.append(action);
    }
    toolBar_->addWidget(spacer());
    refreshIcons();
    layout->addWidget(toolBar_);

    content_ = new SettingsContent(*state_, services_);
    // A screen too short for a tab scrolls it below the bar.
    contentArea_ = new FittingScrollArea(this);
    contentArea_->setWidget(content_);
    layout->addWidget(contentArea_, 1);
    // One turn later, once the view's layout has its new height.
    connect(content_, &SettingsContent::viewLayoutRequested, this,
            [this] { QTimer::singleShot(0, this, &SettingsWindow::refit); });

    // Each change reaches applyTab one event-loop turn later, with the
    // value it had when announced.
    connect(state_, &SettingsTabState::selectedTabChanged, this, [this] {
        QMetaObject::invokeMethod(
            this, [this, tab = state_->selectedTab()] { applyTab(tab); }, Qt::QueuedConnection);
    });
    connect(services_.localization, &LocalizationManager::localizationDidChange, this, &SettingsWindow::relabel);

    setWindowTitle(titleFor(state_->selectedTab()));
    actionFor(state_->selectedTab())->setChecked(true);
    setFixedSize(kFallbackWidth, toolBar_->sizeHint().height() + kInitialContentHeight);
    closeOnEscape(*this);
}

QAction* SettingsWindow::actionFor(SettingsTab tab) const
{
    return actions_.value(static_cast<int>(SettingsTab::Case(tab)));
}

QAction* SettingsWindow::actionFor(const QString& identifier) const
{
    const auto tab = SettingsTab::fromToolbarItemIdentifier(identifier);
    return tab ? actionFor(*tab) : nullptr;
}

void SettingsWindow::tabClicked(const QString& identifier)
{
    // Also the tab already shown: applyTab runs once more.
    if (const auto tab = SettingsTab::fromToolbarItemIdentifier(identifier))
        state_->setSelectedTab(*tab);
}

void SettingsWindow::applyTab(SettingsTab tab)
{
    setWindowTitle(titleFor(tab));
    if (QAction* action = actionFor(tab))
        action->setChecked(true);
    QTimer::singleShot(0, this, &SettingsWindow::refit);
    Q_EMIT tabApplied(tab);
}

void SettingsWindow::relabel()
{
    setWindowTitle(titleFor(state_->selectedTab()));
    for (QAction* action : toolBar_->actions()) {
        if (const auto tab = SettingsTab::fromToolbarItemIdentifier(action->objectName()))
            action->setText(tab->title());
    }
    QTimer::singleShot(0, this, &SettingsWindow::refit);
}

QSize SettingsWindow::fittedContentSize(const QSize& fitting)
{
    return {fitting.width() > kCollapsedSide ? fitting.width() : kFallbackWidth,
            fitting.height() > kCollapsedSide ? fitting.height() : kFallbackHeight};
}

void SettingsWindow::refit()
{
    const QSize contentSize = fittedContentSize(content_->sizeHint());
    QSize target(contentSize.width(), toolBar_->sizeHint().height() + contentSize.height());
    // As much as the screen holds; a tab that then scrolls keeps its width
    // beside the bar.
    if (WindowPlacement::fitted(*this, target, anchor()).height() < target.height())
        target.rwidth() += contentArea_->verticalScrollBar()->sizeHint().width();
    target = WindowPlacement::fitted(*this, target, anchor());
    const QRect from = geometry();
    // Grown down from where it stands, as far as the screen lets it.
    const QRect to = WindowPlacement::keptGeometry(*this, QRect(from.topLeft(), target), anchor());
    // A layout request of the view while the window grows asks again for the
    // same size: the running animation already goes there.
    if (refitAnimation_ && refitAnimation_->state() == QAbstractAnimation::Running
        && refitAnimation_->endValue().toRect() == to)
        return;
    if (refitAnimation_)
        refitAnimation_->stop();
    // Lifted while the size changes, fixed again after, so the user cannot
    // resize.
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    // A hidden window has nothing to show moving.
    if (services_.accessibility->reduceMotion() || !isVisible() || to == from) {
        setGeometry(to);
        // A hidden widget does not pass its geometry on to its native
        // window, whose next report would take the old size back.
        if (!isVisible() && windowHandle())
            windowHandle()->setGeometry(to);
        setFixedSize(target);
        return;
    }
    auto* animation = new QPropertyAnimation(this, "geometry", this);
    animation->setDuration(kRefitMilliseconds);
    animation->setEasingCurve(easeInOutCurve());
    animation->setStartValue(from);
    animation->setEndValue(to);
    connect(animation, &QPropertyAnimation::finished, this, [this, target] { setFixedSize(target); });
    refitAnimation_ = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

QWindow* SettingsWindow::anchor() const
{
    return services_.placementAnchor ? services_.placementAnchor() : nullptr;
}

void SettingsWindow::place()
{
    WindowPlacement::centreOver(*this, anchor(), kAnchorLift);
}

void SettingsWindow::keepOnScreen()
{
    WindowPlacement::keepOnScreen(*this, anchor());
}

void SettingsWindow::refreshIcons()
{
    const QColor color = palette().color(QPalette::WindowText);
    for (int i = 0; i < actions_.size(); ++i)
        actions_.at(i)->setIcon(
            SymbolIcons::icon(SettingsTab::allCases().at(i).symbolName(), SymbolWeight::regular, color));
}

void SettingsWindow::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::PaletteChange)
        refreshIcons();
    QWidget::changeEvent(event);
}

void SettingsWindow::showEvent(QShowEvent* event)
{
    // Qt names a widget's native window "<objectName>Window"; windows are
    // found by their identifier.
    if (QWindow* handle = windowHandle())
        handle->setObjectName(objectName());
    QWidget::showEvent(event);
}

void SettingsWindowController::setServices(SettingsServices services)
{
    controllerSlots().services = std::move(services);
}

SettingsWindow* SettingsWindowController::window()
{
    return controllerSlots().window;
}

void SettingsWindowController::resetForTests()
{
    delete controllerSlots().window;
    controllerSlots() = ControllerSlots{};
}

void SettingsWindowController::show(std::optional<SettingsTab> tab)
{
    ControllerSlots& slots_ = controllerSlots();
    if (SettingsWindow* window = slots_.window) {
        if (tab)
            window->tabState().setSelectedTab(*tab);
        if (!window->isVisible())
            window->keepOnScreen();
        window->show();
        window->raise();
        window->activateWindow();
        return;
    }
    auto* window = new SettingsWindow(slots_.services, tab.value_or(SettingsTab::general));
    // An export's or restore's outcome comes up on the Backup tab, with the
    // window shown again if it was closed meanwhile.
    QObject::connect(slots_.services.resolved().backupTab, &BackupTabController::outcomeArriving, window, [window] {
        if (!window->isVisible() || window->tabState().selectedTab() != SettingsTab::backup)
            SettingsWindowController::show(SettingsTab::backup);
    });
    window->place();
    window->show();
    window->raise();
    window->activateWindow();
    slots_.window = window;
    // Shown first at its initial size, then fitted to the tab.
    QTimer::singleShot(0, window, &SettingsWindow::refit);
}

}  // namespace tavlo
