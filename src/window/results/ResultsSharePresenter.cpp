/*
 * Takes a finished session to an open share menu: it renders the card, sets the image's pixel
 * ratio, finds the view to open over and anchors the menu there. Targets the caller leaves out are
 * filled in once at construction, so presenting can use them without checks. At most one menu is
 * kept, and a new request replaces it.
 */
#include "window/results/ResultsSharePresenter.h"

#include "platform/views/ShareImageMenu.h"
#include "window/StatusBars.h"
#include "window/results/ResultsShareCard.h"

#include <QApplication>
#include <QMainWindow>

namespace tavlo {

ResultsSharePresenter::ResultsSharePresenter() : ResultsSharePresenter(Targets{}) {}

ResultsSharePresenter::ResultsSharePresenter(Targets targets) : targets_(std::move(targets))
{
    if (!targets_.mainView)
        targets_.mainView = &ResultsSharePresenter::activeMainView;
    if (!targets_.chooser) {
        // Only a missing target is created and owned here. A chooser or clipboard passed in is
        // just pointed to, so it must stay valid while this presenter or its menu can use it.
        ownChooser_ = std::make_unique<DialogImageFileChooser>();
        targets_.chooser = ownChooser_.get();
    }
    if (!targets_.clipboard) {
        ownClipboard_ = std::make_unique<SystemImageClipboard>();
        targets_.clipboard = ownClipboard_.get();
    }
}

ResultsSharePresenter::~ResultsSharePresenter()
{
    // The menu uses the chooser and clipboard this presenter may own.
    delete menu_.data();
}

QWidget* ResultsSharePresenter::activeMainView()
{
    auto* window = qobject_cast<QMainWindow*>(QApplication::activeWindow());
    return window ? window->centralWidget() : nullptr;
}

QPoint ResultsSharePresenter::menuAnchor(QSize viewSize)
{
    // A view of 1200 × 800 gives the point (1060, 770).
    return {viewSize.width() - 140, viewSize.height() - 30};
}

QWidget* ResultsSharePresenter::shareChip(QWidget* view)
{
    if (!view)
        return nullptr;
    for (QWidget* chip : view->findChildren<QWidget*>(ResultsStatusBarView::kShareChipName)) {
        // A hidden chip is passed over, since a menu placed at it would have nothing visible to
        // belong to.
        if (chip->isVisible())
            return chip;
    }
    return nullptr;
}

ShareImageMenu* ResultsSharePresenter::menu() const
{
    return menu_.data();
}

void ResultsSharePresenter::present(const SessionResult& result, SpeedUnit unit, const ShareCardInputs& inputs)
{
    QImage image = renderResultsShareCard(result, unit, inputs);
    if (image.isNull())
        return;
    const QSize points = shareImagePointSize(image.size());
    // An image 2400 pixels and 1200 points wide gets ratio 2; the lower bound of 1 avoids a
    // division by zero.
    image.setDevicePixelRatio(static_cast<qreal>(image.width()) / std::max(1, points.width()));
    QWidget* view = targets_.mainView();
    if (!view)
        return;
    // The pointer is a QPointer, so it is null if the earlier menu has already been destroyed, and
    // deleting null does nothing.
    delete menu_.data();
    menu_ = new ShareImageMenu(std::move(image), *targets_.chooser, *targets_.clipboard, view);
    // At the chip that asked, not at a fixed point (over the Stats chip).
    if (QWidget* chip = shareChip(view))
        menu_->popUpAbove(chip, QPoint(0, 0));
    else
        menu_->popUpAbove(view, menuAnchor(view->size()));
}

}  // namespace tavlo
