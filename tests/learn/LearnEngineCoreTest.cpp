/*
 * Checks the learn engine apart from session evaluation: what a new engine starts with, how
 * profile, language and layout switches change it, which writes are announced and which reach the
 * stored defaults. The tests drive the engine that make() builds on the fixture's in-memory
 * defaults. Flag writes pass through a serial queue, so storedFlag drains it before reading, and
 * QueueHold keeps it busy where the order of a write and another step matters. Pending practice
 * records and generator caches are filled first, so that a switch has something to flush or keep.
 * The last test generates text on a second thread.
 */
#include "LearnEngineTestSupport.h"

#include "model/Curriculum.h"
#include "model/WordSet.h"
#include "settings/AppSettings.h"
#include "text/WordListProvider.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>

using namespace tavlo;
using namespace tavlo::test;

namespace {

// Language and layout joined by a bar. The same form of key indexes languageProgress and the
// pending practice overrides.
const QString kEnTrack = QStringLiteral("en|qwerty_en");

using LearnEngineCore = LearnEngineFixture;

TEST_F(LearnEngineCore, AFreshInstallStartsOnEnglishWithGroupZeroAndOneEmptyTrack)
{
    make();
    EXPECT_EQ(engine->currentLanguage(), "en");
    EXPECT_EQ(engine->currentLayoutId(), "qwerty_en");
    // The space counts as unlocked besides the four letters of group zero, while
    // currentGroupLetters lists the letters without it.
    EXPECT_EQ(engine->unlockedLetters(), (QSet<QString>{" ", "e", "t", "n", "o"}));
    EXPECT_FALSE(engine->userSelectedRegularStage());
    EXPECT_FALSE(engine->isGraduationTestActive());
    // The whole map is compared, so a second track or a non-default value in the English one would
    // fail.
    EXPECT_EQ(engine->progress().languageProgress, (QMap<QString, LanguageLearnProgress>{{kEnTrack, {}}}));
    EXPECT_EQ(engine->currentStageTitle(), "Stage 1");
    // Only the final-test flag is written back at creation.
    EXPECT_EQ(storedFlag(Setting::learnGraduationTestActive.key), QVariant(false));
    // storedFlag gives an optional, so this checks that nothing exists under the key. A stored
    // false, as for the flag above, would fail here.
    EXPECT_FALSE(storedFlag(Setting::learnUserSelectedRegularStage.key));
}

TEST_F(LearnEngineCore, TheBackfillGivesStarsFromBestAccuracyAndNeverChangesAnEntry)
{
    struct Case {
        const char* name;
        std::optional<qint64> bestWpm;
        std::optional<double> bestStars;
        double expected;
    };
    // An accuracy of 98.5 % is worth 4.0 stars and 50 WPM adds half a star; 49 WPM or an absent
    // speed adds nothing. The last row has the speed for the bonus too, but keeps its stored 2.0
    // because an existing entry is not computed again.
    const Case cases[] = {
        {"fast", 50, std::nullopt, 4.5},
        {"just below the bonus", 49, std::nullopt, 4.0},
        {"no best speed", std::nullopt, std::nullopt, 4.0},
        {"existing entry", 80, 2.0, 2.0},
    };
    const QString stage3 = Curriculum::phaseId(3);
    // Progress enters the engine in two ways, and both must backfill: creation loads the saved
    // file, applyProfile is handed the progress.
    for (const bool byProfileSwitch : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (byProfileSwitch ? " (applyProfile)" : " (creation)"));
            LearnProgress stored = LearnProgress::defaultProgress(QStringLiteral("default"));
            LanguageLearnProgress& track = stored.languageProgress[kEnTrack];
            track.bestAccuracy.insert(stage3, 98.5);
            if (c.bestWpm)
                track.bestWpm.insert(stage3, *c.bestWpm);
            if (c.bestStars)
                track.bestStars.insert(stage3, *c.bestStars);
            // A track that is not current is left alone.
            stored.languageProgress[QStringLiteral("de|qwertz_de")].bestAccuracy.insert(stage3, 99);
            if (byProfileSwitch) {
                // Whatever this engine loads at creation, such as a file saved by an earlier
                // round, is replaced by the progress passed next.
                make();
                engine->applyProfile(stored, QStringLiteral("en"), QStringLiteral("qwerty_en"));
            } else {
                // Must come before make(), because the file is read while the engine is created.
                LearnProgress::saveNow(stored);
                make();
            }
            EXPECT_EQ(engine->bestStarsForStage(3), c.expected);
            EXPECT_TRUE(engine->progress().trackProgress("de", "qwertz_de").bestStars.isEmpty());
            // The track switches never backfill.
            engine->switchLanguage(QStringLiteral("de"));
            EXPECT_TRUE(engine->progress().trackProgress("de", "qwertz_de").bestStars.isEmpty());
        }
    }
}

