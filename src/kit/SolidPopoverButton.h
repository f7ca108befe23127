#pragma once

#include "kit/PopoverWindow.h"

#include <QObject>
#include <QPointer>
#include <QSizeF>
#include <functional>

namespace tavlo {

// Opens a popover whose arrow points at a point of an anchor widget. The
// caller owns the open state: setOpen asks, openChanged tells, and every
// way of closing (setOpen(false), a click outside, Escape, the anchor
// hidden or destroyed) writes false once, from the popup's hide. The
// factory builds a fresh panel at each opening, so a panel's own state
// starts anew; a panel follows its models' signals while open. GUI thread.
class SolidPopoverButton final : public QObject {
    Q_OBJECT
public:
    using ContentFactory = std::function<QWidget*()>;
    // The point the arrow touches, in the anchor's coordinates.
    using AnchorPoint = std::function<QPoint()>;

    SolidPopoverButton(QWidget* anchor, ArrowEdge edge, bool tracksContentSize, ContentFactory content,
                       QObject* parent = nullptr);
    ~SolidPopoverButton() override;

    // Default: the middle of the anchor's bottom edge (top edge for `top`).
    void setAnchorPoint(AnchorPoint point);
    // What the popovers opened from now on paint with (default: the theme).
    void setPopoverPalette(PopoverPalette palette) { palette_ = palette; }
    // The popovers opened from now on stay within the anchor's window
    // (PopoverWindow::setKeptInWindow); default: within the screen only.
    void setKeptInWindow(bool kept) { keptInWindow_ = kept; }

    bool isOpen() const { return open_; }
    // true while open changes nothing: no second popup.
    void setOpen(bool open);
    PopoverWindow* popover() const { return popover_; }

    // A size report counts only with both sides above 1 and then when either
    // side differs from the current one by more than 0.5.
    static bool shouldResize(const QSizeF& current, const QSizeF& reported);
    // With tracksContentSize: the content's reported size; without, reports
    // are ignored and the content's size hint rules.
    void updateContentSize(const QSizeF& reported);

Q_SIGNALS:
    void openChanged(bool open);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void present();
    void popoverHidden();
    void followContent(const QSize& hint);
    QPoint globalAnchorPoint() const;

    QPointer<QWidget> anchor_;
    ArrowEdge edge_;
    bool tracksContentSize_;
    bool keptInWindow_ = false;
    ContentFactory content_;
    AnchorPoint anchorPoint_;
    PopoverPalette palette_ = PopoverPalette::theme;
    QPointer<PopoverWindow> popover_;
    bool open_ = false;
};

}  // namespace tavlo
