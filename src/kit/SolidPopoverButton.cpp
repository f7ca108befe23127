/*
 * Ties the life of a popup to an open flag and an anchor widget. setOpen(true) goes through
 * present(), which builds the popup, fills it from the factory and shows it. setOpen(false) and a
 * hidden anchor only close the popup; its hidden signal then reaches popoverHidden(), which clears
 * the flag, drops the popup and emits openChanged(false).
 */
#include "kit/SolidPopoverButton.h"

#include <QEvent>
#include <cmath>

namespace tavlo {

SolidPopoverButton::SolidPopoverButton(QWidget* anchor, ArrowEdge edge, bool tracksContentSize, ContentFactory content,
                                       QObject* parent)
    : QObject(parent), anchor_(anchor), edge_(edge), tracksContentSize_(tracksContentSize), content_(std::move(content))
{
    if (anchor) {
        anchor->installEventFilter(this);
        // The popup is the anchor's child and is gone by now.
        connect(anchor, &QObject::destroyed, this, [this] {
            // No popup is left to report its hiding, so the flag is written here, unless
            // popoverHidden() has already done so.
            if (open_) {
                open_ = false;
                Q_EMIT openChanged(false);
            }
        });
    }
}

SolidPopoverButton::~SolidPopoverButton()
{
    if (popover_) {
        // Going away with the popup open: close it without telling anyone.
        disconnect(popover_, nullptr, this, nullptr);
        delete popover_.data();
    }
}

void SolidPopoverButton::setAnchorPoint(AnchorPoint point)
{
    anchorPoint_ = std::move(point);
}

// A request to open can leave the state false, without a signal, when present() finds no visible
// anchor or no factory.
void SolidPopoverButton::setOpen(bool open)
{
    if (open == open_)
        return;
    if (open)
        present();
    else if (popover_)
        popover_->close();  // popoverHidden writes the false
}

bool SolidPopoverButton::shouldResize(const QSizeF& current, const QSizeF& reported)
{
    // Written as negations so that a NaN side is refused too.
    if (!(reported.width() > 1) || !(reported.height() > 1))
        return false;
    // From a width of 200, a report of 200.4 changes nothing and 200.6 does.
    return std::abs(current.width() - reported.width()) > 0.5 || std::abs(current.height() - reported.height()) > 0.5;
}

void SolidPopoverButton::updateContentSize(const QSizeF& reported)
{
    if (!popover_ || !tracksContentSize_)
        return;
    if (shouldResize(popover_->contentSize(), reported))
        popover_->setContentSize(reported.toSize());
}

QPoint SolidPopoverButton::globalAnchorPoint() const
{
    const QPoint local = anchorPoint_
                             ? anchorPoint_()
                             : QPoint(anchor_->width() / 2, edge_ == ArrowEdge::bottom ? anchor_->height() : 0);
    return anchor_->mapToGlobal(local);
}

void SolidPopoverButton::present()
{
    if (!anchor_ || !anchor_->isVisible() || !content_)
        return;
    // The popup takes edge, palette and window limit at this moment, so later setter calls affect
    // only the next opening.
    auto* popover = new PopoverWindow(anchor_, edge_, palette_);
    popover->setKeptInWindow(keptInWindow_);
    popover_ = popover;
    popover->setContent(content_());
    connect(popover, &PopoverWindow::hidden, this, &SolidPopoverButton::popoverHidden);
    connect(popover, &PopoverWindow::contentSizeReported, this, &SolidPopoverButton::followContent);
    popover->placeAt(globalAnchorPoint());
    // Set before show(), because popoverHidden() ignores a hide that comes while the flag is
    // false.
    open_ = true;
    popover->show();
    Q_EMIT openChanged(true);
}

void SolidPopoverButton::followContent(const QSize& hint)
{
    if (!popover_)
        return;
    // Tracked content goes through the size thresholds; otherwise any difference from the current
    // size is taken.
    if (tracksContentSize_)
        updateContentSize(QSizeF(hint));
    else if (hint != popover_->contentSize())
        popover_->setContentSize(hint);
}

void SolidPopoverButton::popoverHidden()
{
    // A repeated hide finds the flag already false, so openChanged(false) is not sent twice.
    if (!open_)
        return;
    open_ = false;
    if (popover_) {
        disconnect(popover_, nullptr, this, nullptr);
        // Deleted later because this runs inside the popup's own signal. The pointer is cleared at
        // once, and the signal comes last, so a listener may open a new popup straight away.
        popover_->deleteLater();
        popover_ = nullptr;
    }
    Q_EMIT openChanged(false);
}

bool SolidPopoverButton::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == anchor_ && event->type() == QEvent::Hide && popover_)
        popover_->close();
    return QObject::eventFilter(watched, event);
}

}  // namespace tavlo
