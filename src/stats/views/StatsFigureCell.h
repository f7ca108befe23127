#pragma once

#include "kit/KitAccessibility.h"

#include <QColor>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>

namespace tavlo {

// One figure of a statistics card's small grid (the practice snapshot, the
// learn stage's progress block): the value as the tile's styled runs (22 px
// bold, other characters than digits, full stops and blanks 19 px bold),
// 10 px above its 11 px semibold dashboardLabel caption, both centred in
// whatever room the cell is given, on the radius-8 keyLabel × 0.06 fill. A
// highlighted cell draws its value in its own colour, the others in
// dashboardPrimary, read at each paint. A long caption is elided and never
// widens the cell. A value widget (a star row) may stand on the value line
// in place of the text. One element for assistive technologies: its caption
// and value. GUI thread.
class StatsFigureCell final : public QWidget, public AccessibleControl {
    Q_OBJECT
public:
    static constexpr int kValuePixels = 22;
    static constexpr int kLabelPixels = 11;
    static constexpr int kSpacing = 10;
    static constexpr qreal kRadius = 8;

    explicit StatsFigureCell(std::optional<QColor> highlight = std::nullopt, QWidget* parent = nullptr);

    QString value() const { return value_; }
    QString label() const { return label_; }
    void setValue(const QString& value);
    void setLabel(const QString& label);
    // The colour a highlighted value is drawn in (none: dashboardPrimary).
    std::optional<QColor> highlight() const { return highlight_; }
    void setHighlight(std::optional<QColor> highlight);
    // The colour the value is drawn in now.
    QColor valueColor() const;
    // Centres `widget` on the value line and draws no value text; the cell
    // owns it.
    void setValueWidget(QWidget* widget);
    QWidget* valueWidget() const { return valueWidget_; }
    // The label as drawn in the cell's width.
    QString drawnLabel() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    QAccessible::Role accessibleRole() const override { return QAccessible::StaticText; }
    QString accessibleText() const override { return label_; }
    QString accessibleValue() const override { return value_; }
    bool accessibleLeaf() const override { return valueWidget_ == nullptr; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QRectF valueLine() const;
    QRectF labelLine() const;
    void placeValueWidget();

    QString value_;
    QString label_;
    std::optional<QColor> highlight_;
    QPointer<QWidget> valueWidget_;
};

}  // namespace tavlo
