/*
 * Draws a small media icon and toggles a popover with the preview behind it. toggle() creates a
 * window and its content for one opening, and popup_ is the single record of whether it is open.
 * Closing goes through the window's hidden signal, which stops the content and clears popup_,
 * whichever way the window was closed.
 */
#include "whatsnew/views/WhatsNewMediaButton.h"

#include "kit/SymbolIcons.h"
#include "settings/LocalizedText.h"
#include "whatsnew/views/WhatsNewMediaPopover.h"

#include <QPainter>

namespace tavlo {

WhatsNewMediaButton::WhatsNewMediaButton(ReleaseMedia media, QColor tint, QWidget* parent)
    : QAbstractButton(parent), media_(std::move(media)), tint_(tint)
{
    setObjectName(QStringLiteral("whatsnew.media.button"));
    setFixedSize(kSide, kSide);
    setCursor(Qt::PointingHandCursor);
    const QString tip = media_.kind == ReleaseMedia::Kind::video
                            ? localizedText(QStringLiteral("whatsnew.media.button.tooltip.video"),
                                            QStringLiteral("Play a short demo for this change"))
                            : localizedText(QStringLiteral("whatsnew.media.button.tooltip.image"),
                                            QStringLiteral("Show a screenshot for this change"));
    setToolTip(tip);
    setAccessibleName(tip);
    setAccessibleDescription(localizedText(QStringLiteral("whatsnew.media.button.hint"),
                                           QStringLiteral("Opens a preview with a screenshot or short video for this "
                                                          "change")));
    connect(this, &QAbstractButton::clicked, this, &WhatsNewMediaButton::toggle);
}

// Closes while the members still exist, because the handler connected to hidden writes popup_.
WhatsNewMediaButton::~WhatsNewMediaButton()
{
    closePopover();
}

QString WhatsNewMediaButton::symbolName() const
{
    return media_.kind == ReleaseMedia::Kind::video ? symbol("play.rectangle.fill") : symbol("camera.viewfinder");
}

WhatsNewMediaPopover* WhatsNewMediaButton::content() const
{
    return popup_ ? qobject_cast<WhatsNewMediaPopover*>(popup_->content()) : nullptr;
}

void WhatsNewMediaButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    SymbolIcons::draw(painter, QRectF(rect()).center(), symbolName(), 13, SymbolWeight::semibold, tint_);
}

void WhatsNewMediaButton::toggle()
{
    if (popup_) {
        closePopover();
        return;
    }
    auto* popup = new PopoverWindow(this, ArrowEdge::leading, PopoverPalette::application);
    popup->setObjectName(QStringLiteral("whatsnew.media.popup"));
    // The window deletes itself on closing, so the next click builds a new one; popup_ is a
    // QPointer and cannot be left dangling.
    popup->setAttribute(Qt::WA_DeleteOnClose);
    auto* content = new WhatsNewMediaPopover(media_);
    popup->setContent(content);
    popup_ = popup;
    const QRect anchor(mapToGlobal(QPoint(0, 0)), size());
    // The faces differ in size, so a change of state needs a new size and a new placement. The
    // anchor is the button's global rectangle at the time of the click.
    connect(content, &WhatsNewMediaPopover::stateChanged, popup, [popup, content, anchor] {
        popup->setContentSize(content->sizeHint());
        popup->placeBeside(anchor);
    });
    connect(popup, &PopoverWindow::hidden, this, [this, content] {
        content->stop();
        popup_ = nullptr;
    });
    popup->setContentSize(content->sizeHint());
    popup->placeBeside(anchor);
    popup->show();
    // Comes after the connections and the first placement: start() emits stateChanged before it
    // returns, and a URL outside the base fails within this very call.
    content->start();
}

void WhatsNewMediaButton::closePopover()
{
    if (popup_)
        popup_->close();
}

}  // namespace tavlo
