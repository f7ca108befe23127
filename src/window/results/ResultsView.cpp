/*
 * Builds the results page from one ResultsInputs, places its parts by hand and runs the
 * celebration that follows the star fill. A setter stores the new input, refreshes the parts that
 * depend on it, and the pass ends in layOutPage, which sets the geometry. When the stars finish
 * filling, becomeReady flips celebrationReady_ and rebuilds the columns, which may add bursts;
 * tryUnlockCue then schedules runUnlockCue. celebrationReady_ and unlockConfettiActive_ go from
 * false to true and never back, so later refreshes cannot replay those steps. Parts that take the
 * scale in their constructor are made anew when contentScale_ changes.
 */
#include "window/results/ResultsView.h"

#include "kit/CelebrationMath.h"
#include "kit/CornerConfettiView.h"
#include "kit/KitStyle.h"
#include "kit/MiniBurstView.h"
#include "kit/StarRatingView.h"
#include "kit/StatTile.h"
#include "kit/SymbolIcons.h"
#include "kit/UiFont.h"
#include "learn/UnlockCelebration.h"
#include "platform/AccessibilityPrefs.h"
#include "platform/Announcer.h"
#include "platform/Random.h"
#include "platform/Scheduler.h"
#include "platform/views/WidgetAnnouncer.h"
#include "settings/ThemeManager.h"
#include "window/results/LettersChipsRow.h"
#include "window/results/ResultsChartSection.h"
#include "window/results/ResultsFigureViews.h"
#include "window/results/TileValueLabel.h"

#include <QShowEvent>
#include <algorithm>
#include <cmath>

