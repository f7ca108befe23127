#pragma once

#include "kit/KitAccessibility.h"

#include <QWidget>

class QVariantAnimation;

namespace tavlo {

// The step dots: one capsule per step, 6 apart; the current one 18 × 6 in
// learnAccent, the others 6 × 6 in dashboardLabelFaint. A change of the
// current step moves size and colour over 0.25 s ease-in-out, at once under
// reduce motion. One accessible element, "Step N of M". GUI thread.
class OnboardingPageIndicator final : public QWidget, public AccessibleControl {
    Q_OBJECT
public:
    // A negative count counts as 0.
    OnboardingPageIndicator(int pageCount, int currentIndex, QWidget* parent = nullptr);

    int pageCount() const { return pageCount_; }
    // A negative count counts as 0.
    void setPageCount(int count);
    int currentIndex() const { return currentIndex_; }
    void setCurrentIndex(int index);

    // The width capsule `index` is drawn at now.
    qreal capsuleWidth(int index) const;
    // How far a change of step has come, 0…1 (1 at rest).
    qreal progress() const { return progress_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    QAccessible::Role accessibleRole() const override { return QAccessible::StaticText; }
    QString accessibleText() const override;
    bool accessibleLeaf() const override { return true; }

    static constexpr qreal kDot = 6;
    static constexpr qreal kCurrentWidth = 18;
    static constexpr qreal kSpacing = 6;
    static constexpr int kDurationMs = 250;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int pageCount_;
    int currentIndex_;
    int previousIndex_;
    qreal progress_ = 1;
    QVariantAnimation* animation_ = nullptr;
};

}  // namespace tavlo
