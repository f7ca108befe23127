#pragma once

#include "kit/CardFrame.h"
#include "stats/HeatRamp.h"

#include <QList>
#include <QWidget>
#include <functional>

namespace tavlo {

// The card the keyboard heatmap shows for the hovered key: one row per
// entry (key chip, value, "· N typed"); when an entry carries a lifetime
// value, a THIS STAGE heading above them and a divider, LIFETIME and one
// lifetime row per entry below ("—" where an entry has none). Always at its
// ideal size; every text stays on one line. Its shadow reaches beyond the
// card, so the widget is larger than `cardRect()`. Takes no mouse events.
// GUI thread.
class HeatmapTooltipView final : public QWidget {
    Q_OBJECT
public:
    HeatmapTooltipView(QList<KeyHeat::Entry> entries, std::function<QString(const QString&)> displayLabel,
                       std::function<QString(double)> formatValue, std::function<QColor(double)> valueColor,
                       QWidget* parent = nullptr);

    // One line of the card, top to bottom, in card coordinates.
    struct Line {
        enum class Kind { heading, value, missing, divider };
        Kind kind = Kind::value;
        QString text;   // heading text; value or "—"
        QString chip;   // the chip's letter (value and missing rows)
        QString count;  // "· 3 typed", or empty
        QColor color;   // the value's colour
        QRectF rect;
    };
    QList<Line> lines() const;

    QSizeF cardSize() const;
    QRectF cardRect() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QList<KeyHeat::Entry> entries_;
    std::function<QString(const QString&)> displayLabel_;
    std::function<QString(double)> formatValue_;
    std::function<QColor(double)> valueColor_;
    kit::CardFrame frame_;
};

}  // namespace tavlo
