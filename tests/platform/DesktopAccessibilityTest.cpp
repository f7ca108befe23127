// The desktop's motion and contrast wishes: how the preferences the views
// read follow them, how the portal's answers are read, and a round trip
// through a settings portal of our own on a private bus.
#include "platform/DesktopAccessibility.h"
#include "platform/AccessibilityPrefs.h"
#include "platform/PortalDesktopAccessibility.h"
#include "support/ChildProcesses.h"
#include "support/WorkClock.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace tavlo {
namespace {

// "motion/contrast" with "-" for an answer the desktop has not given.
QString wishes(const DesktopAccessibility& desktop)
{
    // Keeps a desktop that has not answered apart from one that said no: an empty optional becomes
    // "-", false becomes "off".
    const auto text = [](std::optional<bool> value) {
        return value ? QString::fromLatin1(*value ? "on" : "off") : QStringLiteral("-");
    };
    return text(desktop.reduceMotion()) + QLatin1Char('/') + text(desktop.highContrast());
}

// The preferences are plain yes or no values, so unlike the desktop's wishes they have no
// unanswered state to show.
QString prefsState(const AccessibilityPrefs& prefs)
{
    return QString::fromLatin1(prefs.reduceMotion() ? "motion reduced" : "motion full") + QStringLiteral(", ")
           + QString::fromLatin1(prefs.differentiateWithoutColor() ? "no colour" : "colour");
}

}  // namespace

TEST(DesktopAccessibility, ThePreferencesTakeTheDesktopsWishesAndFollowThemLive)
{
    ManualDesktopAccessibility desktop;
    // Set before the preferences follow this desktop, so the value has to be picked up from its
    // state, not from a change signal.
    desktop.setReduceMotion(true);
    AccessibilityPrefs prefs;
    // The spies exist before followDesktop, so the signal sent while taking over the first values
    // is counted too.
    QSignalSpy motion(&prefs, &AccessibilityPrefs::reduceMotionChanged);
    QSignalSpy colour(&prefs, &AccessibilityPrefs::differentiateWithoutColorChanged);

    // What the desktop has said counts at once; what it has not, not at all.
    prefs.followDesktop(desktop);
    EXPECT_EQ(prefsState(prefs), "motion reduced, colour");
    EXPECT_EQ(motion.size(), 1);
    EXPECT_EQ(colour.size(), 0);

    // Live: high contrast reaches the no-colour path, animations back on
    // the full motion, each with one signal.
    desktop.setHighContrast(true);
    EXPECT_EQ(prefsState(prefs), "motion reduced, no colour");
    EXPECT_EQ(colour.size(), 1);
    desktop.setReduceMotion(false);
    EXPECT_EQ(prefsState(prefs), "motion full, no colour");
    // One signal came from following the desktop and one from this change; the contrast change in
    // between added none.
    EXPECT_EQ(motion.size(), 2);

    // A change of one wish leaves a hand-set value of the other alone.
    prefs.setReduceMotion(true);
    // The desktop's own motion wish is off at this point. If a contrast change applied both wishes
    // again, it would overwrite the value just set by hand.
    desktop.setHighContrast(false);
    EXPECT_EQ(prefsState(prefs), "motion reduced, colour");
    // A desktop that stops answering changes nothing.
    desktop.setReduceMotion(std::nullopt);
    EXPECT_EQ(prefsState(prefs), "motion reduced, colour");
}

TEST(DesktopAccessibility, AnotherOrAGoneDesktopNoLongerMovesThePreferences)
{
    AccessibilityPrefs prefs;
    auto first = std::make_unique<ManualDesktopAccessibility>();
    ManualDesktopAccessibility second;
    prefs.followDesktop(*first);
    // The first desktop stays alive here, so it can still send changes; following another one has
    // to cut the old connection.
    prefs.followDesktop(second);
    first->setReduceMotion(true);
    EXPECT_FALSE(prefs.reduceMotion());
    second.setHighContrast(true);
    EXPECT_TRUE(prefs.differentiateWithoutColor());

    auto gone = std::make_unique<ManualDesktopAccessibility>();
    prefs.followDesktop(*gone);
    // The desktop is destroyed while it is being followed, and the preferences keep the values
    // they had.
    gone.reset();
    first->setReduceMotion(false);
    // Had the preferences gone back to the earlier desktop, this would switch the no-colour path
    // off again.
    second.setHighContrast(false);
    EXPECT_TRUE(prefs.differentiateWithoutColor());
}

