// The tour's flow state (first-launch defaults, language choice, step dots,
// applying the choices), its navigation and the window's placement.
#include "onboarding/OnboardingFlowState.h"
#include "appmodel/AppViewModel.h"
#include "diagnostics/DiagnosticRecorder.h"
#include "keyboard/KeyboardLayoutProvider.h"
#include "onboarding/OnboardingPlacement.h"
#include "onboarding/OnboardingTourNavigator.h"
#include "platform/UserDefaults.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace tavlo {
namespace {

// Baseline for the tests: an American English machine with no input source, detected keyboard or
// sync setting given. Tests change single fields on top of it.
OnboardingFlowState::Inputs usEnglishInputs()
{
    OnboardingFlowState::Inputs inputs;
    inputs.preferredLanguages = {QStringLiteral("en-US")};
    inputs.regionCode = QStringLiteral("US");
    return inputs;
}

// The provider reads only the initial layout: no background loading.
OnboardingFlowState::ProviderFactory quietProvider()
{
    return [](const QString& id) { return std::make_unique<KeyboardLayoutProvider>(id); };
}

}  // namespace

// Shows which input wins. The preferred language stays en-US in the first case, yet the input
// source's German decides the language, and the speed unit follows the language and not the US
// region.
TEST(OnboardingFlowState, StartsFromTheMachinesDefaults)
{
    OnboardingFlowState::Inputs german = usEnglishInputs();
    german.inputSourceLanguage = QStringLiteral("de");
    german.inputSourceLayoutId = QStringLiteral("qwertz_ch_de");
    german.detectedPhysicalLayout = PhysicalLayout::iso;
    german.iCloudSyncEnabled = true;
    OnboardingFlowState state(german, quietProvider());
    EXPECT_EQ(state.languageID(), QStringLiteral("de"));
    EXPECT_EQ(state.layoutID(), QStringLiteral("qwertz_ch_de"));
    EXPECT_EQ(state.physicalLayout(), PhysicalLayout::iso);
    EXPECT_EQ(state.speedMetric(), SpeedUnit::cpm);
    EXPECT_TRUE(state.iCloudEnabled());
    // These start the same whatever the machine reports: first page, hand guide hidden, no mode
    // chosen.
    EXPECT_EQ(state.pageIndex(), 0);
    EXPECT_FALSE(state.handGuideRevealed());
    EXPECT_FALSE(state.iCloudDefaultApplied());
    EXPECT_FALSE(state.chosenMode().has_value());
    // The provider is made for the resolved layout.
    EXPECT_TRUE(state.layoutProvider().logicalLayout(QStringLiteral("qwertz_ch_de")).has_value());

    // Without an input source the language comes from the preferred languages: "en-US" gives "en",
    // and with it words per minute.
    const OnboardingFlowState plain(usEnglishInputs(), quietProvider());
    EXPECT_EQ(plain.languageID(), QStringLiteral("en"));
    EXPECT_EQ(plain.speedMetric(), SpeedUnit::wpm);
    EXPECT_FALSE(plain.iCloudEnabled());
}