namespace tavlo {
namespace {

constexpr double kConfettiDelay = 0.05;
constexpr int kConfettiPerCorner = 24;
// Handed to playCelebration like the chime of a personal-best row, so both kinds of celebration go
// through the same call.
constexpr int kUnlockChime = 4;
constexpr double kCueDelayAfterRecord = 1.2;
constexpr double kCueDelay = 0.3;
// Side of the square widget a burst is drawn in. Centred on a value it leaves 250 on each side,
// the same number refreshBursts passes to setSpread.
constexpr int kBurstFrame = 500;

// A learn context without a graduation result counts as not passed.
bool passedFinalTest(const LearnResultsContext& learn)
{
    return learn.graduationResult && learn.graduationResult->passed;
}

}  // namespace

// Scheduler, random source and preferences are kept as references and a given announcer as a bare
// pointer, so whatever the caller passes in services must outlive the view. unlockCue_ is built on
// scheduler_, which therefore has to stay declared before it in the class.
ResultsView::ResultsView(ResultsInputs inputs, std::unique_ptr<ResultsChimes> chimes, ResultsViewServices services,
                         QWidget* parent)
    : QWidget(parent),
      inputs_(std::move(inputs)),
      chimes_(std::move(chimes)),
      scheduler_(services.scheduler ? *services.scheduler : Scheduler::gui()),
      random_(services.random ? *services.random : Random::system()),
      prefs_(services.prefs ? *services.prefs : AccessibilityPrefs::shared()),
      announcer_(services.announcer),
      unlockCue_(std::make_unique<ScheduledItem>(scheduler_))
{
    kit::ensureInstalled();
    if (!announcer_) {
        ownAnnouncer_ = std::make_unique<WidgetAnnouncer>(this);
        announcer_ = ownAnnouncer_.get();
    }
    // Has to be set before the first build: metrics() combines this stored scale with the current
    // size, and the parts below are created from it.
    contentScale_ = ResultsMetrics::scaleFor(width(), height());
    starRow_ = new QWidget(this);
    figuresRow_ = new QWidget(this);
    // Mouse events pass through the row and its figures to whatever lies beneath them.
    figuresRow_->setAttribute(Qt::WA_TransparentForMouseEvents);
    tilesRow_ = new QWidget(this);
    buildStarRow();
    rebuildScaled();
    // The tiles get their colours when they are constructed, so a theme change needs the full
    // rebuild; an in-place refresh would see equal specs and keep the old colours.
    connect(&ThemeManager::shared(), &ThemeManager::effectiveThemeIdChanged, this, [this] {
        refreshFigures();
        refreshColumns();
        refreshTiles(true);
        layOutPage();
    });
    // The figures and the letter chips are handed this preference when they are made or updated.
    // The columns do not take it and stay as they are.
    connect(&prefs_, &AccessibilityPrefs::differentiateWithoutColorChanged, this, [this] {
        refreshFigures();
        refreshTiles(true);
        layOutPage();
    });
}

// Defined here because the header only forward-declares ScheduledItem and Announcer, and their
// unique_ptr members need the complete types to be destroyed.
ResultsView::~ResultsView() = default;

// Computed afresh from the current size on each call. Between two scale changes the metrics can
// still differ, since width and height go in as well.
ResultsMetrics ResultsView::metrics() const
{
    return ResultsMetrics::of(width(), height(), contentScale_);
}

// Gives null for a row outside 0 to 2, for a row without a burst, and once the burst widget has
// been deleted, because the array holds QPointers.
MiniBurstView* ResultsView::burst(int row) const
{
    if (row < 0 || row >= 3)
        return nullptr;
    return bursts_[static_cast<size_t>(row)];
}

bool ResultsView::isUnlockCuePending() const
{
    return unlockCue_->isPending();
}

// ---- inputs

void ResultsView::setSpeedUnit(SpeedUnit unit)
{
    if (inputs_.speedUnit == unit)
        return;
    inputs_.speedUnit = unit;
    // The chart is fed the new unit in place, unlike in rebuildScaled, where a new scale forces a
    // new chart.
    chart_->setResult(inputs_.result, unit);
    refreshFigures();
    refreshColumns();
    refreshTiles(false);
    layOutPage();
}

void ResultsView::setPractice(const PracticeResults& practice)
{
    if (inputs_.practice == practice)
        return;
    inputs_.practice = practice;
    buildStarRow();
    refreshFigures();
    refreshColumns();
    layOutPage();
}

void ResultsView::setLearn(const std::optional<LearnResultsContext>& learn)
{
    if (inputs_.learn == learn)
        return;
    // Taken before inputs_.learn is overwritten, so that the end of the method can tell whether
    // the message changed.
    const std::optional<QString> message = inputs_.learn ? inputs_.learn->unlockMessage : std::nullopt;
    inputs_.learn = learn;
    buildStarRow();
    refreshFigures();
    refreshColumns();
    refreshTiles(false);
    layOutPage();
    const std::optional<QString> now = learn ? learn->unlockMessage : std::nullopt;
    // Before readiness nothing is tried here, because becomeReady will look at the stored context
    // itself. A message arriving after the stars are full starts the cue from here; an unchanged
    // one does not.
    if (celebrationReady_ && now != message)
        tryUnlockCue();
}

// No comparison with the old values is needed: refreshTiles compares the specs tile by tile and
// leaves the equal ones alone. It also lays out the page at its end.
void ResultsView::setDayFigures(double todayTotalTime, qint64 sessionsToday, qint64 currentStreak)
{
    inputs_.todayTotalTime = todayTotalTime;
    inputs_.sessionsToday = sessionsToday;
    inputs_.currentStreak = currentStreak;
    refreshTiles(false);
}

void ResultsView::setLetterAccuracies(const QMap<QString, double>& accuracies)
{
    if (inputs_.letterAccuracies == accuracies)
        return;
    inputs_.letterAccuracies = accuracies;
    refreshTiles(false);
}

void ResultsView::setCustomTextProgress(const std::optional<CustomTextResultProgress>& progress)
{
    if (inputs_.customTextProgress == progress)
        return;
    inputs_.customTextProgress = progress;
    refreshTiles(false);
    layOutPage();
}

// ---- scale

void ResultsView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    updateScale();
    // Once per screen: Qt shows again after a minimise.
    if (!warmedUp_) {
        // Set even when there are no chimes.
        warmedUp_ = true;
        if (chimes_)
            chimes_->warmUp();
    }
}

