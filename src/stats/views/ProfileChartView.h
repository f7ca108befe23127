#pragma once

#include "platform/Calendar.h"
#include "settings/SpeedUnit.h"
#include "stats/models/ProfileChartData.h"

#include <QPixmap>
#include <QPointF>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

namespace tavlo {

class ChartHover;
class ProfileChartTooltip;
class Scheduler;
struct ProfileChartScene;

// The speed-over-time chart of the statistics tabs: the series it is given,
// in the speed unit it is given, filling the space it gets. Its drawing is
// a `ProfileChartScene` replayed into a pixmap kept by size, pixel ratio,
// theme and unit (new data drops it), so anything painted over it never
// builds the scene again. Dates are days of the calendar source
// (`Calendar::current` unless set) in the system locale.
//
// The pointer layer: the whole rectangle tracks the pointer; the kit's
// ChartHover shows, after a 0.25 s rest, a 0.5 px marker through the point
// under it (painted over the kept drawing) and a `ProfileChartTooltip`
// centred 34 below the chart's top, 85 beside the point. The card lives in
// the content of the nearest scroll area (else the window), so the chart
// does not clip it; it is placed again when the chart moves or resizes,
// hidden with the chart and deleted with it. A new series or unit keeps the
// indices; one past the series draws nothing. The delay runs on the given
// scheduler (`Scheduler::gui()` when none). GUI thread.
class ProfileChartView : public QWidget {
    Q_OBJECT
public:
    explicit ProfileChartView(QWidget* parent = nullptr, Scheduler* scheduler = nullptr);
    ~ProfileChartView() override;

    const std::optional<ProfileChartData>& chartData() const { return chartData_; }
    void setChartData(std::optional<ProfileChartData> data);
    SpeedUnit speedUnit() const { return speedUnit_; }
    void setSpeedUnit(SpeedUnit unit);
    void setCalendarSource(std::function<Calendar()> calendar);

    // The pointer at `location` in the chart of `size`, or gone (none).
    void handleHover(const std::optional<QPointF>& location, QSizeF size);
    std::optional<qsizetype> hoveredIndex() const;
    std::optional<qsizetype> visibleIndex() const;
    bool hoverDelayPending() const;
    // The card, once made.
    ProfileChartTooltip* tooltip() const;
    // The marker's and the card's opacity.
    qreal hoverOpacity() const;
    // The marker's rectangle, when one is drawn.
    std::optional<QRectF> markerRect() const;

    // The scene for the current size, theme and inputs.
    ProfileChartScene scene() const;
    // How many scenes the painting built so far.
    int sceneBuilds() const { return sceneBuilds_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct BaseKey {
        QSize size;
        qreal ratio = 0;
        int theme = -1;
        SpeedUnit unit = SpeedUnit::wpm;
        bool operator==(const BaseKey&) const = default;
    };

    std::optional<ProfileChartData> chartData_;
    SpeedUnit speedUnit_ = SpeedUnit::wpm;
    std::function<Calendar()> calendar_;
    QWidget* tooltipHost() const;
    void placeTooltip(QWidget& card, qsizetype index);

    double hoverWidth_ = 0;
    std::unique_ptr<ChartHover> hover_;
    QPixmap base_;
    BaseKey baseKey_;
    int sceneBuilds_ = 0;
};

}  // namespace tavlo
