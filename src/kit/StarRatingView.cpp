/*
 * Draws five star symbols, each at its own scale, and animates those scales in two ways: a reveal
 * that walks a list of timed steps, and a pulse that runs from star to star. Both write spring
 * movements into one map through setScale(), and scale() works out the current value from the
 * scheduler's clock. The frame timer only asks for repaints while something moves; it does not
 * advance the animation. Reveal callbacks may hide or destroy the view, so the code that runs them
 * checks for this before touching members again.
 */
#include "kit/StarRatingView.h"

#include "kit/KitStyle.h"
#include "kit/SymbolIcons.h"
#include "learn/StarColor.h"
#include "platform/AccessibilityPrefs.h"
#include "platform/LocalizedFormat.h"
#include "platform/Scheduler.h"

#include <QAccessible>
#include <QPainter>
#include <QPointer>
#include <QShowEvent>
#include <algorithm>
#include <cmath>

namespace tavlo {
namespace {

constexpr Spring kPopSpring{0.32, 0.62};
constexpr Spring kPulseSpring{0.3, 0.35};
constexpr double kPulseScale = 1.5;
// Star 5 starts its pulse four gaps after star 1, at 0.16.
constexpr double kPulseGap = 0.04;
constexpr int kStarFrameMilliseconds = 16;
// Steps closer than this run together (star 5's pop or fill and the end).
constexpr double kSameMoment = 1e-9;

}  // namespace

// Without a scheduler or preferences the shared ones are used. Either is kept by reference, so one
// passed in must outlive the view. The scheduled items are built from scheduler_, which must stay
// declared before them.
StarRatingView::StarRatingView(double stars, qreal size, qreal spacing, QWidget* parent, Scheduler* scheduler,
                               AccessibilityPrefs* prefs)
    : QWidget(parent),
      stars_(stars),
      size_(size),
      spacing_(spacing),
      scheduler_(scheduler ? *scheduler : Scheduler::gui()),
      prefs_(prefs ? *prefs : AccessibilityPrefs::shared()),
      reveal_(std::make_unique<ScheduledItem>(scheduler_)),
      pulse_(std::make_unique<ScheduledItem>(scheduler_))
{
    kit::ensureInstalled();
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    frames_.setInterval(kStarFrameMilliseconds);
    connect(&frames_, &QTimer::timeout, this, [this] {
        // The repaint is requested before the check, so the resting state still gets a last paint
        // when the timer stops.
        update();
        if (!isMoving())
            frames_.stop();
    });
}

// The items and the timer go with the view: nothing is reported from here,
// as the owner that would hear it is being torn down.
StarRatingView::~StarRatingView() = default;

// The spoken label is made from the rating, hence the accessibility event. A reveal already under
// way keeps the steps built from the earlier rating.
void StarRatingView::setStars(double stars)
{
    if (stars == stars_)
        return;
    stars_ = stars;
    update();
    QAccessibleEvent event(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
}

void StarRatingView::setEmptyColor(const QColor& color, double opacity)
{
    emptyColor_ = color;
    emptyOpacity_ = opacity;
    update();
}

void StarRatingView::setShakeAmount(double amount)
{
    if (amount == shakeAmount_)
        return;
    // Stored before the tests below, so a change made while hidden or under reduce motion is used
    // up and not replayed later. Going from 0 to 3 pulses, back to 0 does not, and 3 again pulses
    // once more.
    shakeAmount_ = amount;
    if (amount == 0 || !isVisible() || prefs_.reduceMotion())
        return;
    pulseStar(1);
}

double StarRatingView::now() const
{
    return scheduler_.clock().monotonic();
}

// A star with no movement recorded is at 0 while a reveal is pending and at 1 otherwise. With one,
// the spring's value blends the two ends: from 1.5 to 1 at a value of 0.5 gives 1.5 − 0.5 × 0.5 =
// 1.25.
double StarRatingView::scale(int star) const
{
    const auto it = scales_.find(star);
    if (it == scales_.end())
        return revealPending_ && !prefs_.reduceMotion() ? 0 : 1;
    const ScaleMove& move = it->second;
    return move.from + (move.to - move.from) * move.spring.value(now() - move.start);
}

bool StarRatingView::isMoving() const
{
    const double t = now();
    for (const auto& [star, move] : scales_) {
        // A movement with equal ends never counts, which lets the reduce motion path record stars
        // at rest without starting the timer.
        if (move.from != move.to && t - move.start < move.spring.settlingDuration())
            return true;
    }
    return false;
}

// Replaces the star's earlier movement, so a pulse takes over from a pop still running. Time
// counts from this call.
void StarRatingView::setScale(int star, double from, double to, Spring spring)
{
    scales_[star] = {from, to, now(), spring};
    update();
    if (from != to && !frames_.isActive())
        frames_.start();
}

void StarRatingView::keepRepainting()
{
    if (isMoving() && !frames_.isActive())
        frames_.start();
}

void StarRatingView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A window coming back from the task bar is no new appearance.
    if (animateOnAppear_ && !event->spontaneous())
        startReveal();
}

void StarRatingView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (!revealPending_ || event->spontaneous())
        return;
    // Cancelled and marked as over before any callback runs, so a runSteps() further up the stack
    // sees that the reveal has ended and returns. Stars not yet popped now count as full size.
    reveal_->cancel();
    revealPending_ = false;
    // A lit star whose pop has begun is still reported, and after star 5 the
    // end with it.
    const QPointer<StarRatingView> self(this);
    while (nextStep_ < steps_.size() && steps_[nextStep_].kind != RevealStep::Kind::pop) {
        const RevealStep step = steps_[nextStep_++];
        runStep(step);
        if (!self)
            return;
    }
    nextStep_ = steps_.size();
    update();
}