void ResultsView::resizeEvent(QResizeEvent* event)
{
    // The layout runs even when the scale stays the same, as a new width or height still moves the
    // centred parts.
    QWidget::resizeEvent(event);
    updateScale();
    layOutPage();
}

void ResultsView::updateScale()
{
    const double scale = ResultsMetrics::scaleFor(width(), height());
    // An exact comparison is enough: any difference, however small, just leads to a rebuild.
    if (scale == contentScale_)
        return;
    contentScale_ = scale;
    rebuildScaled();
}

// Recreates or updates whatever depends on contentScale_. Also serves as the first build, where
// the deletes meet null pointers and do nothing.
void ResultsView::rebuildScaled()
{
    buildStarRow();
    refreshFigures();
    refreshColumns();
    // Nothing may lay out the page between this delete and the assignment: layOutPage tests chart_
    // for null only, and the old pointer would still pass.
    delete chart_;
    chart_ = new ResultsChartSection(inputs_.result, inputs_.speedUnit, contentScale_, this, {&scheduler_, this});
    chart_->show();
    refreshTiles(true);
    layOutPage();
}

// ---- star row

void ResultsView::buildStarRow()
{
    // Ends in one of three ways: the present row is kept and given the new value, the row is
    // removed because there is no value, or a new row replaces it.
    const double value = inputs_.starValue();
    const ResultsMetrics m = metrics();
    // A row that is filling keeps its size: a new one would start over.
    const bool filling = stars_ && stars_->isVisible() && stars_->animateOnAppear() && !celebrationReady_;
    // A row kept while filling may have an outdated size. If it was made at 40 and the metrics now
    // say 32, starSize_ stays 40, so the first call after the fill sees the mismatch and replaces
    // it. Until then layOutPage centres it by its own size hint.
    if (stars_ && value > 0 && (starSize_ == m.starRowHeight || filling)) {
        stars_->setStars(value);
        return;
    }
    delete stars_;
    stars_ = nullptr;
    // Written as a negation so that NaN also counts as no stars. Without a star view nothing calls
    // becomeReady, and the celebration never starts.
    if (!(value > 0))
        return;
    // A page child, not the row's: the pop of a star reaches past the row.
    stars_ = new StarRatingView(value, m.starRowHeight, m.starSpacing, this, &scheduler_, &prefs_);
    starSize_ = m.starRowHeight;
    stars_->setEmptyColor(Qt::white, 0.12);
    stars_->setShakeAmount(0);
    // A replacement after the fill shows the stars at once.
    stars_->setAnimateOnAppear(!inputs_.historicalStars && !celebrationReady_);
    stars_->setOnStarFill([this](int star, bool half) {
        if (chimes_)
            chimes_->playStar(star, half);
    });
    // Callbacks, settings and size are in place before show(), so the view is complete when it
    // first appears.
    stars_->setOnAnimationComplete([this] { becomeReady(); });
    stars_->resize(stars_->sizeHint());
    stars_->show();
}

// ---- figures and columns

void ResultsView::refreshFigures()
{
    // The three views are created once and afterwards only given new specs. Their size hints may
    // change with that, so the caller has to lay out the page afterwards.
    const ResultsMetrics m = metrics();
    const ThemeColors palette = kit::colors();
    const std::array<FigureSpec, 3> specs = results::figures(inputs_, prefs_.differentiateWithoutColor());
    for (size_t i = 0; i < 3; ++i) {
        const QColor color = results::color(specs[i].color, palette, inputs_);
        if (!figures_[i]) {
            figures_[i] = new ResultsFigureView(specs[i], color, m, figuresRow_);
            figures_[i]->show();
        } else {
            figures_[i]->setSpec(specs[i], color, m);
        }
    }
}

