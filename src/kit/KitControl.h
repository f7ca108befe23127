#pragma once

#include "kit/KitAccessibility.h"

#include <QWidget>

namespace tavlo {

// What the kit's buttons share: Tab focus only (a click never takes the
// keys), hover tracking, a click that counts only when press and release
// both land on the control (a press that closed a popup never arrives, so
// its release does nothing), Space, Return and Enter acting like a click,
// and a repaint when focus comes or goes (the focus ring).
class KitControl : public QWidget, public AccessibleControl {
    Q_OBJECT
public:
    explicit KitControl(QWidget* parent = nullptr);

    virtual bool isHovered() const { return hovered_; }

    bool accessiblePress() override;

protected:
    // The control's action: a click, Space, Return or Enter.
    virtual void activate() = 0;
    // A key of the control's own before the shared ones; true when taken.
    virtual bool handleKey(QKeyEvent* event);

    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    bool hovered_ = false;
    bool pressed_ = false;
};

}  // namespace tavlo
