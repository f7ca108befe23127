#include "app/views/TrackHover.h"

#include <QEvent>
#include <QVariantAnimation>
#include <QWidget>

namespace tavlo {
namespace {

class HoverTracker final : public QObject {
public:
    HoverTracker(QWidget* widget, std::function<void(bool)> isHovered, std::optional<HoverAnimation> animation)
        : QObject(widget), isHovered_(std::move(isHovered)), animation_(std::move(animation))
    {
        if (animation_ && animation_->step) {
            progress_ = new QVariantAnimation(this);
            progress_->setDuration(animation_->durationMs);
            progress_->setEasingCurve(animation_->curve);
            progress_->setStartValue(0.0);
            progress_->setEndValue(0.0);
            connect(progress_, &QVariantAnimation::valueChanged, this,
                    [this](const QVariant& value) { animation_->step(value.toDouble()); });
        }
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
        return false;
    }

private:
    void changed(bool hovered)
    {
        // Enter and HoverEnter both arrive: one change each way.
        if (hovered == hovered_)
            return;
        hovered_ = hovered;
        if (isHovered_)
            isHovered_(hovered);
        if (!progress_)
            return;
        const double from = progress_->currentValue().isValid() ? progress_->currentValue().toDouble() : 0.0;
        progress_->stop();
        progress_->setStartValue(from);
        progress_->setEndValue(hovered ? 1.0 : 0.0);
        progress_->start();
    }

    std::function<void(bool)> isHovered_;
    std::optional<HoverAnimation> animation_;
    QVariantAnimation* progress_ = nullptr;
    bool hovered_ = false;
};

}  // namespace

void trackHover(QWidget* widget, std::function<void(bool hovered)> isHovered, std::optional<HoverAnimation> animation)
{
    if (widget)
        new HoverTracker(widget, std::move(isHovered), std::move(animation));
}

}  // namespace tavlo
