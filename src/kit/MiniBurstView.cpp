/*
 * Runs one particle burst from the first show until it is cleared. showEvent() schedules
 * emitBurst() on step_; that draws the particles, sets startTime_, starts the frames and uses
 * step_ again to schedule clear(). Painting keeps no state of its own, since currentFrame() works
 * out the dots from the particles and progress().
 */
#include "kit/MiniBurstView.h"

#include "platform/AccessibilityPrefs.h"
#include "platform/Scheduler.h"

#include <QPainter>
#include <algorithm>

namespace tavlo {

MiniBurstView::MiniBurstView(QWidget* parent, Scheduler* scheduler, Random* random, AccessibilityPrefs* prefs)
    : CelebrationEffect(parent, scheduler, random, prefs), step_(std::make_unique<ScheduledItem>(scheduler_))
{
}

// The step item goes with the view, so a burst destroyed before its delay
// never calls onEmit into a screen that is gone.
MiniBurstView::~MiniBurstView() = default;

void MiniBurstView::setSizeRange(double minimum, double maximum)
{
    minSize_ = minimum;
    // A maximum below the minimum is raised to it: (8, 4) gives 8 to 8.
    maxSize_ = std::max(minimum, maximum);
}

double MiniBurstView::progress() const
{
    if (!startTime_)
        return 0;
    // A duration of zero or less counts as finished, which also avoids a division by zero.
    if (duration_ <= 0)
        return 1;
    return std::min(1.0, (now() - *startTime_) / duration_);
}

BurstFrame MiniBurstView::currentFrame() const
{
    if (!startTime_ || particles_.empty())
        return {};
    return burstFrame(particles_, progress(), size(), spread_);
}

void MiniBurstView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (hasEmitted_)
        return;
    // Set before either branch, so a later show repeats neither the burst nor the callback.
    hasEmitted_ = true;
    if (prefs_.reduceMotion()) {
        if (onEmit_)
            onEmit_();
        return;
    }
    step_->schedule(std::max(0.0, delay_), [this] { emitBurst(); });
}

void MiniBurstView::emitBurst()
{
    particles_.clear();
    particles_.reserve(static_cast<size_t>(particleCount_));
    for (int i = 0; i < particleCount_; ++i)
        particles_.push_back(drawBurstParticle(minSize_, maxSize_, colors_, random_));
    startTime_ = now();
    startFrames();
    step_->schedule(std::max(0.0, duration_), [this] { clear(); });
    if (onEmit_) {
        // Called last and through a copy, so the callback may replace onEmit_ without destroying
        // the function that is running.
        const auto callback = onEmit_;
        callback();
    }
}

void MiniBurstView::clear()
{
    startTime_.reset();
    particles_.clear();
    stopFrames();
}

void MiniBurstView::paintEvent(QPaintEvent*)
{
    const BurstFrame frame = currentFrame();
    if (frame.dots.empty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setOpacity(frame.opacity);
    for (const BurstDot& dot : frame.dots) {
        painter.setBrush(dot.color);
        painter.drawEllipse(dot.centre, dot.diameter / 2, dot.diameter / 2);
    }
}

}  // namespace tavlo
