#pragma once

#include "kit/KitAccessibility.h"
#include "stats/PracticeDetailValues.h"

#include <QColor>
#include <QWidget>

namespace tavlo {

// How far the selected custom text has been read, on the radius-12 card
// fill padded 12 across and 10 down: the 14 px "checkmark.seal.fill" in
// successGreen once finished, else "book" in textUntyped at 0.6, 12 px
// beside a 4 px rounded bar (track textUntyped at 0.15, the fraction in
// successGreen once finished, else the accent) 5 px above the 10 px medium
// dashboardLabel line. Painted; colours read at each paint. One element for
// assistive technologies. GUI thread.
class PracticeReadingProgressCard final : public QWidget, public AccessibleControl {
    Q_OBJECT
public:
    explicit PracticeReadingProgressCard(QColor accent, QWidget* parent = nullptr);

    const ReadingProgress& progress() const { return progress_; }
    void setProgress(const ReadingProgress& progress);
    // The icon drawn now, its colour and the bar's fill colour.
    QString iconName() const;
    QColor iconColor() const;
    QColor barColor() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    QAccessible::Role accessibleRole() const override { return QAccessible::StaticText; }
    QString accessibleText() const override { return progress_.text; }
    bool accessibleLeaf() const override { return true; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor accent_;
    ReadingProgress progress_;
};

}  // namespace tavlo