void StarRatingView::startReveal()
{
    reveal_->cancel();
    steps_.clear();
    nextStep_ = 0;
    const QPointer<StarRatingView> self(this);
    if (prefs_.reduceMotion()) {
        revealPending_ = false;
        // Equal ends make scale() return exactly 1 whatever the spring says.
        for (int i = 1; i <= 5; ++i)
            scales_[i] = {1, 1, now(), kPopSpring};
        update();
        // Only whole stars are reported here: 3.5 reports 1, 2 and 3, then the end.
        for (int i = 1; i <= 5 && stars_ >= i; ++i) {
            if (onStarFill_)
                onStarFill_(i, false);
            if (!self)
                return;
        }
        if (onAnimationComplete_)
            onAnimationComplete_();
        return;
    }
    revealPending_ = true;
    steps_ = revealSchedule(stars_);
    update();
    // Step times count from the start of the reveal, so the first one serves as the delay itself.
    // The schedule must hold at least one step.
    reveal_->schedule(steps_.front().at, [this] { runSteps(); });
}

// Runs the step that is due and those that share its moment, then schedules itself for the next.
// Steps at 0.2 and 0.5 are 0.3 apart, and that difference is the new delay.
void StarRatingView::runSteps()
{
    const QPointer<StarRatingView> self(this);
    do {
        // The index moves on before the step runs, so a hide from inside its callback continues
        // with the following step and does not report this one twice.
        const RevealStep step = steps_[nextStep_++];
        runStep(step);
        // A callback may have hidden or destroyed the view.
        if (!self || !revealPending_)
            return;
    } while (nextStep_ < steps_.size() && steps_[nextStep_].at - steps_[nextStep_ - 1].at < kSameMoment);
    if (nextStep_ < steps_.size())
        reveal_->schedule(steps_[nextStep_].at - steps_[nextStep_ - 1].at, [this] { runSteps(); });
}

void StarRatingView::runStep(const RevealStep& step)
{
    switch (step.kind) {
    case RevealStep::Kind::pop:
        // Starts from the scale the star has at this moment, so the pop begins without a jump.
        setScale(step.star, scale(step.star), 1, kPopSpring);
        break;
    case RevealStep::Kind::fill:
        if (onStarFill_) {
            // A copy is called, as the callback may destroy the view or set another callback, and
            // either would destroy the stored function while it runs.
            const auto callback = onStarFill_;
            callback(step.star, step.isHalf);
        }
        break;
    case RevealStep::Kind::complete:
        // Cleared before the callback, so hiding the view from there finds nothing pending and the
        // end is not reported again.
        revealPending_ = false;
        if (onAnimationComplete_) {
            const auto callback = onAnimationComplete_;
            callback();
        }
        break;
    }
}

// The star jumps to its enlarged scale and springs back to 1, while the next star follows one gap
// later without waiting for it to settle.
void StarRatingView::pulseStar(int star)
{
    setScale(star, kPulseScale, 1, kPulseSpring);
    if (star < 5)
        pulse_->schedule(kPulseGap, [this, star] { pulseStar(star + 1); });
    else
        pulse_->cancel();
}

