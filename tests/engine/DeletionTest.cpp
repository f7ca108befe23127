/*
 * Checks how the engine takes text back, by one character, by a word or to a line start, using the
 * manual clock and typed text of EngineTest. A test loads a text, types up to a cursor position,
 * deletes, and compares the cursor, the counters and the state string. Two kinds of count are kept
 * apart: standing counts follow the characters still typed, while the totals of judged keystrokes
 * and of errors by character survive a deletion. Deleting needs a running session.
 */
#include "EngineFixture.h"

using namespace tavlo;
using Deletion = tavlo::test::EngineTest;

TEST_F(Deletion, TakesBackOnlyTheStandingCounts)
{
    // The x typed for d is the fourth keystroke, so accuracy is 3 of 4, or 75, and stays there
    // after the deletion. The standing error goes back to 0, but the miss remains filed under the
    // expected d, not under the typed x.
    startWith(QStringLiteral("abcdef"));
    type(QStringLiteral("abcx"));
    engine.backspace();
    EXPECT_EQ(engine.totalTypedCount(), 4);
    EXPECT_EQ(engine.cumulativeCorrect(), 3);
    EXPECT_DOUBLE_EQ(engine.accuracy(), 75);
    EXPECT_EQ(engine.correctCharCount(), 3);
    EXPECT_EQ(engine.errorCount(), 0);
    EXPECT_EQ(engine.backspaceCount(), 1);
    EXPECT_EQ(engine.errorsByCharacter().value(QStringLiteral("d")), 1);
    EXPECT_EQ(states(), QStringLiteral("ccc^.."));

    engine.backspace();
    EXPECT_EQ(engine.correctCharCount(), 2);
    EXPECT_EQ(engine.backspaceCount(), 2);
    EXPECT_EQ(states(), QStringLiteral("cc^..."));
}

TEST_F(Deletion, AtTheStartOfARunningSessionAsksToCancel)
{
    using Op = void (TypingSessionViewModel::*)();
    for (Op op : {&TypingSessionViewModel::backspace, &TypingSessionViewModel::deleteWord,
                  &TypingSessionViewModel::deleteToLineStart}) {
        int calls = 0;
        engine.onDeleteAtStart = [&] { ++calls; };
        loadWith({QStringLiteral("ab cd")});
        (engine.*op)();  // no session: nothing, not even the callback
        // The count of 1 below belongs to the call after this start; the one before it must not
        // have reached the callback.
        engine.start(0);
        (engine.*op)();
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(engine.backspaceCount(), 0);
        EXPECT_EQ(engine.currentIndex(), 0);
        EXPECT_EQ(states(), QStringLiteral("^...."));

        type(QStringLiteral("ab"));
        // Once stopped, the typed text is frozen: the cursor stays at 2 and the callback is not
        // asked again.
        engine.stop();
        (engine.*op)();
        EXPECT_EQ(engine.currentIndex(), 2);
        EXPECT_EQ(calls, 1);
    }
}

TEST_F(Deletion, BackspacePastTheEndLeavesStatesAlone)
{
    startWith(QStringLiteral("ab"));
    type(QStringLiteral("ax"));
    // With both characters typed the cursor equals the text length, so there is no current
    // character to reset before stepping back.
    ASSERT_EQ(engine.currentIndex(), 2);
    engine.backspace();
    EXPECT_EQ(engine.currentIndex(), 1);
    EXPECT_EQ(states(), QStringLiteral("c^"));
    EXPECT_EQ(engine.errorCount(), 0);
}

