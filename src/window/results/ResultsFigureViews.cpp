/*
 * Measures and paints the headline figures and the two result columns straight from font metrics.
 * The specs arrive with their text already built; value and row colours come resolved from the
 * caller, while caption colours and a figure's marker colour are read from the kit at each paint.
 * For a column, control starts in setRows: layOut asks each row how far it reaches on either side
 * of a common edge, keeps the largest reach of both, and hands the edge back through
 * setColumnEdge. A row's painting and valueRect rest on that edge, so they fit the column only
 * after that layout. Measuring and painting share the same font functions and must change
 * together.
 */
#include "window/results/ResultsFigureViews.h"

#include "kit/KitStyle.h"
#include "kit/SymbolIcons.h"
#include "kit/UiFont.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace tavlo {

namespace results {

QFont figureValueFont(const ResultsMetrics& m)
{
    return UiFont::system(m.figureValueFont, QFont::Bold);
}
QFont figureUnitFont(const ResultsMetrics& m)
{
    return UiFont::system(m.figureUnitFont, QFont::Bold);
}
QFont captionFont(const ResultsMetrics& m)
{
    return UiFont::tracked(UiFont::system(m.smallFont, QFont::Medium), m.captionTracking);
}
QFont markerFont(const ResultsMetrics& m)
{
    return UiFont::system(m.smallFont, QFont::Medium);
}
QFont rowValueFont(const ResultsMetrics& m)
{
    return UiFont::system(m.rowValueFont, QFont::Medium);
}
QFont sectionCaptionFont(const ResultsMetrics& m)
{
    return UiFont::tracked(UiFont::system(m.smallFont, QFont::DemiBold), m.sectionTracking);
}

}  // namespace results

namespace {

// The measured width depends on the exact font, so callers pass the font they later draw with;
// another weight or tracking would shift whatever follows the text.
qreal advance(const QFont& font, const QString& text)
{
    return QFontMetricsF(font).horizontalAdvance(text);
}

// Side of the square reserved for a symbol: the small font size times the icon margin factor. Both
// the measuring and the painting code step by this amount.
qreal symbolSide(const ResultsMetrics& m)
{
    return m.smallFont * SymbolIcons::kMargin;
}

// Must add up the same parts that paintMarker steps over: symbol square, gap, text. Centring and
// right alignment are computed from this sum before anything is drawn.
qreal markerWidthOf(const ResultsMarker& marker, const ResultsMetrics& m)
{
    return symbolSide(m) + m.markerSpacing + advance(results::markerFont(m), marker.text);
}

// The arrow and the change text from `left`, the text on `baseline`.
void paintMarker(QPainter& p, const ResultsMarker& marker, const QColor& color, const ResultsMetrics& m, qreal left,
                 qreal baseline)
{
    const QFont font = results::markerFont(m);
    const QFontMetricsF fm(font);
    const qreal side = symbolSide(m);
    // The symbol is placed by its centre, half a capital's height above the baseline, so the arrow
    // sits level with the middle of the digits rather than on the baseline.
    SymbolIcons::draw(p, QPointF(left + side / 2, baseline - fm.capHeight() / 2),
                      marker.arrowUp ? symbol("arrow.up") : symbol("arrow.down"), m.smallFont, SymbolWeight::semibold,
                      color);
    p.setFont(font);
    p.setPen(color);
    p.drawText(QPointF(left + side + m.markerSpacing, baseline), marker.text);
}

}  // namespace

// ---- ResultsFigureView

