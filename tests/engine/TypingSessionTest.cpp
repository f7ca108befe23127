/*
 * Drives a typing session with a hand-moved clock and scheduler and checks loading, appending,
 * ticking, speed and resets. A load fills the text, a start runs the clock, keystrokes move the
 * cursor, and ticks take the samples. With little text left, a keystroke also requests another
 * chunk; the chunk tests hold that request and deliver it by hand to check answers that come too
 * late. State strings show one mark per character: c correct, x wrong, ^ the cursor, . not
 * reached.
 */
#include "EngineFixture.h"

#include <QCoreApplication>
#include <QThread>
#include <QThreadPool>

using namespace tavlo;
using TypingSession = tavlo::test::EngineTest;

TEST_F(TypingSession, EmptySourceGivesEmptyTextThatCannotBeTyped)
{
    // First without a generator, then with one that answers with an empty string. The single
    // prepare call counted below belongs to the second pass.
    for (bool withGenerator : {false, true}) {
        SCOPED_TRACE(withGenerator);
        if (withGenerator)
            useRepeating(QString());
        engine.loadText();
        EXPECT_TRUE(engine.characters().isEmpty());
        EXPECT_FALSE(engine.expectedCharacter());
        EXPECT_EQ(engine.wordsTyped(), 0);
    }
    EXPECT_EQ(prepareCalls, 1);  // an empty answer ends the load

    // A session still starts and its clock runs.
    engine.start(0);
    EXPECT_FALSE(engine.typeCharacter(QStringLiteral("a")));
    scheduler.advance(2);
    EXPECT_EQ(engine.elapsedSeconds(), 2);
    EXPECT_EQ(engine.totalTypedCount(), 0);
}

TEST_F(TypingSession, LoadFillsToEightHundredInAtMostTenRequests)
{
    struct Case {
        int chunkLength;
        int requests;
        qsizetype length;
    };
    // The length is the chunks plus one joining space between them. Chunks of 100 reach 706 after
    // seven requests, still under 800, so an eighth makes 8 * 100 + 7 = 807. Chunks of 50 run into
    // the limit of ten requests first: 10 * 50 + 9 = 509.
    for (const Case& c : {Case{100, 8, 807}, Case{50, 10, 509}}) {
        SCOPED_TRACE(c.chunkLength);
        prepareCalls = 0;
        useRepeating(QString(c.chunkLength, u'a'));
        engine.loadText();
        EXPECT_EQ(prepareCalls, c.requests);
        ASSERT_EQ(engine.characters().size(), c.length);
        EXPECT_EQ(text().count(u' '), c.requests - 1);
        EXPECT_EQ(engine.characters().at(c.chunkLength).character, QStringLiteral(" "));
        // Ids start again at 0 on every load and stay consecutive.
        for (qsizetype i = 0; i < c.length; ++i)
            ASSERT_EQ(engine.characters().at(i).id, i);
        EXPECT_EQ(engine.nextCharId(), c.length);
        EXPECT_EQ(states(), QStringLiteral("^") + QString(c.length - 1, u'.'));
    }
}

