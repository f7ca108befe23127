/*
 * Builds a fixed-size poster of one session as a tree of widgets and paints it into an image
 * without showing it. The constructor settles the figures' texts and colours, then stacks the star
 * row, figures, chart, legend and footer in one column. Two small widgets draw their own text;
 * each measures with the same fonts in its size hint and its painting, so the layouts reserve the
 * room it paints in. The render function builds a card, makes its layouts run and draws it at
 * twice its size, in that order.
 */
#include "window/results/ResultsShareCard.h"

#include "appmodel/ResultAccentColor.h"
#include "kit/ChartLegendView.h"
#include "kit/KitStyle.h"
#include "kit/StarRatingView.h"
#include "kit/UiFont.h"
#include "model/PercentFormat.h"
#include "platform/Localized.h"
#include "window/results/ResultsChartView.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>
#include <cmath>
#include <functional>

namespace tavlo {
namespace {

constexpr int kSidePadding = 60;
constexpr int kChartMaxWidth = 1000;
constexpr int kChartMaxHeight = 220;

// Text runs on one line sharing a baseline, `spacing` apart.
class RunsLabel final : public QWidget {
public:
    struct Run {
        QString text;
        QFont font;
        // Called at each paint, so the run takes the colour current then and not the one at
        // construction.
        std::function<QColor()> color;
    };

    RunsLabel(QList<Run> runs, qreal spacing, QWidget* parent)
        : QWidget(parent), runs_(std::move(runs)), spacing_(spacing)
    {
        // Fixed in both directions, so a layout gives the label its size hint, which the painting
        // relies on to fit.
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override
    {
        qreal width = 0;
        qreal ascent = 0;
        qreal descent = 0;
        // Widths add up, but ascent and descent are each the largest of any run: the tallest
        // ascent and the deepest descent may come from different fonts, and both must fit around
        // the shared baseline.
        for (const Run& run : runs_) {
            const QFontMetricsF fm(run.font);
            width += fm.horizontalAdvance(run.text);
            ascent = std::max(ascent, fm.ascent());
            descent = std::max(descent, fm.descent());
        }
        // One gap fewer than there are runs: two runs 6 apart add 6, a single run adds none, and
        // the lower bound keeps an empty list from giving a negative width.
        width += spacing_ * static_cast<qreal>(std::max<qsizetype>(0, runs_.size() - 1));
        return {static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(ascent + descent))};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::TextAntialiasing);
        // The baseline must be known before the first run is drawn, since a later run may have the
        // larger ascent; hence a loop of its own.
        qreal ascent = 0;
        for (const Run& run : runs_)
            ascent = std::max(ascent, QFontMetricsF(run.font).ascent());
        qreal x = 0;
        for (const Run& run : runs_) {
            painter.setFont(run.font);
            painter.setPen(run.color());
            painter.drawText(QPointF(x, ascent), run.text);
            // Advances by the same measure as sizeHint, so the last run ends within the hinted
            // width.
            x += QFontMetricsF(run.font).horizontalAdvance(run.text) + spacing_;
        }
    }

private:
    QList<Run> runs_;
    qreal spacing_;
};

// A large value above its caption, centred, 4 apart.
class FigureView final : public QWidget {
public:
    FigureView(ResultsShareCard::Figure figure, QWidget* parent) : QWidget(parent), figure_(std::move(figure))
    {
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    // Shared by sizeHint and paintEvent; a font changed in only one of them would clip the text or
    // put it off centre.
    static QFont valueFont() { return UiFont::monospaced(56, QFont::Bold); }
    static QFont labelFont() { return UiFont::tracked(UiFont::system(12, QFont::DemiBold), 1); }

    QSize sizeHint() const override
    {
        const QFontMetricsF value(valueFont());
        const QFontMetricsF label(labelFont());
        // The wider of value and caption decides the width, and paintEvent centres the other
        // within it.
        const qreal width = std::max(value.horizontalAdvance(figure_.value), label.horizontalAdvance(figure_.label));
        return {static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(value.height() + 4 + label.height()))};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::TextAntialiasing);
        const QFontMetricsF value(valueFont());
        const QFontMetricsF label(labelFont());
        painter.setFont(valueFont());
        // This colour was fixed when the card was built, unlike the caption's, which is read from
        // the kit at each paint.
        painter.setPen(figure_.color);
        painter.drawText(QPointF((width() - value.horizontalAdvance(figure_.value)) / 2, value.ascent()),
                         figure_.value);
        painter.setFont(labelFont());
        painter.setPen(kit::colors().dashboardLabel);
        // The caption's baseline lies below the value's full height and the gap of 4; sizeHint
        // counts the same 4, so the two must change together.
        painter.drawText(
            QPointF((width() - label.horizontalAdvance(figure_.label)) / 2, value.height() + 4 + label.ascent()),
            figure_.label);
    }

private:
    ResultsShareCard::Figure figure_;
};

}  // namespace

QString ResultsShareCard::accuracyText(double accuracy)
{
    return (accuracy >= 100 ? QStringLiteral("100") : PercentFormat::digits(accuracy, 1)) + QLatin1Char('%');
}

QString ResultsShareCard::consistencyText(double consistency)
{
    return PercentFormat::digits(consistency, 0) + QLatin1Char('%');
}

QString ResultsShareCard::speedText(const SessionResult& result, SpeedUnit unit)
{
    return QString::number(unit == SpeedUnit::cpm ? result.cpm : result.wpm);
}

