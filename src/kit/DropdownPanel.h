#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>

class QVBoxLayout;

namespace tavlo {

// A dropdown's panel that rebuilds its body in place whenever one of the
// inputs it listens to changes, so an open popover shows the new rows at
// once and follows their size. The old body is hidden and deleted later: a
// row may be rebuilt away from under its own click. GUI thread.
class RebuildingPanel final : public QWidget {
    Q_OBJECT
public:
    using Builder = std::function<QWidget*()>;

    explicit RebuildingPanel(Builder builder, QWidget* parent = nullptr);

    QWidget* body() const { return body_; }
    void rebuild();

    template <typename Sender, typename Signal>
    void rebuildOn(const Sender* sender, Signal signal)
    {
        connect(sender, signal, this, &RebuildingPanel::rebuild);
    }

private:
    Builder builder_;
    QVBoxLayout* layout_;
    QPointer<QWidget> body_;
};

// A column of a panel: rows stacked from the top, 2 px apart, no
// margins; `layout` receives the column's layout.
QWidget* panelColumn(QWidget* parent, QVBoxLayout** layout);

// A 1-px line in the theme's rowActive: vertical between the columns of a
// panel (stretching with the row) or horizontal across one; `across` pads
// both sides of the line, `along` shortens it at both ends.
class PanelRule final : public QWidget {
    Q_OBJECT
public:
    PanelRule(Qt::Orientation orientation, int across, int along, QWidget* parent = nullptr);

    Qt::Orientation orientation() const { return orientation_; }
    // Where the line lies, in the rule's coordinates.
    QRectF lineRect() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Qt::Orientation orientation_;
    int across_;
    int along_;
};

}  // namespace tavlo