TEST_F(TypingSession, LoadResetsTheSessionButKeepsSettingsAndLineStarts)
{
    loadWith({QStringLiteral("abcdef")});
    engine.start(20);
    engine.setLineStartIndices({0, 3});
    // One right and one wrong keystroke, then a tick, so the counters and histories hold something
    // for the load to clear.
    type(QStringLiteral("ax"));
    scheduler.advance(1);
    ASSERT_EQ(engine.wpmHistory().size(), 1);
    const double lastKeystroke = engine.lastKeystrokeTime();
    ASSERT_GT(lastKeystroke, 0);

    loadWith({QStringLiteral("new text")});
    EXPECT_EQ(text(), QStringLiteral("new text"));
    EXPECT_EQ(states(), QStringLiteral("^......."));
    EXPECT_EQ(engine.currentIndex(), 0);
    EXPECT_FALSE(engine.isRunning());
    EXPECT_FALSE(engine.timerTask());
    // Back to the kept duration of 20, not the 19 left after the tick.
    EXPECT_EQ(engine.timeRemaining(), 20);
    EXPECT_EQ(engine.elapsedSeconds(), 0);
    EXPECT_EQ(engine.accuracy(), 100);
    EXPECT_EQ(engine.totalTypedCount(), 0);
    EXPECT_EQ(engine.correctCharCount(), 0);
    EXPECT_EQ(engine.errorCount(), 0);
    EXPECT_TRUE(engine.errorsByCharacter().isEmpty());
    EXPECT_TRUE(engine.correctByCharacter().isEmpty());
    EXPECT_TRUE(engine.letterTimings().isEmpty());
    EXPECT_FALSE(engine.previousExpectedChar());
    EXPECT_TRUE(engine.wpmHistory().isEmpty());
    EXPECT_TRUE(engine.errorsByCharacterHistory().isEmpty());
    // Kept across loads.
    EXPECT_EQ(engine.lastKeystrokeTime(), lastKeystroke);
    EXPECT_EQ(engine.totalDuration(), 20);
    EXPECT_EQ(engine.lineStartIndices(), (QList<qint64>{0, 3}));
    // The clock is gone.
    scheduler.advance(5);
    EXPECT_EQ(engine.elapsedSeconds(), 0);
}

TEST_F(TypingSession, ZeroWidthSpaceMarksAQuotationEndAndIsNeverAppended)
{
    // The marker becomes a flag on the character before it and takes no id: three of the chunk's
    // four characters are stored, with ids 0 to 2.
    engine.appendText(QStringLiteral("so.\u200B"));
    ASSERT_EQ(text(), QStringLiteral("so."));
    EXPECT_TRUE(engine.characters().at(2).isQuoteSeparator);
    EXPECT_EQ(engine.characters().at(2).id, 2);
    EXPECT_EQ(engine.nextCharId(), 3);

    struct Case {
        QString before;
        QString chunk;
        QString text;
        int flagged;
    };
    // The last field is the index expected to carry the flag, -1 for none. A letter, a hyphen or
    // nothing before the marker leaves the flag unset. After a loaded x the joining space takes
    // index 1, so the punctuation following the a lands on index 3.
    const Case cases[] = {
        {{}, QStringLiteral("\u200Bab"), QStringLiteral("ab"), -1},
        {QStringLiteral("x"), QStringLiteral("ab\u200B"), QStringLiteral("x ab"), -1},
        {QStringLiteral("x"), QStringLiteral("a\u2019\u200B"), QStringLiteral("x a\u2019"), 3},
        {QStringLiteral("x"), QStringLiteral("a\u00BB\u200B"), QStringLiteral("x a\u00BB"), 3},
        // The Greek ano teleia is kept in NFC, as U+00B7, and still counts.
        {QStringLiteral("x"), QStringLiteral("a\u0387\u200B"), QStringLiteral("x a\u00B7"), 3},
        {QStringLiteral("x"), QStringLiteral("a-\u200B"), QStringLiteral("x a-"), -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chunk.toStdString());
        loadWith({c.before});
        engine.appendText(c.chunk);
        EXPECT_EQ(text(), c.text);
        for (qsizetype i = 0; i < engine.characters().size(); ++i)
            EXPECT_EQ(engine.characters().at(i).isQuoteSeparator, i == c.flagged) << i;
        EXPECT_EQ(engine.nextCharId(), c.text.size());
    }
}

