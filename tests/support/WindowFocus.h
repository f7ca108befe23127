#pragma once

#include "support/WorkClock.h"
#include <QApplication>
#include <QCoreApplication>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace tavlo::test {

// Shows the window if needed, brings it to the front and gives it the focus.
inline void focusWindow(QWidget& window)
{
    if (!window.isVisible())
        window.show();
    window.activateWindow();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, busyBoundMs(std::chrono::seconds(5))));
    QCoreApplication::processEvents();
}

}  // namespace tavlo::test