namespace {

// The rows are created without a parent; the caller passes them on to setRows of the column it has
// just built.
QList<ResultsRowView*> makeRows(ResultsRowView::Side side, const std::array<ResultsRowSpec, 3>& specs,
                                const ResultsInputs& inputs, const ResultsMetrics& m)
{
    const ThemeColors palette = kit::colors();
    QList<ResultsRowView*> rows;
    for (const ResultsRowSpec& spec : specs) {
        // The row's constructor wants a marker colour in any case, so a row without a marker gets
        // the primary colour.
        const QColor marker =
            spec.marker ? results::color(spec.marker->color, palette, inputs) : palette.dashboardPrimary;
        rows.append(new ResultsRowView(side, spec, results::color(spec.color, palette, inputs), marker, m));
    }
    return rows;
}

}  // namespace

void ResultsView::refreshColumns()
{
    // A newly created column is stacked above its older siblings, bursts and confetti included.
    // The layout at the end of refreshBursts raises those again.
    const ResultsMetrics m = metrics();
    // Columns are rebuilt whole: they hold nothing but their painting.
    delete thisSession_;
    thisSession_ = new ResultsColumnView(ResultsRowView::Side::thisSession, results::thisSessionCaption(), m, this);
    thisSession_->setRows(makeRows(ResultsRowView::Side::thisSession, results::thisSessionRows(inputs_), inputs_, m));
    thisSession_->show();

    delete personalBest_;
    personalBest_ = nullptr;
    // When there are no rows to show, personalBest_ stays null, and layOutPage skips both the
    // column and the bursts.
    if (const auto rows = results::personalBestRows(inputs_, celebrationReady_)) {
        personalBest_ =
            new ResultsColumnView(ResultsRowView::Side::personalBest, results::personalBestCaption(), m, this);
        personalBest_->setRows(makeRows(ResultsRowView::Side::personalBest, *rows, inputs_, m));
        personalBest_->show();
    }
    refreshBursts();
}

void ResultsView::refreshBursts()
{
    // Asked with the same arguments as in refreshColumns, so row i here is the row shown at place
    // i in the column.
    const std::optional<std::array<ResultsRowSpec, 3>> rows = results::personalBestRows(inputs_, celebrationReady_);
    const ThemeColors palette = kit::colors();
    for (size_t i = 0; i < 3; ++i) {
        const QString identity = rows ? (*rows)[i].identity : QString();
        // A burst belongs to one delta: another one starts afresh.
        if (identity != burstIdentities_[i]) {
            delete bursts_[i].data();
            bursts_[i] = nullptr;
            burstIdentities_[i] = identity;
        }
        // A burst that still exists for the same identity is left running; otherwise each resize
        // that changes the scale would start it again.
        if (!rows || !(*rows)[i].newRecord || bursts_[i])
            continue;
        const ResultsRowSpec& row = (*rows)[i];
        auto* burst = new MiniBurstView(this, &scheduler_, &random_, &prefs_);
        burst->setDelay(row.burstDelay);
        burst->setParticleCount(24);
        QColor white = Qt::white;
        white.setAlphaF(0.8f);
        burst->setColors({palette.successGreen, palette.learnAccent, white});
        burst->setSizeRange(3, 6);
        burst->setSpread(250);
        burst->setDuration(3);
        // The chime is copied into the callback because row refers to a local that is gone by the
        // time the burst emits.
        burst->setOnEmit([this, chime = row.chime] {
            if (chimes_)
                chimes_->playCelebration(chime);
        });
        bursts_[i] = burst;
    }
    layOutPage();
    // Runs after the layout so that a new burst has its place before it appears. A new child
    // widget counts as hidden until show() is called on it, while one already shown is passed over
    // even if the page itself is not visible.
    for (const QPointer<MiniBurstView>& burst : bursts_) {
        if (burst && burst->isHidden()) {
            burst->raise();
            burst->show();
        }
    }
}

