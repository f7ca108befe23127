/*
 * Puts a row of kit controls beside a line edit in a live window and drives them with synthetic
 * clicks and keys, to pin where the focus goes and what assistive technologies are told. Each test
 * builds its own KitWindow, which ends its set-up with the keys on the line edit. From there a key
 * goes to whatever widget holds the application's focus, so one test can walk into an open popover
 * and back. A menu row reports its choice through `picked` and then closes the popover it sits in.
 */
#include "KitTestSupport.h"
#include "kit/DropdownButton.h"
#include "kit/FilterMenuButton.h"
#include "kit/KeyboardHintButton.h"
#include "kit/PillToggle.h"
#include "kit/PopoverMenuItem.h"
#include "kit/PopoverSlider.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace tavlo;

namespace {

// A typing view stand-in that holds the keys, and a row of kit controls.
struct KitWindow {
    QWidget window;
    QLineEdit* typing;
    DropdownButton* dropdown;
    FilterMenuButton* filter;
    PillToggle* toggle;
    KeyboardHintButton* hint;
    PopoverSlider* slider;
    DropdownSectionHeader* header;
    QMenu menu;
    // Name of the row last activated. It keeps its value when a popover closes without a choice,
    // which is how the Escape case is told from a pick.
    QString picked;

    // Qt's default tab chain follows the order in which children are created, so the order of the
    // `new` lines, not the layout, makes Tab go from typing to dropdown, filter and toggle.
    // Reordering them breaks the Tab test.
    KitWindow()
    {
        test::pinKitLook();
        auto* layout = new QHBoxLayout(&window);
        typing = new QLineEdit(&window);
        dropdown = new DropdownButton(
            symbol("map"), QStringLiteral("English"), ArrowEdge::bottom, false, std::nullopt,
            [this](std::function<void()> close) {
                auto* panel = new QWidget;
                auto* column = new QVBoxLayout(panel);
                for (const QString& name :
                     {QStringLiteral("English"), QStringLiteral("German"), QStringLiteral("Spanish")}) {
                    // The row's action runs after the builder has returned, so it keeps its own
                    // copies of `name` and `close`.
                    auto* row = new PopoverMenuItem(name, [this, name, close] {
                        picked = name;
                        close();
                    });
                    // The tests recognise the focused row by this object name.
                    row->setObjectName(name);
                    column->addWidget(row);
                }
                return panel;
            },
            &window);
        menu.addAction(QStringLiteral("All"));
        filter = new FilterMenuButton(QStringLiteral("All modes"), &menu, &window);
        toggle = new PillToggle(QStringLiteral("Numbers"), QColor(Qt::blue), QSize(28, 16), &window);
        hint = new KeyboardHintButton(symbol("return"), QStringLiteral("Return"), QStringLiteral("continue"), 1, {},
                                      &window);
        slider = new PopoverSlider(0, 1, std::nullopt, QColor(Qt::blue), 15, 4, &window);
        header = new DropdownSectionHeader(QStringLiteral("WORD SET"), true, &window);
        for (QWidget* w : std::initializer_list<QWidget*>{typing, dropdown, filter, toggle, hint, slider, header})
            layout->addWidget(w);
        window.resize(900, 80);
        window.show();
        // QApplication::focusWidget() answers for the active window, so the window is activated
        // before the line edit is given the focus.
        QApplication::setActiveWindow(&window);
        typing->setFocus();
        QApplication::processEvents();
    }

    // Looks up the focus anew for each key, since the key before may have opened or closed a
    // popover. The ASSERT returns from this helper, not from the calling test, which goes on with
    // the failure recorded.
    void key(Qt::Key key)
    {
        QWidget* target = QApplication::focusWidget();
        ASSERT_TRUE(target);
        QTest::keyClick(target, key);
        QApplication::processEvents();
    }
};

}  // namespace

