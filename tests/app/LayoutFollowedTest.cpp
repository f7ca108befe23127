// The layout in force follows the desktop's while the app runs: a switch of
// the desktop's layout (another layout set, another group locked) is shown
// in the toolbar and judges the next key; a session under way finishes with
// the layout it started with. With a fake input source over the real
// coordinator and main window, and under Xvfb with the X server's own
// notice (LayoutFollowedUnderX, run by LayoutFollowed.UnderTheXServer).
#include "app/TavloApp.h"
#include "app/views/AppComposition.h"
#include "app/views/SilentKeyView.h"
#include "appmodel/AppViewModel.h"
#include "appmodel/DesktopLayoutFollower.h"
#include "engine/KeyEventService.h"
#include "engine/SessionCoordinator.h"
#include "engine/SessionLifecycleController.h"
#include "engine/TypingSessionViewModel.h"
#include "keyboard/KeyboardLayoutProvider.h"
#include "platform/AccessibilityPrefs.h"
#include "platform/AppActivation.h"
#include "platform/Clock.h"
#include "platform/InputSource.h"
#include "platform/JobRunner.h"
#include "platform/Scheduler.h"
#include "platform/UserDefaults.h"
#include "support/KeyInput.h"
#include "support/TypedStates.h"
#include "window/ContentView.h"
#include "window/LayoutDropdown.h"
#include "window/MainWindow.h"
#include "window/TopBarZone.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <xcb/xcb.h>

