#pragma once

#include "kit/CardFrame.h"
#include "stats/views/ProfileChartHoverRules.h"

#include <QList>
#include <QWidget>

namespace tavlo {

// The progress chart's hover card: the header, a divider and the rows, 6
// apart, padded 12 and 10, in the tooltip frame (popoverBackground at 0.97,
// a white inner border at 0.15, a black shadow at 0.35, blur 8, 4 down). It
// keeps its ideal size, its widget reaching beyond the card by the shadow's
// margin; it takes no mouse events. Colours are read at each paint.
class ProfileChartTooltip final : public QWidget {
    Q_OBJECT
public:
    explicit ProfileChartTooltip(QWidget* parent = nullptr);

    void setContent(const QString& header, const QList<profilechart::TooltipRow>& rows);
    QString header() const { return header_; }
    const QList<profilechart::TooltipRow>& rows() const { return rows_; }

    QSizeF cardSize() const;
    // The card within the widget.
    QRectF cardRect() const;
    void centreCardAt(QPointF centre);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString header_;
    QList<profilechart::TooltipRow> rows_;
    kit::CardFrame frame_;
};

}  // namespace tavlo
