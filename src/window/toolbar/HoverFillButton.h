#pragma once

#include <QAbstractButton>

class QPainter;

namespace tavlo {

// A plain toolbar button with the toolbar's hover look: white at 0.08 in a
// rounded rectangle (radius 6) over the whole button, only between the
// pointer's entering and leaving. Subclasses paint their content. GUI thread.
class HoverFillButton : public QAbstractButton {
    Q_OBJECT
public:
    using QAbstractButton::QAbstractButton;

    bool isHovered() const { return hovered_; }

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    // The fill, when hovered.
    void paintHoverFill(QPainter& painter) const;

private:
    bool hovered_ = false;
};

}  // namespace tavlo
