#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QGraphicsOpacityEffect;
class QPropertyAnimation;

namespace tavlo {

class Scheduler;
class ScheduledItem;

// The pointer behaviour the charts share. A pointer that rests 0.25 s shows
// the card (and the chart's marker) of the point hovered when the delay
// ends, fading in over 0.15 s; while it shows, each move switches to the
// point under the pointer at once, and a move to no point removes it at
// once (the next point waits for a new delay); leaving cancels a pending
// delay and fades the card out over 0.15 s, the chart drawing the last
// point meanwhile (`drawnIndex`). One opacity, the card's effect, drives
// the card and the marker. The delay runs on the given scheduler and is
// cancelled with the machine; a delay that fires clears its own handle.
//
// The chart supplies its rules: the point under an x, the number of points
// now, how to make its card (in whatever host) and place it for a point,
// and its repaint. The card is deleted with the machine. GUI thread.
class ChartHover final : public QObject {
    Q_OBJECT
public:
    static constexpr int kDelayMs = 250;
    static constexpr int kFadeMs = 150;

    struct Rules {
        std::function<std::optional<qsizetype>(double x)> indexAt;
        std::function<qsizetype()> count;
        std::function<QWidget*()> makeCard;
        std::function<void(QWidget& card, qsizetype index)> placeCard;
        std::function<void()> repaint;
    };

    ChartHover(Scheduler& scheduler, Rules rules);
    ~ChartHover() override;

    void pointerMoved(double x);
    void pointerLeft();
    // The chart left the screen: nothing stays up or pending, no fade.
    void reset();
    // Places the card again for the shown point (new data, a resize).
    void replace();

    std::optional<qsizetype> hoveredIndex() const { return hoveredIndex_; }
    std::optional<qsizetype> visibleIndex() const { return visibleIndex_; }
    // The point whose marker is drawn: the shown one, or the one fading out.
    std::optional<qsizetype> drawnIndex() const { return visibleIndex_ ? visibleIndex_ : fadingIndex_; }
    bool delayPending() const;
    QWidget* card() const { return card_.data(); }
    qreal opacity() const;
    QPropertyAnimation* fade() const { return fade_; }

private:
    void delayedShow();
    void setVisibleIndex(std::optional<qsizetype> index, bool fade);
    QWidget& ensureCard();

    Rules rules_;
    std::unique_ptr<ScheduledItem> delay_;
    std::optional<qsizetype> hoveredIndex_;
    std::optional<qsizetype> visibleIndex_;
    std::optional<qsizetype> fadingIndex_;
    QPointer<QWidget> card_;
    QGraphicsOpacityEffect* fadeEffect_ = nullptr;
    QPropertyAnimation* fade_ = nullptr;
};

}  // namespace tavlo