TEST(DesktopAccessibility, PortalKeysOfTheStandardAndOfGnomeAnswerTogether)
{
    const QString appearance = QStringLiteral("org.freedesktop.appearance");
    const QString gnome = QStringLiteral("org.gnome.desktop.interface");
    const QString gnomeA11y = QStringLiteral("org.gnome.desktop.a11y.interface");
    // Wraps a value in one D-Bus variant; calling it twice gives the shape of a reply to Read.
    const auto wrapped = [](const QVariant& value) { return QVariant::fromValue(QDBusVariant(value)); };
    struct Setting {
        QString group;
        QString key;
        QVariant value;
    };
    struct Case {
        const char* name;
        QList<Setting> settings;
        const char* wishes;
        // The number of changed signals expected over all settings of the case, not the number of
        // settings fed in.
        int changes;
    };
    // GNOME's animation key runs the other way round: false asks for reduced motion. Where both
    // keys answer, one asking is enough, so 0 from the standard key gives "off" and animations off
    // then turns it "on", two changes. The unknown value 7 counts as no preference, so after 0 it
    // changes nothing. The last case has texts in place of a number or bool, and a high-contrast
    // key in the wrong group.
    const QList<Case> cases = {
        {"nothing said", {}, "-/-", 0},
        {"GNOME animations off", {{gnome, "enable-animations", false}}, "on/-", 1},
        {"GNOME animations on", {{gnome, "enable-animations", true}}, "off/-", 1},
        {"standard reduced motion, wrapped twice as Read gives it",
         {{appearance, "reduced-motion", wrapped(wrapped(1u))}},
         "on/-",
         1},
        {"standard no preference, an unknown value too",
         {{appearance, "reduced-motion", 0u}, {appearance, "reduced-motion", 7u}},
         "off/-",
         1},
        {"either key asking is enough",
         {{appearance, "reduced-motion", 0u}, {gnome, "enable-animations", false}},
         "on/-",
         2},
        {"standard higher contrast", {{appearance, "contrast", 1u}}, "-/on", 1},
        {"GNOME high contrast, then off",
         {{gnomeA11y, "high-contrast", true}, {gnomeA11y, "high-contrast", false}},
         "-/off",
         2},
        {"the same answer twice is one change",
         {{gnome, "enable-animations", false}, {gnome, "enable-animations", false}},
         "on/-",
         1},
        {"wrong types and other settings are ignored",
         {{gnome, "enable-animations", QStringLiteral("false")},
          {appearance, "contrast", QStringLiteral("1")},
          {appearance, "color-scheme", 1u},
          {gnome, "high-contrast", true}},
         "-/-",
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // No connection of this name was opened, so no portal can answer and take() is the only
        // source. Each case gets a new reader because answers add up within one.
        PortalDesktopAccessibility portal{QDBusConnection(QStringLiteral("tavlo-no-bus"))};
        QSignalSpy changed(&portal, &DesktopAccessibility::changed);
        for (const Setting& setting : c.settings)
            portal.take(setting.group, setting.key, setting.value);
        EXPECT_EQ(wishes(portal), QString::fromLatin1(c.wishes));
        EXPECT_EQ(changed.size(), c.changes);
    }
}

namespace {

// The settings portal's Read as GNOME's portal answers it: the value wrapped
// twice, an error for a key it does not have.
class FakeSettingsPortal final : public QDBusVirtualObject {
public:
    QMap<QString, QVariant> values;  // "group key" → value

    // Returning true means the message was dealt with, which includes the error reply for an
    // unknown key; false tells QtDBus that this object did not handle it.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        if (message.member() != QLatin1String("Read") || message.arguments().size() != 2)
            return false;
        // Group and key are joined with one space, the form in which the values are inserted.
        const QString name = message.arguments()[0].toString() + QLatin1Char(' ') + message.arguments()[1].toString();
        if (!values.contains(name)) {
            connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"),
                                                     QStringLiteral("Requested setting not found")));
            return true;
        }
        // The stored value goes into one variant here and into a second in the reply, so the
        // reader has to unwrap both.
        const QVariant inner = QVariant::fromValue(QDBusVariant(values.value(name)));
        connection.send(message.createReply(QVariant::fromValue(QDBusVariant(inner))));
        return true;
    }
    QString introspect(const QString&) const override { return {}; }
};

