#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <functional>

class QWidget;

namespace tavlo::kit {

// Tells its anchor's owner when the anchor moves on screen while the
// pointer may stand still: a move of the anchor or of any widget above it
// (a page scrolled under the pointer moves its content widget), up to and
// including the window. A hover card tied to the pointer's place goes then.
// Follows the anchor to a new parent. Lives and dies with the anchor; GUI
// thread.
class AnchorMoveWatch final : public QObject {
public:
    AnchorMoveWatch(QWidget* anchor, std::function<void()> onMoved);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watchAncestors();

    QWidget* anchor_;
    std::function<void()> onMoved_;
    QList<QPointer<QWidget>> watched_;
};

}  // namespace tavlo::kit