// ---- tiles

QWidget* ResultsView::makeValueWidget(const TileSpec& spec) const
{
    const ThemeColors palette = kit::colors();
    const double s = contentScale_;
    const ResultsMetrics m = metrics();
    const QFont valueFont = StatTile::valueFont(StatTile::Size::medium, s);
    // The last two arguments of a TileValueLabel are the gap between its pieces and how far it may
    // shrink: 0.7 for text and streak, 0.6 for the final badge, and 1, so no shrinking, for the
    // dash and the seal.
    switch (spec.kind) {
    case TileValueKind::styledText:
        // Null means the tile draws its own value; refreshTiles does not ask for a widget in this
        // case.
        return nullptr;
    case TileValueKind::plainText:
        return new TileValueLabel({TileValueLabel::text(spec.text, valueFont, palette.dashboardPrimary)}, 0, 0.7);
    case TileValueKind::streak: {
        QList<TileValueLabel::Piece> pieces;
        if (inputs_.currentStreak >= 1)
            pieces.append(TileValueLabel::text(QStringLiteral("🔥"), valueFont, palette.dashboardPrimary));
        pieces.append(TileValueLabel::text(spec.text, valueFont, palette.dashboardPrimary));
        return new TileValueLabel(pieces, m.streakSpacing, 0.7);
    }
    case TileValueKind::letterChips:
        return new LettersChipsRow(spec.letters, spec.chipKind, s, prefs_.differentiateWithoutColor());
    case TileValueKind::noDataDash:
        return new TileValueLabel(
            {TileValueLabel::text(QStringLiteral("—"), valueFont, kit::withAlpha(palette.dashboardPrimary, 0.55))}, 0,
            1);
    case TileValueKind::finalBadge:
        return new TileValueLabel(
            {TileValueLabel::text(spec.text, UiFont::system(m.finalBadgeFont, QFont::Bold), palette.learnAccent)}, 0,
            0.6);
    case TileValueKind::finishedSeal:
        return new TileValueLabel(
            {TileValueLabel::symbolPiece(symbol("checkmark.seal.fill"), m.sealFont, palette.successGreen)}, 0, 1);
    }
    return nullptr;
}

// Updates a tile in place where it can and replaces it otherwise. A streak going from 3 to 4 keeps
// its tile and gets a new value widget; a change from noDataDash to letterChips is a new kind and
// makes a new tile. With rebuildAll each tile is replaced, which a new scale or theme needs
// because neither shows in the spec.
void ResultsView::refreshTiles(bool rebuildAll)
{
    const ThemeColors palette = kit::colors();
    static constexpr ResultsTileSlot kSlots[5] = {ResultsTileSlot::time, ResultsTileSlot::streak,
                                                  ResultsTileSlot::stage, ResultsTileSlot::progress,
                                                  ResultsTileSlot::consistency};
    for (size_t i = 0; i < 5; ++i) {
        TileSpec spec = results::tileSpec(kSlots[i], inputs_, palette);
        // A reference into tileSpecs_, so it has to be read before the new spec is moved into the
        // same place below.
        const std::optional<TileSpec>& old = tileSpecs_[i];
        const bool styled = spec.kind == TileValueKind::styledText;
        // A tile whose value is drawn by a widget still receives a text, the spoken one.
        const QString value = styled ? spec.text : spec.spokenValue;
        StatTile* tile = tiles_[i];
        // The info content is a constructor argument of the tile, so a different one rules out the
        // in-place update.
        const bool sameShape = old && old->kind == spec.kind && old->info == spec.info;
        if (tile && !rebuildAll && sameShape) {
            // The day's figures arrive late: the same tile shows them.
            if (old->caption != spec.caption)
                tile->setLabel(spec.caption);
            if (old->text != spec.text || old->letters != spec.letters || old->chipKind != spec.chipKind) {
                tile->setValue(value);
                if (!styled)
                    tile->setValueWidget(makeValueWidget(spec));
            }
            tileSpecs_[i] = std::move(spec);
            continue;
        }
        delete tiles_[i];
        tile = new StatTile(spec.caption, value, StatTile::Size::medium, palette.dashboardPrimary,
                            palette.dashboardPrimary, spec.info, contentScale_, tilesRow_);
        if (!styled)
            tile->setValueWidget(makeValueWidget(spec));
        tile->show();
        tiles_[i] = tile;
        tileSpecs_[i] = std::move(spec);
    }
    layOutPage();
}

