#pragma once

#include "platform/Calendar.h"
#include "settings/SpeedUnit.h"
#include "stats/models/ProfileChartData.h"

#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QRectF>
#include <QString>
#include <optional>
#include <vector>

namespace tavlo {

// Where the progress chart puts things, apart from any widget so tests can
// check it with tables. Positions are in words per minute; only the texts
// apply the unit's factor. Beside the view because the margin comes from
// the results chart's table of label widths. GUI thread (the margin table).
struct ProfileChartGeometry {
    static constexpr double kTopInset = 10;
    static constexpr double kBottomInset = 26;
    static constexpr double kMarginGap = 4;
    static constexpr double kRightInset = 14;

    double width = 0;
    double height = 0;
    double margin = 0;  // m
    qsizetype n = 0;    // points
    ProfileChartData::Range range;

    static ProfileChartGeometry make(double width, double height, double margin, qsizetype n,
                                     ProfileChartData::Range range);

    double plotWidth() const { return width - margin - kMarginGap - kRightInset; }  // W
    double plotHeight() const { return height - kTopInset - kBottomInset; }         // H
    // W and H both positive.
    bool drawable() const { return plotWidth() > 0 && plotHeight() > 0; }
    // Inset from both edges of the plot as the results chart's seconds are:
    // m + 4 + inset + (W − 2 · inset) · i / (n − 1); a lone point stands in
    // the middle of the plot.
    double x(double i) const;
    // The point nearest to x, rounded; none past half a step outside.
    std::optional<qsizetype> pointAt(double x) const;
    // The results chart's series inset, or half the plot when that is less.
    double seriesInset() const;
    // 10 + H · (1 − (v − lower) / span); mid-height for a span of 0 or less.
    double y(double v) const;
    // The plot enlarged by 14 left, 10 right and 6 above and below.
    QRectF clip() const { return clipRect(width, margin, plotHeight()); }

    // The label the margin is measured for: the range's upper bound (100
    // without data), five times for cpm, cut toward zero, in digits.
    static QString leftMarginLabel(const std::optional<ProfileChartData>& data, SpeedUnit unit);
    // The label's width in the axis font, rounded up, plus 18; measured
    // once per label for the process, then looked up.
    static double leftMargin(const std::optional<ProfileChartData>& data, SpeedUnit unit);
    // Ascending ticks of a step of 1, 2, 5 or 10 × a power of ten near
    // (upper − lower) / count; [lower] for an empty span.
    static std::vector<double> niceTicks(int count, double lower, double upper);
    static QRectF clipRect(double width, double margin, double plotHeight);

    struct DateLabel {
        double x = 0;
        QDateTime date;
        bool timeOfDay = false;  // the time (TimeOfDay), else the day "MMM d"
        bool operator==(const DateLabel&) const = default;
    };
    // The date labels that may be drawn, left to right, before the 50 px
    // spacing rule: one per calendar day in the middle of its run of raw
    // sessions; else the interior points, every one below 18 points and
    // every ((n − 2) / 8)-th above (their times for a series within one day).
    static QList<DateLabel> dateLabelCandidates(const ProfileChartData& data, const ProfileChartGeometry& geometry,
                                                const Calendar& calendar);
    // The label text: the date in the calendar's zone and `locale`; a time
    // of day in `locale`'s short time (the desktop's in the chart).
    static QString dateLabelText(const DateLabel& label, const Calendar& calendar, const QLocale& locale);
};

}  // namespace tavlo
