#pragma once

#include "kit/KitAccessibility.h"

#include <QAbstractButton>

class QVariantAnimation;

namespace tavlo {

// A hint at the top or the bottom edge of the stage list: a chevron
// (12 px bold, textUntyped at 0.8) over a fade from popoverBackground to
// nothing towards the list's middle, 5 from the edge and 16 towards the
// middle. setShown fades it in or out (0.18 s, ease-in-out); a hidden hint
// lets the pointer through to the row beneath at once, a shown one takes
// clicks over its whole rectangle. The chevron moves by chevronOffset (the
// picker's bob) without moving the rectangle. One accessibility element, a
// button. GUI thread.
class StageScrollHint final : public QAbstractButton, public AccessibleControl {
    Q_OBJECT
public:
    enum class Edge { top, bottom };

    explicit StageScrollHint(Edge edge, QWidget* parent = nullptr);

    Edge edge() const { return edge_; }
    bool isShown() const { return shown_; }
    // Animated: the 0.18 s fade; otherwise at once.
    void setShown(bool shown, bool animated = true);
    qreal opacity() const { return opacity_; }
    qreal chevronOffset() const { return chevronOffset_; }
    void setChevronOffset(qreal offset);

    QSize sizeHint() const override;

    QAccessible::Role accessibleRole() const override { return QAccessible::Button; }
    QString accessibleText() const override;
    bool accessiblePress() override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void setOpacity(qreal opacity);

    Edge edge_;
    bool shown_ = false;
    qreal opacity_ = 0;
    qreal chevronOffset_ = 0;
    QVariantAnimation* fade_;
};

}  // namespace tavlo