TEST_F(Deletion, BackspaceMovesLikeAKeystroke)
{
    startWith(QStringLiteral("abcdef"));
    engine.setLineStartIndices({0, 3});
    type(QStringLiteral("abcd"), 0.05);
    struct Step {
        double gap;
        bool animated;
    };
    // 4 -> 3 glides when slow; 3 -> 2 goes back across a line start.
    for (const Step& s : {Step{0.05, false}, Step{1.0, false}}) {
        // The first step fails to glide because it comes 0.05 s after the last key, the second
        // because 3 is a line start, though a full second has passed.
        clock.advance(s.gap);
        engine.backspace();
        EXPECT_EQ(engine.lastCursorMoveAnimated(), s.animated);
        EXPECT_EQ(engine.lastKeystrokeTime(), clock.now());
    }
    // Back at 4, the same 4 -> 3 move now follows a pause of 0.5 s and stays within the line, so
    // it glides.
    type(QStringLiteral("cd"), 0.05);
    clock.advance(0.5);
    engine.backspace();
    EXPECT_TRUE(engine.lastCursorMoveAnimated());
}

TEST_F(Deletion, DeleteWordSkipsSpacesThenTheWord)
{
    struct Case {
        qint64 cursor;
        qint64 target;
    };
    // From 9 the two spaces at 8 and 7 go first, then bar, ending at 4. From 4 the single space at
    // 3 goes and then foo, ending at 0. From 6, inside bar, only the word's typed part goes.
    for (const Case& c : {Case{9, 4}, Case{6, 4}, Case{4, 0}, Case{3, 0}, Case{1, 0}}) {
        SCOPED_TRACE(c.cursor);
        startWith(QStringLiteral("foo bar  baz"));
        type(QStringLiteral("foo bxr  ").left(c.cursor));
        const qint64 errorsBefore = engine.errorCount();
        const double lastKeystroke = engine.lastKeystrokeTime();
        clock.advance(1);
        engine.deleteWord();
        EXPECT_EQ(engine.currentIndex(), c.target);
        // A word deletion counts one backspace for each character removed, so 9 -> 4 adds 5.
        EXPECT_EQ(engine.backspaceCount(), c.cursor - c.target);
        EXPECT_EQ(engine.correctCharCount(), c.target);
        EXPECT_EQ(engine.errorCount(), c.target > 5 ? errorsBefore : 0);
        // Unlike backspace, deleting a word leaves the last keystroke time alone, even a second
        // later.
        EXPECT_EQ(engine.lastKeystrokeTime(), lastKeystroke);
        EXPECT_FALSE(engine.lastCursorMoveAnimated());
        EXPECT_EQ(states(), QString(c.target, u'c') + QStringLiteral("^") + QString(11 - c.target, u'.'));
        EXPECT_EQ(engine.totalTypedCount(), c.cursor);  // judged keystrokes stay
    }
}

TEST_F(Deletion, DeleteToLineStart)
{
    struct Case {
        qint64 cursor;
        qint64 target;
    };
    // From inside a line the cursor goes to that line's start, 55 -> 40. Already on a line start
    // it goes to the one before, 40 -> 0 and 80 -> 40, so repeated deletions keep moving.
    for (const Case& c : {Case{55, 40}, Case{40, 0}, Case{80, 40}, Case{3, 0}}) {
        SCOPED_TRACE(c.cursor);
        startWith(QString(100, u'a'));
        engine.setLineStartIndices({0, 40, 80});
        typeCorrectly(c.cursor);
        engine.deleteToLineStart();
        EXPECT_EQ(engine.currentIndex(), c.target);
        EXPECT_EQ(engine.backspaceCount(), c.cursor - c.target);
        EXPECT_EQ(engine.correctCharCount(), c.target);
        EXPECT_EQ(states(), QString(c.target, u'c') + QStringLiteral("^") + QString(99 - c.target, u'.'));
    }
}

TEST_F(Deletion, DeleteWordPastTheEndOfTheText)
{
    startWith(QStringLiteral("ab cd"));
    type(QStringLiteral("ab cx"));
    // The cursor is one past the last character here, so the deletion must not touch a state at
    // index 5. It removes cd and keeps the space at 2.
    ASSERT_EQ(engine.currentIndex(), 5);
    engine.deleteWord();
    EXPECT_EQ(engine.currentIndex(), 3);
    EXPECT_EQ(states(), QStringLiteral("ccc^."));
    EXPECT_EQ(engine.errorCount(), 0);
    EXPECT_EQ(engine.correctCharCount(), 3);
}
