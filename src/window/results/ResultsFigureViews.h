#pragma once

#include "kit/KitAccessibility.h"
#include "window/results/ResultsFigures.h"
#include "window/results/ResultsMetrics.h"

#include <QColor>
#include <QList>
#include <QWidget>

namespace tavlo {

// The colours a figure or row draws with, resolved from the theme in force.
struct ResolvedColors {
    QColor value;
    QColor marker;
};

// One headline figure: the big value and unit on one baseline, and below it
// round(4 s) apart the caption row (shape marker, caption, change marker),
// both centred. Painted, so that value and unit share their baseline; its
// size hint comes from the font metrics. One accessibility element named by
// its spoken label. GUI thread.
class ResultsFigureView final : public QWidget, public AccessibleControl {
    Q_OBJECT
public:
    ResultsFigureView(FigureSpec spec, QColor color, const ResultsMetrics& metrics, QWidget* parent = nullptr);

    const FigureSpec& spec() const { return spec_; }
    QColor color() const { return color_; }
    void setSpec(FigureSpec spec, QColor color, const ResultsMetrics& metrics);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    QAccessible::Role accessibleRole() const override { return QAccessible::StaticText; }
    QString accessibleText() const override { return spec_.spokenLabel; }
    bool accessibleLeaf() const override { return true; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal captionRowWidth() const;

    FigureSpec spec_;
    QColor color_;
    ResultsMetrics metrics_;
};

// One row of a column: value, caption and marker on one text baseline,
// round(8 s) apart. A THIS SESSION row puts its value at the right edge of
// a round(32 s) column that a longer value reaches out of to the left; a
// PERSONAL BEST row has the marker and caption, at least round(72 s) wide
// and right-aligned, before a round(24 s) value column that a longer value
// reaches out of to the right. `anchorX` is where that column starts in the
// row. One accessibility element. GUI thread.
class ResultsRowView final : public QWidget, public AccessibleControl {
    Q_OBJECT
public:
    enum class Side { thisSession, personalBest };

    ResultsRowView(Side side, ResultsRowSpec spec, QColor valueColor, QColor markerColor, const ResultsMetrics& metrics,
                   QWidget* parent = nullptr);

    const ResultsRowSpec& spec() const { return spec_; }
    QColor valueColor() const { return valueColor_; }
    QColor markerColor() const { return markerColor_; }

    // Widths around the value column's left edge (THIS SESSION: its right
    // edge): what lies before it and after it.
    qreal extentBefore() const;
    qreal extentAfter() const;
    // The row's height and the baseline's distance from its top.
    int rowHeight() const;
    qreal baseline() const;
    // The value text's rectangle in the row.
    QRectF valueRect() const;
    // The value column's frame edge in the row (left for PERSONAL BEST,
    // right for THIS SESSION), set by the column.
    void setColumnEdge(qreal x);
    qreal columnEdge() const { return edge_; }

    QAccessible::Role accessibleRole() const override { return QAccessible::StaticText; }
    QString accessibleText() const override { return spec_.spokenLabel; }
    bool accessibleLeaf() const override { return true; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal valueWidth() const;
    qreal captionWidth() const;
    qreal markerWidth() const;

    Side side_;
    ResultsRowSpec spec_;
    QColor valueColor_;
    QColor markerColor_;
    ResultsMetrics metrics_;
    qreal edge_ = 0;
};

// A column of three rows, round(6 s) apart, with its section caption raised
// round(18 s) over the first value (THIS SESSION at its left corner,
// PERSONAL BEST at its right). The column's own size covers the values that
// reach out of their frames and the caption. `frameEdge()` is where the
// value frames line up in the column: the column's content edge is placed
// there by the page. Clicks pass through. GUI thread.
class ResultsColumnView final : public QWidget {
    Q_OBJECT
public:
    ResultsColumnView(ResultsRowView::Side side, const QString& caption, const ResultsMetrics& metrics,
                      QWidget* parent = nullptr);

    ResultsRowView::Side side() const { return side_; }
    // Replaces the rows (their colours resolved by the caller).
    void setRows(const QList<ResultsRowView*>& rows);
    const QList<ResultsRowView*>& rows() const { return rows_; }
    QString caption() const { return caption_; }

    // The x in the column of the content edge: THIS SESSION's value frames
    // start round(32 s) right of it; PERSONAL BEST's end there.
    qreal contentEdge() const { return contentEdge_; }
    QSize sizeHint() const override { return size_; }
    // The centre of row i's value in the column.
    QPointF valueCentre(int row) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void layOut();

    ResultsRowView::Side side_;
    QString caption_;
    ResultsMetrics metrics_;
    QList<ResultsRowView*> rows_;
    qreal contentEdge_ = 0;
    QSize size_;
    QPointF captionOrigin_;
};

namespace results {
QFont figureValueFont(const ResultsMetrics& m);
QFont figureUnitFont(const ResultsMetrics& m);
QFont captionFont(const ResultsMetrics& m);
QFont markerFont(const ResultsMetrics& m);
QFont rowValueFont(const ResultsMetrics& m);
QFont sectionCaptionFont(const ResultsMetrics& m);
}  // namespace results

}  // namespace tavlo