bool ResultsShareCard::showsStars(std::optional<double> sessionStars, bool isLearnMode)
{
    // A rating of 0 hides the row just as a missing one does, and outside learn mode a rating is
    // ignored here. The constructor relies on this check before it dereferences the stars.
    return isLearnMode && sessionStars && *sessionStars > 0;
}

ResultsShareCard::ResultsShareCard(const SessionResult& result, SpeedUnit unit, std::optional<double> sessionStars,
                                   bool isLearnMode, std::optional<double> effectiveAccuracy, QWidget* parent)
    : QWidget(parent)
{
    kit::ensureInstalled();
    setFixedSize(kWidth, kHeight);
    const ThemeColors palette = kit::colors();
    // The caller's accuracy, when given, replaces the result's own in both the figure's text and
    // its accent colour, so the two cannot disagree.
    const double accuracy = effectiveAccuracy.value_or(result.accuracy);
    // The order here is the order on the card from left to right. The typo count takes the error
    // colour from the first typo on.
    figures_ = {
        {speedText(result, unit), unit == SpeedUnit::cpm ? QStringLiteral("CPM") : QStringLiteral("WPM"),
         palette.dashboardPrimary},
        {accuracyText(accuracy), localized(QStringLiteral("results.metric.accuracy"), QStringLiteral("ACCURACY")),
         resultAccentColor(sessionStars, isLearnMode, accuracy)},
        {QString::number(result.incorrectChars),
         localized(QStringLiteral("results.metric.typos"), QStringLiteral("TYPOS")),
         result.incorrectChars > 0 ? palette.textError : palette.dashboardPrimary},
    };

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addSpacing(32);
    if (showsStars(sessionStars, isLearnMode)) {
        // Built only when shown, so stars_ stays null otherwise and the column closes up without
        // the row and its gap of 12.
        stars_ = new StarRatingView(*sessionStars, 28, 5, this);
        // The card is drawn once, straight after it is built, so an appearing animation would have
        // no time to run.
        stars_->setAnimateOnAppear(false);
        stars_->setEmptyColor(Qt::white, 0.12);
        column->addWidget(stars_, 0, Qt::AlignHCenter);
        column->addSpacing(12);
    }

    figureRow_ = new QWidget(this);
    auto* figures = new QHBoxLayout(figureRow_);
    figures->setContentsMargins(0, 0, 0, 0);
    figures->setSpacing(50);
    // Each view takes its own copy of the figure; figures_ stays behind for the accessor.
    for (const Figure& figure : figures_)
        figures->addWidget(new FigureView(figure, figureRow_), 0, Qt::AlignVCenter);
    column->addWidget(figureRow_, 0, Qt::AlignHCenter);
    column->addSpacing(32);

    chart_ = new ResultsChartView(chart::ChartSeries::of(result), unit, this);
    // 1200 − 2 × 60 leaves 1080, so the cap of 1000 decides the width; the padding would take over
    // only on a narrower card.
    chart_->setFixedSize(std::min(kChartMaxWidth, kWidth - 2 * kSidePadding), kChartMaxHeight);
    column->addWidget(chart_, 0, Qt::AlignHCenter);
    column->addSpacing(16);
    column->addWidget(new ChartLegendView(unit, this), 0, Qt::AlignHCenter);
    // Takes up the height left over, which keeps the footer at the bottom edge with or without the
    // star row.
    column->addStretch(1);

    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(kSidePadding, 0, kSidePadding, 24);
    const auto dim = [] { return kit::colors().dashboardLabelDim; };
    footer->addWidget(
        new RunsLabel({{consistencyText(result.consistency), UiFont::monospaced(14, QFont::Medium), dim},
                       {localized(QStringLiteral("results.share.consistency"), QStringLiteral("consistency")),
                        UiFont::system(12), dim}},
                      6, this),
        0, Qt::AlignVCenter);
    footer->addStretch(1);
    footer->addWidget(
        new RunsLabel({{localized(QStringLiteral("tavlo"), QStringLiteral("tavlo")),
                        UiFont::system(14, QFont::DemiBold), [] { return kit::colors().dashboardLabelFaint; }}},
                      0, this),
        0, Qt::AlignVCenter);
    column->addLayout(footer);
}

void ResultsShareCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Covers the whole card, including the margins and gaps that no child paints.
    painter.fillRect(rect(), kit::colors().windowBackground);
}

QImage renderResultsShareCard(const SessionResult& result, SpeedUnit unit, const ShareCardInputs& inputs)
{
    ResultsShareCard card(result, unit, inputs.sessionStars, inputs.isLearnMode, inputs.effectiveAccuracy);
    card.setAttribute(Qt::WA_DontShowOnScreen);
    card.resize(ResultsShareCard::kWidth, ResultsShareCard::kHeight);
    // Never shown: without this its children have no geometry yet.
    card.ensurePolished();
    // The outer layout goes first because it sizes the figure row; the layout inside that row can
    // then place its figures. The loop reaches such nested layouts.
    card.layout()->activate();
    for (QLayout* layout : card.findChildren<QLayout*>())
        layout->activate();
    QImage image(ResultsShareCard::kWidth * 2, ResultsShareCard::kHeight * 2, QImage::Format_ARGB32_Premultiplied);
    // Set before drawing: the painter then works in the card's own 1200 × 670 units while the
    // image holds 2400 × 1340 pixels, so text is drawn at the full resolution and not enlarged
    // afterwards.
    image.setDevicePixelRatio(2);
    // A new QImage holds undefined pixels until it is filled.
    image.fill(Qt::transparent);
    card.render(&image, QPoint(), QRegion(), QWidget::DrawChildren | QWidget::DrawWindowBackground);
    return image;
}

}  // namespace tavlo
