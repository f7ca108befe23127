#include "customtext/views/CustomTextManagerWindow.h"

#include "customtext/CustomTextManagerState.h"
#include "customtext/CustomTextStore.h"
#include "kit/FittingScrollArea.h"
#include "kit/SymbolIcons.h"
#include "kit/WindowPlacement.h"
#include "platform/views/WidgetAnnouncer.h"
#include "settings/LocalizationManager.h"
#include "settings/LocalizedText.h"
#include "settings/views/AppLanguageObserver.h"

#include <QAction>
#include <QEvent>
#include <QLayout>
#include <QShowEvent>
#include <QToolBar>

namespace tavlo {

CustomTextManagerWindow::CustomTextManagerWindow(QWidget* parent)
    : CustomTextManagerWindow(CustomTextManagerState::shared(), parent)
{
}

CustomTextManagerWindow::CustomTextManagerWindow(CustomTextManagerState& state, QWidget* parent)
    : CustomTextManagerWindow(state, CustomTextManagerView::Desktop::standard(), parent)
{
}

CustomTextManagerWindow::CustomTextManagerWindow(CustomTextManagerState& state, CustomTextManagerView::Desktop desktop,
                                                 QWidget* parent)
    : QMainWindow(parent), state_(state), desktop_(std::move(desktop))
{
    setAttribute(Qt::WA_DeleteOnClose);

    toolbar_ = new QToolBar(this);
    toolbar_->setObjectName(QStringLiteral("libraryToolbar"));
    toolbar_->setMovable(false);
    toolbar_->setFloatable(false);
    toolbar_->setContextMenuPolicy(Qt::PreventContextMenu);
    toolbar_->toggleViewAction()->setVisible(false);
    // The toggle sits at the trailing end, above the column it shows.
    auto* gap = new QWidget(toolbar_);
    gap->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    toolbar_->addWidget(gap);
    inspectorToggle_ = toolbar_->addAction(QString());
    inspectorToggle_->setObjectName(QStringLiteral("toggleInspector"));
    inspectorToggle_->setCheckable(true);
    inspectorToggle_->setChecked(showInspector_);
    connect(inspectorToggle_, &QAction::toggled, this, &CustomTextManagerWindow::setShowInspector);
    connect(this, &CustomTextManagerWindow::showInspectorChanged, inspectorToggle_,
            [this] { inspectorToggle_->setChecked(showInspector_); });
    addToolBar(Qt::TopToolBarArea, toolbar_);
    paintToggle();

    auto* host = new AppLanguageObserver([this] { return makeContent(); });
    // The window's least size follows from its content's, so a smaller
    // window grows at once and keeps its top-left corner; a screen smaller
    // than that scrolls the content.
    host->setMinimumSize(kContentMinimumSize);
    auto* area = new FittingScrollArea(this);
    area->setWidget(host);
    setCentralWidget(area);
    retitle();
    connect(&LocalizationManager::shared(), &LocalizationManager::localizationDidChange, this,
            &CustomTextManagerWindow::retitle);
    // The search's count is spoken here unless someone else listens.
    if (!state_.announcer()) {
        ownAnnouncer_ = std::make_unique<WidgetAnnouncer>(this);
        state_.setAnnouncer(ownAnnouncer_.get());
    }
}

CustomTextManagerWindow::~CustomTextManagerWindow()
{
    if (ownAnnouncer_ && state_.announcer() == ownAnnouncer_.get())
        state_.setAnnouncer(nullptr);
}

AppLanguageObserver* CustomTextManagerWindow::contentHost() const
{
    const auto* area = qobject_cast<const QScrollArea*>(centralWidget());
    return area ? qobject_cast<AppLanguageObserver*>(area->widget()) : nullptr;
}

CustomTextManagerView* CustomTextManagerWindow::content() const
{
    return qobject_cast<CustomTextManagerView*>(contentHost()->content());
}

void CustomTextManagerWindow::setShowInspector(bool show)
{
    if (showInspector_ == show)
        return;
    showInspector_ = show;
    Q_EMIT showInspectorChanged();
}

void CustomTextManagerWindow::retitle()
{
    setWindowTitle(localizedText(QStringLiteral("customtext.manager.windowTitle"), QStringLiteral("Tavlo Library")));
    const QString toggle = localizedText(QStringLiteral("customtext.manager.toggleInspector"),
                                         QStringLiteral("Show or hide the options panel"));
    inspectorToggle_->setText(toggle);
    inspectorToggle_->setToolTip(toggle);
}

void CustomTextManagerWindow::paintToggle()
{
    inspectorToggle_->setIcon(
        SymbolIcons::icon(symbol("sidebar.trailing"), SymbolWeight::regular, palette().color(QPalette::ButtonText)));
}

void CustomTextManagerWindow::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        paintToggle();
}

void CustomTextManagerWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (sized_ || event->spontaneous())
        return;
    sized_ = true;
    // The default size is the content's; the bars the caller added come on
    // top, so they are measured once they are in place.
    layout()->activate();
    resize(size() - centralWidget()->size() + kContentDefaultSize);
    // Placed at its full size (held to a smaller screen): the desktop would
    // place it at the size it had before, and the growth would run off the
    // screen's bottom.
    WindowPlacement::centreOnScreen(*this, WindowPlacement::anchor());
}

QWidget* CustomTextManagerWindow::makeContent()
{
    auto* view = new CustomTextManagerView(state_, showInspector_, desktop_);
    // The window keeps the choice, so the next content (after a language
    // change) starts with it.
    connect(view, &CustomTextManagerView::showInspectorChanged, this,
            [this, view] { setShowInspector(view->showInspector()); });
    connect(this, &CustomTextManagerWindow::showInspectorChanged, view,
            [this, view] { view->setShowInspector(showInspector_); });
    // No toolbar item in the invitation.
    const auto followLibrary = [this, view] { toolbar_->setVisible(!view->isEmptyLibrary()); };
    connect(view, &CustomTextManagerView::isEmptyLibraryChanged, this, followLibrary);
    followLibrary();
    return view;
}

}  // namespace tavlo