// Choosing a language resets the layout to that language's default, unless the code is the one
// already held. The physical keyboard is a fact about the machine and is left alone in both cases.
TEST(OnboardingFlowState, SelectLanguageKeepsAHandPickedLayoutForTheSameCodeAndResetsItForAnother)
{
    struct Case {
        const char* start;       // language held
        const char* handPicked;  // layout set by hand first, or empty
        const char* select;
        const char* layout;
        SpeedUnit unit;
    };
    // Row one keeps dvorak_en because "en" is chosen again; row four replaces colemak_en with
    // qwertz_de because the code changes. German and Russian use characters per minute, English
    // and French words per minute.
    const Case cases[] = {
        {"en", "dvorak_en", "en", "dvorak_en", SpeedUnit::wpm}, {"en", "", "ru", "jcuken_mac_ru", SpeedUnit::cpm},
        {"ru", "", "en", "qwerty_en", SpeedUnit::wpm},          {"en", "colemak_en", "de", "qwertz_de", SpeedUnit::cpm},
        {"en", "", "fr", "azerty_fr", SpeedUnit::wpm},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 -> %2").arg(c.start, c.select).toStdString());
        OnboardingFlowState state(usEnglishInputs(), quietProvider());
        // fromRawValue() gives an optional that is read unchecked here, so the codes in the table
        // must be known typing languages.
        state.selectLanguage(*Language::fromRawValue(QString::fromLatin1(c.start)));
        // ISO differs from the ANSI these inputs start with, so a reset to the default would be
        // noticed.
        state.setPhysicalLayout(PhysicalLayout::iso);
        if (*c.handPicked)
            state.setLayoutID(QString::fromLatin1(c.handPicked));
        // Created after the setup calls, so that it counts only what the second selectLanguage()
        // does.
        QSignalSpy physical(&state, &OnboardingFlowState::physicalLayoutChanged);
        state.selectLanguage(*Language::fromRawValue(QString::fromLatin1(c.select)));
        EXPECT_EQ(state.languageID(), QString::fromLatin1(c.select));
        EXPECT_EQ(state.layoutID(), QString::fromLatin1(c.layout));
        EXPECT_EQ(state.speedMetric(), c.unit);
        EXPECT_EQ(state.physicalLayout(), PhysicalLayout::iso);
        EXPECT_EQ(physical.count(), 0);
    }
}

// The tour has five pages but six dots, because page 2 takes up two: one before the hand guide is
// revealed and one after. Later pages are moved up by one whatever the flag says.
TEST(OnboardingFlowState, IndicatorIndexGivesTheHomeKeysPageTwoDots)
{
    OnboardingFlowState state(usEnglishInputs(), quietProvider());
    QSignalSpy dots(&state, &OnboardingFlowState::indicatorIndexChanged);
    // Expected dot for each page with the guide hidden, then with it revealed. The rows differ at
    // page 2 alone, 2 against 3; page 3 is dot 4 in both.
    const int hidden[] = {0, 1, 2, 4, 5};
    const int shown[] = {0, 1, 3, 4, 5};
    for (int page = 0; page <= 4; ++page) {
        state.setPageIndex(page);
        state.setHandGuideRevealed(false);
        EXPECT_EQ(state.indicatorIndex(), hidden[page]) << page;
        state.setHandGuideRevealed(true);
        EXPECT_EQ(state.indicatorIndex(), shown[page]) << page;
    }
    // Only real moves of the dot notified: 0→1… and the reveal on page 2.
    dots.clear();
    // The loop ends on page 4 with the guide revealed, so this does change the flag. The dot stays
    // at 5, and so no notification may follow.
    state.setHandGuideRevealed(false);
    EXPECT_EQ(dots.count(), 0);  // page 4: the dot stays
}

