/*
 * Opens popovers from a plain anchor and from a DropdownButton in a live window, and checks when
 * panels are built, how popovers close, where they stand and how they follow a theme change. The
 * builder passed to a button runs on opening, so counters in the lambdas show how often a panel
 * was made, while a signal spy or a dismiss counter shows how often a closing was reported.
 * processEvents() stands between an action and its check so that posted events are delivered
 * first. Positions are compared in global coordinates, as a popover is a window of its own.
 */
#include "KitTestSupport.h"
#include "kit/DropdownButton.h"
#include "kit/SolidPopoverButton.h"

#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace tavlo;

namespace {

// A window with one anchor, away from the screen's edges.
struct AnchorWindow {
    QWidget window;
    QWidget* anchor;

    // Pins font and theme for every test that uses it, which also undoes a preview theme an
    // earlier test left on the shared ThemeManager. The anchor is a bare 80 × 24 widget at (200,
    // 100), with room around it for a popover and for a click beside it.
    AnchorWindow()
    {
        test::pinKitLook();
        window.setGeometry(50, 50, 600, 400);
        anchor = new QWidget(&window);
        anchor->setGeometry(200, 100, 80, 24);
        window.show();
        QApplication::processEvents();
    }
};

// Counts closings: the first argument of openChanged is the new state.
int countFalse(const QSignalSpy& spy)
{
    int count = 0;
    for (const auto& args : spy)
        count += !args.at(0).toBool();
    return count;
}

}  // namespace

TEST(PopoverAnchor, ShouldResizeOnlyForRealSizesThatDifferByMoreThanHalfAPixel)
{
    struct Case {
        QSizeF current, reported;
        bool resize;
    };
    // A reported size counts when both sides exceed 1, and a change on either side is then enough:
    // 100 to 100.5 is exactly half a pixel and ignored, 100.51 is taken. A report of 1 × 200 is
    // refused although it differs by far.
    const QSizeF c(100, 100);
    for (const Case& k : {Case{c, {1, 200}, false}, Case{c, {200, 1}, false}, Case{{0, 0}, {1.01, 1.01}, true},
                          Case{c, {100.5, 100}, false}, Case{c, {100, 99.5}, false}, Case{c, {100.51, 100}, true},
                          Case{c, {100, 99.49}, true}, Case{c, {100, 100}, false}}) {
        SCOPED_TRACE(testing::Message() << k.reported.width() << " x " << k.reported.height());
        EXPECT_EQ(SolidPopoverButton::shouldResize(k.current, k.reported), k.resize);
    }
}

TEST(PopoverAnchor, EachOpeningBuildsOneFreshPanel)
{
    AnchorWindow w;
    int built = 0;
    SolidPopoverButton popover(w.anchor, ArrowEdge::bottom, true, [&] {
        ++built;
        return new QLabel(QStringLiteral("panel"));
    });
    popover.setOpen(true);
    QWidget* first = popover.popover()->content();
    popover.setOpen(true);  // already open: no second popup
    EXPECT_EQ(built, 1);
    // The popover window hangs under the anchor, so counting the anchor's children would reveal a
    // second one.
    EXPECT_EQ(w.anchor->findChildren<PopoverWindow*>().size(), 1);
    popover.setOpen(false);
    QApplication::processEvents();
    popover.setOpen(true);
    EXPECT_EQ(built, 2);
    EXPECT_NE(popover.popover()->content(), first);
    popover.setOpen(false);
}

TEST(PopoverAnchor, EveryWayOfClosingWritesFalseOnce)
{
    enum class Way { caller, outsideClick, escape, anchorHidden, anchorDestroyed };
    // The trace shows the enumerator's number, so 2 in a failure message means `escape`.
    for (Way way : {Way::caller, Way::outsideClick, Way::escape, Way::anchorHidden, Way::anchorDestroyed}) {
        SCOPED_TRACE(static_cast<int>(way));
        AnchorWindow w;
        SolidPopoverButton popover(w.anchor, ArrowEdge::bottom, true, [] { return new QLabel(QStringLiteral("x")); });
        QSignalSpy changes(&popover, &SolidPopoverButton::openChanged);
        popover.setOpen(true);
        ASSERT_TRUE(popover.popover() && popover.popover()->isVisible());
        switch (way) {
        case Way::caller:
            popover.setOpen(false);
            // The second call finds the popover closed and must stay silent.
            popover.setOpen(false);
            break;
        case Way::outsideClick:
            // Through the window system: Qt's popup handling sees it.
            QTest::mouseClick(w.window.windowHandle(), Qt::LeftButton, {}, QPoint(550, 350));
            break;
        case Way::escape:
            QTest::keyClick(popover.popover(), Qt::Key_Escape);
            break;
        case Way::anchorHidden:
            w.anchor->hide();
            break;
        case Way::anchorDestroyed:
            // The button stands on the stack and must outlive its anchor, as it is still asked for
            // its state below. Deleting a child takes it out of the window's children, so the
            // window does not delete it again.
            delete w.anchor;
            break;
        }
        QApplication::processEvents();
        EXPECT_FALSE(popover.isOpen());
        EXPECT_EQ(countFalse(changes), 1);
        EXPECT_EQ(changes.size(), 2);
        EXPECT_TRUE(w.window.findChildren<PopoverWindow*>().isEmpty() || !popover.popover());
    }
}