ResultsFigureView::ResultsFigureView(FigureSpec spec, QColor color, const ResultsMetrics& metrics, QWidget* parent)
    : QWidget(parent), spec_(std::move(spec)), color_(color), metrics_(metrics)
{
    kit::ensureInstalled();
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

// The new texts can change the size hint, so the layout is told through updateGeometry as well as
// a repaint being requested.
void ResultsFigureView::setSpec(FigureSpec spec, QColor color, const ResultsMetrics& metrics)
{
    spec_ = std::move(spec);
    color_ = color;
    metrics_ = metrics;
    updateGeometry();
    update();
}

// Mirrors the horizontal steps of paintEvent: optional symbol and gap, caption, optional gap and
// marker. A part added to one must be added to the other, or the row is no longer centred.
qreal ResultsFigureView::captionRowWidth() const
{
    const ResultsMetrics& m = metrics_;
    qreal w = advance(results::captionFont(m), spec_.caption);
    if (spec_.shapeSymbol)
        w += symbolSide(m) + m.captionRowSpacing;
    if (spec_.marker)
        w += m.captionRowSpacing + markerWidthOf(*spec_.marker, m);
    return w;
}

QSize ResultsFigureView::sizeHint() const
{
    const ResultsMetrics& m = metrics_;
    const QFontMetricsF value(results::figureValueFont(m));
    const qreal big = value.horizontalAdvance(spec_.value) + advance(results::figureUnitFont(m), spec_.unit);
    // The caption row is as tall as the taller of text and symbol square. The square counts even
    // without a shape symbol, so the height stays the same when one appears.
    const qreal captionHeight = std::max(QFontMetricsF(results::captionFont(m)).height(), symbolSide(m));
    const qreal width = std::max(big, captionRowWidth());
    const qreal height = value.ascent() + value.descent() + m.figureStackSpacing + captionHeight;
    // Rounded up, since a widget has whole-pixel sizes and cutting off a fraction could clip the
    // last glyph.
    return QSize(static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(height)));
}

void ResultsFigureView::paintEvent(QPaintEvent*)
{
    const ResultsMetrics& m = metrics_;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QFont valueFont = results::figureValueFont(m);
    const QFont unitFont = results::figureUnitFont(m);
    const QFontMetricsF value(valueFont);
    const qreal valueWidth = value.horizontalAdvance(spec_.value);
    const qreal big = valueWidth + advance(unitFont, spec_.unit);
    const qreal baseline = value.ascent();
    // Value and unit are centred as one block. With a width of 100, a value of 50 and a unit of
    // 10, the value starts at 20 and the unit at 70.
    qreal x = (width() - big) / 2;
    p.setPen(color_);
    p.setFont(valueFont);
    p.drawText(QPointF(x, baseline), spec_.value);
    if (!spec_.unit.isEmpty()) {
        p.setFont(unitFont);
        p.drawText(QPointF(x + valueWidth, baseline), spec_.unit);
    }

    const QFont captionFont = results::captionFont(m);
    const QFontMetricsF caption(captionFont);
    const qreal rowTop = value.ascent() + value.descent() + m.figureStackSpacing;
    const qreal rowHeight = std::max(caption.height(), symbolSide(m));
    // Centres the text box in the row, then goes down by the ascent to reach the baseline. With a
    // row of 18, a text height of 14 and an ascent of 11, the baseline lies 13 below the row's
    // top.
    const qreal captionBaseline = rowTop + (rowHeight - caption.height()) / 2 + caption.ascent();
    x = (width() - captionRowWidth()) / 2;
    if (spec_.shapeSymbol) {
        SymbolIcons::draw(p, QPointF(x + symbolSide(m) / 2, rowTop + rowHeight / 2), *spec_.shapeSymbol, m.smallFont,
                          SymbolWeight::semibold, color_);
        x += symbolSide(m) + m.captionRowSpacing;
    }
    p.setFont(captionFont);
    p.setPen(kit::colors().dashboardLabel);
    p.drawText(QPointF(x, captionBaseline), spec_.caption);
    x += caption.horizontalAdvance(spec_.caption);
    if (spec_.marker) {
        x += m.captionRowSpacing;
        const ThemeColors palette = kit::colors();
        // Only two outcomes here: success is green and every other role is drawn in the error
        // colour. A dimmed role would therefore also come out as an error.
        const QColor markerColor =
            spec_.marker->color == ResultsColor::success ? palette.successGreen : palette.textError;
        paintMarker(p, *spec_.marker, markerColor, m, x, captionBaseline);
    }
}

// ---- ResultsRowView

