// The results chart's views, drawn from a fixture (tests/window/data):
//   results-chart --fixture F [--size WxH] [--unit cpm] [--hover N]
//       the chart on a page, with the marker and card of second N;
//   chart-section --fixture F [--section-scale S] [--unit cpm]
//       the header row and chart at the results screen's scale S (not the
//       pixel ratio of --scale);
//   share-card --fixture F [--unit cpm]
//       the share image as the Share chip renders it.
#include "ShotRegistry.h"
#include "engine/ShareCardInputs.h"
#include "kit/KitStyle.h"
#include "platform/Files.h"
#include "platform/Scheduler.h"
#include "window/results/ResultsChartSection.h"
#include "window/results/ResultsChartView.h"
#include "window/results/ResultsShareCard.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace tavlo::shot {
namespace {

struct Fixture {
    SessionResult result;
    ShareCardInputs inputs;
};

std::optional<Fixture> loadFixture(const ShotRequest& request, QString* error)
{
    const QString path = optionValue(request.options, QStringLiteral("--fixture"));
    const Files::CappedRead read = Files::readCapped(path, 16 * 1024 * 1024);
    const QJsonObject object = read ? QJsonDocument::fromJson(*read).object() : QJsonObject();
    const auto result = SessionResult::fromJson(object, json::DateForm::iso8601);
    if (!result) {
        *error = QStringLiteral("--fixture takes a session result file");
        return std::nullopt;
    }
    Fixture fixture{*result, {}};
    if (object.contains(QStringLiteral("shareStars")))
        fixture.inputs.sessionStars = object.value(QStringLiteral("shareStars")).toDouble();
    fixture.inputs.isLearnMode = object.value(QStringLiteral("shareIsLearnMode")).toBool();
    if (object.contains(QStringLiteral("shareEffectiveAccuracy")))
        fixture.inputs.effectiveAccuracy = object.value(QStringLiteral("shareEffectiveAccuracy")).toDouble();
    return fixture;
}

SpeedUnit unitOption(const ShotRequest& request)
{
    return optionValue(request.options, QStringLiteral("--unit")) == QLatin1String("cpm") ? SpeedUnit::cpm
                                                                                          : SpeedUnit::wpm;
}

// The page behind: the window's background.
class Page final : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), kit::colors().windowBackground); }
};

ManualClock shotClock;
ManualScheduler shotScheduler(shotClock);

// Rests the pointer on second `index` until the card shows.
void hoverSecond(ResultsChartView* chart, qsizetype index)
{
    const chart::ChartGeometry g = chart->chartGeometry();
    if (g.n < 2)
        return;
    const double x = g.x(static_cast<double>(index));
    chart->pointerMoved(x);
    shotScheduler.advance(0.25);
    // A second move once shown sets it without the fade.
    chart->pointerMoved(x);
}

const Registrar chartShot({
    QStringLiteral("results-chart"),
    QStringLiteral("--fixture F [--size WxH] [--unit cpm] [--hover N]"),
    [](const ShotRequest& request, QString* error) -> ShotView {
        const auto fixture = loadFixture(request, error);
        if (!fixture)
            return {};
        const QStringList size =
            optionValue(request.options, QStringLiteral("--size"), QStringLiteral("800x198")).split(QLatin1Char('x'));
        const int width = size.value(0).toInt();
        const int height = size.value(1).toInt();
        if (width <= 0 || height <= 0) {
            *error = QStringLiteral("--size takes WxH");
            return {};
        }
        // Room above the chart for the card that overhangs its top.
        constexpr int kHeadroom = 72;
        auto page = std::make_unique<Page>();
        auto* chart = new ResultsChartView(chart::ChartSeries::of(fixture->result), unitOption(request), page.get(),
                                           {.scheduler = &shotScheduler, .tooltipHost = page.get()});
        chart->setGeometry(0, kHeadroom, width, height);
        std::function<void()> afterShow;
        bool ok = false;
        const qsizetype hover = optionValue(request.options, QStringLiteral("--hover")).toLongLong(&ok);
        if (ok)
            afterShow = [chart, hover] { hoverSecond(chart, hover - 1); };
        return {std::move(page), QSize(width, height + kHeadroom), afterShow};
    },
});

const Registrar sectionShot({
    QStringLiteral("chart-section"),
    QStringLiteral("--fixture F [--section-scale S] [--unit cpm]"),
    [](const ShotRequest& request, QString* error) -> ShotView {
        const auto fixture = loadFixture(request, error);
        if (!fixture)
            return {};
        bool ok = false;
        double scale =
            optionValue(request.options, QStringLiteral("--section-scale"), QStringLiteral("1")).toDouble(&ok);
        if (!ok || scale < 1 || scale > 1.3) {
            *error = QStringLiteral("--section-scale takes 1 to 1.3");
            return {};
        }
        auto page = std::make_unique<Page>();
        auto* column = new QVBoxLayout(page.get());
        column->setContentsMargins(0, 24, 0, 16);
        column->addWidget(new ResultsChartSection(fixture->result, unitOption(request), scale, page.get(),
                                                  {.scheduler = &shotScheduler, .tooltipHost = nullptr}));
        const int height = page->sizeHint().height();
        return {std::move(page), QSize(1060, height)};
    },
});

const Registrar cardShot({
    QStringLiteral("share-card"),
    QStringLiteral("--fixture F [--unit cpm]"),
    [](const ShotRequest& request, QString* error) -> ShotView {
        const auto fixture = loadFixture(request, error);
        if (!fixture)
            return {};
        const QImage image = renderResultsShareCard(fixture->result, unitOption(request), fixture->inputs);
        auto label = std::make_unique<QLabel>();
        label->setPixmap(QPixmap::fromImage(image));
        return {std::move(label), QSize(ResultsShareCard::kWidth, ResultsShareCard::kHeight)};
    },
});

}  // namespace
}  // namespace tavlo::shot