// Pins down the order in which apply() writes to the model, the values it writes and the
// diagnostics it leaves. The signals record the order, since the end state alone could not show
// it.
TEST(OnboardingFlowState, ApplyStoresTheChoicesInOrderThroughTheModel)
{
    UserDefaults defaults;
    AppViewModel model(defaults);
    // Different values first, so every setter below announces a change.
    model.setLanguage(Language::ru);
    model.setSelectedWordSetId(QStringLiteral("ru_200"));
    model.setPhysicalLayout(PhysicalLayout::iso);
    model.setSelectedLogicalLayoutId(QStringLiteral("jcuken_mac_ru"));
    model.setSpeedUnit(SpeedUnit::cpm);
    model.setHasAppliedFirstLaunchDefaults(false);
    model.setMode(AppMode::learn);

    OnboardingFlowState state(usEnglishInputs(), quietProvider());
    state.setLayoutID(QStringLiteral("dvorak_en"));
    state.setPageIndex(3);
    state.setHandGuideRevealed(true);
    // Deliberately different from the mode passed to apply() below, to show which of the two is
    // used.
    state.setChosenMode(AppMode::learn);

    QStringList order;
    // Makes a slot that notes its name, with a suffix if the backup flag is already stored when
    // the signal arrives. That places a write which has no signal of its own here: it has to
    // happen after "applied" and before "mode".
    const auto note = [&](const char* name) {
        return [&order, &defaults, name] {
            order << QString::fromLatin1(name)
                         + (defaults.boolean(QStringLiteral("hasSeenBackupOnboarding")) ? QStringLiteral("+backup")
                                                                                        : QString());
        };
    };
    // Connected after the starting values were set, so the list holds nothing but the changes made
    // by apply().
    QObject::connect(&model, &AppViewModel::languageChanged, note("language"));
    QObject::connect(&model, &AppViewModel::selectedWordSetIdChanged, note("wordSet"));
    QObject::connect(&model, &AppViewModel::physicalLayoutChanged, note("physical"));
    QObject::connect(&model, &AppViewModel::selectedLogicalLayoutIdChanged, note("layout"));
    QObject::connect(&model, &AppViewModel::speedUnitChanged, note("speed"));
    QObject::connect(&model, &AppViewModel::hasSeenFirstLaunchOnboardingChanged, note("seen"));
    QObject::connect(&model, &AppViewModel::hasAppliedFirstLaunchDefaultsChanged, note("applied"));
    QObject::connect(&model, &AppViewModel::modeChanged, note("mode"));
    // Created just before apply(), to keep the setup calls above out of the events that are read
    // at the end.
    RecordingDiagnosticSink sink;

    state.apply(model, AppMode::practice);

    // The mode comes last, so whoever reacts to it finds the other choices already stored. Moving
    // a step in apply() breaks this list even if the final values are the same.
    EXPECT_EQ(order,
              (QStringList{"language", "wordSet", "physical", "layout", "speed", "seen", "applied", "mode+backup"}));
    EXPECT_EQ(model.language(), Language::en);
    // The state was not given a word set; apply() derives it from the language, "en" giving
    // "en_200".
    EXPECT_EQ(model.selectedWordSetId(), QStringLiteral("en_200"));
    EXPECT_EQ(model.physicalLayout(), PhysicalLayout::ansi);
    EXPECT_EQ(model.selectedLogicalLayoutId(), QStringLiteral("dvorak_en"));
    EXPECT_EQ(model.speedUnit(), SpeedUnit::wpm);
    EXPECT_EQ(model.mode(), AppMode::practice);  // the argument, not the chosen mode
    // Read from the store and not from the model, to show that the flag was written through.
    EXPECT_TRUE(defaults.boolean(QStringLiteral("hasSeenFirstLaunchOnboarding")));

    QStringList settings;
    // Keeps the keys of the setting events in the order they were recorded. The three onboarding
    // flags leave no such event, so six keys remain.
    for (const DiagEvent& event : sink.events(QStringLiteral("nav")))
        if (event.code == QLatin1String("setting"))
            settings << event.fields.value(QStringLiteral("key"));
    EXPECT_EQ(settings, (QStringList{"language", "wordSet", "keyboardType", "layout", "speedUnit", "mode"}));
}

// A language code the model cannot hold skips two steps of apply() and does not stop the rest.
TEST(OnboardingFlowState, ApplyLeavesLanguageAndWordSetAloneForACodeOutsideTheTypingLanguages)
{
    UserDefaults defaults;
    AppViewModel model(defaults);
    // French differs from what the state starts with, so falling back to the state's first
    // language would be noticed.
    model.setLanguage(Language::fr);
    model.setSelectedWordSetId(QStringLiteral("fr_200"));
    OnboardingFlowState state(usEnglishInputs(), quietProvider());
    // Sets the bare code. selectLanguage() takes a Language, so it could not bring in a code from
    // outside that type.
    state.setLanguageID(QStringLiteral("zh"));
    state.setPhysicalLayout(PhysicalLayout::iso);
    state.apply(model, AppMode::learn);
    EXPECT_EQ(model.language(), Language::fr);
    EXPECT_EQ(model.selectedWordSetId(), QStringLiteral("fr_200"));
    // The other steps still ran.
    EXPECT_EQ(model.physicalLayout(), PhysicalLayout::iso);
    EXPECT_TRUE(model.hasSeenFirstLaunchOnboarding());
    EXPECT_TRUE(defaults.boolean(QStringLiteral("hasSeenBackupOnboarding")));
    EXPECT_EQ(model.mode(), AppMode::learn);
}