TEST_F(LearnEngineCore, ApplyProfileTakesTheNewProfilesFlagsAndWritesThemAgainUnderItsKeys)
{
    make();
    AppSettings::setActiveProfileId(QStringLiteral("p2"), defaults);
    // The engine made above holds both flags as false, so true after the switch can only come from
    // these values stored under p2.
    for (const auto key : {Setting::learnUserSelectedRegularStage.key, Setting::learnGraduationTestActive.key})
        defaults.set(*Setting::storedKey(key, QStringLiteral("p2")), true);
    LearnProgress incoming = LearnProgress::defaultProgress(QStringLiteral("p2"));
    // Group 1 differs from the fresh engine's group zero, so the letter check below shows that the
    // switch opens the letters of the incoming track.
    incoming.languageProgress[QStringLiteral("de|qwertz_de")].currentGroupIndex = 1;
    // A record of the old track, to show that applyProfile does not flush it as a language or
    // layout switch does.
    engine->setPracticeEMAOverride(kEnTrack, QStringLiteral("e"), mastery(3, 90));
    {
        // The flag writes made by applyProfile wait behind this hold, while the removals below act
        // at once. Without it a write could run before the removal and the key would stay missing.
        // The end of the scope releases the queue and drains it.
        QueueHold hold(learnDefaultsQueue());
        engine->applyProfile(incoming, QStringLiteral("de"), QStringLiteral("qwertz_de"));
        // Gone before the queued writes run: they put them back.
        for (const auto key : {Setting::learnUserSelectedRegularStage.key, Setting::learnGraduationTestActive.key})
            defaults.remove(*Setting::storedKey(key, QStringLiteral("p2")));
    }
    EXPECT_TRUE(engine->userSelectedRegularStage());
    EXPECT_TRUE(engine->isGraduationTestActive());
    EXPECT_EQ(storedFlag(Setting::learnUserSelectedRegularStage.key, "p2"), QVariant(true));
    EXPECT_EQ(storedFlag(Setting::learnGraduationTestActive.key, "p2"), QVariant(true));
    EXPECT_EQ(engine->progress().activeProfileId, "p2");
    EXPECT_EQ(engine->unlockedLetters(), Curriculum::unlockedLetters(1, QStringLiteral("de")));
    // The pending practice records stay pending.
    EXPECT_TRUE(engine->practiceEMAOverrides().contains(kEnTrack));
}

TEST_F(LearnEngineCore, AFlagWriteLandsUnderTheProfileActiveWhenItWasMade)
{
    make();
    {
        // Keeps the write queued until the active profile has changed. The key must therefore be
        // fixed at the call; one worked out when the item runs would put the flag under "other".
        QueueHold hold(learnDefaultsQueue());
        engine->setUserSelectedRegularStage(true);
        AppSettings::setActiveProfileId(QStringLiteral("other"), defaults);
    }
    EXPECT_EQ(storedFlag(Setting::learnUserSelectedRegularStage.key, "default"), QVariant(true));
    EXPECT_FALSE(storedFlag(Setting::learnUserSelectedRegularStage.key, "other"));
}