TEST(PopoverAnchor, ThemeChangeRepaintsTheOpenPopoverInItsNewBackground)
{
    AnchorWindow w;
    SolidPopoverButton popover(w.anchor, ArrowEdge::bottom, true, [] {
        auto* panel = new QWidget;
        panel->setFixedSize(120, 80);
        return panel;
    });
    popover.setOpen(true);
    PopoverWindow* window = popover.popover();
    QApplication::processEvents();
    EXPECT_FALSE(window->opensLight());

    struct PaintCounter : QObject {
        int paints = 0;
        bool eventFilter(QObject*, QEvent* event) override
        {
            // The comparison adds 1 for a paint event and 0 otherwise. Returning false passes the
            // event on, so the popover still paints.
            paints += event->type() == QEvent::Paint;
            return false;
        }
    } counter;
    // Installed after the opening's events have run, so that the count belongs to the theme
    // change.
    window->installEventFilter(&counter);
    ThemeManager::shared().setPreviewThemeId(ThemeId::latte);
    QApplication::processEvents();
    EXPECT_GT(counter.paints, 0);
    // The panel is a bare widget without children, so the pixel in the middle shows the popover's
    // own background.
    const QImage image = window->grab().toImage();
    EXPECT_EQ(image.pixelColor(image.width() / 2, image.height() / 2).rgb(),
              ThemeId(ThemeId::latte).colors().popoverBackground.rgb());
    // The light or dark look stays the one it opened with.
    EXPECT_FALSE(window->opensLight());
    popover.setOpen(false);
}

TEST(PopoverAnchor, ArrowTipOnTheDropdownButtonsEdgeCentre)
{
    for (ArrowEdge edge : {ArrowEdge::bottom, ArrowEdge::top}) {
        SCOPED_TRACE(edge == ArrowEdge::bottom ? "bottom" : "top");
        AnchorWindow w;
        auto* button = new DropdownButton(
            symbol("map"), QStringLiteral("English"), edge, edge == ArrowEdge::top, std::nullopt,
            [](auto) { return new QLabel(QStringLiteral("panel")); }, &w.window);
        button->move(250, 200);
        button->resize(button->sizeHint());
        button->show();
        QApplication::processEvents();
        button->setOpen(true);
        ASSERT_TRUE(button->popoverButton()->popover());
        // The tip should touch the middle of the button's lower or upper edge; one pixel is
        // allowed for rounding.
        const QPoint expected =
            button->mapToGlobal(QPoint(button->width() / 2, edge == ArrowEdge::bottom ? button->height() : 0));
        const QPoint tip = button->popoverButton()->popover()->arrowTip();
        EXPECT_LE(std::abs(tip.x() - expected.x()), 1);
        EXPECT_LE(std::abs(tip.y() - expected.y()), 1);
        const QRect body = button->popoverButton()->popover()->geometry();
        if (edge == ArrowEdge::bottom)
            EXPECT_GE(body.top(), expected.y() - 1);
        else
            EXPECT_LE(body.bottom(), expected.y() + 1);
        button->setOpen(false);
    }
}

TEST(PopoverAnchor, ATallPanelIsClampedToTheScreenAndScrolls)
{
    AnchorWindow w;
    SolidPopoverButton popover(w.anchor, ArrowEdge::bottom, true, [] {
        auto* panel = new QWidget;
        panel->setMinimumSize(200, 3000);
        return panel;
    });
    popover.setOpen(true);
    PopoverWindow* window = popover.popover();
    QApplication::processEvents();
    const QRect available = w.anchor->screen()->availableGeometry();
    EXPECT_TRUE(available.contains(window->geometry())) << window->geometry().height();
    // The window gives way, not the panel: a scroll bar maximum above 0 means part of the panel
    // lies outside the view.
    EXPECT_LT(window->height(), 3000);
    EXPECT_GT(window->scrollArea()->verticalScrollBar()->maximum(), 0);
    popover.setOpen(false);
}

