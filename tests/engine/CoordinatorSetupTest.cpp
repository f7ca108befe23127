/*
 * Runs the coordinator's setup() and checks the order of its steps, that a second call does
 * nothing, and what has to wait for the database. Further tests cover the learn track rebuilt from
 * stored sessions and the switch to the final test. The later ones call the hooks that setup()
 * installs for text actions and the sync services, as outside code would. Posted events,
 * background tasks and the database opening are released by the tests at chosen points, so each
 * can look at the state in between.
 */
#include "SetupFixture.h"

#include "appmodel/ProfileService.h"
#include "customtext/CustomTextStore.h"
#include "keyboard/KeyboardLayoutProvider.h"
#include "stats/models/ProfileViewModel.h"

#include <gtest/gtest.h>

using namespace tavlo;
using namespace tavlo::test;

namespace {

// Log lines with the set-up's prefix serve as a trace, which lets the tests check steps that leave
// no other mark and how often they ran.
class CoordinatorSetup : public SetupFixture {
protected:
    QStringList setupLines() const { return linesStartingWith(QStringLiteral("[SETUP]")); }
};

TEST_F(CoordinatorSetup, RunsItsStepsInOrderOnceAndOnlyStartsWork)
{
    makeForSetup();
    // The mode is fixed before setup() because the first log line reports it.
    app().setMode(AppMode::practice);
    coordinator->setup();

    EXPECT_EQ(order, (QStringList{"wait for database", "prune tombstones", "learn track"}));
    // The whole list is compared, so an extra, missing or reordered step fails. The second line
    // shows a track with no letter statistics, which is why a rebuild with emptyCache=true
    // follows.
    EXPECT_EQ(setupLines(), (QStringList{
                                "[SETUP] mode=practice lang=en layout=qwerty_en wordSet=" + app().selectedWordSetId(),
                                "[SETUP] active learn track: cur=0 high=0 bestStars=0 letterStats=0",
                                "[SETUP] rebuildLearnTrackFromSessions (emptyCache=true structuralChange=false)",
                            }));
    // Hooks, sync and library are in place; the first text is there.
    EXPECT_TRUE(DiagnosticSnapshot::provider());
    // These hooks are only tested for being set; calling them is left to the tests further down.
    EXPECT_TRUE(sync.isTextInActiveSession && sync.healDeletedSelection && sync.onInboundChangesApplied);
    EXPECT_EQ(cloud.sessionStoreRef(), &coordinator->sessionStore());
    EXPECT_TRUE(cloud.onInboundChangesApplied);
    EXPECT_TRUE(store().isLoaded());
    EXPECT_FALSE(engine().characters().isEmpty());
    EXPECT_TRUE(engine().onTimerExpired);
    EXPECT_FALSE(coordinator->profileService());  // the database is not open yet
    // The statistics' first load starts a turn later, after the others.
    const size_t started = tasks.size();
    // Delivering the posted events stands in for the next turn of the event loop.
    QCoreApplication::sendPostedEvents();
    EXPECT_GT(tasks.size(), started);
    EXPECT_TRUE(coordinator->profileViewModel().onLearnSessionDeleted());

    const QStringList linesBefore = lines();
    const size_t tasksBefore = tasks.size();
    // A repeated call must add no log line, no task and no recorded step. Events are delivered
    // again so that work posted for later would be noticed as well.
    coordinator->setup();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(lines(), linesBefore);
    EXPECT_EQ(tasks.size(), tasksBefore);
    EXPECT_EQ(order.size(), 3);
}

TEST_F(CoordinatorSetup, TypingWorksBeforeTheDatabaseOpensAndProfilesLoadOnceAfter)
{
    makeForSetup();
    app().setMode(AppMode::practice);
    coordinator->setup();
    // Exactly one callback waits for the database, and it is the one that will load the profiles.
    ASSERT_EQ(databaseOpened.size(), 1u);

    // The session starts and takes three keys while that callback is still waiting, so typing must
    // not depend on the profile service.
    lifecycle().startFromKeyboard();
    typeKeys(3);
    EXPECT_TRUE(app().isSessionActive());
    EXPECT_EQ(engine().currentIndex(), 3);
    EXPECT_FALSE(coordinator->profileService());

    // Opening runs the waiting callback, which creates the profile service with its single
    // "default" profile. The list is empty afterwards, so a later opening would not load the
    // profiles again.
    openDatabase();
    ASSERT_TRUE(coordinator->profileService());
    ASSERT_EQ(coordinator->profileService()->profiles().size(), 1u);
    EXPECT_EQ(coordinator->profileService()->profiles().front().id, QStringLiteral("default"));
    EXPECT_TRUE(databaseOpened.empty());
}

TEST_F(CoordinatorSetup, RebuildsAnEmptyLearnCacheAndAlwaysResyncsTheBests)
{
    // Both rounds store the same session; they differ only in whether the track already holds
    // letter statistics.
    for (const bool filled : {false, true}) {
        SCOPED_TRACE(filled ? "filled cache" : "empty cache");
        makeForSetup();
        const auto rebuildLines = [this] {
            return setupLines().filter(QStringLiteral("rebuildLearnTrackFromSessions")).size();
        };
        // The log keeps the lines of the earlier round, so the rebuilds are counted as a
        // difference from this point.
        const qsizetype before = rebuildLines();
        storeLearnSession(coordinator->sessionStore(), 1, 40, 97);
        if (filled) {
            LanguageLearnProgress track = learn().currentLanguageProgress();
            // One letter is enough to make the cache count as filled. It is "q" so that it cannot
            // be mistaken for the "e" that a rebuild takes from the stored session.
            track.letterStats.insert(QStringLiteral("q"), LetterMastery{.correct = 1, .total = 1});
            learn().setCurrentLanguageProgress(track);
        }
        coordinator->setup();
        EXPECT_EQ(rebuildLines() - before, filled ? 0 : 1);
        // setup() only starts the learn reads, so they have to be run before the track shows their
        // result.
        runLearnReads();
        const LanguageLearnProgress track = learn().currentLanguageProgress();
        // The 40 comes from the stored session in both rounds, so a filled cache skips the rebuild
        // but still gets its bests from the history.
        EXPECT_EQ(track.bestWpm.value(Curriculum::phaseId(1)), 40);
        // Only a rebuild takes the letters from the history.
        EXPECT_EQ(track.letterStats.contains(QStringLiteral("e")), !filled);
        EXPECT_FALSE(coordinator->learnRebuildInFlight());
        // The stored session is removed so that the next round starts without history and sees
        // only its own.
        database->write([](Connection& db) { db.execute(QStringLiteral("DELETE FROM sessions")); });
    }
}

TEST_F(CoordinatorSetup, TurnsTheFinalTestOnOnlyWhenTheCourseIsDone)
{
    struct Case {
        const char* name;
        AppMode mode;
        std::optional<double> numbers;
        bool chosenStage;
        bool expected;
    };
    // The limit is inclusive: 95 turns the test on and 94.9 does not. The last two rows keep the
    // 95 and change one other condition each, to show that accuracy alone is not enough.
    const Case cases[] = {
        {"95 in learn", AppMode::learn, 95.0, false, true},
        {"94.9", AppMode::learn, 94.9, false, false},
        {"no numbers entry", AppMode::learn, std::nullopt, false, false},
        {"a chosen regular stage", AppMode::learn, 95.0, true, false},
        {"practice", AppMode::practice, 95.0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeForSetup();
        app().setMode(c.mode);
        LanguageLearnProgress track = learn().currentLanguageProgress();
        track.highestUnlockedGroup = Curriculum::numbersStage;
        track.currentGroupIndex = Curriculum::numbersStage;
        // The entry is removed first because a value left from an earlier row would otherwise
        // stand in for the row without one.
        track.bestAccuracy.remove(Curriculum::phaseId(Curriculum::numbersStage));
        if (c.numbers)
            track.bestAccuracy.insert(Curriculum::phaseId(Curriculum::numbersStage), *c.numbers);
        // The track was changed as a local copy and takes effect only when it is set back.
        learn().setCurrentLanguageProgress(track);
        learn().setUserSelectedRegularStage(c.chosenStage);
        // Switched off before each run, so a true afterwards can only come from this setup() and a
        // false is not spoiled by the row before.
        learn().setIsGraduationTestActive(false);
        coordinator->setup();
        EXPECT_EQ(learn().isGraduationTestActive(), c.expected);
    }
}

TEST_F(CoordinatorSetup, WhatAGoneCoordinatorLeftBehindDoesNothing)
{
    makeForSetup();
    coordinator->setup();
    const QString id = addText(1, QStringList{"one", "two"});
    // The hooks installed by setup() live in objects that outlast the coordinator, so each of them
    // must cope with its absence.
    coordinator.reset();

    openDatabase();  // the profile load it waited for
    sync.onInboundChangesApplied();
    cloud.onInboundChangesApplied();
    EXPECT_FALSE(sync.isTextInActiveSession(id));
    CustomTextActions::selectText(id);
    bool answered = false;
    // The completion must still be called, with no summary, or a caller waiting for the answer
    // would be left hanging. It comes within the call itself, as no task is run before the check.
    CustomTextActions::untypeableSummary(id, [&](std::optional<CustomTextActions::UntypeableSummary> summary) {
        answered = true;
        EXPECT_FALSE(summary);
    });
    EXPECT_TRUE(answered);
    EXPECT_EQ(DiagnosticSnapshot::current().profileAndSettings, std::nullopt);
}

// Starts every test from a finished set-up in practice mode and counts the text loads that follow.
class OutsideHooks : public SetupFixture {
protected:
    OutsideHooks()
    {
        makeForSetup();
        app().setMode(AppMode::practice);
        coordinator->setup();
        // Whatever the set-up has posted is delivered before counting begins, so it cannot be
        // taken for an effect of the hook under test.
        QCoreApplication::sendPostedEvents();
        // Each later text load is counted.
        auto original = engine().prepareGenerator;
        // The wrapper counts and then passes on to the generator source it replaced, so the engine
        // still gets real text. It counts requests for a source, not the pieces drawn from it.
        engine().prepareGenerator = [this, original] {
            ++textLoads;
            return original();
        };
    }

    // A text of `words` with the given language, in the library.
    QString addTextIn(int n, const QStringList& words, std::optional<QString> language)
    {
        const QString id = addText(n, words);
        // addText() has just appended its entry, so the last one is the new text. It was written
        // without a language, which is why the index is written and the store reloaded a second
        // time.
        texts.last().languageCode = std::move(language);
        writeIndex(texts);
        store().reload();
        return id;
    }
    // Returns nothing because ASSERT_TRUE can only be used in a function returning void.
    void startPracticeOn(const QString& id)
    {
        app().setSelectedWordSetId(id);
        lifecycle().startFromKeyboard();
        ASSERT_TRUE(app().isSessionActive());
    }
    QString defaultSet() const { return coordinator->wordListProvider().defaultWordSetId(QStringLiteral("en")); }

    int textLoads = 0;
};

TEST_F(OutsideHooks, SelectingAGermanTextFromALearnStageSwitchesToItsPractice)
{
    const QString id = addTextIn(1, {"Straße", "und", "Haus"}, QStringLiteral("de"));
    // A learn stage with a previewed set is the state furthest from the goal: the single call
    // below has to change the mode, drop the preview, and set both selection and language.
    app().setMode(AppMode::learn);
    app().setPreviewWordSetId(QStringLiteral("en_5k"));

    CustomTextActions::selectText(id);
    EXPECT_EQ(app().mode(), AppMode::practice);
    EXPECT_EQ(app().previewWordSetId(), std::nullopt);
    EXPECT_EQ(app().selectedWordSetId(), id);
    EXPECT_EQ(app().language(), Language(Language::de));
    const std::optional<CustomText> text = store().entry(id);
    ASSERT_TRUE(text);
    // Selecting counts as use: it stamps the time and marks the entry as changed by the user.
    EXPECT_TRUE(text->lastUsedAt);
    EXPECT_TRUE(text->userModified);
}

TEST_F(OutsideHooks, TheSelectedTextReloadsOnlyWithoutASession)
{
    const QString id = addTextIn(1, {"one", "two", "three"}, std::nullopt);
    app().setSelectedWordSetId(id);
    // Reset after the selection above, so that only loads caused by selecting the same text again
    // are counted.
    textLoads = 0;
    CustomTextActions::selectText(id);
    EXPECT_GT(textLoads, 0);
    EXPECT_EQ(app().language(), Language(Language::en));  // no language: left alone

    startPracticeOn(id);
    textLoads = 0;
    // With a session running, the same call must leave the text alone, or the words being typed
    // would be replaced.
    CustomTextActions::selectText(id);
    EXPECT_EQ(textLoads, 0);
    EXPECT_TRUE(app().isSessionActive());
}

TEST_F(OutsideHooks, DeletingTheSelectedTextCancelsItsPracticeButAHealNever)
{
    const QString id = addTextIn(1, {"one", "two"}, std::nullopt);
    const QString other = addTextIn(2, {"three", "four"}, std::nullopt);
    startPracticeOn(id);

    CustomTextActions::textDeleted(other);
    EXPECT_TRUE(app().isSessionActive());
    EXPECT_EQ(app().selectedWordSetId(), id);

    // A heal moves the selection to the default set but lets the running session go on, unlike a
    // deletion by the user.
    sync.healDeletedSelection(id);
    EXPECT_TRUE(app().isSessionActive());
    EXPECT_EQ(app().selectedWordSetId(), defaultSet());

    // The heal has moved the selection away, so the text is selected again; deleting an unselected
    // text would leave the session running, as shown above.
    app().setSelectedWordSetId(id);
    CustomTextActions::textDeleted(id);
    EXPECT_FALSE(app().isSessionActive());
    EXPECT_EQ(app().selectedWordSetId(), defaultSet());
}

TEST_F(OutsideHooks, TheTextSyncSeesTheSessionAndReloadsACustomTextWithoutOne)
{
    const QString id = addTextIn(1, {"one", "two"}, std::nullopt);
    app().setSelectedWordSetId(id);
    // Being selected is not enough; the answer turns true only while a session runs on that very
    // text.
    EXPECT_FALSE(sync.isTextInActiveSession(id));
    textLoads = 0;
    sync.onInboundChangesApplied();
    EXPECT_GT(textLoads, 0);

    startPracticeOn(id);
    EXPECT_TRUE(sync.isTextInActiveSession(id));
    EXPECT_FALSE(sync.isTextInActiveSession(QStringLiteral("custom_other")));
    textLoads = 0;
    sync.onInboundChangesApplied();
    EXPECT_EQ(textLoads, 0);
}

TEST_F(OutsideHooks, UntypeableSummaryCountsWithTheLanguagesDefaultLayout)
{
    const QString typeable = addTextIn(1, {"plain", "words"}, std::nullopt);
    // Greek letters stay untypeable on the English layout.
    const QString mixed = addTextIn(2, {"αβ", "ok", "γδ", "εζ", "ηθ", "fine"}, QStringLiteral("en"));
    const QString unreadable = addTextIn(3, {"gone"}, std::nullopt);
    // Only the file goes; the index entry stays, so the text is known but cannot be read.
    QFile::remove(*store().textFilePath(unreadable, CustomTextStore::TextFile::cleaned));
    const QString outside = QStringLiteral("../x");

    using Summary = std::optional<CustomTextActions::UntypeableSummary>;
    // The outer optional tells "not answered" from "answered with no summary", which would
    // otherwise look the same. Running the tasks in between lets the background read finish.
    auto summarize = [&](const QString& id) {
        std::optional<Summary> answer;
        CustomTextActions::untypeableSummary(id, [&](Summary s) { answer = std::move(s); });
        tasks.completeAll();
        EXPECT_TRUE(answer) << "no completion";
        return answer.value_or(Summary());
    };
    EXPECT_EQ(summarize(typeable), std::nullopt);
    EXPECT_EQ(summarize(unreadable), std::nullopt);
    EXPECT_EQ(summarize(outside), std::nullopt);

    const Summary counted = summarize(mixed);
    ASSERT_TRUE(counted);
    // Four of the six words contain Greek letters and are all counted, while the examples stop at
    // three.
    EXPECT_EQ(counted->count, 4);
    EXPECT_EQ(counted->examples.size(), 3);
    EXPECT_EQ(counted->layoutName, coordinator->layoutProvider().logicalLayout(QStringLiteral("qwerty_en"))->name);
    // The read text is kept for the next summary.
    EXPECT_TRUE(store().cachedCleanedText(mixed));
}

// The summary reads the text's file in the background; a change of the text
// meanwhile must not find the words read before it in the cache.
TEST_F(OutsideHooks, AnUntypeableSummaryReadBeforeAChangeLeavesTheNewText)
{
    struct Case {
        const char* name;
        std::function<void(const QString& id)> change;
        std::optional<QString> expected;  // the text then read
    };
    // Each change replaces or removes the words by another route. The backup case writes the file
    // behind the store's back and sets the entry's time an hour earlier, so looking only for a
    // newer time would miss it.
    const Case cases[] = {
        {"saved in the editor", [this](const QString& id) { store().saveCleanedText(id, QStringLiteral("new words")); },
         QStringLiteral("new words")},
        {"deleted", [this](const QString& id) { store().deleteText(id); }, std::nullopt},
        {"put back from a backup",
         [this](const QString& id) {
             writeBytes(*store().textFilePath(id, CustomTextStore::TextFile::cleaned), "restored words");
             for (CustomText& text : texts) {
                 if (text.id == id)
                     text.updatedAt = text.updatedAt.addSecs(-3600);
             }
             writeIndex(texts);
             store().reload();
         },
         QStringLiteral("restored words")},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString id = addTextIn(++n, {"old", "words"}, QStringLiteral("en"));
        ASSERT_FALSE(store().cachedCleanedText(id));
        bool answered = false;
        // The index the next task will get, noted before the summary adds it.
        const size_t job = tasks.size();
        CustomTextActions::untypeableSummary(id, [&](auto) { answered = true; });
        // Only the background half runs here. Its result is held until deliver(), so the change
        // falls exactly between reading and handing back.
        tasks.runOnWorker(job);  // the old words are read

        c.change(id);
        tasks.deliver();

        EXPECT_TRUE(answered);
        // Had the late result been put in the cache, this would return "old words". A deleted text
        // must give nothing at all.
        EXPECT_EQ(store().cleanedText(id), c.expected);
    }
}

}  // namespace