// At 3.5 stars 1 to 3 are full, star 4 is half and star 5 empty; at 3.4 star 4 is empty too.
QString StarRatingView::symbolName(double stars, int star)
{
    if (stars >= star)
        return symbol("star.fill");
    if (stars >= star - 0.5)
        return symbol("star.leadinghalf.filled");
    return symbol("star");
}

QString StarRatingView::accessibleLabel(double stars)
{
    // Written as a negation so that NaN also counts as no rating, along with zero and negative
    // values.
    if (!(stars > 0))
        return localized(QStringLiteral("common.a11y.stars.none"), QStringLiteral("No rating"));
    // Rounded first: "%.1f" alone would print 3.25 as 3.2.
    const double rounded = std::round(stars * 10) / 10;
    // Tested after rounding, so 3.96 becomes 4 and takes the whole-number sentence instead of
    // reading "4.0".
    if (rounded != std::floor(rounded)) {
        return localizedFormat(QStringLiteral("common.a11y.stars.fractionalOf5"), QStringLiteral("%.1f of 5 stars"),
                               {rounded});
    }
    return localizedFormat(QStringLiteral("common.a11y.stars.wholeOf5"), QStringLiteral("%lld of 5 stars"),
                           {static_cast<qint64>(rounded)});
}

QString StarRatingView::accessibleText() const
{
    return accessibleLabel(stars_);
}

// The margin is the room a symbol needs beyond its nominal size on each side. With a kMargin of
// 1.2, size 20 and spacing 4, it is 2, and the box is 5 × 20 + 4 × 4 + 2 × 2 = 120 by 24.
QSize StarRatingView::sizeFor(qreal size, qreal spacing)
{
    const qreal margin = size * (SymbolIcons::kMargin - 1) / 2;
    return QSize(static_cast<int>(std::ceil(5 * size + 4 * spacing + 2 * margin)),
                 static_cast<int>(std::ceil(size * SymbolIcons::kMargin)));
}

QSize StarRatingView::sizeHint() const
{
    return sizeFor(size_, spacing_);
}

void StarRatingView::paint(QPainter& painter, QPointF topLeft, double stars, qreal size, qreal spacing,
                           double emptyOpacity, QColor emptyColor, const std::array<double, 5>& scales)
{
    const QColor lit = starColor(stars);
    const QColor empty = kit::withAlpha(emptyColor.isValid() ? emptyColor : kit::colors().starDim, emptyOpacity);
    const qreal margin = size * (SymbolIcons::kMargin - 1) / 2;
    const qreal centreY = topLeft.y() + sizeFor(size, spacing).height() / 2.0;
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    for (int i = 1; i <= 5; ++i) {
        const double s = scales[static_cast<size_t>(i - 1)];
        // Nothing would be visible at 0, and a zero scale would leave the painter with a transform
        // that cannot be inverted.
        if (s <= 0)
            continue;
        const QPointF centre(topLeft.x() + margin + (i - 1) * (size + spacing) + size / 2, centreY);
        // Saved for each star, so that one star's shift and scale do not add to the next.
        painter.save();
        painter.translate(centre);
        painter.scale(s, s);
        // The colour changes at the same threshold as the half symbol, so a half star is drawn in
        // the lit colour.
        SymbolIcons::draw(painter, QPointF(0, 0), symbolName(stars, i), size, SymbolWeight::regular,
                          stars >= i - 0.5 ? lit : empty);
        painter.restore();
    }
    painter.restore();
}

void StarRatingView::paintEvent(QPaintEvent*)
{
    std::array<double, 5> scales{};
    for (int i = 1; i <= 5; ++i)
        scales[static_cast<size_t>(i - 1)] = scale(i);
    // A view larger than its row (room for the pulse) keeps the row centred.
    const QSize natural = sizeHint();
    // A row of 120 in a view of 150 starts at 15. In a view that is too narrow it starts at the
    // left edge, so star 1 stays visible.
    const QPointF topLeft(std::max(0.0, (width() - natural.width()) / 2.0), (height() - natural.height()) / 2.0);
    QPainter painter(this);
    paint(painter, topLeft, stars_, size_, spacing_, emptyOpacity_, emptyColor_, scales);
    keepRepainting();
}

}  // namespace tavlo
