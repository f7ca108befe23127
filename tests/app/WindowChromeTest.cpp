// The chrome views (full-screen reporter, key silencer) and the placement
// anchor.
#include "app/views/WindowChrome.h"
#include "app/PlacementAnchor.h"
#include "app/views/SilentKeyView.h"
#include "app/views/TrackHover.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMouseEvent>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

using namespace tavlo;

namespace {

struct Reported {
    bool value = false;
    QList<bool> writes;
    WindowFullScreenReporter::Binding binding()
    {
        return {[this] { return value; },
                [this](bool v) {
                    value = v;
                    writes << v;
                }};
    }
};

}  // namespace

TEST(WindowChrome, FullScreenReporterFollowsItsWindowOneTurnLater)
{
    // Placed in a window already in full screen.
    QWidget window;
    window.setWindowState(Qt::WindowFullScreen);
    Reported placed;
    auto* reporter = new WindowFullScreenReporter(placed.binding(), &window);
    EXPECT_TRUE(placed.writes.isEmpty());
    QCoreApplication::processEvents();
    EXPECT_EQ(placed.writes, QList<bool>{true});

    // Leaving and entering; the same state twice writes once.
    window.setWindowState(Qt::WindowNoState);
    window.setWindowState(Qt::WindowNoState);
    QCoreApplication::processEvents();
    window.setWindowState(Qt::WindowFullScreen);
    QCoreApplication::processEvents();
    EXPECT_EQ(placed.writes, (QList<bool>{true, false, true}));

    // Taken out of its window: false.
    reporter->setParent(nullptr);
    QCoreApplication::processEvents();
    EXPECT_EQ(placed.writes, (QList<bool>{true, false, true, false}));
    // No longer watching that window.
    window.setWindowState(Qt::WindowNoState);
    window.setWindowState(Qt::WindowFullScreen);
    QCoreApplication::processEvents();
    EXPECT_EQ(placed.writes.size(), 4);
    delete reporter;
}

TEST(WindowChrome, KeySilencerEatsPlainKeysWhileCtrlShortcutsStillFire)
{
    QMainWindow window;
    auto* central = new QWidget(&window);
    window.setCentralWidget(central);
    auto* silencer = new KeySilencerView(central);
    int fired = 0;
    auto* shortcut = new QAction(&window);
    shortcut->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));
    window.addAction(shortcut);
    QObject::connect(shortcut, &QAction::triggered, [&] { ++fired; });
    int plainShortcutFired = 0;
    auto* plain = new QAction(&window);
    plain->setShortcut(QKeySequence(Qt::Key_A));
    window.addAction(plain);
    QObject::connect(plain, &QAction::triggered, [&] { ++plainShortcutFired; });
    window.show();
    QApplication::setActiveWindow(&window);
    QCoreApplication::processEvents();
    EXPECT_TRUE(silencer->hasFocus());  // takes the focus when placed

    // A plain key: accepted by the silencer, so it travels no further.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QCoreApplication::sendEvent(silencer, &press);
    EXPECT_TRUE(press.isAccepted());
    // Keys go to the focus widget, the silencer: a plain key is not even a
    // shortcut, a Ctrl one is.
    QTest::keyClick(silencer, Qt::Key_A);
    EXPECT_EQ(plainShortcutFired, 0);
    QTest::keyClick(silencer, Qt::Key_T, Qt::ControlModifier);
    EXPECT_EQ(fired, 1);
}

TEST(WindowChrome, HoverSetsTheBindingAndAnimatesTowardsIt)
{
    QWidget widget;
    QList<bool> hovered;
    double progress = 0;
    trackHover(
        &widget, [&](bool h) { hovered << h; }, HoverAnimation{Motion::immediate(), [&](double p) { progress = p; }});
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(&widget, &enter);
    QEvent hoverEnter(QEvent::HoverEnter);
    QCoreApplication::sendEvent(&widget, &hoverEnter);
    EXPECT_EQ(hovered, QList<bool>{true});
    EXPECT_DOUBLE_EQ(progress, 1.0);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&widget, &leave);
    EXPECT_EQ(hovered, (QList<bool>{true, false}));
    EXPECT_DOUBLE_EQ(progress, 0.0);
}

namespace {

QWidget* window(const char* identifier, Qt::WindowType type = Qt::Window)
{
    auto* widget = new QWidget(nullptr, type);
    widget->setAttribute(Qt::WA_DeleteOnClose);
    widget->winId();  // the native window, named as the registry does
    widget->windowHandle()->setObjectName(QString::fromLatin1(identifier));
    return widget;
}

}  // namespace

TEST(PlacementAnchor, SkipsAuxiliaryWindowsAndPanels)
{
    // Only the settings window: no anchor unless the main window qualifies.
    QWidget* settings = window("TavloSettingsWindow");
    settings->show();
    QDialog about;
    about.show();
    EXPECT_EQ(placementAnchor(), nullptr);

    // The main window and the settings window: the main one, whichever is
    // in front.
    QWidget* main = window("main");
    main->show();
    settings->raise();
    EXPECT_EQ(placementAnchor(), main->windowHandle());
    main->hide();

    // A visible window without an identifier anchors.
    QWidget* plain = window("");
    plain->show();
    EXPECT_EQ(placementAnchor(), plain->windowHandle());

    // The candidate test ignores visibility.
    EXPECT_TRUE(isPlacementCandidate(*main->windowHandle()));
    EXPECT_FALSE(isPlacementCandidate(*settings->windowHandle()));
    EXPECT_FALSE(isPlacementCandidate(*about.windowHandle()));
    QWidget* tool = window("", Qt::Tool);
    EXPECT_FALSE(isPlacementCandidate(*tool->windowHandle()));
    for (QWidget* w : {settings, main, plain, tool})
        w->close();
}