TEST_F(TypingSession, ChunksAreJoinedByOneSpaceWithConsecutiveIds)
{
    struct Case {
        QString before;
        QString text;
    };
    for (const Case& c : {Case{QStringLiteral("ab"), QStringLiteral("ab xyz")},
                          Case{QStringLiteral("ab "), QStringLiteral("ab xyz")}}) {
        loadWith({c.before});
        engine.appendText(QStringLiteral("xyz"));
        EXPECT_EQ(text(), c.text);
        for (qsizetype i = 0; i < engine.characters().size(); ++i)
            EXPECT_EQ(engine.characters().at(i).id, i);
    }
    // Attached after the loads, so it hears only the empty append, which must leave the text of
    // the loop's last pass alone.
    tavlo::test::SignalCounter spy(&engine, &TypingSessionViewModel::charactersChanged);
    engine.appendText(QString());
    EXPECT_EQ(text(), QStringLiteral("ab xyz"));  // not even the space
    EXPECT_EQ(spy.count(), 0);
}

TEST_F(TypingSession, AppendingNeverChangesAState)
{
    startWith(QStringLiteral("ab"));
    type(QStringLiteral("ab"));
    ASSERT_EQ(engine.currentIndex(), 2);
    // The cursor stands past the last character, so none is marked as current. Appending makes the
    // space at index 2 the expected character without marking it, hence no ^ in the states; the
    // next keystroke moves the cursor and sets the mark again.
    engine.appendText(QStringLiteral("cd"));
    EXPECT_EQ(states(), QStringLiteral("cc..."));
    EXPECT_EQ(engine.expectedCharacter(), QStringLiteral(" "));
    type(QStringLiteral(" "));
    EXPECT_EQ(states(), QStringLiteral("ccc^."));
}

TEST_F(TypingSession, LeadBoldFlagsFollowWordEmphasisByChunkPosition)
{
    // The marker counts as a position of the chunk, so the flags after it
    // stay on their letters; "é" written decomposed is one character.
    loadWith({QStringLiteral("the.\u200Bkeyboard cafe\u0301s")});
    ASSERT_EQ(text(), QStringLiteral("the.keyboard caf\u00E9s"));
    QString bold;
    for (const TypingCharacter& c : engine.characters())
        bold += c.isLeadBold ? u'B' : u'-';
    // The first four of eight letters are bold in the second word and the first three of five in
    // the last. Ignoring the marker's position would shift both runs by one.
    EXPECT_EQ(bold, QStringLiteral("----BBBB-----BBB--"));
    EXPECT_TRUE(engine.characters().at(3).isQuoteSeparator);
}

TEST_F(TypingSession, TimedSessionTicksDownAndExpires)
{
    loadWith({QStringLiteral("hello world")});
    QList<int> ticks;
    bool runningAtExpiry = true;
    int expiries = 0;
    engine.onTimerTick = [&](int n) { ticks.append(n); };
    // The running flag is read inside the callback because the session must already count as
    // stopped when expiry is announced. The extra stop() must not cause a second expiry.
    engine.onTimerExpired = [&] {
        runningAtExpiry = engine.isRunning();
        ++expiries;
        engine.stop();
    };
    engine.start(15);
    ASSERT_TRUE(engine.timerTask());
    scheduler.advance(14.5);
    EXPECT_EQ(expiries, 0);
    scheduler.advance(10);

    // Ticks report the seconds left, and the tick that reaches 0 still takes its sample, so 15
    // seconds give 15 entries per history.
    EXPECT_EQ(ticks, (QList<int>{14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0}));
    EXPECT_EQ(expiries, 1);
    EXPECT_FALSE(runningAtExpiry);
    EXPECT_EQ(engine.elapsedSeconds(), 15);
    EXPECT_EQ(engine.timeRemaining(), 0);
    EXPECT_EQ(engine.wpmHistory().size(), 15);
    EXPECT_EQ(engine.rawHistory().size(), 15);
    EXPECT_EQ(engine.errorHistory().size(), 15);
    EXPECT_EQ(engine.errorsByCharacterHistory().size(), 15);
    EXPECT_EQ(scheduler.pendingCount(), 0u);
}