// Carries the bus address from the round trip to the child process; its absence is what makes the
// portal's test skip in an ordinary run.
const char kPortalBusVariable[] = "TAVLO_TEST_PORTAL_BUS";
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");

// A bus daemon of the test's own and the portal's process, both stopped
// when the test ends however it ends.
struct PrivateBus {
    QProcess daemon;
    QProcess portal;
    PrivateBus()
    {
        test::adoptChild(daemon);
        test::adoptChild(portal);
    }
    ~PrivateBus()
    {
        // Qt keeps a named connection open until it is told to drop it, even when the
        // QDBusConnection objects are gone, so the client leaves before its bus is stopped.
        QDBusConnection::disconnectFromBus(QStringLiteral("tavlo-test-client"));
        // The portal is a client of the daemon, so it is stopped first.
        for (QProcess* process : {&portal, &daemon})
            test::stopChild(*process);
    }
};

bool spinUntil(const std::function<bool()>& done)
{
    return test::waitUntil(done, std::chrono::seconds(10));
}

}  // namespace

// The portal's side of the round trip below, run in a process of its own
// as the desktop's portal is. Without its bus it does nothing.
TEST(FakeSettingsPortalProcess, ServesUntilItsInputCloses)
{
    const QString address = qEnvironmentVariable(kPortalBusVariable);
    if (address.isEmpty())
        GTEST_SKIP() << "started only by the round trip";
    QDBusConnection server = QDBusConnection::connectToBus(address, QStringLiteral("tavlo-test-portal"));
    ASSERT_TRUE(server.isConnected());
    FakeSettingsPortal portal;
    // Each wish gets an answer from a different family of keys: animations off gives reduced
    // motion, contrast 0 gives no high contrast. Other keys are answered with NotFound.
    portal.values.insert(QStringLiteral("org.gnome.desktop.interface enable-animations"), false);
    portal.values.insert(QStringLiteral("org.freedesktop.appearance contrast"), 0u);
    // The object is in place before the service name is taken, so whoever sees the name can
    // already call it. Both come before "ready", which the parent waits for.
    ASSERT_TRUE(server.registerVirtualObject(kPortalPath, &portal));
    ASSERT_TRUE(server.registerService(QStringLiteral("org.freedesktop.portal.Desktop")));
    std::fprintf(stdout, "ready\n");
    // Standard output is a pipe here and therefore buffered; without the flush the parent would go
    // on waiting for the line.
    std::fflush(stdout);
    // Each input line "group key true|false" is sent as a change; the end
    // of the input ends the portal.
    QFile input;
    ASSERT_TRUE(input.open(stdin, QIODevice::ReadOnly));
    // Descriptor 0 is the same standard input that the QFile reads. It also becomes readable when
    // the other end closes, which is how the end is noticed.
    QSocketNotifier lines(0, QSocketNotifier::Read);
    QEventLoop loop;
    QObject::connect(&lines, &QSocketNotifier::activated, &loop, [&] {
        const QByteArray line = input.readLine().trimmed();
        // At the end of the input readLine returns nothing. A blank line is empty after trimming
        // as well and ends the portal too.
        if (line.isEmpty()) {
            loop.quit();
            return;
        }
        const QList<QByteArray> parts = line.split(' ');
        QDBusMessage signal = QDBusMessage::createSignal(kPortalPath, QStringLiteral("org.freedesktop.portal.Settings"),
                                                         QStringLiteral("SettingChanged"));
        // A change carries its value in a single variant, unlike the double one of Read. Any third
        // word other than "true", or none, is sent as false.
        signal << QString::fromUtf8(parts.value(0)) << QString::fromUtf8(parts.value(1))
               << QVariant::fromValue(QDBusVariant(parts.value(2) == "true"));
        server.send(signal);
    });
    loop.exec();
    // Taken off the bus while the portal object still exists, as it is a local that goes when the
    // test returns.
    server.unregisterObject(kPortalPath);
    QDBusConnection::disconnectFromBus(QStringLiteral("tavlo-test-portal"));
}

