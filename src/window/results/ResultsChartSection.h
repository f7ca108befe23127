#pragma once

#include "model/SessionResult.h"
#include "settings/SpeedUnit.h"
#include "window/results/ResultsChartView.h"

#include <QStringList>
#include <QWidget>

namespace tavlo {

// The results screen's chart block for a host scale s: a header row (the
// title "WPM OVER TIME" 40·s in, flexible space, then a legend of speed,
// raw speed and typos, 35·s before the right edge), and below it, 8·s
// apart, the per-second chart round(198·s) high across the full width.
// Sizes round halves away from zero. Texts follow the interface language,
// colours the theme in force. GUI thread.
class ResultsChartSection final : public QWidget {
    Q_OBJECT
public:
    ResultsChartSection(const SessionResult& result, SpeedUnit unit, double scale, QWidget* parent = nullptr,
                        ResultsChartView::Options chartOptions = {});

    void setResult(const SessionResult& result, SpeedUnit unit);

    ResultsChartView* chart() const { return chart_; }
    QWidget* header() const { return header_; }
    QWidget* title() const { return title_; }
    double scale() const { return scale_; }

    // "WPM OVER TIME".
    static QString titleText(SpeedUnit unit);
    // "wpm", "raw wpm", "typos".
    static QStringList legendTexts(SpeedUnit unit);
    // round(v · s), halves away from zero.
    static int scaled(double v, double s);

private:
    double scale_;
    SpeedUnit unit_;
    QWidget* header_;
    QWidget* title_;
    ResultsChartView* chart_;
};

}  // namespace tavlo