TEST_F(TypingSession, ExpiredClockEndsEvenWhenNobodyStopsIt)
{
    loadWith({QStringLiteral("hello")});
    int expiries = 0;
    engine.onTimerExpired = [&] { ++expiries; };
    engine.start(2);
    // The handler does not stop the session, so the clock has to end by itself: eight seconds past
    // the limit the elapsed time is still 2.
    scheduler.advance(10);
    EXPECT_EQ(expiries, 1);
    EXPECT_EQ(engine.elapsedSeconds(), 2);
    EXPECT_EQ(scheduler.pendingCount(), 0u);
}

TEST_F(TypingSession, UntimedSessionCountsUpUntilStopped)
{
    loadWith({QStringLiteral("hello")});
    QList<int> ticks;
    engine.onTimerTick = [&](int n) { ticks.append(n); };
    // A duration of 0 means no limit: ticks then carry the seconds elapsed instead of the seconds
    // left.
    engine.start(0);
    scheduler.advance(3);
    engine.stop();
    scheduler.advance(3);
    EXPECT_EQ(ticks, (QList<int>{1, 2, 3}));
    EXPECT_EQ(engine.timeRemaining(), 0);
    EXPECT_FALSE(engine.isRunning());
    EXPECT_FALSE(engine.timerTask());
}

TEST_F(TypingSession, CallbacksMayStopReloadOrRestartFromInsideATick)
{
    loadWith({QStringLiteral("hello")});
    QList<int> ticks;
    // The clock is stopped from within its own tick and must not go on to schedule a third one.
    engine.onTimerTick = [&](int n) {
        ticks.append(n);
        if (n == 2)
            engine.stop();
    };
    engine.start(0);
    scheduler.advance(5);
    EXPECT_EQ(ticks, (QList<int>{1, 2}));
    EXPECT_EQ(scheduler.pendingCount(), 0u);

    ticks.clear();
    engine.onTimerTick = [&](int n) {
        ticks.append(n);
        if (n == 1)
            engine.loadText();
    };
    engine.start(0);
    scheduler.advance(5);
    EXPECT_EQ(ticks, (QList<int>{1}));
    EXPECT_EQ(scheduler.pendingCount(), 0u);

    // A restart from the expiry runs one new clock, not two.
    ticks.clear();
    int restarts = 0;
    engine.onTimerTick = [&](int n) { ticks.append(n); };
    // The first expiry starts a 3-second session, the second only raises the counter. The ticks
    // are therefore 1, 0 from the first clock and 2, 1, 0 from the new one; an old clock left
    // running would mix in more.
    engine.onTimerExpired = [&] {
        if (restarts++ == 0)
            engine.start(3);
    };
    engine.start(2);
    scheduler.advance(10);
    EXPECT_EQ(ticks, (QList<int>{1, 0, 2, 1, 0}));
    EXPECT_EQ(restarts, 2);
}

TEST_F(TypingSession, LiveSpeed)
{
    startWith(QString(40, u'a'));
    typeCorrectly(3, 0);
    engine.updateLiveSpeed();  // at the start time itself
    EXPECT_EQ(engine.wpm(), 0);
    EXPECT_EQ(engine.cpm(), 0);

    // Five characters make a word, so 3 correct ones in one second give 3 / 5 * 60 = 36 wpm and 3
    // * 60 = 180 cpm. Dividing by the real 0.4 s would give 90 wpm.
    clock.advance(0.4);  // the first second counts as a whole one
    engine.updateLiveSpeed();
    EXPECT_EQ(engine.wpm(), 36);
    EXPECT_EQ(engine.cpm(), 180);

    typeCorrectly(22, 0);
    clock.set(engine.sessionStartTime() + 30);
    engine.updateLiveSpeed();
    EXPECT_EQ(engine.wpm(), 10);
    EXPECT_EQ(engine.cpm(), 50);

    typeCorrectly(1, 0);  // 26 in 30 s: 10.4 and 52, truncated
    engine.updateLiveSpeed();
    EXPECT_EQ(engine.wpm(), 10);
    EXPECT_EQ(engine.cpm(), 52);
}