TEST_F(LearnEngineCore, AFlagWrittenWithItsValueNotifiesNothingButIsStored)
{
    make();
    // Reading the flag also drains the queue. Otherwise the write from creation could land after
    // the removal below and make the later check pass by itself.
    ASSERT_TRUE(storedFlag(Setting::learnGraduationTestActive.key));
    defaults.remove(*Setting::storedKey(Setting::learnGraduationTestActive.key, "default"));
    ChangeLog changes(*engine);
    engine->setIsGraduationTestActive(false);
    // An equal value gives no signal, yet the write is not skipped: it brings back the key removed
    // above.
    EXPECT_EQ(changes.take(), QStringList());
    EXPECT_EQ(storedFlag(Setting::learnGraduationTestActive.key), QVariant(false));
    // Two writes land in the order made.
    engine->setIsGraduationTestActive(true);
    engine->setIsGraduationTestActive(false);
    // The value really changes twice, false to true and back, so both writes are announced. The
    // stored false then shows that the later one landed last.
    EXPECT_EQ(changes.take(), (QStringList{"isGraduationTestActive", "isGraduationTestActive"}));
    EXPECT_EQ(storedFlag(Setting::learnGraduationTestActive.key), QVariant(false));
}

TEST_F(LearnEngineCore, WritingAPropertysOwnValueNotifiesOnlyForTheAlwaysNotifyingOnes)
{
    make();
    // These five announce a write even when the value is equal.
    const QStringList always{"progress", "session", "progressSnapshot", "lastFinalTestResult", "sessionDelta"};
    const QMetaObject* meta = engine->metaObject();
    // Counts only the properties the engine declares itself, without those inherited from QObject.
    // A newly added property fails here, which is the reminder to decide whether it belongs in the
    // list above.
    ASSERT_EQ(meta->propertyCount() - meta->propertyOffset(), 17);
    ChangeLog changes(*engine);
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        SCOPED_TRACE(property.name());
        // write() returns false for a property that cannot be written, so this also demands a
        // setter for each one.
        ASSERT_TRUE(property.write(engine.get(), property.read(engine.get())));
        const QStringList expected = always.contains(property.name()) ? QStringList{property.name()} : QStringList();
        // take() empties the log as well, so each round sees only the signals of its own property.
        EXPECT_EQ(changes.take(), expected);
    }
}

TEST_F(LearnEngineCore, SwitchingToTheSameLayoutChangesNothing)
{
    make();
    // The pending record and the drill letters below are what a real track switch clears, so they
    // reveal whether the engine treated the call as a switch.
    engine->setPracticeEMAOverride(kEnTrack, QStringLiteral("e"), mastery(3, 90));
    SessionTracker tracker;
    tracker.practiceDrillLetters = {QStringLiteral("e")};
    engine->setSession(tracker);
    ChangeLog changes(*engine);
    engine->switchLayout(QStringLiteral("qwerty_en"));
    EXPECT_EQ(changes.take(), QStringList());
    EXPECT_TRUE(engine->practiceEMAOverrides().contains(kEnTrack));
    EXPECT_EQ(engine->session().practiceDrillLetters, QStringList{"e"});

    // Another layout is another track: the pending record moves into the stored progress and the
    // drill letters are dropped.
    engine->switchLayout(QStringLiteral("dvorak"));
    EXPECT_EQ(engine->trackKey(), "en|dvorak");
    EXPECT_TRUE(engine->practiceEMAOverrides().isEmpty());
    // The record is filed under the track it was made for, not under the dvorak track that is
    // current by now.
    EXPECT_EQ(engine->progress().trackProgress("en", "qwerty_en").practiceLetterStats.value("e").total, 3);
    EXPECT_TRUE(engine->session().practiceDrillLetters.isEmpty());
}

