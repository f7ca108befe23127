/*
 * Feeds single keystrokes to the learn engine and checks what each one leaves behind: lasting
 * mastery per letter and pair on the track, counts in the running session, and pending practice
 * records. The fixture opens a session first, and a controllable clock supplies the time between
 * keys. A keystroke's effect depends on the one before it, through the previous expected
 * character, its time and the cascade count, so the order of the key calls is part of each test.
 * Practice keystrokes take a separate path that reaches the track only on a flush.
 */
#include "LearnEngineTestSupport.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

using namespace tavlo;
using namespace tavlo::test;

namespace {

const QString kLearnKeystrokeCategory = QStringLiteral("com.tavlo.LearnEngine");

// The lookup helpers return a default value for a missing key, so a total of 0 does not tell an
// absent entry from an empty one; tests of absence use contains() instead.
class LearnKeystroke : public LearnEngineFixture {
protected:
    void SetUp() override
    {
        make();
        engine->startSession();
    }
    // Correctness is plain string equality, so a composed and a decomposed form of the same letter
    // count as a mistake here. Leaving out next stands for the end of the text.
    void key(const char* expected, const char* actual, std::optional<const char*> next = std::nullopt)
    {
        const QString e = QString::fromUtf8(expected);
        const QString a = QString::fromUtf8(actual);
        engine->recordKeystroke(e, a, e == a, next ? std::optional<QString>(QString::fromUtf8(*next)) : std::nullopt);
    }
    LetterMastery letter(const char* key) const { return track().letterStats.value(QString::fromUtf8(key)); }
    BigramMastery pair(const char* key) const { return track().bigramStats.value(QString::fromUtf8(key)); }
    SessionTracker::Counts sessionLetter(const char* key) const
    {
        return engine->session().letterStats.value(QString::fromUtf8(key));
    }
};

TEST_F(LearnKeystroke, TheFirstKeyIsNotTimedAndFormsNoPairTheSecondIsAndDoes)
{
    // Five seconds pass before the first key, yet its average stays 0: with no earlier key there
    // is nothing to measure from.
    clock.advance(5);
    key("t", "t", "h");
    EXPECT_EQ(letter("t").total, 1);
    EXPECT_EQ(letter("t").recentAccuracy, 100);
    EXPECT_EQ(letter("t").avgTimeMs, 0);
    EXPECT_TRUE(track().bigramStats.isEmpty());

    clock.advance(0.25);
    key("h", "x", "e");
    EXPECT_EQ(letter("h").correct, 0);
    // Accuracy starts at 100 and each key weighs a tenth: 0.9 * 100 + 0.1 * 0 = 90. The first
    // measured time is taken whole as 250 ms, not blended with the initial 0.
    EXPECT_DOUBLE_EQ(letter("h").recentAccuracy, 90);
    EXPECT_DOUBLE_EQ(letter("h").avgTimeMs, 250);
    // The pair takes the second key's outcome.
    EXPECT_EQ(pair("th").total, 1);
    EXPECT_EQ(pair("th").correct, 0);
    EXPECT_DOUBLE_EQ(pair("th").avgTransitionMs, 250);
    EXPECT_EQ(engine->session().bigramStats.value("th"), (SessionTracker::Counts{0, 1}));
    EXPECT_EQ(engine->session().keystrokeCount, 2);
    EXPECT_EQ(engine->session().correctCount, 1);
}

TEST_F(LearnKeystroke, AMinutesPauseEntersTheAverageWhole)
{
    key("t", "t", "e");
    clock.advance(1);
    key("e", "e", "t");
    clock.advance(1);
    key("t", "t", "e");
    clock.advance(60);
    key("e", "e", std::nullopt);
    // The first "e" sets the average to 1000 ms and the minute's pause then enters uncapped with
    // weight 0.1, giving 6900 ms. The pair "te" sees the same two gaps and ends at the same value.
    EXPECT_DOUBLE_EQ(letter("e").avgTimeMs, 0.1 * 60000 + 0.9 * 1000);
    EXPECT_DOUBLE_EQ(pair("te").avgTransitionMs, 0.1 * 60000 + 0.9 * 1000);
}

TEST_F(LearnKeystroke, TypingTheNextCharacterTwiceInARowIsACascade)
{
    LogCapture log;
    // "the": "h" typed for "t" is an ordinary error.
    key("t", "h", "h");
    // One such slip already counts as 1 but is still recorded in full; skipping begins at the
    // second in a row.
    EXPECT_EQ(engine->session().cascade.count, 1);
    EXPECT_EQ(letter("t").total, 1);
    EXPECT_EQ(sessionLetter("t").total, 1);

    // "e" typed for "h" (the next is "e"): a cascade.
    clock.advance(2);
    const LearnProgress before = engine->progress();
    key("h", "e", "e");
    const SessionTracker& s = engine->session();
    EXPECT_EQ(s.cascade.count, 2);
    EXPECT_EQ(engine->progress(), before);
    EXPECT_FALSE(s.letterStats.contains("h"));
    // A skipped key still advances the session: it is counted, and its character and time become
    // the reference for the next key. Otherwise the next pair and its timing would reach back to
    // "t".
    EXPECT_EQ(s.keystrokeCount, 2);
    EXPECT_EQ(s.previousExpectedChar, "h");
    EXPECT_EQ(s.lastKeystrokeTime, clock.now());
    EXPECT_TRUE(
        log.contains(kLearnKeystrokeCategory, "Cascade: skipping mastery update for 'h' (actual='e', count=2)"));
}

TEST_F(LearnKeystroke, TheCascadeCountRestartsAfterAnyOtherKey)
{
    struct Case {
        const char* name;
        const char* expected;
        const char* actual;
        std::optional<const char*> next;
    };
    // Each row follows one slip that has set the count to 1. The first three reset it to 0; in the
    // last, "e" plus U+0301 matches U+00E9 once both are normalized, so the count reaches 2.
    const Case cases[] = {
        {"correct", "h", "h", "e"},
        {"wrong at the end of the text", "h", "e", std::nullopt},
        {"wrong, some other character", "h", "x", "e"},
        {"the next character, composed differently", "h", "e\u0301", "\u00E9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine->startSession();
        key("t", "h", "h");
        key(c.expected, c.actual, c.next);
        // The expectation hangs on the row's name: only a name beginning with "the next" expects
        // the cascade to go on.
        const bool continues = QString::fromUtf8(c.name).startsWith("the next");
        EXPECT_EQ(engine->session().cascade.count, continues ? 2 : 0);
    }
}

TEST_F(LearnKeystroke, CapitalsKeepTheirCaseInMasteryAndCountAsTargets)
{
    atStage(11);
    engine->startSession();
    key("A", "A", "b");
    key("a", "s", "b");
    EXPECT_EQ(letter("A").total, 1);
    EXPECT_EQ(letter("a").total, 1);
    // Session counts fold case while mastery does not: "A" typed right and "a" typed wrong give
    // one session entry with 1 correct of 2.
    EXPECT_EQ(sessionLetter("a"), (SessionTracker::Counts{1, 2}));
    EXPECT_EQ(engine->session().targetCount, 1);
    EXPECT_EQ(engine->session().targetCorrect, 1);
    // Only the capital is a target at stage 11, so target accuracy is 100 and the blend is the
    // even mean (50 + 100) / 2 = 75.
    EXPECT_EQ(engine->blendedAccuracy(50), 75);
}

TEST_F(LearnKeystroke, TheSpaceHasMasteryButNoSessionCountAndBreaksPairs)
{
    key("a", "a", " ");
    key(" ", " ", "b");
    key("b", "b", std::nullopt);
    EXPECT_EQ(letter(" ").total, 1);
    EXPECT_FALSE(engine->session().letterStats.contains(" "));
    // No pair forms into the space, out of it, or across it from "a" to "b".
    EXPECT_TRUE(track().bigramStats.isEmpty());
    // Marks and symbols are tracked too; what is none of these is not.
    key("!", "!", "+");
    key("+", "+", "\u200B");
    key("\u200B", "\u200B", std::nullopt);
    EXPECT_EQ(letter("!").total, 1);
    EXPECT_EQ(letter("+").total, 1);
    EXPECT_FALSE(track().letterStats.contains("\u200B"));
}

TEST_F(LearnKeystroke, DecomposedAndComposedLettersShareTheirEntries)
{
    key("c", "c", "\u00E9");
    key("e\u0301", "e\u0301", "c");
    key("c", "c", "\u00E9");
    key("\u00E9", "x", std::nullopt);
    // Expected characters are composed before they are used as keys, so both spellings land under
    // U+00E9: one hit, then one miss typed as "x". Pairs follow suit, with "c" leading into it
    // twice.
    EXPECT_EQ(letter("\u00E9").total, 2);
    EXPECT_EQ(letter("\u00E9").correct, 1);
    EXPECT_EQ(sessionLetter("\u00E9").total, 2);
    EXPECT_EQ(pair("c\u00E9").total, 2);
    EXPECT_EQ(pair("\u00E9c").total, 1);
    EXPECT_FALSE(track().letterStats.contains("e\u0301"));
}

TEST_F(LearnKeystroke, TargetKeysOfTheAdvancedStages)
{
    struct Case {
        qint64 stage;
        const char* language;
        const char* character;
        bool target;
    };
    // Capitals at stage 11 and digits at stage 15 go by character class, so Greek letters and
    // U+0663 count. Punctuation at stages 12 to 14 depends on the language: the hyphen is a target
    // at 13 in German but at 14 in English. Stages 10 and 16 have no targets in these rows.
    const Case cases[] = {
        {11, "en", "A", true},  {11, "en", "\u00C9", true},  {11, "en", "a", false},     {11, "en", "\u0394", true},
        {12, "en", "?", true},  {12, "en", "\u00BF", false}, {12, "es", "\u00BF", true}, {13, "en", "'", true},
        {13, "de", "'", false}, {13, "de", "-", true},       {14, "en", "-", true},      {14, "de", "-", false},
        {14, "de", ";", true},  {15, "en", "7", true},       {15, "en", "\u0663", true}, {15, "en", "a", false},
        {10, "en", "A", false}, {16, "en", "7", false},      {16, "en", "A", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.stage) + " " + c.language + " " + c.character);
        // Progress is kept per language and layout, so the language is switched before the stage
        // is set on the current track.
        engine->switchLanguage(QString::fromLatin1(c.language));
        atStage(c.stage);
        EXPECT_EQ(engine->isTargetKey(QString::fromUtf8(c.character)), c.target);
    }
}

TEST_F(LearnKeystroke, BlendedAccuracyOnlyInTheAdvancedStagesWithTargetKeys)
{
    atStage(15);
    engine->startSession();
    EXPECT_FALSE(engine->blendedAccuracy(90)) << "no target key typed yet";
    key("\u0663", "\u0663", "4");
    key("4", "5", std::nullopt);
    key("a", "a", std::nullopt);
    EXPECT_EQ(engine->session().targetCount, 2);
    // One of two digits is right and the "a" is ignored, so the target accuracy is 50 and the
    // blend is (90 + 50) / 2 = 70.
    EXPECT_EQ(engine->blendedAccuracy(90), 70);
    for (const qint64 stage : {10, 16}) {
        SCOPED_TRACE(stage);
        atStage(stage);
        engine->startSession();
        key("7", "7", std::nullopt);
        key("A", "A", std::nullopt);
        EXPECT_EQ(engine->session().targetCount, 0);
        EXPECT_FALSE(engine->blendedAccuracy(90));
    }
}

TEST_F(LearnKeystroke, AKeystrokeOnATrackWithoutProgressCreatesIt)
{
    engine->switchLayout(QStringLiteral("dvorak"));
    // Switching the layout alone creates no entry; the keys below do.
    ASSERT_FALSE(engine->progress().languageProgress.contains("en|dvorak"));
    key("t", "h", "h");
    key("h", "e", "e");  // a cascade creates it too
    EXPECT_TRUE(engine->progress().languageProgress.contains("en|dvorak"));
}

TEST_F(LearnKeystroke, PracticeKeystrokesGoToThePendingRecordsOfTheLowerCaseLetter)
{
    LanguageLearnProgress stored = track();
    stored.practiceLetterStats.insert("\u00E9", mastery(10, 50));
    engine->setCurrentLanguageProgress(stored);
    // Copied before the practice keys to show that they leave the running session alone.
    const SessionTracker session = engine->session();
    ChangeLog changes(*engine);

    engine->recordPracticeKeystroke("\u00C9", true);
    engine->recordPracticeKeystroke("e\u0301", false);  // its own, decomposed entry
    for (const char* ignored : {"7", "\u0301", " ", "ab", "!"})
        engine->recordPracticeKeystroke(QString::fromUtf8(ignored), true);

    const auto pending = engine->practiceEMAOverrides().value(engine->trackKey());
    EXPECT_EQ(pending.keys(), (QStringList{"e\u0301", "\u00E9"}));
    const LetterMastery composed = pending.value("\u00E9");
    EXPECT_EQ(composed.total, 11);
    // The pending record continues from the stored one, not from zero: total 10 becomes 11 and
    // accuracy 50 becomes 0.9 * 50 + 0.1 * 100 = 55. The decomposed letter has no stored record,
    // so its miss starts from 100 and gives 90.
    EXPECT_DOUBLE_EQ(composed.recentAccuracy, 0.9 * 50 + 10);
    EXPECT_EQ(composed.avgTimeMs, 0);
    EXPECT_EQ(pending.value("e\u0301").total, 1);
    EXPECT_DOUBLE_EQ(pending.value("e\u0301").recentAccuracy, 90);
    EXPECT_EQ(engine->session(), session);
    // Practice keys announce no change while their records are pending.
    EXPECT_EQ(changes.take(), QStringList());

    // The flush moves the pending records of this track into its practice statistics and empties
    // the pending map.
    engine->flushPracticeEMAOverrides(engine->trackKey());
    EXPECT_EQ(track().practiceLetterStats.value("\u00E9"), composed);
    EXPECT_TRUE(engine->practiceEMAOverrides().isEmpty());
}

}  // namespace