// ---- layout

void ResultsView::layOutPage()
{
    // Refreshes during the first build get here too early. The chart and then the tiles are built
    // last, so once both exist the three figures do as well, and the loops below can use them
    // without a null check.
    if (!chart_ || !tiles_[0])
        return;
    const ResultsMetrics m = metrics();
    const int w = width();
    int y = m.topInset - m.lift;

    starRow_->setGeometry(0, y, w, m.starRowHeight);
    if (stars_) {
        // The hint can be taller than the row. With y at 4, a row of 40 and a hint of 60, the
        // centred top would be 4 - 10 = -6, which is raised to 0.
        const QSize size = stars_->sizeHint();
        // On a short window the row starts at the page's top edge, and the
        // stars' room for their pop would reach above it and be cut off.
        const int top = std::max(0, y + (m.starRowHeight - size.height()) / 2);
        stars_->setGeometry((w - size.width()) / 2, top, size.width(), size.height());
    }
    // Advances by the row's height whether or not there are stars, so the figures keep their place
    // without them.
    y += m.starRowHeight + m.starsToFigures;

    int rowWidth = 0;
    int rowHeight = 0;
    for (const ResultsFigureView* figure : figures_) {
        const QSize size = figure->sizeHint();
        rowWidth += size.width();
        rowHeight = std::max(rowHeight, size.height());
    }
    // Three figures have two gaps. Widths of 100, 120 and 80 with a spacing of 20 give 340, and
    // the figures start at 0, 120 and 260 within the row.
    rowWidth += 2 * m.figureSpacing;
    const int figuresLeft = (w - rowWidth) / 2;
    figuresRow_->setGeometry(figuresLeft, y, rowWidth, rowHeight);
    int x = 0;
    for (ResultsFigureView* figure : figures_) {
        const QSize size = figure->sizeHint();
        figure->setGeometry(x, (rowHeight - size.height()) / 2, size.width(), size.height());
        x += size.width() + m.figureSpacing;
    }
    const int figuresBottom = y + rowHeight;
    const int contentLeft = (w - m.rowWidth) / 2;
    const int contentRight = contentLeft + m.rowWidth;
    // The columns lie over the figures' row, on its bottom edge.
    if (thisSession_) {
        const QSize size = thisSession_->sizeHint();
        // Shifted by the column's content edge, so that this edge, not the widget's border, lines
        // up with the left end of the chart and tiles. The other column does the same at the right
        // end.
        thisSession_->setGeometry(contentLeft - static_cast<int>(thisSession_->contentEdge()),
                                  figuresBottom - size.height(), size.width(), size.height());
    }
    if (personalBest_) {
        const QSize size = personalBest_->sizeHint();
        personalBest_->setGeometry(contentRight - static_cast<int>(personalBest_->contentEdge()),
                                   figuresBottom - size.height(), size.width(), size.height());
    }
    y = figuresBottom + m.figuresToChart;

    const int chartHeight = chart_->sizeHint().height();
    chart_->setGeometry(contentLeft, y, m.rowWidth, chartHeight);
    y += chartHeight + m.chartToTiles;

    tilesRow_->setGeometry(contentLeft, y, m.rowWidth, m.tilesHeight);
    // Five tiles share what is left after four gaps.
    const double tileWidth = (m.rowWidth - 4.0 * m.tileSpacing) / 5;
    // Both edges are rounded from the exact position, so errors do not add up. With a row of 703
    // and a spacing of 10 a tile is 132.6 wide: the first spans 0 to 133, the second 143 to 275,
    // and the last ends exactly at 703.
    for (size_t i = 0; i < 5; ++i) {
        const int left = static_cast<int>(std::round(i * (tileWidth + m.tileSpacing)));
        const int right = static_cast<int>(std::round(i * (tileWidth + m.tileSpacing) + tileWidth));
        if (tiles_[i])
            tiles_[i]->setGeometry(left, 0, right - left, m.tilesHeight);
    }

    for (size_t i = 0; i < 3; ++i) {
        MiniBurstView* burst = bursts_[i];
        if (!burst || !personalBest_)
            continue;
        // Reads the column's position, so it must come after the column was placed above. Adding
        // it turns the row's value centre into page coordinates; a centre at x = 700 puts the
        // frame at 450 to 950.
        const QPointF centre = QPointF(personalBest_->pos()) + personalBest_->valueCentre(static_cast<int>(i));
        burst->setGeometry(static_cast<int>(std::round(centre.x() - kBurstFrame / 2.0)),
                           static_cast<int>(std::round(centre.y() - kBurstFrame / 2.0)), kBurstFrame, kBurstFrame);
        burst->raise();
    }
    // Raised after the bursts, so the confetti stays on top of them.
    if (confetti_) {
        confetti_->setGeometry(rect());
        confetti_->raise();
    }
}