TEST_F(LearnEngineCore, SwitchingToTheSameLanguageFlushesAndEmptiesTheCachesButKeepsThePool)
{
    make();
    WordListProvider provider(QStringLiteral("none"));
    // The first ten words need only e, t, n and o, the letters open at group zero, so the learn
    // text finds matches. The drill words all contain r, the letter drilled below.
    QStringList words;
    for (const char* word : {"ten", "net", "tone", "note", "one", "toe", "teen", "otto", "tent", "neon"})
        words.append(QString::fromLatin1(word));
    const QStringList drillWords{"rain", "rest", "red", "road", "rule"};
    provider.setAllWordSets({WordSet{QStringLiteral("Fixture"), QStringLiteral("en"), QStringLiteral("200"),
                                     words + drillWords, std::nullopt}});
    LearnTextGenerator& generator = engine->generator();
    engine->generateLearnText(provider, QStringLiteral("en"), nullptr, engine->generationContext());
    generator.drawPracticeDrillWords(QStringLiteral("a b c d e f g h"), provider, QStringLiteral("en_200"),
                                     QStringLiteral("en"), {QStringLiteral("r")});
    // With a cache still empty here, the checks after the switch would pass without proving
    // anything, so the test stops instead.
    ASSERT_FALSE(generator.cachedWords().isEmpty());
    ASSERT_FALSE(generator.sessionRecentWords().isEmpty());
    ASSERT_TRUE(generator.smartDrillCache() && generator.practiceDrillBag() && generator.practiceRecentDrillWords());
    // Key and words are copied before the switch to compare the pool with afterwards. The key must
    // hold a value, since two absent keys would also compare equal.
    const auto poolKey = generator.cascadeCacheKey();
    const QStringList pool = generator.cascadeCacheWords();
    ASSERT_TRUE(poolKey);
    // Belongs to a track that is not current. The flush files a record by its own key, so the
    // switch must move this one into the German progress.
    engine->setPracticeEMAOverride(QStringLiteral("de|qwertz_de"), QStringLiteral("ä"), mastery(12, 80));
    SessionTracker tracker;
    tracker.practiceDrillLetters = {QStringLiteral("r")};
    engine->setSession(tracker);

    // Unlike switchLayout, this does its work even when nothing changes. The fixture's atStage,
    // onTrack and makeFresh rely on that to open the letters after they replace the progress.
    engine->switchLanguage(QStringLiteral("en"));

    EXPECT_TRUE(generator.cachedWords().isEmpty());
    EXPECT_TRUE(generator.cachedLetterSet().isEmpty());
    EXPECT_EQ(generator.cachedWordListCount(), 0);
    EXPECT_TRUE(generator.sessionRecentWords().isEmpty());
    EXPECT_FALSE(generator.smartDrillCache());
    EXPECT_FALSE(generator.practiceDrillBag());
    EXPECT_FALSE(generator.practiceRecentDrillWords());
    EXPECT_EQ(generator.cascadeCacheKey(), poolKey);
    EXPECT_EQ(generator.cascadeCacheWords(), pool);
    EXPECT_TRUE(engine->practiceEMAOverrides().isEmpty());
    EXPECT_EQ(engine->progress().trackProgress("de", "qwertz_de").practiceLetterStats.value("ä"), mastery(12, 80));
    EXPECT_TRUE(engine->session().practiceDrillLetters.isEmpty());

    // The word-cache reset is the other way round.
    engine->generateLearnText(provider, QStringLiteral("en"), nullptr, engine->generationContext());
    // The switch emptied the drill caches, so they are filled again: the last check needs one to
    // show that invalidateWordCaches leaves it alone.
    generator.drawPracticeDrillWords(QStringLiteral("a b c d"), provider, QStringLiteral("en_200"),
                                     QStringLiteral("en"), {QStringLiteral("r")});
    engine->invalidateWordCaches();
    EXPECT_FALSE(generator.cascadeCacheKey());
    EXPECT_TRUE(generator.cascadeCacheWords().isEmpty());
    EXPECT_TRUE(generator.smartDrillCache());
}

