#include "stats/views/HeatmapSectionHeader.h"

namespace tavlo {

HeatmapSectionHeader::HeatmapSectionHeader(QWidget* parent) : QWidget(parent)
{
    setFixedHeight(0);
}

}  // namespace tavlo
