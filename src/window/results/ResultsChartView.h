#pragma once

#include "kit/ResultsChartMath.h"
#include "settings/SpeedUnit.h"

#include <QPixmap>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>

namespace tavlo {

class ChartHover;
class Scheduler;
class TooltipContent;

// What the chart is built with; each missing one is the app's own.
struct ResultsChartOptions {
    Scheduler* scheduler = nullptr;  // Scheduler::gui() when none
    QWidget* tooltipHost = nullptr;  // the parent widget when none
};

// One finished session second by second: grid, speed and typo scales,
// second labels, the raw speed as a thin line, the speed as a bold one with
// dots, typos as crosses; nothing below two seconds or without room. The
// drawing is cached in a pixmap keyed by size, pixel ratio, theme and unit
// (new data drops it), and the hover marker is painted over it, so a move
// of the pointer never restrokes the curves.
//
// Hover: a pointer that rests 0.25 s shows the marker and the card of the
// second under it; once shown they follow the pointer at once; a move to no
// second removes them at once; leaving fades them out over 0.15 s. The
// card lives in the tooltip host (the results page; the chart itself when
// none), centred 14 below the chart's top so it may overhang that edge, and
// passes the mouse through. The delay is a ScheduledItem on the injected
// scheduler, cancelled on leave and with the chart (the kit's ChartHover
// runs all of it). One accessibility
// element whose name is the chart's summary. GUI thread.
class ResultsChartView final : public QWidget {
    Q_OBJECT
public:
    using Options = ResultsChartOptions;

    ResultsChartView(chart::ChartSeries series, SpeedUnit unit, QWidget* parent = nullptr, Options options = {});
    ~ResultsChartView() override;

    const chart::ChartSeries& series() const { return series_; }
    SpeedUnit speedUnit() const { return unit_; }
    void setData(chart::ChartSeries series, SpeedUnit unit);

    std::optional<qsizetype> hoveredIndex() const;
    std::optional<qsizetype> visibleIndex() const;
    bool hoverDelayPending() const;
    // The card, once made; shown while a second is visible or fading out.
    TooltipContent* tooltip() const;
    // The marker's and the card's opacity (1 while shown, falling in a fade).
    qreal overlayOpacity() const;

    chart::ChartGeometry chartGeometry() const;
    // The spoken summary.
    QString summary() const;

    // Pointer handling, also reached from the mouse events.
    void pointerMoved(double x);
    void pointerLeft();

    // The base drawing of a chart of `size` (no hover layer).
    static void paintChart(QPainter& painter, QSizeF size, const chart::ChartSeries& series, SpeedUnit unit);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct BaseKey {
        QSize size;
        qreal ratio = 0;
        int theme = -1;
        SpeedUnit unit = SpeedUnit::wpm;
        bool operator==(const BaseKey&) const = default;
    };

    void placeTooltip(TooltipContent& card, qsizetype index);
    QWidget* tooltipHost() const;

    chart::ChartSeries series_;
    SpeedUnit unit_;
    Options options_;
    std::unique_ptr<ChartHover> hover_;
    QPixmap base_;
    BaseKey baseKey_;
};

}  // namespace tavlo
