#pragma once

#include <QPointer>
#include <QWidget>

class QKeyEvent;
class QPainterPath;
class QScrollArea;

namespace tavlo {

// Where a popover opens: below its anchor point (arrow on top), above it,
// or beside it: `leading` opens to the left of the anchor with the arrow on
// the popup's trailing side, `trailing` to the right of it.
enum class ArrowEdge { top, bottom, leading, trailing };

// What a popover paints with: the theme's popoverBackground, or the
// application's standard palette (windows drawn in the desktop's colours).
enum class PopoverPalette { theme, application };

// The window of one opening of a popover: a Qt::Popup, parented to its
// anchor so it dies with it, painting the theme's popoverBackground in one
// antialiased path of body and arrow. Where the window system composites it
// is translucent with smooth edges; elsewhere its shape is a mask of the
// same path. The content sits in a scroll area without bars: it takes its
// size hint, and scrolls only where the screen has less room. Built by
// SolidPopoverButton; GUI thread.
class PopoverWindow final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kArrowWidth = 16;
    static constexpr int kArrowHeight = 8;
    static constexpr qreal kRadius = 10;
    static constexpr int kScreenMargin = 6;

    PopoverWindow(QWidget* anchor, ArrowEdge edge, PopoverPalette palette = PopoverPalette::theme);

    // Takes ownership of `content`.
    void setContent(QWidget* content);
    QWidget* content() const { return content_; }
    QScrollArea* scrollArea() const { return scroll_; }

    QSize contentSize() const { return contentSize_; }
    // Sizes the body to `size` (clamped by the screen at placement).
    void setContentSize(const QSize& size);
    // Placed within the anchor's window as well as within the screen (the
    // part of the window on it), so a panel near the window's edge never
    // runs past it; before the first placement.
    void setKeptInWindow(bool kept) { keptInWindow_ = kept; }
    // Puts the arrow's tip on `globalPoint`, the body below it (bottom) or
    // above it (top), clamped into the screen's available area. A body that
    // fits only on the other side, where there is more room, goes there
    // (past the anchor when the point is on its edge).
    void placeAt(const QPoint& globalPoint);
    // The side edges: beside `globalAnchor`, the tip on the middle of its
    // leading (left) edge; flipped to its trailing edge when the screen has
    // no room on the left (and back for `trailing`).
    void placeBeside(const QRect& globalAnchor);

    ArrowEdge edge() const { return edge_; }
    // The arrow's tip, in global coordinates.
    QPoint arrowTip() const;
    // The light or dark look the window took when it opened.
    bool opensLight() const { return light_; }

    // Moves keyboard focus to the first row that takes it.
    void focusFirstRow();

Q_SIGNALS:
    // The one place a closing is noticed, whatever closed it.
    void hidden();
    // The content asked for a new layout; its size hint.
    void contentSizeReported(const QSize& size);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPainterPath shape() const;
    QColor background() const;
    bool handleKey(QKeyEvent* event);
    // The screen's available area less the margin, within the anchor's
    // window when kept there.
    QRect placementArea(const QScreen* screen, const QPoint& around) const;
    void relayout();

    ArrowEdge edge_;
    ArrowEdge askedEdge_;
    PopoverPalette paletteKind_;
    bool light_ = false;
    bool composited_ = false;
    QScrollArea* scroll_;
    QPointer<QWidget> content_;
    QSize contentSize_;
    QPoint anchorPoint_;
    bool placed_ = false;
    bool besideAnchor_ = false;
    bool keptInWindow_ = false;
    QRect anchorRect_;
    int arrowX_ = 0;
    int arrowY_ = 0;
};

}  // namespace tavlo
