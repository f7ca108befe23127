#include "stats/views/ProfileChartView.h"

namespace tavlo {

ProfileChartView::ProfileChartView(QWidget* parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void ProfileChartView::setChartData(std::optional<ProfileChartData> data)
{
    chartData_ = std::move(data);
    update();
}

void ProfileChartView::setSpeedUnit(SpeedUnit unit)
{
    if (unit == speedUnit_)
        return;
    speedUnit_ = unit;
    update();
}

}  // namespace tavlo