TEST(DesktopAccessibility, ARealPortalIsReadWithoutBlockingAndFollowed)
{
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (daemon.isEmpty())
        GTEST_SKIP() << "no dbus-daemon here";
    // Declared ahead of the client, the reader and the preferences, so it is destroyed after them.
    // A failed ASSERT returns from the test and still stops both processes this way.
    PrivateBus bus;
    // With --nofork the daemon remains the process that QProcess started and can stop;
    // --print-address=1 writes the bus address to its standard output, where it is read below.
    bus.daemon.start(daemon,
                     {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    ASSERT_TRUE(bus.daemon.waitForStarted(-1));
    ASSERT_TRUE(bus.daemon.waitForReadyRead(test::busyBoundMs(std::chrono::seconds(10))));
    const QString address = QString::fromUtf8(bus.daemon.readLine()).trimmed();
    ASSERT_FALSE(address.isEmpty());

    // Starts from the system's environment because setProcessEnvironment replaces the whole set
    // and does not add to it.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kPortalBusVariable), address);
    bus.portal.setProcessEnvironment(environment);
    bus.portal.setProcessChannelMode(QProcess::SeparateChannels);
    // Runs this same test program again, with a filter that leaves only the portal's test.
    bus.portal.start(QCoreApplication::applicationFilePath(),
                     {QStringLiteral("--gtest_filter=FakeSettingsPortalProcess.ServesUntilItsInputCloses")});
    ASSERT_TRUE(bus.portal.waitForStarted(-1));
    QByteArray said;
    // The output can arrive in pieces, and the test framework prints lines of its own before
    // "ready", so it is collected until the word appears. A timeout or an early exit ends the
    // loop, and the assertion then shows what was said.
    while (!said.contains("ready\n") && bus.portal.waitForReadyRead(test::busyBoundMs(std::chrono::seconds(10))))
        said += bus.portal.readAllStandardOutput();
    ASSERT_TRUE(said.contains("ready\n")) << said.toStdString();

    QDBusConnection client = QDBusConnection::connectToBus(address, QStringLiteral("tavlo-test-client"));
    ASSERT_TRUE(client.isConnected());
    // If the constructor waited for the replies, the check that follows would already see
    // "on/off".
    PortalDesktopAccessibility reader(client);
    // Nothing is known before the answers come back.
    EXPECT_EQ(wishes(reader), "-/-");
    AccessibilityPrefs prefs;
    prefs.followDesktop(reader);
    // This asks whether both optionals hold an answer, not whether the answers are yes; contrast
    // is answered with no and still ends the wait.
    ASSERT_TRUE(spinUntil([&] { return reader.reduceMotion() && reader.highContrast(); }))
        << wishes(reader).toStdString();
    EXPECT_EQ(wishes(reader), "on/off");
    // The preferences began to follow before any answer was known, so these values reached them
    // through the reader's changes.
    EXPECT_EQ(prefsState(prefs), "motion reduced, colour");

    // The user switches high contrast on, then animations back on.
    bus.portal.write("org.gnome.desktop.a11y.interface high-contrast true\n");
    // The standard contrast key still stands at 0; GNOME's key alone is enough to turn high
    // contrast on.
    ASSERT_TRUE(spinUntil([&] { return prefs.differentiateWithoutColor(); }));
    bus.portal.write("org.gnome.desktop.interface enable-animations true\n");
    // The portal has no standard reduced-motion key, so the animation key decides alone and its
    // true brings full motion back.
    ASSERT_TRUE(spinUntil([&] { return !prefs.reduceMotion(); }));
    EXPECT_EQ(wishes(reader), "off/on");
    // Closing the pipe gives the portal the end of its input; its loop quits and the process is
    // expected to finish by itself, not to be stopped.
    bus.portal.closeWriteChannel();
    EXPECT_TRUE(bus.portal.waitForFinished(test::busyBoundMs(std::chrono::seconds(10))));
}

}  // namespace tavlo