TEST_F(LearnEngineCore, StageTitlesWeakLettersAndTheGenerationContextFollowTheStage)
{
    make();
    // "e" is weak by any rule; "ab" is not a character and never watched.
    const QMap<QString, LetterMastery> stats{
        {"e", mastery(20, 50)}, {"t", mastery(20, 99, 0, 2)}, {"ab", mastery(20, 99, 0, 2)}};
    struct Case {
        qint64 stage;
        const char* title;
        bool weak;
        bool advanced;
    };
    // The number in a title is the index plus one, up to index 10. Index 2 still names no weak
    // letters and index 3 does; indexes 11 to 15 are the advanced phases, and 16 is neither
    // advanced nor reports weak letters.
    const Case cases[] = {
        {0, "Stage 1", false, false},   {2, "Stage 3", false, false},      {3, "Stage 4", true, false},
        {10, "Stage 11", true, false},  {11, "Capitals", true, true},      {12, "Punctuation", true, true},
        {13, "Quotes", true, true},     {14, "Extra Symbols", true, true}, {15, "Numbers", true, true},
        {16, "Complete", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stage);
        atStage(c.stage, stats);
        EXPECT_EQ(engine->currentStageTitle(), c.title);
        EXPECT_EQ(engine->currentWeakLetters(), c.weak ? QStringList{"e"} : QStringList());
        const LearnEngine::LearnGenSnapshot context = engine->generationContext();
        EXPECT_EQ(context.groupIndex, c.stage);
        EXPECT_EQ(context.isAdvancedPhase, c.advanced);
        EXPECT_EQ(context.unlockedLetters, engine->unlockedLetters());
        // The letter t is watched because its watchRemaining is 2, even at the stages that report
        // no weak letters.
        EXPECT_EQ(context.watchLetters, QSet<QString>{"t"});
    }
    atStage(0);
    EXPECT_EQ(engine->currentGroupLetters(), (QStringList{"e", "t", "n", "o"}));
    // A stage's group need not hold letters: here it is four punctuation marks.
    atStage(12);
    EXPECT_EQ(engine->currentGroupLetters(), (QStringList{".", ",", "!", "?"}));
}

TEST_F(LearnEngineCore, ABackgroundRefillRunsWhileTheEngineSwitchesAndRecords)
{
    // The typing engine's refill asks for learn text on a worker thread while
    // the GUI thread switches tracks and profiles and records keystrokes.
    make();
    WordListProvider provider(QStringLiteral("none"));
    QStringList words;
    for (const char* word : {"ten", "net", "tone", "note", "one", "toe", "tent", "neon", "eat", "hat", "that"})
        words.append(QString::fromLatin1(word));
    provider.setAllWordSets(
        {WordSet{QStringLiteral("Fixture"), QStringLiteral("en"), QStringLiteral("200"), words, std::nullopt}});
    // Taken once, before the worker starts, so that the worker passes a fixed snapshot while the
    // loop below keeps changing the stage.
    const LearnEngine::LearnGenSnapshot context = engine->generationContext();
    // The worker only counts wrong chunks; the check itself waits until after the join.
    std::atomic<int> wrongLength{0};
    // The lambda refers to locals of this test, so the thread must be joined before they are
    // destroyed. The loop below uses no ASSERT for that reason: returning early with a joinable
    // thread would terminate the program.
    std::thread refill([&] {
        for (int i = 0; i < 150; ++i) {
            const QString chunk = engine->generateLearnText(provider, QStringLiteral("en"), nullptr, context);
            if (chunk.split(QLatin1Char(' ')).size() != LearnTextGenerator::kWordsPerChunk)
                ++wrongLength;
        }
    });
    LearnProgress other = LearnProgress::defaultProgress(QStringLiteral("default"));
    other.languageProgress[kEnTrack].currentGroupIndex = 1;
    for (int i = 0; i < 150; ++i) {
        // The two remainders run out of step, so each language is combined with each layout within
        // the first four rounds.
        engine->switchLanguage(i % 2 ? QStringLiteral("de") : QStringLiteral("en"));
        engine->switchLayout(i % 3 ? QStringLiteral("qwerty_en") : QStringLiteral("dvorak"));
        if (i % 10 == 0)
            engine->applyProfile(other, QStringLiteral("en"), QStringLiteral("qwerty_en"));
        engine->startSession();
        engine->recordKeystroke(QStringLiteral("t"), QStringLiteral("t"), true, QStringLiteral("e"));
        engine->recordKeystroke(QStringLiteral("e"), QStringLiteral("x"), false, std::nullopt);
        // Resets the word caches while the worker may be generating from them, which is the
        // overlap this test is after.
        engine->invalidateWordCaches();
    }
    refill.join();
    EXPECT_EQ(wrongLength, 0);
}

}  // namespace