TEST_F(TypingSession, EachTickSamplesItsSecond)
{
    startWith(QStringLiteral("abcdefghij"));
    type(QStringLiteral("abcxyfg"), 0.1);  // 7 keystrokes, d and e wrong
    scheduler.advance(1);
    scheduler.advance(1);

    // Raw speed counts right and wrong keystrokes of that second alone: 7 / 5 * 60 = 84, then 0
    // for the idle one. Errors are filed under the expected d and e, not the typed x and y.
    EXPECT_EQ(engine.rawHistory(), (QList<double>{84, 0}));
    EXPECT_EQ(engine.errorHistory(), (QList<qint64>{2, 0}));
    const TypingSessionViewModel::CharacterCounts firstSecond{{QStringLiteral("d"), 1}, {QStringLiteral("e"), 1}};
    EXPECT_EQ(engine.errorsByCharacterHistory(), (QList<TypingSessionViewModel::CharacterCounts>{firstSecond, {}}));
    // 5 correct: 60 wpm over the first second, 30 over two.
    EXPECT_EQ(engine.wpmHistory(), (QList<double>{60, 30}));
    EXPECT_EQ(engine.perSecondAllChars(), 0);
    EXPECT_EQ(engine.perSecondErrors(), 0);
    EXPECT_TRUE(engine.perSecondErrorChars().isEmpty());
    EXPECT_EQ(engine.errorsByCharacter(), firstSecond);
}

TEST_F(TypingSession, WordsTyped)
{
    struct Case {
        QString text;
        qint64 cursor;
        qint64 words;
    };
    // The numbers are the cursor and the expected count. A trailing space opens no new word, so
    // cursor 6 still gives 2, while cursor 3, just past the first space, gives 1.
    const Case cases[] = {
        {QStringLiteral("ab cd"), 5, 2},
        {QStringLiteral("ab cd "), 6, 2},
        {QStringLiteral("ab cd"), 3, 1},
        {QStringLiteral("ab cd"), 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.text + QString::number(c.cursor)).toStdString());
        startWith(c.text);
        typeCorrectly(c.cursor);
        EXPECT_EQ(engine.wordsTyped(), c.words);
    }
}

TEST_F(TypingSession, StartResetsCountersButKeepsTextCursorAndAccuracy)
{
    startWith(QStringLiteral("abcdef"));
    // The wrong keystroke moves accuracy away from 100, so the checks below can tell a kept value
    // from a reset one.
    type(QStringLiteral("abx"));
    engine.stop();
    const double accuracy = engine.accuracy();
    const double lastKeystroke = engine.lastKeystrokeTime();
    ASSERT_NE(accuracy, 100);

    clock.advance(7);
    engine.start(30);
    EXPECT_EQ(states(), QStringLiteral("ccx^.."));
    EXPECT_EQ(engine.currentIndex(), 3);
    EXPECT_EQ(engine.accuracy(), accuracy);
    EXPECT_EQ(engine.lastKeystrokeTime(), lastKeystroke);
    EXPECT_EQ(engine.sessionStartTime(), clock.now());
    EXPECT_EQ(engine.totalTypedCount(), 0);
    EXPECT_EQ(engine.correctCharCount(), 0);
    EXPECT_EQ(engine.errorCount(), 0);
    EXPECT_TRUE(engine.correctByCharacter().isEmpty());
    EXPECT_FALSE(engine.previousExpectedChar());
    EXPECT_EQ(engine.timeRemaining(), 30);
    EXPECT_TRUE(engine.isRunning());
}

TEST_F(TypingSession, ObserversHearOnlyRealChanges)
{
    startWith(QStringLiteral("abc"));
    tavlo::test::SignalCounter lines(&engine, &TypingSessionViewModel::lineStartIndicesChanged);
    tavlo::test::SignalCounter running(&engine, &TypingSessionViewModel::isRunningChanged);
    tavlo::test::SignalCounter index(&engine, &TypingSessionViewModel::currentIndexChanged);
    // This repeats the initial value and the third call repeats the second, so only the middle one
    // may signal. The single running signal comes from the load, which ends the session.
    engine.setLineStartIndices({0});
    engine.setLineStartIndices({0, 2});
    engine.setLineStartIndices({0, 2});
    engine.start(0);    // already running
    engine.loadText();  // cursor already at 0
    EXPECT_EQ(lines.count(), 1);
    EXPECT_EQ(running.count(), 1);
    EXPECT_EQ(index.count(), 0);
}

