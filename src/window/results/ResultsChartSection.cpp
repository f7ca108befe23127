/*
 * Builds a header of small text items above a chart of fixed height. The items hold callbacks into
 * the section instead of strings, so they read the current unit and language whenever they are
 * measured or painted. A new result therefore has to store the unit first and then tell the items
 * to measure and paint again.
 */
#include "window/results/ResultsChartSection.h"

#include "kit/KitStyle.h"
#include "kit/SymbolIcons.h"
#include "kit/UiFont.h"
#include "platform/LocalizedFormat.h"
#include "settings/LocalizationManager.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>
#include <cmath>
#include <functional>

namespace tavlo {
namespace {

enum class Marker { none, speed, raw, typos };

// One line of the header: an optional marker, round(4 s) gap, then the text,
// whose content and font are asked at every paint and size.
class HeaderItem final : public QWidget {
public:
    HeaderItem(Marker marker, std::function<QString()> text, QFont font, double scale, QWidget* parent)
        : QWidget(parent), marker_(marker), text_(std::move(text)), font_(std::move(font)), scale_(scale)
    {
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        setAttribute(Qt::WA_TranslucentBackground);
        // The size policy is fixed, so the item's width comes from sizeHint(); a translated text
        // needs the layout to ask for it again.
        connect(&LocalizationManager::shared(), &LocalizationManager::updateCounterChanged, this,
                [this] { updateGeometry(); });
    }

    QSize sizeHint() const override
    {
        const QFontMetricsF fm(font_);
        const double width = markerWidth() + fm.horizontalAdvance(text_());
        // Rounded up, so a fractional text width does not lose its last pixel.
        return {static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(fm.height()))};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const ThemeColors palette = kit::colors();
        // The markers sit 1 px low, unscaled.
        const double middle = height() / 2.0 + 1;
        const double dot = ResultsChartSection::scaled(5, scale_);
        switch (marker_) {
        case Marker::none:
            break;
        case Marker::speed:
        case Marker::raw:
            painter.setPen(Qt::NoPen);
            painter.setBrush(marker_ == Marker::speed ? kit::withAlpha(palette.cursor, 0.8)
                                                      : palette.dashboardLabelFaint);
            painter.drawEllipse(QRectF(0, middle - dot / 2, dot, dot));
            break;
        case Marker::typos:
            SymbolIcons::draw(painter, QPointF(glyphSize() / 2, middle), symbol("xmark"), glyphSize(),
                              SymbolWeight::bold, palette.textError);
            break;
        }
        painter.setFont(font_);
        painter.setPen(palette.dashboardLabelDim);
        const QFontMetricsF fm(font_);
        // drawText() takes the baseline, so the ascent is added to the top of the centred line:
        // height 20, line height 14 and ascent 11 give 3 + 11 = 14.
        painter.drawText(QPointF(markerWidth(), (height() - fm.height()) / 2 + fm.ascent()), text_());
    }

private:
    double glyphSize() const { return ResultsChartSection::scaled(7, scale_); }

    // Room for the marker and its gap, used by both sizeHint() and paintEvent() so the text starts
    // where it was measured. At scale 1 a dot takes 5 + 4 = 9 and the cross 7 + 4 = 11.
    double markerWidth() const
    {
        switch (marker_) {
        case Marker::none:
            return 0;
        case Marker::speed:
        case Marker::raw:
            return ResultsChartSection::scaled(5, scale_) + ResultsChartSection::scaled(4, scale_);
        case Marker::typos:
            return glyphSize() + ResultsChartSection::scaled(4, scale_);
        }
        return 0;
    }

    Marker marker_;
    std::function<QString()> text_;
    QFont font_;
    double scale_;
};

}  // namespace

int ResultsChartSection::scaled(double v, double s)
{
    // A half goes away from zero: 35 at scale 1.5 is 52.5 and becomes 53.
    return static_cast<int>(std::lround(v * s));
}

QString ResultsChartSection::titleText(SpeedUnit unit)
{
    return localizedFormat(QStringLiteral("results.chart.titleOverTime"), QStringLiteral("%@ OVER TIME"),
                           {SpeedUnits::label(unit)});
}

QStringList ResultsChartSection::legendTexts(SpeedUnit unit)
{
    const QString lower = SpeedUnits::label(unit).toLower();
    // The order speed, raw, typos is fixed: the constructor pairs these texts with its markers by
    // index.
    return {lower, localizedFormat(QStringLiteral("results.chart.legend.raw"), QStringLiteral("raw %@"), {lower}),
            localized(QStringLiteral("results.chart.legend.typos"), QStringLiteral("typos"))};
}

ResultsChartSection::ResultsChartSection(const SessionResult& result, SpeedUnit unit, double scale, QWidget* parent,
                                         ResultsChartView::Options chartOptions)
    : QWidget(parent), scale_(scale), unit_(unit)
{
    kit::ensureInstalled();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(scaled(8, scale));

    header_ = new QWidget(this);
    auto* row = new QHBoxLayout(header_);
    row->setContentsMargins(scaled(40, scale), 0, scaled(35, scale), 0);
    row->setSpacing(scaled(12, scale));
    const QFont font = UiFont::system(scaled(11, scale), QFont::DemiBold);
    // The callback reads unit_ through the section, which owns the item by way of header_. Even
    // the tracking is rounded to whole pixels: 1.5 at scale 1 becomes 2.
    title_ = new HeaderItem(
        Marker::none, [this] { return titleText(unit_); }, UiFont::tracked(font, scaled(1.5, scale)), scale, header_);
    row->addWidget(title_);
    row->addStretch(1);
    // Same order as legendTexts(); a new entry has to be added in both places and to the loop's
    // count.
    const Marker markers[] = {Marker::speed, Marker::raw, Marker::typos};
    for (int i = 0; i < 3; ++i)
        row->addWidget(new HeaderItem(
            markers[i], [this, i] { return legendTexts(unit_).at(i); }, font, scale, header_));
    column->addWidget(header_);

    // The section as host leaves the card room to rise over the header, past the chart's top edge.
    if (!chartOptions.tooltipHost)
        chartOptions.tooltipHost = this;
    chart_ = new ResultsChartView(chart::ChartSeries::of(result), unit, this, chartOptions);
    chart_->setFixedHeight(scaled(198, scale));
    column->addWidget(chart_);
}

void ResultsChartSection::setResult(const SessionResult& result, SpeedUnit unit)
{
    // Set before the items are told to update, because their callbacks read it.
    unit_ = unit;
    chart_->setData(chart::ChartSeries::of(result), unit);
    // Reaches the title and the legend alike. A changed width needs updateGeometry(), and a
    // changed text of equal width still needs update().
    for (QWidget* item : header_->findChildren<QWidget*>()) {
        item->updateGeometry();
        item->update();
    }
}

}  // namespace tavlo