ResultsRowView::ResultsRowView(Side side, ResultsRowSpec spec, QColor valueColor, QColor markerColor,
                               const ResultsMetrics& metrics, QWidget* parent)
    : QWidget(parent),
      side_(side),
      spec_(std::move(spec)),
      valueColor_(valueColor),
      markerColor_(markerColor),
      metrics_(metrics)
{
    kit::ensureInstalled();
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

qreal ResultsRowView::valueWidth() const
{
    return advance(results::rowValueFont(metrics_), spec_.value);
}

qreal ResultsRowView::captionWidth() const
{
    return advance(results::captionFont(metrics_), spec_.caption);
}

qreal ResultsRowView::markerWidth() const
{
    return spec_.marker ? markerWidthOf(*spec_.marker, metrics_) : 0;
}

// For the personal best side the minimum applies to caption and marker together, before the gap to
// the value. With a caption of 40, a marker of 25, a gap of 8 and a minimum of 72, the group is 73
// and the result 81; without the marker it is 72 and 80.
qreal ResultsRowView::extentBefore() const
{
    const ResultsMetrics& m = metrics_;
    if (side_ == Side::thisSession)
        return valueWidth();
    qreal group = captionWidth() + (spec_.marker ? markerWidth() + m.rowItemSpacing : 0);
    return std::max<qreal>(group, m.bestCaptionMinWidth) + m.rowItemSpacing;
}

// The counterpart of extentBefore. On the personal best side a short value still takes the full
// value column, so the row's extent does not shrink with fewer digits.
qreal ResultsRowView::extentAfter() const
{
    const ResultsMetrics& m = metrics_;
    if (side_ == Side::personalBest)
        return std::max<qreal>(valueWidth(), m.bestValueWidth);
    return m.rowItemSpacing + captionWidth() + (spec_.marker ? m.rowItemSpacing + markerWidth() : 0);
}

int ResultsRowView::rowHeight() const
{
    const QFontMetricsF fm(results::rowValueFont(metrics_));
    return static_cast<int>(std::ceil(fm.ascent() + fm.descent()));
}

qreal ResultsRowView::baseline() const
{
    return QFontMetricsF(results::rowValueFont(metrics_)).ascent();
}

// Grows leftwards from the edge for this session and rightwards from it for the personal best.
// Painting and valueCentre both use this rectangle, so a change here moves the drawn value and the
// reported centre together.
QRectF ResultsRowView::valueRect() const
{
    const qreal w = valueWidth();
    const qreal left = side_ == Side::thisSession ? edge_ - w : edge_;
    return QRectF(left, 0, w, rowHeight());
}

void ResultsRowView::setColumnEdge(qreal x)
{
    edge_ = x;
    update();
}

void ResultsRowView::paintEvent(QPaintEvent*)
{
    const ResultsMetrics& m = metrics_;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // The value font's baseline also serves the smaller caption and marker, which keeps all three
    // on one line of text.
    const qreal base = baseline();
    const QColor label = kit::colors().dashboardLabel;
    p.setFont(results::rowValueFont(m));
    p.setPen(valueColor_);
    p.drawText(QPointF(valueRect().left(), base), spec_.value);
    const QFont captionFont = results::captionFont(m);
    if (side_ == Side::thisSession) {
        qreal x = edge_ + m.rowItemSpacing;
        p.setFont(captionFont);
        p.setPen(label);
        p.drawText(QPointF(x, base), spec_.caption);
        x += captionWidth() + m.rowItemSpacing;
        if (spec_.marker)
            paintMarker(p, *spec_.marker, markerColor_, m, x, base);
        return;
    }
    // The personal best side is laid out from the edge towards the left: gap, caption, gap,
    // marker. The caption thus ends at the same x in each row, whatever its length.
    const qreal captionLeft = edge_ - m.rowItemSpacing - captionWidth();
    p.setFont(captionFont);
    p.setPen(label);
    p.drawText(QPointF(captionLeft, base), spec_.caption);
    if (spec_.marker)
        paintMarker(p, *spec_.marker, markerColor_, m, captionLeft - m.rowItemSpacing - markerWidth(), base);
}

// ---- ResultsColumnView

ResultsColumnView::ResultsColumnView(ResultsRowView::Side side, const QString& caption, const ResultsMetrics& metrics,
                                     QWidget* parent)
    : QWidget(parent), side_(side), caption_(caption), metrics_(metrics)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

// The column takes over the rows: it becomes their parent and deletes those that are not passed in
// again. Pointers to dropped rows are dangling after this call, and the list must not hold null.
void ResultsColumnView::setRows(const QList<ResultsRowView*>& rows)
{
    for (ResultsRowView* row : rows_) {
        if (!rows.contains(row))
            delete row;
    }
    rows_ = rows;
    for (ResultsRowView* row : rows_) {
        // Setting a parent hides a widget in Qt, even when the parent stays the same, so each row
        // has to be shown again.
        row->setParent(this);
        row->show();
    }
    layOut();
}

// Finds one edge for all rows, places them, then fits the caption and the column's own size around
// them. It runs from setRows, after the row list has been replaced.
void ResultsColumnView::layOut()
{
    const ResultsMetrics& m = metrics_;
    qreal before = 0;
    qreal after = 0;
    for (const ResultsRowView* row : rows_) {
        before = std::max(before, row->extentBefore());
        after = std::max(after, row->extentAfter());
    }
    const bool left = side_ == ResultsRowView::Side::thisSession;
    // THIS SESSION: the frames' right edges sit round(32 s) right of the
    // content edge; values may reach left of it.
    qreal edge = 0;
    qreal width = 0;
    if (left) {
        // Only the part of the widest value that exceeds its frame pushes the content edge right.
        // With a frame of 32 and a widest value of 45, the overhang is 13, the content edge 13 and
        // the value edge 45, so that value starts at 0.
        const qreal overhang = std::max<qreal>(0, before - m.thisSessionValueWidth);
        contentEdge_ = std::ceil(overhang);
        edge = contentEdge_ + m.thisSessionValueWidth;
        width = edge + after;
    } else {
        edge = std::ceil(before);
        contentEdge_ = edge + m.bestValueWidth;
        width = edge + after;
    }
    const QFontMetricsF captionMetrics(results::sectionCaptionFont(m));
    const qreal captionWidth = captionMetrics.horizontalAdvance(caption_);
    // Starting at the raise leaves the band above the rows free for the section caption.
    int y = m.sectionRaise;
    for (ResultsRowView* row : rows_) {
        row->setGeometry(0, y, static_cast<int>(std::ceil(width)), row->rowHeight());
        row->setColumnEdge(edge);
        y += row->rowHeight() + m.columnRowSpacing;
    }
    // Takes off the gap added after the last row. With a raise of 18, rows of 20 and gaps of 6, y
    // reaches 96 and the height becomes 90.
    if (!rows_.isEmpty())
        y -= m.columnRowSpacing;
    // The caption's corner on the first value frame's corner, raised.
    captionOrigin_ = left ? QPointF(contentEdge_, 0) : QPointF(contentEdge_ - captionWidth, 0);
    // This caption starts at the content edge and can only stick out on the right, so widening the
    // column is enough and the rows stay as they are.
    if (left)
        width = std::max(width, contentEdge_ + captionWidth);
    else if (captionOrigin_.x() < 0) {
        // A caption wider than the rows: everything moves right.
        const qreal shift = -captionOrigin_.x();
        contentEdge_ += shift;
        captionOrigin_.setX(0);
        width += shift;
        for (ResultsRowView* row : rows_) {
            row->resize(static_cast<int>(std::ceil(width)), row->height());
            row->setColumnEdge(edge + shift);
        }
    }
    size_ = QSize(static_cast<int>(std::ceil(width)), y);
    resize(size_);
    update();
}

// Adds the row's position in the column to the value's centre inside the row. An index out of
// range gives the point (0, 0), which looks like a real position, so callers should check the
// index if that matters.
QPointF ResultsColumnView::valueCentre(int row) const
{
    if (row < 0 || row >= rows_.size())
        return {};
    const ResultsRowView* r = rows_[row];
    return r->geometry().topLeft() + r->valueRect().center();
}

void ResultsColumnView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QFont font = results::sectionCaptionFont(metrics_);
    p.setFont(font);
    p.setPen(kit::colors().dashboardLabel);
    p.drawText(captionOrigin_ + QPointF(0, QFontMetricsF(font).ascent()), caption_);
}

}  // namespace tavlo
