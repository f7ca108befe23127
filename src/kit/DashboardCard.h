#pragma once

#include "kit/KitControl.h"
#include "model/CardInfoContent.h"

#include <QVariantAnimation>
#include <optional>

class QVBoxLayout;

namespace tavlo {

class CardInfoButton;
class OpenState;

// The look of every figure card: a 12 px rounded keyLabel × 0.06 ground
// filling the cell it is given, a hover tint (black on a light theme, white
// on a dark one, 0.07, easing over 0.15 s) and, with `info`, the quiet "i"
// 6 px from the top-trailing corner. Hover moves the "i" from 0.75 to full
// on one 0.12 s ease-in-out. With `info` a click anywhere toggles the
// explanation (a child that takes the press, the "i" among them, keeps it),
// and the card is one Tab stop acting like its "i"; without, taps do
// nothing and it takes no focus. Content goes into `contentLayout()`.
class DashboardCardFrame : public KitControl {
    Q_OBJECT
public:
    static constexpr int kHoverMilliseconds = 120;
    static constexpr int kTintMilliseconds = 150;
    static constexpr qreal kRadius = 12;

    explicit DashboardCardFrame(std::optional<CardInfoContent> info, QWidget* parent = nullptr);

    const std::optional<CardInfoContent>& info() const { return info_; }
    QVBoxLayout* contentLayout() const { return layout_; }
    CardInfoButton* infoButton() const { return infoButton_; }
    OpenState* openState() const { return open_; }
    bool isInfoOpen() const;

    // 0 to 1 along the hover animations.
    qreal hoverProgress() const;
    qreal tintProgress() const;
    // The tint over the ground now (its alpha included).
    QColor tintColor() const;

    QAccessible::Role accessibleRole() const override;
    QString accessibleText() const override;
    QString accessibleHint() const override;

protected:
    void activate() override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void setHovered(bool hovered);
    void placeInfoButton();

    std::optional<CardInfoContent> info_;
    QVBoxLayout* layout_;
    OpenState* open_ = nullptr;
    CardInfoButton* infoButton_ = nullptr;
    QVariantAnimation* hover_;
    QVariantAnimation* tint_;
};

// A card of a content above a footer, 14 apart, 8 above and 10 below, no
// side padding, both centred horizontally.
class DashboardCard final : public DashboardCardFrame {
    Q_OBJECT
public:
    DashboardCard(QWidget* content, QWidget* footer, std::optional<CardInfoContent> info, QWidget* parent = nullptr);
};

}  // namespace tavlo