// ---- celebration

void ResultsView::becomeReady()
{
    if (celebrationReady_)
        return;
    // Has to be set before the columns are rebuilt, since the personal-best rows are computed from
    // it and decide which bursts are made. It also tells buildStarRow that the fill is over.
    celebrationReady_ = true;
    refreshColumns();
    tryUnlockCue();
}

void ResultsView::tryUnlockCue()
{
    // Safe to call repeatedly: a cue that is waiting or has already run is not scheduled a second
    // time.
    if (unlockConfettiActive_ || !celebrationReady_ || !inputs_.learn || unlockCue_->isPending())
        return;
    const LearnResultsContext& learn = *inputs_.learn;
    if (!learn.unlockMessage && !passedFinalTest(learn))
        return;
    // The delay is fixed here; inputs that change while the cue is waiting do not move it.
    const double delay = setsPersonalBest(inputs_.effectiveDelta()) ? kCueDelayAfterRecord : kCueDelay;
    // Owned by the view: closing the screen first drops it, so the next
    // screen does not hear this unlock announced.
    unlockCue_->schedule(delay, [this] { runUnlockCue(); });
}

void ResultsView::runUnlockCue()
{
    if (unlockConfettiActive_)
        return;
    // Set before anything is shown, so from here on tryUnlockCue refuses to schedule another cue.
    unlockConfettiActive_ = true;
    confetti_ = showCornerConfetti(this, &scheduler_, &random_, &prefs_, kConfettiPerCorner, kConfettiDelay, [this] {
        if (chimes_)
            chimes_->playCelebration(kUnlockChime);
    });
    // The learn context is read again because setLearn may have changed it during the delay. A
    // passed final test without a message gets the confetti but no announcement.
    if (!inputs_.learn || !inputs_.learn->unlockMessage)
        return;
    const LearnResultsContext& learn = *inputs_.learn;
    const QString message = *learn.unlockMessage;
    announcer_->announce(UnlockPresentation::of(learn.unlockKind, learn.unlockedStageNumber, message)
                             .accessibilityAnnouncement(message));
}

}  // namespace tavlo