// Setting a field to the value it already has must stay silent, or listeners would do needless
// work.
TEST(OnboardingFlowState, FieldsNotifyOnlyOnARealChange)
{
    OnboardingFlowState state(usEnglishInputs(), quietProvider());
    QSignalSpy mode(&state, &OnboardingFlowState::chosenModeChanged);
    QSignalSpy layout(&state, &OnboardingFlowState::layoutIDChanged);
    // The mode starts out empty, so this is no change. Of the four calls, the first learn and the
    // practice notify, which gives 2.
    state.setChosenMode(std::nullopt);
    state.setChosenMode(AppMode::learn);
    state.setChosenMode(AppMode::learn);
    state.setChosenMode(AppMode::practice);
    state.setLayoutID(state.layoutID());
    EXPECT_EQ(mode.count(), 2);
    EXPECT_EQ(layout.count(), 0);
}

// --- navigation ------------------------------------------------------------

namespace {

// A navigator on a fresh state, with short strings for positions so that the tables below stay
// readable.
struct NavFixture {
    OnboardingFlowState state{usEnglishInputs(), quietProvider()};
    QList<AppMode> finished;
    // Declared last because it is built from `state` and its callback appends to `finished`; both
    // must exist before it and outlive it. The callback holds a pointer to the fixture, so the
    // fixture must not be copied.
    OnboardingTourNavigator nav{state, [this](AppMode mode) { finished << mode; }};

    // "p2r" for page 2 revealed, "end:learn" once finished.
    QString where() const
    {
        // Once the tour has finished, the end hides the page, so a case that ends unexpectedly
        // fails with "end:…" instead of a page.
        if (!finished.isEmpty())
            return QStringLiteral("end:") + finished.last().rawValue();
        return QStringLiteral("p%1%2").arg(state.pageIndex()).arg(state.handGuideRevealed() ? "r" : "");
    }
    void go(const QString& at)
    {
        // Reads exactly one digit, which is enough for pages 0 to 4: "p2r" gives page 2, and its
        // last letter turns the reveal on.
        state.setPageIndex(at.mid(1, 1).toInt());
        state.setHandGuideRevealed(at.endsWith(u'r'));
    }
};

}  // namespace

// Runs one event from one position in a new fixture, so the rows do not depend on each other.
TEST(OnboardingTourNavigator, TransitionsOfTheTour)
{
    struct Case {
        const char* from;
        const char* event;  // primary, back, skip
        std::optional<AppMode> mode;
        const char* to;
    };
    // Page 2 takes two steps in both directions: primary first reveals the hand guide, and back
    // first hides it. The flag is kept on later pages, so going back from p3r lands on p2r. On the
    // last page primary needs a chosen mode, while skip ends in practice even if learn was chosen.
    const Case cases[] = {
        {"p0", "primary", {}, "p1"},
        {"p1", "primary", {}, "p2"},
        {"p1", "back", {}, "p0"},
        {"p2", "primary", {}, "p2r"},
        {"p2", "back", {}, "p1"},
        {"p2r", "primary", {}, "p3r"},
        {"p2r", "back", {}, "p2"},
        {"p3r", "primary", {}, "p4r"},
        {"p3r", "back", {}, "p2r"},
        {"p4", "primary", AppMode::learn, "end:learn"},
        {"p4", "primary", {}, "p4"},
        {"p4", "back", {}, "p3"},
        {"p3", "skip", AppMode::learn, "end:practice"},
        {"p0", "skip", {}, "end:practice"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " " + c.event);
        NavFixture f;
        f.go(QString::fromLatin1(c.from));
        f.state.setChosenMode(c.mode);
        const QString event = QString::fromLatin1(c.event);
        if (event == QLatin1String("primary"))
            f.nav.advance();
        else if (event == QLatin1String("back"))
            f.nav.goBack();
        else
            f.nav.skip();
        EXPECT_EQ(f.where(), QString::fromLatin1(c.to));
        // The callback may run at most once for an event; where() looks at the last entry and
        // would miss a second call.
        EXPECT_LE(f.finished.size(), 1);
    }
}

