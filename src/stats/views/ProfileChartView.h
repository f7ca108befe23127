#pragma once

#include "platform/Calendar.h"
#include "settings/SpeedUnit.h"
#include "stats/models/ProfileChartData.h"

#include <QPixmap>
#include <QWidget>
#include <functional>
#include <optional>

namespace tavlo {

struct ProfileChartScene;

// The speed-over-time chart of the statistics tabs: the series it is given,
// in the speed unit it is given, filling the space it gets. Its drawing is
// a `ProfileChartScene` replayed into a pixmap kept by size, pixel ratio,
// theme and unit (new data drops it), so anything painted over it never
// builds the scene again. Dates are days of the calendar source
// (`Calendar::current` unless set) in the system locale. GUI thread.
class ProfileChartView : public QWidget {
    Q_OBJECT
public:
    explicit ProfileChartView(QWidget* parent = nullptr);
    ~ProfileChartView() override;

    const std::optional<ProfileChartData>& chartData() const { return chartData_; }
    void setChartData(std::optional<ProfileChartData> data);
    SpeedUnit speedUnit() const { return speedUnit_; }
    void setSpeedUnit(SpeedUnit unit);
    void setCalendarSource(std::function<Calendar()> calendar);

    // The pointer's states, all empty until the hover layer uses them.
    std::optional<qsizetype> hoveredIndex() const { return hoveredIndex_; }
    std::optional<qsizetype> visibleIndex() const { return visibleIndex_; }

    // The scene for the current size, theme and inputs.
    ProfileChartScene scene() const;
    // How many scenes the painting built so far.
    int sceneBuilds() const { return sceneBuilds_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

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
    std::optional<qsizetype> hoveredIndex_;
    std::optional<qsizetype> visibleIndex_;
    bool hoverDelayPending_ = false;
    QPixmap base_;
    BaseKey baseKey_;
    int sceneBuilds_ = 0;
};

}  // namespace tavlo
