/*
 * Lays out the title and the colour legend in one row, with a stretch between them taking the
 * spare width. Both are created without a parent; adding them to the row makes this header their
 * owner.
 */
#include "stats/views/HeatmapSectionHeader.h"

#include "kit/StatsSection.h"
#include "stats/views/HeatmapLegendView.h"

#include <QHBoxLayout>

namespace tavlo {

HeatmapSectionHeader::HeatmapSectionHeader(AccessibilityPrefs* prefs, QWidget* parent)
    : QWidget(parent),
      title_(new StatsHeaderText(LocalizedKey{"profile.heatmap.sectionHeader", "ACCURACY HEATMAP"}, 1.0)),
      legend_(new HeatmapLegendView(prefs))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addWidget(title_, 0, Qt::AlignVCenter);
    row->addStretch(1);
    row->addWidget(legend_, 0, Qt::AlignVCenter);
}

}  // namespace tavlo
