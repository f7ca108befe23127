/*
 * Drives a typing engine through test fixture helpers and checks what one typed character does to
 * it. A key is judged against the expected character, and the verdict then feeds the cursor, the
 * character states, the error and accuracy figures, the letter and pair timings and the fetching
 * of more text. Time comes from a clock the tests advance themselves, so the gaps between keys are
 * exact and limits can be tested from both sides. A text has to be loaded and a session started
 * before a key counts.
 */
#include "EngineFixture.h"

using namespace tavlo;
using KeystrokeJudging = tavlo::test::EngineTest;

TEST_F(KeystrokeJudging, EquivalentCharactersAndCanonicalForms)
{
    struct Case {
        QString expected;
        QString typed;
        bool correct;
    };
    // Look-alike dashes, quotes and spaces match in either direction, while letter case and a
    // missing accent still count as errors. Empty input and input that is too long are wrong too:
    // two hyphens do not stand for one long dash, though a single hyphen does.
    const Case cases[] = {
        {QStringLiteral("\u2014"), QStringLiteral("-"), true},
        {QStringLiteral("\u2014"), QStringLiteral("\u2013"), true},
        {QStringLiteral("-"), QStringLiteral("\u2014"), true},
        {QStringLiteral("'"), QStringLiteral("\u2019"), true},
        {QStringLiteral("\u2019"), QStringLiteral("'"), true},
        {QStringLiteral("\u02BC"), QStringLiteral("\u2018"), true},
        {QStringLiteral(" "), QStringLiteral("\u00A0"), true},
        {QStringLiteral("\""), QStringLiteral("\u201D"), true},
        {QStringLiteral("a"), QStringLiteral("A"), false},
        {QStringLiteral("-"), QStringLiteral("'"), false},
        {QStringLiteral("\u00E9"), QStringLiteral("e\u0301"), true},
        {QStringLiteral("e\u0301"), QStringLiteral("\u00E9"), true},
        {QStringLiteral("\u00E9"), QStringLiteral("e"), false},
        {QString::fromUtf8("👍🏽"), QString::fromUtf8("👍🏽"), true},
        {QStringLiteral("a"), QString(), false},
        {QStringLiteral("a"), QStringLiteral("ab"), false},
        {QStringLiteral("\u2014"), QStringLiteral("--"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.expected + QStringLiteral(" / ") + c.typed).toStdString());
        // The extra z keeps a character ahead of the cursor, so the state string ends in ^ instead
        // of running out. An index of 1 afterwards also shows that e plus its combining accent, or
        // an emoji with a skin tone, is a single position.
        startWith(c.expected + QStringLiteral("z"));
        // The return value is true for a wrong key, hence the negation.
        EXPECT_EQ(engine.typeCharacter(c.typed), !c.correct);
        // Wrong inputs of any length are judged and counted.
        EXPECT_EQ(engine.currentIndex(), 1);
        EXPECT_EQ(engine.totalTypedCount(), 1);
        EXPECT_EQ(engine.errorCount(), c.correct ? 0 : 1);
        EXPECT_EQ(states(), c.correct ? QStringLiteral("c^") : QStringLiteral("x^"));
    }
}

TEST_F(KeystrokeJudging, NothingHappensWithoutASessionOrPastTheEnd)
{
    // The text is loaded but no session is started. False is also what a correct key returns, so
    // the unchanged index, count, time and states are what prove that x was ignored. With nothing
    // typed, accuracy reads 100.
    loadWith({QStringLiteral("ab")});
    EXPECT_FALSE(engine.typeCharacter(QStringLiteral("x")));
    EXPECT_EQ(engine.currentIndex(), 0);
    EXPECT_EQ(engine.totalTypedCount(), 0);
    EXPECT_EQ(engine.accuracy(), 100);
    EXPECT_EQ(engine.lastKeystrokeTime(), 0);
    EXPECT_EQ(states(), QStringLiteral("^."));

    int exhausted = 0;
    engine.onTextExhausted = [&] { ++exhausted; };
    engine.start(0);
    type(QStringLiteral("ab"));
    EXPECT_EQ(exhausted, 1);
    const double last = engine.lastKeystrokeTime();
    // Without this step the clock would still stand at the last key's time, and an ignored key
    // that wrongly updated that time would go unnoticed.
    clock.advance(1);
    EXPECT_FALSE(engine.typeCharacter(QStringLiteral("x")));
    EXPECT_EQ(engine.currentIndex(), 2);
    EXPECT_EQ(engine.totalTypedCount(), 2);
    EXPECT_EQ(engine.lastKeystrokeTime(), last);
    EXPECT_EQ(exhausted, 1);
}

