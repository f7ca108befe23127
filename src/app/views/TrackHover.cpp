/*
 * Reduces Qt's overlapping enter and leave events on a widget to single state changes. The tracker
 * is an event filter and a child of the widget, which therefore deletes it. On a change the
 * callback hears the new state first, then the tween starts and feeds its values to the animation
 * step.
 */
#include "app/views/TrackHover.h"

#include <QEvent>
#include <QWidget>

namespace tavlo {
namespace {

class HoverTracker final : public QObject {
public:
    HoverTracker(QWidget* widget, std::function<void(bool)> isHovered, std::optional<HoverAnimation> animation)
        : QObject(widget), isHovered_(std::move(isHovered)), animation_(std::move(animation))
    {
        // Without this attribute Qt sends the widget no HoverEnter or HoverLeave.
        widget->setAttribute(Qt::WA_Hover);
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Enter || event->type() == QEvent::HoverEnter)
            changed(true);
        else if (event->type() == QEvent::Leave || event->type() == QEvent::HoverLeave)
            changed(false);
        // Only observes; the widget still gets its events.
        return false;
    }

private:
    void changed(bool hovered)
    {
        // Enter and HoverEnter both arrive: one change each way.
        if (hovered == hovered_)
            return;
        // Stored before the callback runs, so a repeated event arriving during it is ignored.
        hovered_ = hovered;
        if (isHovered_)
            isHovered_(hovered);
        if (!animation_ || !animation_->step)
            return;
        progress_.moveTo(hovered ? 1.0 : 0.0, animation_->motion, [this] { animation_->step(progress_.value()); });
        // A move without animation has no frames.
        if (!progress_.isAnimating())
            animation_->step(progress_.value());
    }

    std::function<void(bool)> isHovered_;
    std::optional<HoverAnimation> animation_;
    Tween progress_;
    // A leave that comes before any enter therefore reports nothing.
    bool hovered_ = false;
};

}  // namespace

void trackHover(QWidget* widget, std::function<void(bool hovered)> isHovered, std::optional<HoverAnimation> animation)
{
    if (widget)
        new HoverTracker(widget, std::move(isHovered), std::move(animation));
}

}  // namespace tavlo