TEST(KitKeyboard, AClickTakesNoFocusFromTheTypingView)
{
    KitWindow w;
    ASSERT_EQ(QApplication::focusWidget(), w.typing);
    for (QWidget* control : std::initializer_list<QWidget*>{w.toggle, w.hint, w.slider, w.header}) {
        QTest::mouseClick(control, Qt::LeftButton, {}, QPoint(control->width() / 2, control->height() / 2));
        EXPECT_EQ(QApplication::focusWidget(), w.typing) << control->metaObject()->className();
    }
    // The dropdown is clicked apart from the others, as its click opens a popover that must be
    // closed before the focus is compared.
    QTest::mouseClick(w.dropdown, Qt::LeftButton);
    ASSERT_TRUE(w.dropdown->isOpen());
    w.dropdown->setOpen(false);
    QApplication::processEvents();
    // The window's keys stay with the typing view. (The offscreen platform
    // leaves no active window once a popup closed, so ask the window.)
    EXPECT_EQ(w.window.focusWidget(), w.typing);
}

TEST(KitKeyboard, TabSpaceArrowsReturnAndEscape)
{
    KitWindow w;
    w.key(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), w.dropdown);

    w.key(Qt::Key_Space);
    ASSERT_TRUE(w.dropdown->isOpen());
    // A QPointer, since closing may delete the popover: it then turns null and the later check
    // holds, as it does for one that is merely hidden.
    QPointer<PopoverWindow> popover = w.dropdown->popoverButton()->popover();
    EXPECT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("English"));
    w.key(Qt::Key_Down);
    EXPECT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("German"));
    w.key(Qt::Key_Return);
    EXPECT_EQ(w.picked, QStringLiteral("German"));
    EXPECT_FALSE(w.dropdown->isOpen());
    EXPECT_FALSE(popover && popover->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), w.dropdown);

    w.key(Qt::Key_Down);
    ASSERT_TRUE(w.dropdown->isOpen());
    w.key(Qt::Key_Down);
    w.key(Qt::Key_Up);
    // The popover opened on English again, so Down and Up went to German and back.
    EXPECT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("English"));
    w.key(Qt::Key_Escape);
    EXPECT_FALSE(w.dropdown->isOpen());
    EXPECT_EQ(QApplication::focusWidget(), w.dropdown);
    EXPECT_EQ(w.picked, QStringLiteral("German"));

    // Tab goes on through the controls; Space flips the switch.
    w.key(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), w.filter);
    w.key(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), w.toggle);
    w.key(Qt::Key_Space);
    EXPECT_TRUE(w.toggle->isChecked());
}

TEST(KitKeyboard, RolesAndNamesForAssistiveTechnologies)
{
    KitWindow w;
    struct Case {
        QWidget* widget;
        QAccessible::Role role;
        QString name;
    };
    for (const Case& c : {Case{w.dropdown, QAccessible::Button, QStringLiteral("English")},
                          Case{w.filter, QAccessible::Button, QStringLiteral("All modes")},
                          Case{w.toggle, QAccessible::CheckBox, QStringLiteral("Numbers")},
                          Case{w.hint, QAccessible::Button, QStringLiteral("Return — continue")},
                          Case{w.slider, QAccessible::Slider, QString()},
                          Case{w.header, QAccessible::Heading, QStringLiteral("WORD SET")}}) {
        SCOPED_TRACE(c.widget->metaObject()->className());
        QAccessibleInterface* a11y = QAccessible::queryAccessibleInterface(c.widget);
        ASSERT_TRUE(a11y);
        EXPECT_EQ(a11y->role(), c.role);
        EXPECT_EQ(a11y->text(QAccessible::Name), c.name);
    }
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(w.dropdown)->state().hasPopup);
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(w.filter)->state().hasPopup);

    // This row has neither parent nor action and is not shown, so its role, name and states must
    // come from the constructor and setters alone.
    PopoverMenuItem row(QStringLiteral("German"), {});
    row.setChecked(true);
    row.setDisabled(true);
    QAccessibleInterface* a11y = QAccessible::queryAccessibleInterface(&row);
    EXPECT_EQ(a11y->role(), QAccessible::MenuItem);
    EXPECT_EQ(a11y->text(QAccessible::Name), QStringLiteral("German"));
    EXPECT_TRUE(a11y->state().checkable);
    EXPECT_TRUE(a11y->state().checked);
    EXPECT_TRUE(a11y->state().disabled);
}