TEST_F(KeystrokeJudging, RefillsInTheBackgroundFrom399AheadAndSynchronouslyAtTheEnd)
{
    // With 402 characters, the third key leaves 399 ahead, the first count that triggers a
    // background request.
    startWith(QString(402, u'a'));
    typeCorrectly(1);  // 401 ahead
    typeCorrectly(1);  // 400 ahead
    EXPECT_TRUE(requests.empty());
    typeCorrectly(1);  // 399 ahead
    EXPECT_EQ(requests.size(), 1u);
    typeCorrectly(1);
    EXPECT_EQ(requests.size(), 1u);  // one request at a time

    // At the very end one chunk is fetched at once; it stays pending under the
    // cursor until typed.
    int exhausted = 0;
    engine.onTextExhausted = [&] { ++exhausted; };
    useChunks({QStringLiteral("bc")});
    // 4 keys plus these 398 reach index 402, the end of the original text. The fetched chunk is
    // joined on with a space, so 3 more characters follow and the text runs out at 405.
    typeCorrectly(398);
    EXPECT_EQ(engine.currentIndex(), 402);
    EXPECT_EQ(text().right(4), QStringLiteral("a bc"));
    EXPECT_EQ(engine.characters().at(402).state, CharacterState::pending);
    EXPECT_EQ(exhausted, 0);
    typeCorrectly(3);
    EXPECT_EQ(exhausted, 1);
    EXPECT_EQ(engine.currentIndex(), 405);
}

TEST_F(KeystrokeJudging, CursorGlidesOnlyForSlowKeystrokesOffLineStarts)
{
    startWith(QStringLiteral("abcdefgh"));
    engine.setLineStartIndices({0, 4});
    struct Step {
        double gap;
        bool animated;
    };
    // The first keystroke after launch follows time 0; d moves onto the line
    // start at 4, however slowly.
    const Step steps[] = {{0.5, true}, {0.12, false}, {0.13, true}, {2.0, false}, {0.05, false}};
    tavlo::test::SignalCounter spy(&engine, &TypingSessionViewModel::currentIndexChanged);
    for (const Step& s : steps) {
        clock.advance(s.gap);
        // Eight characters against five steps, so there is an expected character to dereference at
        // each step.
        engine.typeCharacter(*engine.expectedCharacter());
        EXPECT_EQ(engine.lastCursorMoveAnimated(), s.animated) << engine.currentIndex();
        EXPECT_EQ(engine.lastKeystrokeTime(), clock.now());
    }
    EXPECT_EQ(spy.count(), 5);
}

TEST_F(KeystrokeJudging, AccuracyAndPerCharacterCounts)
{
    startWith(QStringLiteral("Aab"));
    // The x typed for a is the one error: 2 of 3 correct gives 66.67 %, compared unrounded. The
    // error is filed under the expected a, not the typed x, and apart from the capital A.
    type(QStringLiteral("Axb"));
    EXPECT_DOUBLE_EQ(engine.accuracy(), 200.0 / 3.0);
    EXPECT_EQ(engine.correctCharCount(), 2);
    EXPECT_EQ(engine.cumulativeCorrect(), 2);
    EXPECT_EQ(engine.errorCount(), 1);
    // Keys keep the expected character's case.
    EXPECT_EQ(engine.errorsByCharacter(), (TypingSessionViewModel::CharacterCounts{{QStringLiteral("a"), 1}}));
    EXPECT_EQ(engine.correctByCharacter(),
              (TypingSessionViewModel::CharacterCounts{{QStringLiteral("A"), 1}, {QStringLiteral("b"), 1}}));
}

