#pragma once

#include "settings/SpeedUnit.h"
#include "stats/models/ProfileChartData.h"

#include <QWidget>
#include <optional>

namespace tavlo {

// The speed-over-time chart of the statistics tabs: the series it is given,
// in the speed unit it is given, filling the space it gets. GUI thread.
class ProfileChartView : public QWidget {
    Q_OBJECT
public:
    explicit ProfileChartView(QWidget* parent = nullptr);

    const std::optional<ProfileChartData>& chartData() const { return chartData_; }
    void setChartData(std::optional<ProfileChartData> data);
    SpeedUnit speedUnit() const { return speedUnit_; }
    void setSpeedUnit(SpeedUnit unit);

private:
    std::optional<ProfileChartData> chartData_;
    SpeedUnit speedUnit_ = SpeedUnit::wpm;
};

}  // namespace tavlo
