#pragma once

#include <QWidget>
#include <functional>

class QWindow;

namespace tavlo {

// Pressing the left button on it and dragging moves its window, title bar or
// not (the window system does the move). Without a native window the press
// is ignored.
class WindowDragHandle final : public QWidget {
    Q_OBJECT
public:
    // Asks the window system to move `window` with the pointer.
    using StartMove = std::function<bool(QWindow* window)>;

    explicit WindowDragHandle(QWidget* parent = nullptr, StartMove startMove = {});

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    StartMove startMove_;
};

}  // namespace tavlo
