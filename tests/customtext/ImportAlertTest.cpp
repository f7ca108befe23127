// The library's alerts after an import: they open over the window and
// return at once, so an import's completion never runs an event loop of
// its own (inside which another completion could run).
#include "customtext/views/CustomTextManagerView.h"
#include "support/WorkClock.h"

#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace tavlo;

namespace {

QMessageBox* openBox()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible())
            return box;
    }
    return nullptr;
}

}  // namespace

TEST(ImportAlertNoNestedLoop, TheAlertOpensOverTheWindowAndReturnsAtOnce)
{
    QWidget window;
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, test::busyBoundMs(std::chrono::seconds(5))));
    const CustomTextManagerView::Desktop desktop = CustomTextManagerView::Desktop::standard();
    using Style = CustomTextManagerView::Desktop::Style;
    for (const Style style : {Style::warning, Style::informational}) {
        bool returned = false;
        bool ranInside = false;
        bool dismissed = false;
        // Whatever the event loop runs next; inside a nested loop it would
        // run before the alert returned.
        QTimer::singleShot(0, [&] {
            ranInside = !returned;
            if (QMessageBox* box = openBox())
                box->reject();
        });
        desktop.showAlert({style, QStringLiteral("Couldn’t Import"), QStringLiteral("The file is damaged.")},
                          [&] { dismissed = true; });
        returned = true;
        QMessageBox* box = openBox();
        ASSERT_NE(box, nullptr) << "the alert is still up when the call returns";
        EXPECT_EQ(box->windowModality(), Qt::WindowModal);
        EXPECT_EQ(box->parentWidget(), &window);
        EXPECT_EQ(box->text(), QStringLiteral("Couldn’t Import"));
        EXPECT_EQ(box->informativeText(), QStringLiteral("The file is damaged."));
        QCoreApplication::processEvents();
        EXPECT_FALSE(ranInside);
        EXPECT_TRUE(dismissed);
        EXPECT_EQ(openBox(), nullptr) << "its answer closes it";
    }
}
