#pragma once

#include "kit/CardFrame.h"
#include "kit/ResultsChartMath.h"

#include <QImage>
#include <QWidget>

namespace tavlo {

// The chart's hover card: Time, Speed, Raw speed and Typos rows and, with
// typos and a breakdown, a divider, "MISTYPED KEYS" and up to six counted
// chips. Padding 12 across and 10 along, radius 8 in popoverBackground at
// 0.97 with a white 0.15 inside border; its shadow (black 0.35, blur 8,
// offset 0/4) is painted from a cached blurred image, so the widget reaches
// beyond the card by the shadow's margin. Takes no mouse events: the chart
// beneath keeps tracking the pointer. GUI thread.
class TooltipContent final : public QWidget {
    Q_OBJECT
public:
    explicit TooltipContent(QWidget* parent = nullptr);

    const chart::TooltipValues& values() const { return values_; }
    void setValues(const chart::TooltipValues& values);

    // The card at its ideal size, and where it sits inside the widget.
    QSizeF cardSize() const;
    QRectF cardRect() const;
    // Moves the widget so the card's centre lands on `centre` (parent
    // coordinates).
    void centreCardAt(QPointF centre);

    // The row texts, top to bottom: label, value, unit (tests).
    struct Row {
        QString label;
        QString value;
        QString unit;
        QColor valueColor;
    };
    QList<Row> rows() const;
    // The upper-cased typo header, empty when the section is hidden.
    QString typoHeader() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    chart::TooltipValues values_;
    kit::CardFrame frame_;
};

}  // namespace tavlo
