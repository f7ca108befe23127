#pragma once

#include "kit/CelebrationMath.h"
#include "kit/KitAccessibility.h"
#include "kit/Spring.h"

#include <QColor>
#include <QTimer>
#include <QWidget>
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>

class QPainter;

namespace tavlo {

class AccessibilityPrefs;
class Scheduler;
class ScheduledItem;

// A rating of 0 to 5 in half steps as five stars: full at stars ≥ i, half at
// i − 0.5 ≤ stars < i, lit ones in starColor of the whole rating. With
// animateOnAppear it reveals the stars one by one at every showEvent
// (revealSchedule), calling onStarFill for each lit star and then
// onAnimationComplete; a hide stops it before the next pop, but a lit star
// whose pop has begun is still reported. A change of shakeAmount to a non-zero
// value while shown pulses the stars, with no callbacks. Under reduce motion
// nothing moves and the reveal reports the whole stars at once. A view made
// larger than its size hint (room for the pulse) draws the row centred.
// Destroying the view cancels everything without a callback. One
// accessibility element. GUI thread.
class StarRatingView final : public QWidget, public AccessibleControl {
    Q_OBJECT
public:
    StarRatingView(double stars, qreal size, qreal spacing, QWidget* parent = nullptr, Scheduler* scheduler = nullptr,
                   AccessibilityPrefs* prefs = nullptr);
    ~StarRatingView() override;

    double stars() const { return stars_; }
    void setStars(double stars);
    void setEmptyColor(const QColor& color, double opacity);
    double shakeAmount() const { return shakeAmount_; }
    void setShakeAmount(double amount);
    bool animateOnAppear() const { return animateOnAppear_; }
    // Set before the view is first shown.
    void setAnimateOnAppear(bool animate)
    {
        animateOnAppear_ = animate;
        revealPending_ = animate;
    }
    void setOnStarFill(std::function<void(int star, bool isHalf)> callback) { onStarFill_ = std::move(callback); }
    void setOnAnimationComplete(std::function<void()> callback) { onAnimationComplete_ = std::move(callback); }

    // The scale star i (1 to 5) is drawn at now.
    double scale(int star) const;
    // The symbol of star i for a rating: "star.fill" at stars ≥ i,
    // "star.leadinghalf.filled" from i − 0.5, else "star".
    static QString symbolName(double stars, int star);
    // The rating drawn without a widget (history rows): the box of sizeFor
    // with its top-left corner at `topLeft`; star i drawn at scales[i − 1].
    // Lit stars take the rating's colour, empty ones `emptyColor` at
    // `emptyOpacity` (starDim of the theme when invalid).
    static void paint(QPainter& painter, QPointF topLeft, double stars, qreal size, qreal spacing, double emptyOpacity,
                      QColor emptyColor, const std::array<double, 5>& scales = {1, 1, 1, 1, 1});
    static QSize sizeFor(qreal size, qreal spacing);
    // True while a spring of any star still moves.
    bool isMoving() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    QAccessible::Role accessibleRole() const override { return QAccessible::StaticText; }
    QString accessibleText() const override;
    // The label for a rating: "3.5 of 5 stars", "4 of 5 stars", "No rating".
    static QString accessibleLabel(double stars);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // A star's scale moving on a spring from `from` to `to`, let go at `start`.
    struct ScaleMove {
        double from;
        double to;
        double start;
        Spring spring;
    };

    void startReveal();
    void runSteps();
    void runStep(const RevealStep& step);
    void pulseStar(int star);
    void setScale(int star, double from, double to, Spring spring);
    void keepRepainting();
    double now() const;

    double stars_;
    qreal size_;
    qreal spacing_;
    QColor emptyColor_;
    double emptyOpacity_ = 0.25;
    double shakeAmount_ = 0;
    bool animateOnAppear_ = false;
    bool revealPending_ = false;
    std::function<void(int, bool)> onStarFill_;
    std::function<void()> onAnimationComplete_;
    Scheduler& scheduler_;
    AccessibilityPrefs& prefs_;
    std::map<int, ScaleMove> scales_;
    std::vector<RevealStep> steps_;
    size_t nextStep_ = 0;
    double revealStart_ = 0;
    std::unique_ptr<ScheduledItem> reveal_;
    std::unique_ptr<ScheduledItem> pulse_;
    QTimer frames_;
};

}  // namespace tavlo