TEST(DropdownButton, AClickOnTheOpenButtonClosesItWithOneDismiss)
{
    AnchorWindow w;
    int dismissed = 0;
    int built = 0;
    auto* button = new DropdownButton(
        symbol("map"), QStringLiteral("English"), ArrowEdge::bottom, false, std::nullopt,
        [&](auto) {
            ++built;
            return new QLabel(QStringLiteral("panel"));
        },
        &w.window);
    button->setOnDismiss([&] { ++dismissed; });
    button->move(20, 20);
    button->resize(button->sizeHint());
    button->show();
    QApplication::processEvents();
    EXPECT_EQ(dismissed, 0);  // the first show is no change

    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(button->isOpen());
    // Later than a double click would be.
    QTest::mouseClick(w.window.windowHandle(), Qt::LeftButton, {}, button->geometry().center(), 1000);
    QApplication::processEvents();
    EXPECT_FALSE(button->isOpen());
    EXPECT_EQ(dismissed, 1);
    // The closing click landed on the button itself. Sent through the window handle, it passes
    // Qt's popup handling first; a second build would mean the same press had opened the popover
    // again.
    EXPECT_EQ(built, 1);
}

TEST(DropdownButton, ThePanelsCloseActionClosesAndDismisses)
{
    AnchorWindow w;
    int dismissed = 0;
    // Filled when the builder runs. Calling it from the test stands for a panel that closes its
    // own popover.
    std::function<void()> close;
    auto* button = new DropdownButton(
        symbol("map"), QStringLiteral("English"), ArrowEdge::bottom, false, std::nullopt,
        [&](std::function<void()> action) {
            close = action;
            return new QLabel(QStringLiteral("panel"));
        },
        &w.window);
    button->setOnDismiss([&] { ++dismissed; });
    button->show();
    button->setOpen(true);
    ASSERT_TRUE(close);
    close();
    QApplication::processEvents();
    EXPECT_FALSE(button->isOpen());
    EXPECT_EQ(dismissed, 1);
}

// An "i" low on the screen (the library's Cleanup): its card opens above,
// whole, rather than as a sliver below or past the screen's edge.
TEST(PopoverAnchor, APanelWithoutRoomBelowOpensWholeAboveItsAnchor)
{
    AnchorWindow w;
    const QRect available = w.anchor->screen()->availableGeometry();
    // The window ends 20 px above the screen's usable bottom and the anchor 10 px above the
    // window's, so about 30 px are left below the anchor.
    w.window.move(w.window.x(), available.bottom() - w.window.height() - 20);
    w.anchor->move(w.anchor->x(), w.window.height() - w.anchor->height() - 10);
    QApplication::processEvents();
    const QRect anchor(w.anchor->mapToGlobal(QPoint(0, 0)), w.anchor->size());
    // Preconditions on the screen: less than the body's 250 px below, and enough above for body
    // and arrow. On a smaller screen the test stops here rather than reporting a wrong place.
    ASSERT_LT(available.bottom() - anchor.bottom(), 250);
    ASSERT_GT(anchor.top() - available.top(), 300);
    SolidPopoverButton popover(w.anchor, ArrowEdge::bottom, false, [] {
        // A panel that knows its size, as the explanation's body does.
        auto* panel = new QWidget;
        auto* column = new QVBoxLayout(panel);
        column->setContentsMargins(0, 0, 0, 0);
        auto* body = new QWidget;
        body->setFixedSize(200, 250);
        column->addWidget(body);
        return panel;
    });
    popover.setOpen(true);
    PopoverWindow* window = popover.popover();
    ASSERT_TRUE(window);
    QApplication::processEvents();
    EXPECT_TRUE(available.contains(window->geometry())) << window->geometry().y() << "+" << window->height();
    EXPECT_GE(window->height(), 250 + PopoverWindow::kArrowHeight);
    EXPECT_LE(window->geometry().bottom(), anchor.top());
    // QRect::center() rounds down: for an anchor 80 px wide it gives left + 39, so adding 1 leads
    // to left + 40, half the width.
    EXPECT_EQ(window->arrowTip(), QPoint(anchor.center().x() + 1, anchor.top()));
    popover.setOpen(false);

    // With the room below, it stays below.
    w.window.move(w.window.x(), available.top() + 20);
    w.anchor->move(w.anchor->x(), 10);
    QApplication::processEvents();
    popover.setOpen(true);
    ASSERT_TRUE(popover.popover());
    // The same button is opened twice, so the side has to be chosen anew at each opening, not kept
    // from the last.
    EXPECT_EQ(popover.popover()->edge(), ArrowEdge::bottom);
    EXPECT_GE(popover.popover()->geometry().top(), w.anchor->mapToGlobal(QPoint(0, w.anchor->height())).y());
    popover.setOpen(false);
}
