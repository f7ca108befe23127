// The standard windows' empty state in a column narrower than its texts.
#include "KitTestSupport.h"
#include "kit/ContentUnavailableView.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <gtest/gtest.h>

namespace tavlo {

// The library sidebar's "No Results" stood cut at the column's edge: the
// texts wrap to the column instead, every line shown.
TEST(ContentUnavailableWraps, NoResultsTextsStayInsideANarrowColumn)
{
    test::pinKitLook();
    for (int columnWidth : {180, 240, 600}) {
        SCOPED_TRACE(columnWidth);
        // A column of a window, its width set by the window (a splitter's
        // pane), not by what it holds.
        QWidget window;
        window.resize(800, 500);
        auto* column = new QWidget(&window);
        column->setGeometry(0, 0, columnWidth, 500);
        auto* grid = new QGridLayout(column);
        auto* view = ContentUnavailableView::search(QStringLiteral("a rather long query typed in"), column);
        grid->addWidget(view, 0, 0);
        window.show();
        for (int pass = 0; pass < 3; ++pass)
            QCoreApplication::processEvents();
        ASSERT_EQ(column->width(), columnWidth);
        const QRect inside(QPoint(0, 0), column->size());
        int texts = 0;
        for (QLabel* label : view->findChildren<QLabel*>()) {
            if (!label->isVisible())
                continue;
            ++texts;
            SCOPED_TRACE(label->text().toStdString());
            EXPECT_TRUE(inside.contains(QRect(label->mapTo(column, QPoint(0, 0)), label->size())));
            EXPECT_GE(label->height(), label->heightForWidth(label->width()));
        }
        EXPECT_EQ(texts, 2);
    }
}

}  // namespace tavlo
