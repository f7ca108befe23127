#pragma once

#include "kit/KitAccessibility.h"
#include "kit/KitControl.h"
#include "stats/models/StatsVocabulary.h"

#include <QList>
#include <QWidget>

namespace tavlo {

class ChartPeriodSegment;

// The chart's scope picker: one painted segment per period (today, week,
// month, all), 0 apart, 2 px inside a rounded frame. Each segment reserves
// the width of its semibold title, so moving the selection never changes a
// width. A click emits `selectionPicked`; the owner writes its model and
// hands the model's period back through `setSelection`. One accessibility
// group ("Chart time scope") of the segments. GUI thread.
class ChartPeriodPill final : public QWidget, public AccessibleControl {
    Q_OBJECT
public:
    explicit ChartPeriodPill(ChartScopePeriod selection, QWidget* parent = nullptr);

    ChartScopePeriod selection() const { return selection_; }
    // Repaints only: the widths never depend on the selection.
    void setSelection(ChartScopePeriod period);
    const QList<ChartPeriodSegment*>& segments() const { return segments_; }
    ChartPeriodSegment* segment(ChartScopePeriod period) const;

    QAccessible::Role accessibleRole() const override { return QAccessible::Grouping; }
    QString accessibleText() const override;

Q_SIGNALS:
    // A segment was clicked (the selected one too).
    void selectionPicked(ChartScopePeriod period);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ChartScopePeriod selection_;
    QList<ChartPeriodSegment*> segments_;
};

// One segment of the pill: its short title 10 px, semibold in textTyped on a
// rowActive fill when selected, medium in dashboardLabelDim otherwise,
// padded 7 and 3; the whole padded rectangle takes the click.
class ChartPeriodSegment final : public KitControl {
    Q_OBJECT
public:
    ChartPeriodSegment(ChartScopePeriod period, ChartPeriodPill& pill);

    ChartScopePeriod period() const { return period_; }
    bool isSelected() const;
    QString title() const { return period_.shortTitle(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    QAccessible::Role accessibleRole() const override { return QAccessible::RadioButton; }
    QString accessibleText() const override { return title(); }
    void addAccessibleState(QAccessible::State& state) const override;

protected:
    void activate() override;
    void paintEvent(QPaintEvent* event) override;

private:
    ChartScopePeriod period_;
    ChartPeriodPill& pill_;
};

}  // namespace tavlo
