#pragma once

#include "engine/ShareCardInputs.h"
#include "model/SessionResult.h"
#include "settings/SpeedUnit.h"

#include <QColor>
#include <QImage>
#include <QWidget>
#include <optional>

namespace tavlo {

class ResultsChartView;
class StarRatingView;

// The poster of one session, 1200 × 670, on windowBackground: stars (learn
// cards rated above 0), speed, accuracy and typos in large figures, the
// session's chart (at most 1000 × 220, 60 in from the sides) with its legend,
// and a footer of the consistency and the word mark. Final at its first
// layout: nothing animates. Built for one render; GUI thread.
class ResultsShareCard final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 1200;
    static constexpr int kHeight = 670;

    ResultsShareCard(const SessionResult& result, SpeedUnit unit, std::optional<double> sessionStars, bool isLearnMode,
                     std::optional<double> effectiveAccuracy, QWidget* parent = nullptr);

    // "100%" from 100 up, else "%.1f%%" (99.96 → "100.0%").
    static QString accuracyText(double accuracy);
    // "%.0f%%": rounds (87.4 → "87%").
    static QString consistencyText(double consistency);
    // The result's wpm, or its cpm field in cpm.
    static QString speedText(const SessionResult& result, SpeedUnit unit);
    static bool showsStars(std::optional<double> sessionStars, bool isLearnMode);

    // Parts, for tests: the star row (null without), the figure row, the chart.
    StarRatingView* stars() const { return stars_; }
    QWidget* figureRow() const { return figureRow_; }
    ResultsChartView* chart() const { return chart_; }
    // The three figures' value texts and colours, left to right.
    struct Figure {
        QString value;
        QString label;
        QColor color;
    };
    const QList<Figure>& figures() const { return figures_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    StarRatingView* stars_ = nullptr;
    QWidget* figureRow_ = nullptr;
    ResultsChartView* chart_ = nullptr;
    QList<Figure> figures_;
};

// The card rendered at scale 2: a 2400 × 1340 image with pixel ratio 2.
QImage renderResultsShareCard(const SessionResult& result, SpeedUnit unit, const ShareCardInputs& inputs);

}  // namespace tavlo