TEST_F(KeystrokeJudging, TimingsCountOnlyInsideTheFiveSecondWindow)
{
    struct Case {
        double gap;
        bool timed;
    };
    // Five seconds exactly is already outside the window. The rounds share one engine, so the
    // counts checked below also rely on startWith clearing those of the round before.
    for (const Case& c : {Case{4.999, true}, Case{5.0, false}, Case{0.25, true}}) {
        SCOPED_TRACE(c.gap);
        startWith(QStringLiteral("xab"));
        // Gaps of 10 s keep x and a out of the timings, which leaves the gap before b to decide
        // the result.
        type(QStringLiteral("x"), 10);
        type(QStringLiteral("a"), 10);
        type(QStringLiteral("b"), c.gap);
        const auto timing = engine.letterTimings().value(QStringLiteral("b"));
        EXPECT_EQ(timing.count, c.timed ? 1 : 0);
        if (c.timed) {
            EXPECT_NEAR(timing.sumMs, c.gap * 1000, 0.01);
        }
        EXPECT_EQ(engine.bigramTotal().value(QStringLiteral("ab")), c.timed ? 1 : 0);
        // Every judged keystroke still counts.
        EXPECT_EQ(engine.totalTypedCount(), 3);
        // An untimed key still becomes the previous expected character, so a long pause does not
        // leave an older letter in the next pair.
        EXPECT_EQ(engine.previousExpectedChar(), QStringLiteral("b"));
    }
}

TEST_F(KeystrokeJudging, FirstKeystrokeAfterLaunchRecordsNoTiming)
{
    // A time of 0 stands for no keystroke so far. The a therefore has nothing to be measured from,
    // and b, one second later, is the first letter timed.
    ASSERT_EQ(engine.lastKeystrokeTime(), 0);
    startWith(QStringLiteral("ab"));
    type(QStringLiteral("a"), 1);
    EXPECT_TRUE(engine.letterTimings().isEmpty());
    type(QStringLiteral("b"), 1);
    EXPECT_EQ(engine.letterTimings().value(QStringLiteral("b")).count, 1);
}

TEST_F(KeystrokeJudging, LetterPairsAreLowerCasedAndNeedTwoLetters)
{
    // Of the nine neighbouring pairs, seven contain a space or the digit, which leaves th and he.
    startWith(QStringLiteral("The a b 7c"));
    type(QStringLiteral("The a b 7c"));
    const TypingSessionViewModel::CharacterCounts expected{{QStringLiteral("th"), 1}, {QStringLiteral("he"), 1}};
    EXPECT_EQ(engine.bigramTotal(), expected);
    EXPECT_EQ(engine.bigramCorrect(), expected);
    EXPECT_EQ(engine.bigramTimings().value(QStringLiteral("th")).count, 1);
}

TEST_F(KeystrokeJudging, DeletionsDoNotBreakTheChainOfExpectedCharacters)
{
    startWith(QStringLiteral("ab"));
    type(QStringLiteral("a"));
    type(QStringLiteral("x"));  // wrong key for b
    EXPECT_EQ(engine.bigramTotal(), (TypingSessionViewModel::CharacterCounts{{"ab", 1}}));
    EXPECT_TRUE(engine.bigramCorrect().isEmpty());
    clock.advance(0.05);
    // The deletion moves the cursor back but keeps b as the previous expected character, so
    // retyping it forms the pair bb instead of a second ab. Timed from the wrong key, the sum
    // would also include the 50 ms before the deletion and come to 100.
    engine.backspace();
    type(QStringLiteral("b"));
    EXPECT_EQ(engine.bigramTotal(), (TypingSessionViewModel::CharacterCounts{{"ab", 1}, {"bb", 1}}));
    EXPECT_EQ(engine.bigramCorrect(), (TypingSessionViewModel::CharacterCounts{{"bb", 1}}));
    // The retyped b is timed from the deletion, not from the wrong key.
    EXPECT_NEAR(engine.bigramTimings().value("bb").sumMs, 50, 0.01);
}
