/*
 * Drives the coordinator into and out of the results and statistics screens, then checks the
 * settings report it builds and the steps it takes when the profile switches. Much of that work is
 * queued rather than done in the call: the tests deliver posted events, complete the tasks and run
 * the learn reads themselves, and so can look at the state between a request and its outcome.
 * Posted events go before the tasks, since delivering them can add tasks. Settings are written to
 * the fixture's defaults and read back through the coordinator, so a value has to be stored before
 * the call that reports it.
 */
#include "SetupFixture.h"

#include "appmodel/ProfileService.h"
#include "engine/KeyEventService.h"
#include "keyboard/CharacterResolver.h"
#include "keyboard/KeyboardLayoutProvider.h"
#include "settings/AppSettings.h"
#include "settings/SettingDeclarations.h"
#include "stats/models/ProfileViewModel.h"
#include "support/StoredSettings.h"

#include <gtest/gtest.h>

using namespace tavlo;
using namespace tavlo::test;

namespace {

class ResultsActions : public RouterFixture {
protected:
    ProfileViewModel& statistics() { return coordinator->profileViewModel(); }
    SessionStore& sessions() { return coordinator->sessionStore(); }
    QStringList statsLines() const { return linesStartingWith(QStringLiteral("[STATS]")); }
    // Opens the statistics and carries the load to its end. The ASSERT leaves only this helper
    // when it fails; the calling test goes on.
    void loadStatistics()
    {
        coordinator->handleProfileOpen(false);
        QCoreApplication::sendPostedEvents();
        tasks.completeAll();
        ASSERT_TRUE(statistics().isLoaded());
    }
};

TEST_F(ResultsActions, AStoredPracticeResultShowsItsDayWithoutStarsAndEscapesBackToTheTab)
{
    app().setMode(AppMode::practice);
    const QDateTime day(QDate(2024, 3, 1), QTime(12, 0), Qt::UTC);
    // Stored at 11:00 on 1 March, the other session on 27 February. A count of 1 for the day
    // therefore means the day of the result shown, neither today's date nor the whole history.
    SessionResult stored = resultAt(day.addSecs(-3600), 50);
    stored.language = QStringLiteral("en");
    stored.layoutId = QStringLiteral("qwerty_en");
    ASSERT_TRUE(sessions().saveSession(stored));
    ASSERT_TRUE(sessions().saveSession(resultAt(day.addDays(-3), 40)));
    // The statistics are open on a chosen tab before the result covers them; this is the state
    // Escape has to bring back.
    app().setShowProfile(true);
    statistics().setSelectedTab(ProfileTab::practiceStats);

    coordinator->showHistoricalResult(stored);
    tasks.completeAll();
    EXPECT_EQ(coordinator->historicalResult()->id, stored.id);
    EXPECT_TRUE(app().showResults());
    EXPECT_EQ(results().result().id, stored.id);
    // No stars at all, which is different from zero stars.
    EXPECT_EQ(results().practiceResults().stars, std::nullopt);
    EXPECT_EQ(results().sessionsToday(), 1);
    EXPECT_EQ(results().referenceDate(), stored.date);

    router().handleEscape();
    EXPECT_FALSE(app().showResults());
    EXPECT_TRUE(app().showProfile());
    EXPECT_EQ(coordinator->historicalResult(), std::nullopt);
    EXPECT_EQ(statistics().selectedTab(), ProfileTab::practiceStats);
}

TEST_F(ResultsActions, TheStatsChipLeavesAFreshResultButClosesAStoredOne)
{
    app().setMode(AppMode::practice);
    finishPractice(15, 20);
    ASSERT_TRUE(app().showResults());
    // Set by hand so that the check below shows leaving the results clears it.
    coordinator->setIsTypingActive(true);
    coordinator->openStatisticsFromResults();
    EXPECT_FALSE(app().showResults());
    EXPECT_TRUE(app().showProfile());
    EXPECT_FALSE(coordinator->isTypingActive());
    EXPECT_EQ(engine().currentIndex(), 0);  // a fresh text waits

    coordinator->showHistoricalResult(resultAt(QDateTime(QDate(2024, 3, 1), QTime(9, 0), Qt::UTC)));
    // The same call as above, now on a stored result: it has to drop historicalResult as well, or
    // the old result would still count as the one being looked at.
    coordinator->openStatisticsFromResults();
    EXPECT_FALSE(app().showResults());
    EXPECT_TRUE(app().showProfile());
    EXPECT_EQ(coordinator->historicalResult(), std::nullopt);
}

TEST_F(ResultsActions, DefaultTabFollowsTheChoiceAndTheMode)
{
    struct Case {
        StatsOpenBehavior behavior;
        AppMode mode;
        ProfileTab expected;
    };
    // Each fixed choice is paired with a mode that would lead elsewhere: learn in practice mode
    // has to give learnProgress, so the mode cannot be the source of the answer. The currentMode
    // choice appears with both modes, since there the mode decides.
    const Case cases[] = {
        {StatsOpenBehavior::allHistory, AppMode::learn, ProfileTab::allHistory},
        {StatsOpenBehavior::learn, AppMode::practice, ProfileTab::learnProgress},
        {StatsOpenBehavior::practice, AppMode::learn, ProfileTab::practiceStats},
        {StatsOpenBehavior::currentMode, AppMode::learn, ProfileTab::learnProgress},
        {StatsOpenBehavior::currentMode, AppMode::practice, ProfileTab::practiceStats},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(StatsOpenBehaviors::rawValue(c.behavior).toStdString());
        AppSettings::setStatsOpenBehavior(c.behavior, defaults);
        app().setMode(c.mode);
        EXPECT_EQ(coordinator->defaultStatsTab(), c.expected);
    }
}

TEST_F(ResultsActions, ProfileOpenLogsPicksTheStageAndLoadsUntilLoaded)
{
    // Puts the course at stage 5, the stage the statistics pick while nothing has been evaluated
    // and no final test is active.
    setCourse(5, std::nullopt);
    // Not loaded: a first load, asked again at every opening until it ends;
    // an opening while it runs joins it.
    coordinator->handleProfileOpen(true);
    // Comes before any event is delivered, so it meets the first load while that is still under
    // way.
    coordinator->handleProfileOpen(false);
    QCoreApplication::sendPostedEvents();
    // The whole list is compared: a second load started by the second opening would show as a line
    // other than the joining one.
    EXPECT_EQ(statsLines(), (QStringList{
                                "[STATS] handleProfileOpen isLoaded=false dirty=true tab=Learn resetTab=true",
                                "[STATS] handleProfileOpen isLoaded=false dirty=true tab=Learn resetTab=false",
                                "[STATS] load: joining the load under way for profileId=default",
                            }));
    EXPECT_EQ(statistics().selectedTab(), ProfileTab::learnProgress);
    EXPECT_EQ(statistics().learnSelectedStage(), 5);
    EXPECT_EQ(statistics().layoutProvider(), &coordinator->layoutProvider());
    tasks.completeAll();
    ASSERT_TRUE(statistics().isLoaded());

    // The stage: the final test, else the stage just evaluated.
    learn().setUnlockMessage(QStringLiteral("New keys"));
    // Stage 4 has to win over the course's own stage 5.
    learn().setLastEvaluatedGroupIndex(4);
    coordinator->handleProfileOpen(true);
    EXPECT_EQ(statistics().learnSelectedStage(), 4);
    // The evaluated stage 4 is still set here, so this also shows which of the two goes first.
    learn().setIsGraduationTestActive(true);
    coordinator->handleProfileOpen(true);
    EXPECT_EQ(statistics().learnSelectedStage(), Curriculum::finalTestStage);

    // Once loaded, the dirty flag decides: the two openings differ in nothing else, and the clean
    // one must not read the history again.
    sessions().setStatsDirty(false);
    coordinator->handleProfileOpen(false);
    EXPECT_EQ(statsLines().last(), "[STATS] handleProfileOpen: clean cache, skipping refreshContext");
    sessions().setStatsDirty(true);
    coordinator->handleProfileOpen(false);
    EXPECT_EQ(statsLines().last(), "[STATS] refreshContext: profileId=default lang=en layout=qwerty_en");
}

TEST_F(ResultsActions, ADeletedLearnSessionResyncsTheBestsOfThatStoreClearingMissing)
{
    // The history holds one session, on stage 2 at 30 wpm, while the track also claims 70 wpm on
    // stage 3. After the resync the first must be there and the second gone.
    storeLearnSession(sessions(), 2, 30, 96);
    LanguageLearnProgress track = learn().currentLanguageProgress();
    track.bestWpm.insert(Curriculum::phaseId(3), 70);  // no longer in the history
    learn().setCurrentLanguageProgress(track);
    loadStatistics();
    // Counted after the load, so that reads the load itself asked for are not taken for the
    // resync.
    const size_t readsBefore = learnReads.size();

    // The first parentheses fetch the handler, the second call it with the store the session was
    // deleted from.
    statistics().onLearnSessionDeleted()(sessions());
    // The handler only queues its read; the track changes when runLearnReads carries it out.
    ASSERT_EQ(learnReads.size(), readsBefore + 1);
    runLearnReads();
    const LanguageLearnProgress after = learn().currentLanguageProgress();
    EXPECT_EQ(after.bestWpm.value(Curriculum::phaseId(2)), 30);
    EXPECT_FALSE(after.bestWpm.contains(Curriculum::phaseId(3)));
    EXPECT_TRUE(after.letterStats.isEmpty());  // no rebuild
}

class SettingsSnapshot : public SetupFixture {};

TEST_F(SettingsSnapshot, RowsShowTheStoredStateInTheirOrder)
{
    makeForSetup();
    // Looks rows up by name. A section that is absent gives an empty hash, so a check on it fails
    // instead of crashing. The hash loses the order, which is why the first and last rows are
    // checked on the list itself.
    auto rows = [](const std::optional<DiagnosticSnapshot::Rows>& section) {
        QHash<QString, QString> byName;
        for (const auto& [name, value] : section.value_or(DiagnosticSnapshot::Rows()))
            byName.insert(name, value);
        return byName;
    };
    DiagnosticSnapshot::HeaderSources noVersion;
    // A bundle with a build number but no version: the missing one has to show as "?" and leave
    // the other alone.
    noVersion.bundle = QVariantMap{{"CFBundleVersion", "27"}};

    // A fresh profile, untimed, before the key input has a resolver.
    coordinator->keyEventService().setCharacterResolver(nullptr);
    app().setSelectedDuration(0);
    // A preview differs from the selection; the "Word Set" row has to name the selected set.
    app().setPreviewWordSetId(QStringLiteral("en_5k"));
    DiagnosticSnapshot fresh = coordinator->diagnosticSnapshot(noVersion);
    EXPECT_EQ(fresh.app, (DiagnosticSnapshot::Rows{{"Version", "?"}, {"Build", "27"}}));
    ASSERT_EQ(fresh.profileAndSettings->size(), 22);
    EXPECT_EQ(fresh.profileAndSettings->first().first, "Profile");
    EXPECT_EQ(fresh.profileAndSettings->last().first, "Tick sound");
    const auto settings = rows(fresh.profileAndSettings);
    EXPECT_EQ(settings["Duration"], "0s");
    EXPECT_EQ(settings["Word Set"], app().selectedWordSetId());
    // Names without a stored value show as "(default)", while the sound switch and volume below
    // show the value in force.
    EXPECT_EQ(settings["Theme"], "(default)");
    EXPECT_EQ(settings["Sound pack"], "(default)");
    EXPECT_EQ(settings["Tick sound"], "(default)");
    EXPECT_EQ(settings["Sound"], "on");  // as it plays: the declared defaults
    EXPECT_EQ(settings["Sound volume"], "0.30");
    EXPECT_EQ(settings["Font size"], "26");  // step 3 of 22 … 28
    EXPECT_EQ(rows(fresh.learnTrack)["Stage PB"], "stars 0.0 / wpm 0 / acc 0.0%");
    EXPECT_EQ(rows(fresh.learnTrack)["Graduated"], "no");
    // Without a resolver the layout section has two rows; with one, further down, it has four.
    EXPECT_EQ(fresh.layout->size(), 2);
    EXPECT_FALSE(fresh.database || fresh.cloud);

    // Stored values, a played stage and a layout of 60 symbols.
    Setting::set(Setting::soundEnabled, true, defaults);
    // Chosen to need rounding: 0.375 shows as 0.38 with two decimals, and the accuracy of 97.24
    // below as 97.2 with one.
    Setting::set(Setting::soundVolume, 0.375, defaults);
    Setting::set(Setting::selectedTheme, QStringLiteral("Nord"), defaults);
    LanguageLearnProgress track = learn().currentLanguageProgress();
    track.bestStars.insert(Curriculum::phaseId(0), 3.5);
    track.bestWpm.insert(Curriculum::phaseId(0), 31);
    track.bestAccuracy.insert(Curriculum::phaseId(0), 97.24);
    learn().setCurrentLanguageProgress(track);
    LogicalKeyboardLayout symbols = LogicalKeyboardLayout::builtIn();
    symbols.keys.clear();
    // Arrows (Symbol_Math and Symbol_Other) in falling order, and a letter.
    for (char32_t c = U'\u2190' + 59; c >= U'\u2190'; --c)
        symbols.keys.append(
            {quint16(c - U'\u2190'), QString::fromUcs4(&c, 1), std::nullopt, std::nullopt, std::nullopt});
    // The letter's code is lower than that of the arrows, so it would come first in the sorted
    // list if letters were taken in.
    symbols.keys.append({60, QStringLiteral("a"), std::nullopt, std::nullopt, std::nullopt});
    coordinator->keyEventService().setCharacterResolver(std::make_shared<const CharacterResolver>(symbols));
    const DiagnosticSnapshot stored = coordinator->diagnosticSnapshot();
    EXPECT_EQ(rows(stored.profileAndSettings)["Sound"], "on");
    EXPECT_EQ(rows(stored.profileAndSettings)["Sound volume"], "0.38");
    EXPECT_EQ(rows(stored.profileAndSettings)["Theme"], "Nord");
    EXPECT_EQ(rows(stored.learnTrack)["Stage PB"], "stars 3.5 / wpm 31 / acc 97.2%");
    ASSERT_EQ(stored.layout->size(), 4);
    const QString listed = rows(stored.layout)["Symbols"];
    const QList<uint> codes = listed.toUcs4();
    // 60 symbols are cut to 50, and sorting comes before the cut. The keys run from U+21CB down to
    // U+2190; cutting first would keep U+21CB to U+219A, and the list could not begin with U+2190.
    ASSERT_EQ(codes.size(), 50);
    EXPECT_TRUE(std::is_sorted(codes.begin(), codes.end()));
    EXPECT_EQ(codes.front(), 0x2190u);
}

class SettingsWithinRangeSnapshot : public SetupFixture {};

// The report shows the settings as the app reads them: a stored value no
// version writes (a settings file edited or damaged) shows as the default in
// force, not as it stands.
TEST_F(SettingsWithinRangeSnapshot, ValuesOutsideTheirDeclarationShowAsTheDefault)
{
    makeForSetup();
    // Each value fails differently: 1e300 is a number far out of range, the switch holds a date
    // instead of a bool, and the two names are 100,000 characters long.
    test::storeRaw(Setting::soundVolume, 1e300, defaults);
    test::storeRaw(Setting::soundEnabled, QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC), defaults);
    test::storeRaw(Setting::selectedTheme, QString(100'000, QLatin1Char('x')), defaults);
    test::storeRaw(Setting::soundPackId, QString(100'000, QLatin1Char('y')), defaults);
    const DiagnosticSnapshot snapshot = coordinator->diagnosticSnapshot();
    QHash<QString, QString> shown;
    for (const auto& [name, value] : snapshot.profileAndSettings.value())
        shown.insert(name, value);
    EXPECT_EQ(shown["Sound volume"], "0.30");
    EXPECT_EQ(shown["Sound"], "on");
    EXPECT_EQ(shown["Theme"], "(default)");
    EXPECT_EQ(shown["Sound pack"], "(default)");
}

class ProfileSwitchSide : public SetupFixture {};

TEST_F(ProfileSwitchSide, ASwitchRunsTheCoordinatorsStepsForReal)
{
    makeForSetup();
    app().setMode(AppMode::practice);
    coordinator->setup();
    // From here to the second completeAll the start-up work is run to its end. The second round
    // takes the tasks that the posted events added; work left over would blur the counts taken
    // before the switch.
    deliverQueued();  // the full layout list, among others
    openDatabase();
    runLearnReads();
    tasks.completeAll();
    QCoreApplication::sendPostedEvents();
    tasks.completeAll();
    ProfileService& profiles = *coordinator->profileService();
    const Profile second = profiles.createProfile(QStringLiteral("Second"));
    // Stored under the second profile's id before the switch, so the Dvorak layout afterwards
    // shows that the switch read that profile's settings.
    Setting::set(Setting::hasAppliedFirstLaunchDefaults, true, defaults, second.id);
    Setting::set(Setting::selectedLogicalLayoutId, QStringLiteral("dvorak_en"), defaults, second.id);
    // Has to hold first, or the check that the switch unloads the statistics would prove nothing.
    ASSERT_TRUE(coordinator->profileViewModel().isLoaded());
    const qint64 token = coordinator->sessionStore().reloadToken();
    const size_t readsBefore = learnReads.size();
    const size_t tasksBefore = tasks.size();
    int textLoads = 0;
    // The wrapper keeps its own copy of the engine's function. Calling engine().prepareGenerator
    // inside it would call the wrapper itself without end.
    auto original = engine().prepareGenerator;
    engine().prepareGenerator = [&textLoads, original] {
        ++textLoads;
        return original();
    };

    profiles.switchProfile(second.id, true);
    EXPECT_EQ(coordinator->sessionStore().profileId(), second.id);
    EXPECT_EQ(store().activeProfileId(), second.id);
    EXPECT_TRUE(coordinator->keyboardViewModel().layout().id().startsWith("dvorak_en"))
        << coordinator->keyboardViewModel().layout().id().toStdString();
    // At least one text: how many times the switch prepares one is left open.
    EXPECT_GE(textLoads, 1);
    EXPECT_GT(coordinator->sessionStore().reloadToken(), token);
    EXPECT_FALSE(coordinator->profileViewModel().isLoaded());
    EXPECT_EQ(learnReads.size(), readsBefore + 1);  // the reload is queued
    EXPECT_GT(tasks.size(), tasksBefore);           // the has-any query
    EXPECT_EQ(linesStartingWith("[STATS] handleProfileOpen").last(),
              "[STATS] handleProfileOpen isLoaded=false dirty=true tab=Practice resetTab=false");
    // The flag outlasts the switch itself and falls only as the scheduler's time moves on; within
    // 0.3 s it has to be down.
    EXPECT_TRUE(coordinator->isSwitchingProfile());
    scheduler.advance(0.3);
    EXPECT_FALSE(coordinator->isSwitchingProfile());
}

}  // namespace