namespace tavlo {
namespace {
// A namespace of its own: the suite's files share a unity batch.
namespace follow {

constexpr quint16 kZ = 6;  // the key right of left Shift: z on QWERTY, y on QWERTZ
constexpr quint16 kY = 16;

// A property value as an X server stores it, its NULs included.
template <size_t N>
QByteArray rulesNames(const char (&value)[N])
{
    return QByteArray(value, N - 1);
}

class FakeInputSource final : public InputSource {
public:
    std::optional<XkbKeyboard> keyboard = XkbKeyboard{"pc105", "us", ""};
    std::optional<XkbKeyboard> current() const override { return keyboard; }
    // The desktop switched (or only said something happened).
    void switchTo(const char* layout)
    {
        keyboard = XkbKeyboard{"pc105", QString::fromLatin1(layout), ""};
        Q_EMIT changed();
    }
};

TEST(LayoutFollowed, TheLayoutInForceIsTheActiveGroups)
{
    const QByteArray twoLayouts = rulesNames("evdev\0pc105\0us,de\0,nodeadkeys\0grp:alt_shift_toggle\0");
    struct Case {
        int group;
        XkbKeyboard expected;
    };
    const Case cases[] = {
        {0, {"pc105", "us", ""}},
        {1, {"pc105", "de", "nodeadkeys"}},
        {2, {"pc105", "us", ""}},  // XKB wraps a group past the list
        {3, {"pc105", "de", "nodeadkeys"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.group);
        EXPECT_EQ(xkb::parseRulesNames(twoLayouts, c.group), c.expected);
    }
    // Fewer variants than layouts: the second layout has none.
    EXPECT_EQ(xkb::parseRulesNames(rulesNames("evdev\0pc105\0us,de\0\0\0"), 1), (XkbKeyboard{"pc105", "de", ""}));
}

TEST(LayoutFollowed, OnlyASwitchOfTheDesktopsOwnMovesTheLayout)
{
    UserDefaults defaults;
    AppViewModel model(defaults);
    model.setSelectedLogicalLayoutId(QStringLiteral("qwerty_en"));
    FakeInputSource source;
    DesktopLayoutFollower follower(source, model);

    // The user picks Dvorak in the app; a notice that changed nothing of the
    // desktop's layout keeps it.
    model.setSelectedLogicalLayoutId(QStringLiteral("dvorak_en"));
    Q_EMIT source.changed();
    EXPECT_EQ(model.selectedLogicalLayoutId(), QStringLiteral("dvorak_en"));

    // A layout the app has no counterpart for changes nothing.
    source.switchTo("tlh");
    EXPECT_EQ(model.selectedLogicalLayoutId(), QStringLiteral("dvorak_en"));

    source.switchTo("de");
    EXPECT_EQ(model.selectedLogicalLayoutId(), QStringLiteral("qwertz_de"));
    EXPECT_EQ(model.language().rawValue(), QStringLiteral("en")) << "the typing language stays";
    source.switchTo("us");
    EXPECT_EQ(model.selectedLogicalLayoutId(), QStringLiteral("qwerty_en"));
}

// The coordinator and the main window as the app builds them, a fake
// desktop, a scripted text of y's.
class LayoutFollowedWindow : public ::testing::Test {
protected:
    LayoutFollowedWindow()
    {
        TypingSessionViewModel& engine = coordinator->sessionViewModel();
        engine.setBackgroundRunner(JobRunner([](TaskPriority, std::function<void()>) {}));
        AccessibilityPrefs::shared().setReduceMotion(true);
        app.setHasSeenPracticeOnboarding(true);
        app.setHasSeenLearnOnboarding(true);
        app.setSelectedLogicalLayoutId(QStringLiteral("qwerty_en"));
        ContentViewServices services;
        services.makeKeyView = [](QWidget* parent) { return new SilentKeyView(parent); };
        root = window.installContentView(*coordinator, std::move(services));
        window.show();
        QApplication::processEvents();
        keys.setWindow(window.windowHandle());
        engine.prepareGenerator = [] { return [] { return QStringLiteral("yyyyyyyy "); }; };
        coordinator->prepareFreshText();
    }

    QString shownLayout() const
    {
        auto* dropdown = root->topBar()->findChild<LayoutDropdown*>();
        return dropdown ? dropdown->currentLayoutName() : QStringLiteral("(no layout dropdown)");
    }
    // The states of the first `count` characters ("c" right, "x" wrong,
    // "^" the next one).
    QString states(qsizetype count) { return test::typedStates(coordinator->sessionViewModel(), count); }

    ManualClock clock;
    ManualScheduler scheduler{clock};
    UserDefaults defaults;
    test::CountingPointer pointer;
    test::RecordingClicks clicks;
    AppActivation activation;
    std::unique_ptr<SessionCoordinator> coordinator = std::make_unique<SessionCoordinator>(
        AppViewModelServices{}, SessionCoordinatorServices{.defaults = &defaults,
                                                           .scheduler = &scheduler,
                                                           .activation = &activation,
                                                           .pointer = &pointer,
                                                           .sounds = &clicks});
    AppViewModel& app = *coordinator->appViewModel();
    MainWindow window;
    ContentView* root = nullptr;
    FakeInputSource desktop;
    DesktopLayoutFollower follower{desktop, app};
    test::KeyDriver keys;
};

TEST_F(LayoutFollowedWindow, ADesktopSwitchIsShownAndJudgesTheNextKey)
{
    ASSERT_TRUE(QTest::qWaitFor([this] { return coordinator->layoutProvider().logicalLayout("qwertz_de").has_value(); },
                                60'000))
        << "the shipped layouts";
    EXPECT_EQ(shownLayout(), QStringLiteral("QWERTY (US)"));

    desktop.switchTo("de");
    QApplication::processEvents();
    EXPECT_EQ(shownLayout(), QStringLiteral("QWERTZ (German)"));
    // The German y is the key right of left Shift.
    keys.tap(kZ);
    EXPECT_EQ(states(2), "c^") << "a German y is marked wrong";
}

TEST_F(LayoutFollowedWindow, ASessionUnderWayFinishesWithTheLayoutItStartedWith)
{
    ASSERT_TRUE(QTest::qWaitFor([this] { return coordinator->layoutProvider().logicalLayout("qwertz_de").has_value(); },
                                60'000));
    keys.tap(kY);
    ASSERT_TRUE(app.isSessionActive());
    desktop.switchTo("de");
    QApplication::processEvents();
    EXPECT_EQ(app.selectedLogicalLayoutId(), QStringLiteral("qwerty_en"));
    EXPECT_EQ(follower.pendingLayoutId(), QStringLiteral("qwertz_de"));
    keys.tap(kY);
    EXPECT_EQ(states(3), "cc^") << "the session's keys are judged by its own layout";

    coordinator->lifecycle().cancelSession();
    QApplication::processEvents();
    ASSERT_FALSE(app.isSessionActive());
    EXPECT_EQ(app.selectedLogicalLayoutId(), QStringLiteral("qwertz_de"));
    EXPECT_EQ(shownLayout(), QStringLiteral("QWERTZ (German)"));
    EXPECT_FALSE(follower.pendingLayoutId());
}

// Run by LayoutFollowed.UnderTheXServer under Xvfb; skipped elsewhere. The
// app as main() builds it; the root window's rules names set as setxkbmap
// sets them (Xvfb takes no new keymap here: the property is what the
// desktop announces).
TEST(LayoutFollowedUnderX, TheAppFollowsTheLayoutTheXServerAnnounces)
{
    if (qEnvironmentVariable("TAVLO_LAYOUT_UNDER_X") != QLatin1String("1"))
        GTEST_SKIP() << "run by LayoutFollowed.UnderTheXServer";
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    ASSERT_TRUE(x11 && x11->connection());
    xcb_connection_t* connection = x11->connection();
    const auto setRulesNames = [connection](const QByteArray& value) {
        const char* name = "_XKB_RULES_NAMES";
        xcb_intern_atom_reply_t* atom =
            xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, strlen(name), name), nullptr);
        ASSERT_TRUE(atom);
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, root, atom->atom, XCB_ATOM_STRING, 8,
                            uint32_t(value.size()), value.constData());
        xcb_flush(connection);
        free(atom);
    };
    setRulesNames(rulesNames("evdev\0pc105\0us\0\0\0"));

    AccessibilityPrefs::shared().setReduceMotion(true);
    AppComposition composition;
    AppViewModel& model = *composition.app().sessionCoordinator()->appViewModel();
    model.setHasSeenPracticeOnboarding(true);
    model.setSelectedLogicalLayoutId(QStringLiteral("qwerty_en"));
    composition.openMainWindow();
    QApplication::processEvents();

    setRulesNames(rulesNames("evdev\0pc105\0de\0\0\0"));
    EXPECT_TRUE(
        QTest::qWaitFor([&model] { return model.selectedLogicalLayoutId() == QLatin1String("qwertz_de"); }, 20'000))
        << "the layout in force is still " << model.selectedLogicalLayoutId().toStdString()
        << " after the desktop switched to German";
}

// Xvfb, the X platform, and the case above in a process of its own.
TEST(LayoutFollowed, UnderTheXServer)
{
    QProcess run;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("TAVLO_LAYOUT_UNDER_X"), QStringLiteral("1"));
    // Qt's xcb plugin hands libxkbcommon-x11 atom names without a NUL, which
    // the strict string check of the test build's sanitizer takes for an
    // overflow in a library of the system's.
    environment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0:strict_string_checks=0"));
    run.setProcessEnvironment(environment);
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.start(QStringLiteral("xvfb-run"),
              {QStringLiteral("-a"), QStringLiteral("-s"), QStringLiteral("-screen 0 1400x900x24 -nolisten tcp"),
               QCoreApplication::applicationFilePath(),
               QStringLiteral("--gtest_filter=LayoutFollowedUnderX.TheAppFollowsTheLayoutTheXServerAnnounces")});
    ASSERT_TRUE(run.waitForStarted(30'000)) << "xvfb-run";
    // The app's start-up under the sanitizers on a loaded machine.
    ASSERT_TRUE(run.waitForFinished(100'000));
    const QByteArray output = run.readAll();
    EXPECT_EQ(run.exitCode(), 0) << output.right(6000).toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.right(6000).toStdString();
}

}  // namespace follow
}  // namespace
}  // namespace tavlo
