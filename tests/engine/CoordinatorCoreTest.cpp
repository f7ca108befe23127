/*
 * Drives a SessionCoordinator over the fixture's doubles and checks what it reports: the restored
 * profile, toolbar, timer text, reading progress, custom text readers, key highlight and pointer.
 * Settings that a test needs at construction are written before make(); later changes go through
 * app(), engine() or the coordinator itself. None of these tests runs the coordinator's setup(),
 * so a test that needs the library loaded or the layout applied asks for that itself. Timed cases
 * advance the manual scheduler instead of waiting.
 */
#include "CoordinatorFixture.h"
#include "customtext/CustomTextReader.h"
#include "db/SessionStore.h"
#include "engine/KeyEventService.h"
#include "engine/MouseIdleController.h"
#include "keyboard/CharacterResolver.h"
#include "keyboard/KeyboardViewModel.h"
#include "settings/AppSettings.h"
#include "settings/LocalizationManager.h"
#include "settings/SettingDeclarations.h"
#include "text/WordListProvider.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace tavlo;
using namespace tavlo::test;

namespace {

using CoordinatorCore = CoordinatorFixture;

// Sorting frees the comparison from the provider's own order. Expected lists must therefore be
// sorted as strings too: "de_1k" comes before "de_200" because "1" sorts before "2".
QStringList loadedSetIds(const WordListProvider& provider)
{
    QStringList ids;
    for (const WordSet& set : provider.allWordSets())
        ids.append(set.id());
    ids.sort();
    return ids;
}

TEST_F(CoordinatorCore, TheInitializerTakesTheActiveProfileAndOpensNoDatabase)
{
    // The settings below are stored under p2 alone, so the coordinator finds them only if it takes
    // the active profile first and reads everything else through it.
    AppSettings::setActiveProfileId(QStringLiteral("p2"), defaults);
    const QString p2 = QStringLiteral("p2");
    // With the first-launch defaults marked as applied, the language and word set written next are
    // expected back unchanged.
    Setting::set(Setting::hasAppliedFirstLaunchDefaults, true, defaults, p2);
    Setting::set(Setting::language, QStringLiteral("de"), defaults, p2);
    Setting::set(Setting::selectedWordSetId, QStringLiteral("de_200"), defaults, p2);

    make();
    EXPECT_EQ(coordinator->sessionStore().profileId(), p2);
    EXPECT_EQ(coordinator->sessionStore().reloadToken(), 0);
    EXPECT_TRUE(coordinator->sessionStore().isStatsDirty());
    EXPECT_EQ(app().language().rawValue(), QStringLiteral("de"));
    EXPECT_EQ(app().selectedWordSetId(), QStringLiteral("de_200"));
    EXPECT_EQ(coordinator->graduationChoice(), GraduationChoice::practice);
    EXPECT_EQ(coordinator->learnIntroStep(), LearnIntroStep::brief);
    // The provider counts each call it gets, so zero shows that construction only kept it and did
    // not ask for a writer.
    EXPECT_EQ(databaseCalls, 0);
}

TEST_F(CoordinatorCore, TheWordListProviderLoadsTheLanguagesLearnSetOnlyInLearnMode)
{
    struct Case {
        const char* mode;
        QStringList loaded;
    };
    // The selected set is de_200 in both rows. Learn mode must add de_1k to it rather than replace
    // it.
    const Case cases[] = {
        {"practice", {"de_200"}},
        {"learn", {"de_1k", "de_200"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        Setting::set(Setting::hasAppliedFirstLaunchDefaults, true, defaults);
        Setting::set(Setting::language, QStringLiteral("de"), defaults);
        Setting::set(Setting::selectedWordSetId, QStringLiteral("de_200"), defaults);
        Setting::set(Setting::mode, QString::fromLatin1(c.mode), defaults);
        // Each round replaces the coordinator but keeps the same defaults, so the mode has to be
        // written before this call to be seen by the new one.
        make();
        EXPECT_EQ(loadedSetIds(coordinator->wordListProvider()), c.loaded);
    }
}

TEST_F(CoordinatorCore, TheToolbarShowsOnlyOutsideTypingResultsAndSessions)
{
    make();
    struct Case {
        bool typing;
        bool results;
        bool session;
        bool visible;
    };
    // The first row is the one visible state. The next three raise one flag each, which shows that
    // any single flag is enough to hide the toolbar.
    const Case cases[] = {
        {false, false, false, true}, {true, false, false, false},
        {false, true, false, false},  // results with no session running
        {false, false, true, false}, {true, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.typing << c.results << c.session);
        // One coordinator serves all rows, so every row writes all three flags; otherwise a flag
        // from the row before would carry over.
        coordinator->setIsTypingActive(c.typing);
        app().setShowResults(c.results);
        app().setIsSessionActive(c.session);
        EXPECT_EQ(coordinator->isChromeVisible(), c.visible);
    }
}

TEST_F(CoordinatorCore, TheTimerShowsTimeLeftTimeSpentOrTheResultsTitle)
{
    make();
    // A timed session counts down: 60 seconds less the 18 advanced leaves 42.
    engine().start(60);
    scheduler.advance(18);
    EXPECT_EQ(coordinator->timerText(), QStringLiteral("42"));

    struct Untimed {
        int seconds;
        const char* text;
    };
    // Untimed sessions count up, and larger units appear only when needed: 65 seconds is "1:05",
    // while 3607 is one hour, no minutes and 7 seconds, "1:00:07".
    for (const Untimed& c :
         {Untimed{59, "59"}, Untimed{65, "1:05"}, Untimed{3600, "1:00:00"}, Untimed{3607, "1:00:07"}}) {
        // Starting again sets the elapsed time back to zero. Without it the second row would show
        // 59 + 65 = 124 seconds.
        engine().start(0);
        scheduler.advance(c.seconds);
        EXPECT_EQ(coordinator->timerText(), QString::fromUtf8(c.text)) << c.seconds;
    }

    struct Results {
        const char* language;
        AppMode mode;
        const char* text;
    };
    const Results results[] = {
        {"en", AppMode::practice, "Practice Session Complete"},
        {"en", AppMode::learn, "Learning Session Complete"},
        {"de", AppMode::practice, "Übung abgeschlossen"},
        {"de", AppMode::learn, "Lektion abgeschlossen"},
    };
    app().setShowResults(true);
    for (const Results& c : results) {
        LocalizationManager::shared().setAppLanguage(QString::fromLatin1(c.language));
        // The kind of the session shown, whatever the mode is now.
        SessionResult shown = SessionResult::sample();
        // A group index marks the result as a learn session; its absence makes it a practice
        // session.
        shown.learnGroupIndex = c.mode == AppMode::learn ? std::optional<qint64>(3) : std::nullopt;
        coordinator->resultsViewModel().setResult(shown, std::nullopt, std::nullopt);
        // The mode is set to the opposite of the result's kind, so a title taken from the current
        // mode would fail in every row.
        app().setMode(c.mode == AppMode::learn ? AppMode::practice : AppMode::learn);
        EXPECT_EQ(coordinator->timerText(), QString::fromUtf8(c.text)) << c.language;
    }
}

TEST_F(CoordinatorCore, AnOpenedStoredSessionShowsItsDateOnTheTimer)
{
    make();
    engine().start(60);
    app().setShowResults(true);
    QSignalSpy announced(coordinator.get(), &SessionCoordinator::historicalResultChanged);
    SessionResult result = SessionResult::sample();
    // Built in local time and stored as UTC. The timer has to convert it back, or the day could
    // differ from the 7th in some time zones.
    result.date = QDateTime(QDate(2024, 3, 7), QTime(15, 42)).toUTC();
    coordinator->setHistoricalResult(result);
    coordinator->setHistoricalResult(result);
    // Setting an equal result again still announces it, so listeners may get a signal without a
    // change of value.
    EXPECT_EQ(announced.count(), 2);

    const QString text = coordinator->timerText();
    // Only fragments are compared, because the order of the date and a 12 or 24 hour clock may
    // vary. That day was a Thursday, so the last check rules out a spelled-out weekday.
    EXPECT_TRUE(text.contains(QStringLiteral("2024"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("7"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral(":42"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Thursday"))) << text.toStdString();

    // With the stored result cleared and the results still showing, the timer goes back to the
    // ordinary title.
    coordinator->setHistoricalResult(std::nullopt);
    EXPECT_EQ(coordinator->timerText(), QStringLiteral("Practice Session Complete"));
}

TEST_F(CoordinatorCore, ReadingProgressCountsOnlyTextsThatResume)
{
    struct Case {
        const char* name;
        qint64 words;
        qint64 cursor;
        std::optional<QString> startMode;
        bool remember;
        std::optional<int> percent;
    };
    // A known start mode decides alone, even against the remember flag; a missing or unknown one
    // leaves the decision to that flag. The percentage is cursor over words: 150 of 200 gives 75,
    // and 1 of 8 is 12.5, rounded to 13. A text of no words gives no percentage instead of
    // dividing by zero.
    const Case cases[] = {
        {"resume", 200, 150, QStringLiteral("resume"), false, 75},
        {"beginning", 200, 150, QStringLiteral("beginning"), true, std::nullopt},
        {"random", 200, 150, QStringLiteral("random"), true, std::nullopt},
        {"no mode, remembered", 200, 150, std::nullopt, true, 75},
        {"no mode, forgotten", 200, 150, std::nullopt, false, std::nullopt},
        {"unknown mode, remembered", 200, 150, QStringLiteral("sideways"), true, 75},
        {"unknown mode, forgotten", 200, 150, QStringLiteral("sideways"), false, std::nullopt},
        {"halves round up", 8, 1, QStringLiteral("resume"), true, 13},
        {"no words", 0, 0, QStringLiteral("resume"), true, std::nullopt},
    };
    make();
    // addText() reloads the store only if it is already loaded, so loading here lets each text
    // below reach the store as soon as it is written.
    store().loadIfNeeded();  // the set-up's library load
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app().setSelectedWordSetId(addText(++n, c.words, c.cursor, c.startMode, c.remember));
        EXPECT_EQ(coordinator->customTextProgressPercent(), c.percent);
    }
    app().setSelectedWordSetId(QStringLiteral("en_200"));
    EXPECT_EQ(coordinator->customTextProgressPercent(), std::nullopt);
    app().setSelectedWordSetId(idFor(99));  // no such text
    EXPECT_EQ(coordinator->customTextProgressPercent(), std::nullopt);
}

TEST_F(CoordinatorCore, DuringASessionProgressFollowsTheWordsTypedUpToTheEnd)
{
    make();
    const QString id = addText(1, 200, 150, QStringLiteral("resume"));
    app().setSelectedWordSetId(id);
    ASSERT_TRUE(coordinator->customTextReader(id));
    // This swaps only the engine's text and keeps the reader at word 150. Each word is one letter
    // and a space, so 30 repeats type exactly 30 words.
    runSessionOn(QString(QStringLiteral("a ")).repeated(400));
    type(QString(QStringLiteral("a ")).repeated(30));
    // Not yet a session as the settings model sees it: the stored position.
    EXPECT_EQ(coordinator->customTextProgressPercent(), 75);

    // Words typed before this call count as soon as the session begins: 150 + 30 = 180 of 200, or
    // 90 percent. Another 30 would reach 210, which is held at 100 percent.
    app().beginSession();
    EXPECT_EQ(coordinator->customTextProgressPercent(), 90);
    type(QString(QStringLiteral("a ")).repeated(30));
    EXPECT_EQ(coordinator->customTextProgressPercent(), 100);
}

TEST_F(CoordinatorCore, OneReaderPerTextAndAFinishedTextStartsAgain)
{
    make();
    const QString first = addText(1, 10, 4, QStringLiteral("resume"));
    const QString finished = addText(2, 10, 10, QStringLiteral("resume"));
    // The cursor lies beyond the ten words and no start mode is set, so the remember flag makes it
    // resume. Such a position counts as finished, just like one exactly at the end.
    const QString past = addText(3, 10, 25, std::nullopt, true);

    const auto reader = coordinator->customTextReader(first);
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->sessionStartCursor(), 4);
    // Asking twice returns the same reader object, so callers share its state.
    EXPECT_EQ(coordinator->customTextReader(first), reader);

    for (const QString& id : {finished, past}) {
        const auto restarted = coordinator->customTextReader(id);
        ASSERT_TRUE(restarted);
        EXPECT_EQ(restarted->sessionStartCursor(), 0);
        EXPECT_TRUE(restarted->restartsFinishedText());
        EXPECT_EQ(coordinator->activeCustomTextReader(), restarted);
    }
    // A text that is gone gives none and leaves the active reader alone.
    EXPECT_EQ(coordinator->customTextReader(idFor(99)), nullptr);
    EXPECT_EQ(coordinator->activeCustomTextReader()->textId(), past);
}

TEST_F(CoordinatorCore, AFreshTextComesWithoutReaderOrDeadKeyAndLightsItsFirstKey)
{
    make();
    coordinator->applyLayout();
    const QString id = addText(1, 10, 0, QStringLiteral("resume"));
    ASSERT_TRUE(coordinator->customTextReader(id));
    // A reader and a pending dead key are both left over on purpose, so the test can show that
    // fresh text drops them.
    coordinator->keyEventService().setPendingDeadKey(QStringLiteral("`"));

    QStringList seenByTheSource;
    // The engine calls this when it wants new text, so the probe records the state at that moment.
    // Clearing the reader or dead key afterwards would be too late and show up as "kept" or
    // "pending".
    engine().prepareGenerator = [&] {
        seenByTheSource << QStringLiteral("reader %1, dead key %2")
                               .arg(coordinator->activeCustomTextReader() ? "kept" : "cleared",
                                    coordinator->keyEventService().pendingDeadKey() ? "pending" : "cleared");
        return [] { return QString(QStringLiteral("hi ")).repeated(400); };
    };
    coordinator->prepareFreshText();
    EXPECT_EQ(seenByTheSource.value(0), QStringLiteral("reader cleared, dead key cleared"));
    EXPECT_EQ(engine().characters().first().character, QStringLiteral("h"));
    // The new text begins with "h", so only that key, code 4 in this layout, is lit.
    EXPECT_EQ(coordinator->keyboardViewModel().nextKeyCodes(), KeyCodeSet{4});
}

TEST_F(CoordinatorCore, AnUnknownLayoutTypesWithTheBuiltInOneThroughANewResolver)
{
    Setting::set(Setting::hasAppliedFirstLaunchDefaults, true, defaults);
    Setting::set(Setting::selectedLogicalLayoutId, QStringLiteral("qwertz_de"), defaults);
    make();
    // The text begins with "y", whose key differs between the two layouts, so the highlight
    // reveals which one is in use.
    runSessionOn(QStringLiteral("y "));
    coordinator->applyLayout();
    const auto qwertz = coordinator->keyEventService().characterResolver();
    ASSERT_TRUE(qwertz);
    EXPECT_EQ(coordinator->keyboardViewModel().layout().id(), QStringLiteral("qwertz_de_ansi"));
    EXPECT_EQ(coordinator->keyboardViewModel().nextKeyCodes(), KeyCodeSet{6});  // "y" where others have "z"

    app().setSelectedLogicalLayoutId(QStringLiteral("no_such_layout"));
    // The text is not reloaded here; applying the layout must by itself move the highlight for the
    // same "y" from key 6 to key 16.
    coordinator->applyLayout();
    const auto builtIn = coordinator->keyEventService().characterResolver();
    ASSERT_TRUE(builtIn);
    EXPECT_NE(builtIn, qwertz);
    EXPECT_EQ(coordinator->keyboardViewModel().layout().id(), QStringLiteral("fallback_ansi"));
    EXPECT_EQ(coordinator->keyboardViewModel().nextKeyCodes(), KeyCodeSet{16});
}

TEST_F(CoordinatorCore, LeavingTypingModeShowsThePointerAndClearsTheFlag)
{
    make();
    // Hiding the pointer first makes the zero below meaningful: leaving typing mode has to undo
    // this call.
    coordinator->mouseIdle().hideCursor();
    coordinator->setIsTypingActive(true);
    coordinator->exitTypingMode();
    EXPECT_FALSE(coordinator->isTypingActive());
    EXPECT_EQ(pointer.hidden, 0);
}

}  // namespace
