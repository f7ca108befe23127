/*
 * Turns pointer positions into one visible index and keeps the card, its opacity effect and the
 * fade in step with it. Pointer events write hoveredIndex_; the delay and later moves hand that
 * value to setVisibleIndex, the one place that changes visibleIndex_, drives the fade and asks for
 * a repaint. Card, effect and animation are made together when an index is first shown, and the
 * card owns the other two.
 */
#include "kit/ChartHover.h"

#include "kit/Easing.h"
#include "platform/Scheduler.h"

#include <QGraphicsOpacityEffect>
#include <QPropertyAnimation>

namespace tavlo {

ChartHover::ChartHover(Scheduler& scheduler, Rules rules)
    : rules_(std::move(rules)), delay_(std::make_unique<ScheduledItem>(scheduler))
{
}

ChartHover::~ChartHover()
{
    delay_.reset();
    // The card lives in a host that may outlive the chart.
    delete card_.data();
}

bool ChartHover::delayPending() const
{
    return delay_->isPending();
}

qreal ChartHover::opacity() const
{
    // The card owns the effect, so card_, which clears itself when a host deletes the card, must
    // be checked before fadeEffect_ is followed.
    return fadeEffect_ && card_ ? fadeEffect_->opacity() : 1.0;
}

void ChartHover::pointerMoved(double x)
{
    hoveredIndex_ = rules_.indexAt(x);
    if (!visibleIndex_) {
        // Further moves update hoveredIndex_ without restarting the delay: moves at 0, 100 and 200
        // ms still show the card at 250 ms, for the last point.
        if (!delay_->isPending())
            delay_->schedule(kDelayMs / 1000.0, [this] { delayedShow(); });
        return;
    }
    if (hoveredIndex_ != visibleIndex_)
        setVisibleIndex(hoveredIndex_, false);
}

void ChartHover::pointerLeft()
{
    delay_->cancel();
    hoveredIndex_.reset();
    setVisibleIndex(std::nullopt, true);
}

void ChartHover::reset()
{
    delay_->cancel();
    hoveredIndex_.reset();
    setVisibleIndex(std::nullopt, false);
}

void ChartHover::replace()
{
    if (visibleIndex_ && card_)
        rules_.placeCard(*card_, *visibleIndex_);
}

void ChartHover::delayedShow()
{
    // A cancelled delay never runs: the handle took it back. This one has
    // fired, so its handle is clear already.
    setVisibleIndex(hoveredIndex_, true);
}

QWidget& ChartHover::ensureCard()
{
    if (!card_) {
        card_ = rules_.makeCard();
        card_->setAttribute(Qt::WA_TransparentForMouseEvents);
        fadeEffect_ = new QGraphicsOpacityEffect(card_);
        fadeEffect_->setOpacity(1);
        card_->setGraphicsEffect(fadeEffect_);
        fade_ = new QPropertyAnimation(fadeEffect_, "opacity", card_);
        fade_->setDuration(kFadeMs);
        fade_->setEasingCurve(easeOutCurve());
        connect(fade_, &QVariantAnimation::valueChanged, this, [this] { rules_.repaint(); });
        connect(fade_, &QAbstractAnimation::finished, this, [this] {
            // One animation serves both directions, so the end of a fade-in must leave the card
            // up.
            if (!visibleIndex_ && card_) {
                card_->hide();
                fadingIndex_.reset();
                rules_.repaint();
            }
        });
        card_->hide();
    }
    return *card_;
}

void ChartHover::setVisibleIndex(std::optional<qsizetype> index, bool fade)
{
    // The data may have shrunk since the index was taken: with 5 points, index 5 counts as none.
    if (index && (*index < 0 || *index >= rules_.count()))
        index.reset();
    const std::optional<qsizetype> previous = visibleIndex_;
    visibleIndex_ = index;
    if (index) {
        fadingIndex_.reset();
        QWidget& card = ensureCard();
        rules_.placeCard(card, *index);
        if (fade && !previous) {
            fade_->stop();
            fade_->setStartValue(0.0);
            fade_->setEndValue(1.0);
            fadeEffect_->setOpacity(0);
            fade_->start();
        } else if (!fade) {
            fade_->stop();
            fadeEffect_->setOpacity(1);
        }
        card.show();
        card.raise();
    } else if (card_) {
        // A second leave finds previous empty and takes neither branch, so a running fade-out goes
        // on to its end.
        if (fade && previous) {
            // Drawn on while it fades out.
            fadingIndex_ = previous;
            fade_->stop();
            // Leaving midway through the fade-in, at 0.4 say, fades from 0.4 instead of jumping to
            // 1 first.
            fade_->setStartValue(fadeEffect_->opacity());
            fade_->setEndValue(0.0);
            fade_->start();
        } else if (!fade) {
            fade_->stop();
            fadingIndex_.reset();
            card_->hide();
        }
    }
    rules_.repaint();
}

}  // namespace tavlo
