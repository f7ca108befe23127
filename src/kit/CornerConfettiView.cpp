/*
 * Plays one shower of confetti from the two bottom corners. showEvent either takes the reduced
 * motion branch, which draws nothing and just calls onEmit_, or schedules emitOrDefer, which leads
 * to emitShower at once or from resizeEvent when the view has no size yet. emitShower makes the
 * pieces and starts the frames, paintEvent places them from the elapsed time alone, and cleanUp
 * ends the run. The settings belong before the first show.
 */
#include "kit/CornerConfettiView.h"

#include "kit/HostCover.h"
#include "platform/AccessibilityPrefs.h"
#include "platform/Scheduler.h"

#include <QPainter>
#include <numbers>

namespace tavlo {

CornerConfettiView::CornerConfettiView(QWidget* host, Scheduler* scheduler, Random* random, AccessibilityPrefs* prefs)
    : CelebrationEffect(host, scheduler, random, prefs),
      colors_(Confetti::defaultColors()),
      emit_(std::make_unique<ScheduledItem>(scheduler_)),
      cleanUp_(std::make_unique<ScheduledItem>(scheduler_))
{
    new HostCover(this);
}

CornerConfettiView::~CornerConfettiView() = default;

double CornerConfettiView::elapsed() const
{
    return running_ ? now() - startTime_ : 0;
}

void CornerConfettiView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The branch is chosen once: a later change of the setting neither stops
    // a shower nor starts one.
    if (!latchedReduceMotion_)
        latchedReduceMotion_ = prefs_.reduceMotion();
    if (*latchedReduceMotion_) {
        // Hiding and showing the view again must not report a second emission.
        if (!hasEmittedReducedMotion_) {
            hasEmittedReducedMotion_ = true;
            if (onEmit_)
                onEmit_();
        }
        return;
    }
    if (hasScheduled_)
        return;
    hasScheduled_ = true;
    // The item belongs to the view: a view destroyed before its delay never
    // fires.
    emit_->schedule(delay_ > 0 ? delay_ : 0, [this] { emitOrDefer(); });
}

void CornerConfettiView::emitOrDefer()
{
    // The corners and the area given to each piece come from the size, so a zero width or height
    // puts the shower off.
    if (size().isEmpty())
        pendingEmit_ = true;
    else
        emitShower();
}

void CornerConfettiView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (pendingEmit_ && !size().isEmpty()) {
        pendingEmit_ = false;
        emitShower();
    }
}

void CornerConfettiView::emitShower()
{
    if (running_)
        return;
    const QSizeF area = size();
    pieces_.clear();
    pieces_.reserve(static_cast<size_t>(countPerCorner_) * 2);
    // Y grows downwards, so a view of 800 by 600 throws from (0, 600) and (800, 600). The left
    // corner's pieces are drawn from random_ first; another order would change the shower a given
    // random sequence produces.
    for (const QPointF corner : {QPointF(0, area.height()), QPointF(area.width(), area.height())}) {
        for (int i = 0; i < countPerCorner_; ++i)
            pieces_.push_back(drawConfettiPiece(corner, area, colors_, random_));
    }
    running_ = true;
    startTime_ = now();
    startFrames();
    cleanUp_->schedule(Confetti::kCleanUpAfter, [this] { cleanUp(); });
    if (onEmit_) {
        // Called from a copy, and last, so the callback may replace onEmit_ while it runs.
        const auto callback = onEmit_;
        callback();
    }
}

void CornerConfettiView::cleanUp()
{
    running_ = false;
    pieces_.clear();
    // clear() keeps the capacity; this asks for the memory back, as the shower does not repeat.
    pieces_.shrink_to_fit();
    stopFrames();
}

void CornerConfettiView::paintEvent(QPaintEvent*)
{
    if (!running_ || pieces_.empty())
        return;
    const double t = elapsed();
    const double opacity = confettiOpacity(t);
    if (opacity <= 0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setOpacity(opacity);
    for (const ConfettiPiece& piece : pieces_) {
        const QSizeF extent = piece.extent();
        painter.save();
        painter.translate(confettiSampledPosition(piece, t));
        // Rotating after the translation turns the piece about its own centre. QPainter takes
        // degrees, so an angle of pi / 2 becomes 90.
        painter.rotate(confettiRotation(piece, t) * 180 / std::numbers::pi);
        painter.setBrush(piece.color);
        const QRectF shape(QPointF(-extent.width() / 2, -extent.height() / 2), extent);
        if (piece.shape() == ConfettiPiece::Shape::circle)
            painter.drawEllipse(shape);
        else
            painter.drawRect(shape);
        painter.restore();
    }
}

CornerConfettiView* showCornerConfetti(QWidget* host, Scheduler* scheduler, Random* random, AccessibilityPrefs* prefs,
                                       int perCorner, double delay, std::function<void()> onEmit)
{
    auto* confetti = new CornerConfettiView(host, scheduler, random, prefs);
    // Set before show(), because showEvent reads the delay and may call onEmit straight away.
    confetti->setDelay(delay);
    confetti->setParticleCountPerCorner(perCorner);
    confetti->setColors(Confetti::defaultColors());
    confetti->setOnEmit(std::move(onEmit));
    confetti->raise();
    confetti->show();
    return confetti;
}

}  // namespace tavlo