// The button's title and enabled state follow from page, reveal and mode together. The disabled
// button on page 4 matches advance(), which stays there without a mode.
TEST(OnboardingTourNavigator, PrimaryTitleAndEnabledStatePerPage)
{
    struct Case {
        const char* at;
        std::optional<AppMode> mode;
        const char* title;
        bool enabled;
    };
    // On page 2 the title names the next step, so it changes once the guide is revealed. On page 4
    // it names the chosen mode, with a plain "Start" until there is one.
    const Case cases[] = {
        {"p0", {}, "Continue", true},
        {"p1", {}, "Looks right", true},
        {"p2", {}, "Show Hand Position", true},
        {"p2r", {}, "Continue", true},
        {"p3", {}, "Continue", true},
        {"p4", {}, "Start", false},
        {"p4", AppMode::learn, "Start Learning", true},
        {"p4", AppMode::practice, "Start Practice", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.at);
        NavFixture f;
        f.go(QString::fromLatin1(c.at));
        f.state.setChosenMode(c.mode);
        EXPECT_EQ(f.nav.primaryTitle(), QString::fromLatin1(c.title));
        EXPECT_EQ(f.nav.primaryEnabled(), c.enabled);
    }
}

// The direction is forward only if the target lies beyond the current page; an equal page counts
// as backward.
TEST(OnboardingTourNavigator, GoToPageClampsAndRecordsTheDirectionEvenForTheSamePage)
{
    NavFixture f;
    QSignalSpy pages(&f.state, &OnboardingFlowState::pageIndexChanged);
    EXPECT_TRUE(f.nav.goingForward());
    // Clamped to the last page, 4. A target out of range is accepted and still sets the direction.
    f.nav.goToPage(9);
    EXPECT_EQ(f.state.pageIndex(), 4);
    EXPECT_TRUE(f.nav.goingForward());
    f.nav.goToPage(2);
    EXPECT_FALSE(f.nav.goingForward());
    f.nav.goToPage(3);
    EXPECT_TRUE(f.nav.goingForward());
    // The same page: no change, but the direction is set.
    f.nav.goToPage(3);
    EXPECT_FALSE(f.nav.goingForward());
    // The three changes are 0→4, 4→2 and 2→3. The repeated 3 moved the direction but sent no
    // signal.
    EXPECT_EQ(pages.count(), 3);
    f.nav.goToPage(-5);
    EXPECT_EQ(f.state.pageIndex(), 0);
    EXPECT_FALSE(f.nav.goingForward());
}

// --- placement ---------------------------------------------------------------

TEST(OnboardingTourOrigin, CentredAcrossAndFifteenAboveTheMiddle)
{
    // These numbers fit a window of 880 × 544: (1600 − 880) / 2 = 360 across and (1000 − 544) / 2
    // − 15 = 213 down. The origin of the available area is added, so the second screen gives 1600
    // + 360, and the 27 px panel gives 27 + 164.5 − 15 = 176.5, rounded to 177.
    EXPECT_EQ(tourOrigin(QRectF(0, 0, 1600, 1000)), QPoint(360, 213));
    // Halves round away from zero: 359.5 and 212.5.
    EXPECT_EQ(tourOrigin(QRectF(0, 0, 1599, 999)), QPoint(360, 213));
    // A second screen to the right.
    EXPECT_EQ(tourOrigin(QRectF(1600, 0, 1600, 1000)), QPoint(1960, 213));
    // A panel at the top moves the available area down.
    EXPECT_EQ(tourOrigin(QRectF(0, 27, 1440, 873)), QPoint(280, 177));
}

}  // namespace tavlo
