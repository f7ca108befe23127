// The drag strip of frameless windows (the first-launch tour).
#include "kit/WindowDragHandle.h"

#include <QMouseEvent>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

namespace tavlo {
namespace {

TEST(WindowChrome, DragHandleAsksItsWindowToMove)
{
    QWidget window;
    QList<QWindow*> asked;
    auto* handle = new WindowDragHandle(&window, [&](QWindow* w) {
        asked << w;
        return true;
    });
    handle->resize(40, 20);
    // Without a native window the press goes on.
    QMouseEvent early(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(handle, &early);
    EXPECT_TRUE(asked.isEmpty());
    window.show();
    QTest::mousePress(handle, Qt::RightButton, {}, QPoint(5, 5));
    EXPECT_TRUE(asked.isEmpty());
    QTest::mousePress(handle, Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked.first(), window.windowHandle());
}

}  // namespace
}  // namespace tavlo
