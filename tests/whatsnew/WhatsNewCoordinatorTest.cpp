#include "platform/UserDefaults.h"
#include "support/LogCapture.h"
#include "whatsnew/DefaultWhatsNewCoordinator.h"

#include <gtest/gtest.h>

namespace tavlo {
namespace {

struct RecordingPresenter final : WhatsNewPresenter {
    QList<qsizetype> shown;  // the release count of every present
    void present(const QList<Release>& releases, WhatsNewOccasion) override { shown.append(releases.size()); }
};

// A source with no document.
struct EmptyNotesService final : WhatsNewServiceProtocol {
    std::optional<WhatsNewData> loadWhatsNewData() override { return std::nullopt; }
};

// What an earlier launch left. An empty field means that the key is absent, which is not the same
// as a stored false or an empty string.
struct Stored {
    std::optional<bool> onboarded = std::nullopt;
    std::optional<QString> version = std::nullopt;
    std::optional<QString> build = std::nullopt;
};

// Writes just the fields that are set. The keys are spelled out here, so renaming one in the
// product makes these tests fail instead of silently losing users' stored state.
void storeLaunch(UserDefaults& defaults, const Stored& stored)
{
    if (stored.onboarded)
        defaults.setBool(QStringLiteral("hasSeenFirstLaunchOnboarding"), *stored.onboarded);
    if (stored.version)
        defaults.setString(QStringLiteral("WhatsNew.lastLaunchedVersion"), *stored.version);
    if (stored.build)
        defaults.setString(QStringLiteral("WhatsNew.lastLaunchedBuild"), *stored.build);
}

// Puts the three keys in one string, with "-" for an absent one: "1.1.5/27 seen -" means the
// launch was stored but no notes were shown.
QString keysOf(const UserDefaults& defaults)
{
    auto value = [&](const QString& key) { return defaults.string(key).value_or("-"); };
    return value(QStringLiteral("WhatsNew.lastLaunchedVersion")) + "/"
           + value(QStringLiteral("WhatsNew.lastLaunchedBuild")) + " seen "
           + value(QStringLiteral("WhatsNew.lastSeenVersion"));
}

QStringList coordinatorLines(const test::LogCapture& log)
{
    QStringList lines;
    for (const auto& line : log.lines("com.tavlo.WhatsNewCoordinator"))
        lines.append(line.message);
    return lines;
}

TEST(WhatsNewCoordinator, LaunchDecision)
{
    struct Case {
        const char* name;
        Stored stored;
        const char* version;
        const char* build;
        bool shows;
        // The state after the launch, in the form keysOf() gives.
        const char* keys;
        QStringList lines;  // after the "Checking" line
    };
    const QString noUpdate = QStringLiteral("No update detected, skipping What's New");
    const QString update = QStringLiteral("Update detected, showing What's New");
    // The count is that of the notes the default service loads. Adding a release means changing it
    // here, in the presenter check below and in the manual test.
    const QString afterUpdate = QStringLiteral("Showing What's New after update with 6 releases");
    // The version and build are stored on every launch, but the seen version just when notes are
    // shown. Without finished onboarding a launch counts as the first, even with version 1.0
    // stored. For an equal version the builds decide: 28 after 27 shows the notes, 26 does not,
    // and a stored build that is absent, "x" or " 27" cannot be compared and shows nothing.
    const Case cases[] = {
        {"first launch", {}, "1.1.5", "27", false, "1.1.5/27 seen -", {noUpdate}},
        {"onboarding false", {false, "1.0", "1"}, "1.1.5", "27", false, "1.1.5/27 seen -", {noUpdate}},
        {"no stored version",
         {true},
         "1.1.5",
         "27",
         true,
         "1.1.5/27 seen 1.1.5",
         {"Onboarding was completed before — app was used before",
          "Update from a pre-What's-New version detected (no version key but app data exists)", update, afterUpdate}},
        {"update", {true, "1.1.4", "23"}, "1.1.5", "27", true, "1.1.5/27 seen 1.1.5", {update, afterUpdate}},
        {"same version and build", {true, "1.1.5", "27"}, "1.1.5", "27", false, "1.1.5/27 seen -", {noUpdate}},
        {"newer build", {true, "1.1.5", "27"}, "1.1.5", "28", true, "1.1.5/28 seen 1.1.5", {update, afterUpdate}},
        {"older build", {true, "1.1.5", "27"}, "1.1.5", "26", false, "1.1.5/26 seen -", {noUpdate}},
        {"unreadable stored build", {true, "1.1.5", "x"}, "1.1.5", "28", false, "1.1.5/28 seen -", {noUpdate}},
        {"build with blanks", {true, "1.1.5", " 27"}, "1.1.5", "28", false, "1.1.5/28 seen -", {noUpdate}},
        {"no stored build", {true, "1.1.5"}, "1.1.5", "28", false, "1.1.5/28 seen -", {noUpdate}},
        {"downgrade",
         {true, "1.1.5", "27"},
         "1.1.4",
         "23",
         false,
         "1.1.4/23 seen -",
         {"Version downgrade detected (1.1.5 -> 1.1.4) - not showing What's New", noUpdate}},
        {"same version spelled differently",
         {true, "1.1.0", "8"},
         "1.1",
         "8",
         false,
         "1.1/8 seen -",
         {"Version downgrade detected (1.1.0 -> 1.1) - not showing What's New", noUpdate}},
        {"no bundle version",
         {true, "1.1.5", "27"},
         "—",
         "—",
         false,
         "—/— seen -",
         {"Version downgrade detected (1.1.5 -> —) - not showing What's New", noUpdate}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Made anew for each case, so keys stored by one case do not reach the next.
        UserDefaults defaults;
        storeLaunch(defaults, c.stored);
        DefaultWhatsNewService service;
        RecordingPresenter presenter;
        DefaultWhatsNewCoordinator coordinator(service, defaults, QString::fromUtf8(c.version),
                                               QString::fromUtf8(c.build), &presenter);
        test::LogCapture log;
        coordinator.checkForUpdateOnLaunch();
        // A list holding 6 means one call with six releases; an empty list means the presenter was
        // not called.
        EXPECT_EQ(presenter.shown, c.shows ? QList<qsizetype>{6} : QList<qsizetype>{});
        EXPECT_EQ(coordinator.isAutomaticPresentation(), c.shows);
        EXPECT_EQ(keysOf(defaults), QString::fromUtf8(c.keys));
        // Copied before the second launch, whose lines would go into the same capture.
        const QStringList lines = coordinatorLines(log);
        ASSERT_FALSE(lines.isEmpty());
        // Leaves out the "Checking" line, which has a test of its own below.
        EXPECT_EQ(lines.mid(1), c.lines);

        // The next launch of the same version shows nothing.
        RecordingPresenter again;
        // Uses the same defaults, so it finds the version and build the first launch has just
        // stored and sees no change.
        DefaultWhatsNewCoordinator next(service, defaults, QString::fromUtf8(c.version), QString::fromUtf8(c.build),
                                        &again);
        next.checkForUpdateOnLaunch();
        EXPECT_TRUE(again.shown.isEmpty());
    }
}

TEST(WhatsNewCoordinator, ChecksLineNamesBothLaunchesAndNilForAbsentKeys)
{
    UserDefaults defaults;
    // The build is left out on purpose, to see "nil" in its place in the line.
    storeLaunch(defaults, {true, "1.1.4"});
    DefaultWhatsNewService service;
    // Has no presenter, although this launch is an update, so the check must also run without one.
    DefaultWhatsNewCoordinator coordinator(service, defaults, "1.1.5", "27");
    test::LogCapture log;
    coordinator.checkForUpdateOnLaunch();
    const QStringList lines = coordinatorLines(log);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines[0], "Checking for update: current=1.1.5 (27), last=1.1.4 (nil)");
    for (const auto& line : log.lines("com.tavlo.WhatsNewCoordinator"))
        EXPECT_EQ(line.type, QtInfoMsg);
}

TEST(WhatsNewCoordinator, ShowManuallyWorksOnAFirstLaunchAndWritesNoKey)
{
    // Nothing is stored, the state in which the automatic check would show no notes.
    UserDefaults defaults;
    DefaultWhatsNewService service;
    RecordingPresenter presenter;
    DefaultWhatsNewCoordinator coordinator(service, defaults, "1.1.5", "27", &presenter);
    test::LogCapture log;
    coordinator.showManually();
    EXPECT_EQ(presenter.shown, QList<qsizetype>{6});
    EXPECT_FALSE(coordinator.isAutomaticPresentation());
    // The newest release comes first.
    EXPECT_EQ(coordinator.releasesToDisplay().first().version, "1.1.5");
    // Opening the notes by hand must leave the launch keys alone, or the next automatic check
    // would compare with a launch that was never recorded as such.
    EXPECT_TRUE(defaults.keys().isEmpty());
    EXPECT_EQ(coordinatorLines(log), QStringList{"Showing What's New manually with 6 releases"});
}

TEST(WhatsNewCoordinator, ASourceWithoutNotesHandsAnEmptyList)
{
    UserDefaults defaults;
    storeLaunch(defaults, {true, "1.1.4", "23"});
    EmptyNotesService service;
    RecordingPresenter presenter;
    DefaultWhatsNewCoordinator coordinator(service, defaults, "1.1.5", "27", &presenter);
    test::LogCapture log;
    coordinator.checkForUpdateOnLaunch();
    // One call with an empty list, not an absent call: the coordinator leaves it to the presenter
    // to deal with having no notes.
    EXPECT_EQ(presenter.shown, QList<qsizetype>{0});
    EXPECT_TRUE(coordinatorLines(log).contains("Showing What's New after update with 0 releases"));
}

}  // namespace
}  // namespace tavlo