TEST_F(TypingSession, ChunkArrivingAfterStopIsDropped)
{
    startWith(QString(10, u'a'));
    // Set after the load, so this text can only come from the append request. One keystroke in a
    // ten-character text triggers that request, which then waits for deliver().
    useChunks({QStringLiteral("late")});
    type(QStringLiteral("a"));
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_TRUE(engine.asyncAppendInFlight());
    engine.stop();
    deliver(0);
    EXPECT_EQ(text(), QString(10, u'a'));
    EXPECT_FALSE(engine.asyncAppendInFlight());
}

TEST_F(TypingSession, ChunkForAnEarlierTextIsDroppedAndLeavesTheNewRequestAlone)
{
    startWith(QString(10, u'a'));
    type(QStringLiteral("a"));
    ASSERT_EQ(requests.size(), 1u);

    startWith(QString(10, u'b'));
    useChunks({QStringLiteral("bbb")});
    type(QStringLiteral("b"));
    ASSERT_EQ(requests.size(), 2u);  // the load cleared the flag

    deliver(0);  // the load cancelled it
    EXPECT_EQ(text(), QString(10, u'b'));
    // The flag now stands for the second request. If the stale delivery lowered it, another
    // request could go out while the second is still pending.
    EXPECT_TRUE(engine.asyncAppendInFlight());

    deliver(1);
    EXPECT_EQ(text(), QString(10, u'b') + QStringLiteral(" bbb"));
    EXPECT_FALSE(engine.asyncAppendInFlight());
}

TEST_F(TypingSession, ChunkArrivingAfterTheEngineIsGoneIsIgnored)
{
    // Declared outside the block so that the held work outlives the engine it was made for.
    std::vector<std::function<void()>> held;
    {
        TypingSessionViewModel other(scheduler);
        other.setBackgroundRunner(holding(held));
        other.prepareGenerator = [] { return [] { return QStringLiteral("abc"); }; };
        other.loadText();
        other.start(0);
        other.typeCharacter(QStringLiteral("a"));
    }
    ASSERT_EQ(held.size(), 1u);
    held[0]();  // must not touch the destroyed engine
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(scheduler.pendingCount(), 0u);
}

TEST_F(TypingSession, DefaultRunnerGeneratesOffTheGuiThreadAndAppendsOnIt)
{
    TypingSessionViewModel live(scheduler);
    int loadCalls = 0;
    // One answer of three characters, then an empty one that ends the load, so the text is exactly
    // 3 long before the append.
    live.prepareGenerator = [&] { return [&] { return loadCalls++ == 0 ? QStringLiteral("abc") : QString(); }; };
    live.loadText();
    QThread* generatorThread = nullptr;
    live.prepareGenerator = [&] {
        return [&] {
            generatorThread = QThread::currentThread();
            return QStringLiteral("def");
        };
    };
    live.start(0);
    live.typeCharacter(QStringLiteral("a"));
    ASSERT_TRUE(live.asyncAppendInFlight());
    // Once this returns, the worker has written generatorThread, but its text is still a posted
    // event. The size therefore stays 3 until processEvents() appends a joining space and three
    // letters, making 7.
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_EQ(live.characters().size(), 3);  // not before the queued hand-back
    QCoreApplication::processEvents();
    EXPECT_NE(generatorThread, nullptr);
    EXPECT_NE(generatorThread, QThread::currentThread());
    EXPECT_EQ(live.characters().size(), 7);
    EXPECT_FALSE(live.asyncAppendInFlight());
}
