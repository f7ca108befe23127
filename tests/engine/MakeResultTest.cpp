/*
 * Types scripted sessions on a manual clock and checks the SessionResult that makeResult() builds
 * from the engine's counters and a SessionConfig. The config is passed in at the call, so one
 * typed session can be turned into results for several modes and courses. The last test builds the
 * config with SessionConfig::capture() from the settings and the learn engine, then feeds it to
 * makeResult(). Expected speeds take five characters as a word.
 */
#include "appmodel/AppViewModel.h"
#include "engine/EngineFixture.h"
#include "engine/SessionConfig.h"
#include "learn/LearnEngineTestSupport.h"
#include "model/SessionResult.h"
#include "model/SharedValues.h"
#include "support/TempHome.h"

#include <QMetaMethod>
#include <QSignalSpy>
#include <cmath>
#include <memory>
#include <vector>

using namespace tavlo;

namespace {

// A plain practice session on a built-in word set; tests change just the fields they are about.
SessionConfig practiceConfig()
{
    SessionConfig c;
    c.mode = AppMode::practice;
    c.languageCode = QStringLiteral("en");
    c.layoutId = QStringLiteral("qwerty_en");
    c.wordSetId = QStringLiteral("en_1k");
    return c;
}

// Every signal the engine emits while it lives.
class AllSignals {
public:
    explicit AllSignals(const QObject& object)
    {
        const QMetaObject* meta = object.metaObject();
        // A meta-object numbers inherited methods first, so starting at QObject's own count leaves
        // out destroyed and objectNameChanged and spies on what the derived classes declare.
        for (int i = QObject::staticMetaObject.methodCount(); i < meta->methodCount(); ++i) {
            if (meta->method(i).methodType() == QMetaMethod::Signal)
                spies_.push_back(std::make_unique<QSignalSpy>(&object, meta->method(i)));
        }
    }
    int count() const
    {
        int n = 0;
        for (const auto& spy : spies_)
            n += static_cast<int>(spy->count());
        return n;
    }

private:
    // Held by pointer because a QSignalSpy is a QObject and can be neither copied nor moved into
    // the vector.
    std::vector<std::unique_ptr<QSignalSpy>> spies_;
};

class MakeResult : public test::EngineTest {
protected:
    // A session of `duration` seconds (0: untimed) on a repeating text,
    // started now.
    void begin(int duration = 0, const QString& text = QStringLiteral("abcde fghij "))
    {
        useRepeating(text);
        engine.loadText();
        engine.start(duration);
        startTime = clock.now();
    }

    // One clock second with `keys` correct keystrokes in it.
    void second(int keys)
    {
        // Keys are 0.2 seconds apart, so `keys` may be at most 5; beyond that the closing advance
        // would be negative. With 3 keys the loop uses 0.6 seconds and the last advance adds 0.4.
        for (int i = 0; i < keys; ++i) {
            scheduler.advance(0.2);
            engine.typeCharacter(*engine.expectedCharacter());
        }
        scheduler.advance(1.0 - 0.2 * keys);
    }

    // In clock seconds. Tests set the clock relative to it to get an exact duration, however far
    // the typing moved the clock.
    double startTime = 0;
};

}  // namespace

TEST_F(MakeResult, TheSixtySecondExampleAndNothingChanged)
{
    // Fixes the zone, so the time zone in the result can be compared with one name whatever the
    // machine's own setting.
    qputenv("TZ", "Asia/Tokyo");
    begin(60);
    typeCorrectly(255);
    // Backspaces lower the correct characters in the text from 255 to 250, but not the cumulative
    // 255. The 15 wrong keys then bring the total typed to 270.
    for (int i = 0; i < 5; ++i)
        engine.backspace();
    type(QStringLiteral("###############"));
    clock.set(startTime + 60);

    const QString statesBefore = states();
    const qint64 cursorBefore = engine.currentIndex();
    // Attached after the typing, so the count covers makeResult() alone.
    const AllSignals emitted(engine);
    const SessionResult r = engine.makeResult(false, practiceConfig());

    EXPECT_EQ(emitted.count(), 0);
    EXPECT_EQ(states(), statesBefore);
    EXPECT_EQ(engine.currentIndex(), cursorBefore);
    EXPECT_EQ(engine.correctCharCount(), 250);
    EXPECT_EQ(engine.cumulativeCorrect(), 255);
    EXPECT_EQ(engine.totalTypedCount(), 270);

    // Over one minute the net speed is 250 / 5 = 50 and the raw speed 270 / 5 = 54. Accuracy uses
    // the cumulative count instead, so corrected keys still count as right: 255 / 270 = 94.44%.
    EXPECT_EQ(r.wpm, 50);
    EXPECT_EQ(r.rawWpm, 54);
    EXPECT_EQ(r.cpm, 250);
    EXPECT_NEAR(r.accuracy, 94.44, 0.005);
    EXPECT_EQ(r.correctChars, 255);
    EXPECT_EQ(r.incorrectChars, 15);
    EXPECT_EQ(r.extraChars, 0);
    EXPECT_EQ(r.missedChars, 0);
    EXPECT_DOUBLE_EQ(r.duration, 60);
    EXPECT_EQ(r.targetDuration, 60);
    EXPECT_EQ(r.backspaceCount, 5);
    EXPECT_FALSE(r.cancelled);
    EXPECT_EQ(r.charsBeforeCancel, std::nullopt);
    // Errors are booked on the expected character, not on the "#" typed. The text repeats every 12
    // characters and 250 = 20 * 12 + 10, so the first wrong key meets "j". Fifteen keys from there
    // pass "j" twice, the space three times and "a" twice.
    EXPECT_EQ(r.errorsByCharacter, (CharacterCounts{{" ", 3},
                                                    {"a", 2},
                                                    {"b", 1},
                                                    {"c", 1},
                                                    {"d", 1},
                                                    {"e", 1},
                                                    {"f", 1},
                                                    {"g", 1},
                                                    {"h", 1},
                                                    {"i", 1},
                                                    {"j", 2}}));

    // Stamped by the engine's clock, in UTC; the zone is the device's.
    EXPECT_EQ(r.date, QDateTime::fromSecsSinceEpoch(static_cast<qint64>(startTime) + 60, Qt::UTC));
    EXPECT_EQ(r.date.timeSpec(), Qt::UTC);
    EXPECT_EQ(r.deviceTimeZoneAtStart, QStringLiteral("Asia/Tokyo"));
    EXPECT_EQ(r.metricsVersion, 1);
    EXPECT_EQ(r.charCountingMode, QStringLiteral("grapheme"));
    EXPECT_EQ(r.appBuildNumber, currentAppBuildNumber());
    EXPECT_FALSE(r.id.isNull());
    // Every call draws a new id, so two results of the same session are not equal.
    EXPECT_NE(engine.makeResult(false, practiceConfig()).id, r.id);
    EXPECT_FALSE(r.customTextEndCursor || r.customTextWordCount || r.customTextWordsTyped);
}

TEST_F(MakeResult, ShortSessionsAndCancelsAndNoKeystrokeAtAll)
{
    begin();
    // Puts the clock back on the start, for a duration of exactly zero: speeds must come out as 0
    // rather than a division by zero, and accuracy and consistency as 100.
    clock.set(startTime);
    const SessionResult empty = engine.makeResult(false, practiceConfig());
    EXPECT_EQ(empty.duration, 0);
    EXPECT_EQ(empty.wpm, 0);
    EXPECT_EQ(empty.rawWpm, 0);
    EXPECT_EQ(empty.cpm, 0);
    EXPECT_EQ(empty.accuracy, 100);
    EXPECT_EQ(empty.consistency, 100);
    EXPECT_EQ(empty.correctChars, 0);
    EXPECT_TRUE(empty.toJson(json::DateForm::referenceSeconds)) << "every number is finite";

    // 0.4 seconds: the speeds count a whole second, the duration does not.
    typeCorrectly(3, 0.1);
    type(QStringLiteral("#"), 0.05);
    clock.set(startTime + 0.4);
    const SessionResult finished = engine.makeResult(false, practiceConfig());
    EXPECT_NEAR(finished.duration, 0.4, 1e-6);
    // Three right keys and one wrong over a full second: 3 / 5 * 60 = 36 net, 4 / 5 * 60 = 48 raw,
    // 3 * 60 = 180 characters a minute. Dividing by the real 0.4 seconds would give a net speed of
    // 90.
    EXPECT_EQ(finished.wpm, 36);
    EXPECT_EQ(finished.rawWpm, 48);
    EXPECT_EQ(finished.cpm, 180);
    EXPECT_EQ(finished.accuracy, 75);
    EXPECT_FALSE(finished.cancelled);
    EXPECT_EQ(finished.charsBeforeCancel, std::nullopt);

    const SessionResult cancelled = engine.makeResult(true, practiceConfig());
    EXPECT_TRUE(cancelled.cancelled);
    // Counts every key typed before the cancel, the wrong one included. The speeds are worked out
    // as for a finished session.
    EXPECT_EQ(cancelled.charsBeforeCancel, 4);
    EXPECT_EQ(cancelled.wpm, 36);
}

TEST_F(MakeResult, ConsistencyIsThatOfTheRawSamples)
{
    begin();
    second(0);
    second(3);
    second(3);
    SessionResult r = engine.makeResult(false, practiceConfig());
    // Three keys in a second make a raw sample of 3 / 5 * 60 = 36. The idle first second stays in
    // the history as 0 but not in the consistency, which would otherwise fall below 100.
    ASSERT_EQ(r.rawHistory, (QList<double>{0, 36, 36}));
    ASSERT_NE(r.wpmHistory.at(1), r.wpmHistory.at(2));  // the net speed is not steady
    EXPECT_EQ(r.consistency, 100);
    EXPECT_EQ(r.wpmHistory, engine.wpmHistory());
    EXPECT_EQ(r.errorHistory, (QList<qint64>{0, 0, 0}));
    EXPECT_EQ(r.errorsByCharacterHistory.size(), 3);

    // A new start empties the histories: the two samples expected below are from this session
    // alone.
    begin();
    second(2);
    second(3);
    r = engine.makeResult(false, practiceConfig());
    ASSERT_EQ(r.rawHistory, (QList<double>{24, 36}));
    // Mean 30, both samples 6 away from it: 6 / 30 = 0.2, and 100 * (1 - 0.2) = 80. The deviation
    // is the population one; dividing by n - 1 would give about 72.
    EXPECT_NEAR(r.consistency, 80.0, 0.01);  // coefficient of variation 0.2
}

TEST_F(MakeResult, AverageTimesOfKeysAndPairs)
{
    begin(0, QStringLiteral("xaya "));
    // The delay passes before the key is typed. The 0.5 seconds before the first key must appear
    // in no average, as there is no earlier key to measure from.
    type(QStringLiteral("x"), 0.5);
    type(QStringLiteral("a"), 0.180);
    type(QStringLiteral("y"), 0.300);
    type(QStringLiteral("a"), 0.220);
    const SessionResult r = engine.makeResult(false, practiceConfig());
    EXPECT_EQ(r.avgTimeByCharacter.keys(), (QStringList{"a", "y"}));  // the first key has no interval
    // "a" was typed twice, after 180 and 220 ms, so its average is 200. A pair takes the interval
    // before its second key, which gives "xa" the 180 alone.
    EXPECT_NEAR(r.avgTimeByCharacter.value("a"), 200, 0.01);
    EXPECT_EQ(r.bigramAvgMs.keys(), (QStringList{"ay", "xa", "ya"}));
    EXPECT_NEAR(r.bigramAvgMs.value("xa"), 180, 0.01);
    EXPECT_EQ(r.bigramTotal, (CharacterCounts{{"ay", 1}, {"xa", 1}, {"ya", 1}}));
    EXPECT_EQ(r.bigramCorrect, r.bigramTotal);
    EXPECT_EQ(r.correctByCharacter, (CharacterCounts{{"a", 2}, {"x", 1}, {"y", 1}}));

    // Each entry is a sum of milliseconds and a count: 360 over 2 gives 180. Entries whose count
    // is zero or negative are left out instead of being divided.
    const TypingSessionViewModel::Timings timings{{"a", {360, 2}}, {"b", {100, 0}}, {"c", {50, -1}}, {"d", {7.5, 1}}};
    EXPECT_EQ(TypingSessionViewModel::averageTimes(timings), (QMap<QString, double>{{"a", 180}, {"d", 7.5}}));
}

TEST_F(MakeResult, WhatTheSettingsAndTheLearnCourseContribute)
{
    struct Case {
        const char* name;
        SessionConfig config;
        std::optional<qint64> groupIndex;
        std::optional<qint64> version;
        std::optional<QString> phaseId;
        QString wordSetId;
        QStringList weakLetters;
        QStringList drilledLetters;
    };
    // The weak letters come as a QSet, which has no order, so the result has to sort them. They
    // also become the drilled letters of a learn session.
    const auto learn = [](const char* language, qint64 group, bool finalTest, QSet<QString> weak) {
        SessionConfig c = practiceConfig();
        c.mode = AppMode::learn;
        c.languageCode = QString::fromLatin1(language);
        c.currentGroupIndex = group;
        c.finalTestActive = finalTest;
        c.weakLetters = std::move(weak);
        c.practiceDrillLetters = {"q"};  // a practice leftover: never a learn session's
        return c;
    };
    // Gives the weak letter "z" beside a separate drill list, to show that practice takes its
    // drilled letters from the list, in the order given, and still records "z" as weak at the
    // start.
    const auto practice = [](QStringList drill, QString wordSet = QStringLiteral("en_1k")) {
        SessionConfig c = practiceConfig();
        c.wordSetId = std::move(wordSet);
        c.weakLetters = {"z"};
        c.practiceDrillLetters = std::move(drill);
        c.punctuation = true;
        c.capitals = true;
        return c;
    };
    // Learn results store "learn" as the word set, not the config's own. An active final test
    // overrides the current group: group 7 is stored as index 16 with phase "final_test". Practice
    // results leave all three course fields unset.
    const Case cases[] = {
        {"learn stage 3", learn("en", 3, false, {"k", "e"}), 3, 15, "letter_g3", "learn", {"e", "k"}, {"e", "k"}},
        {"final test", learn("de", 7, true, {}), 16, 16, "final_test", "learn", {}, {}},
        {"course without a version", learn("eo", 12, false, {}), 12, 15, "phase_symbols_basics", "learn", {}, {}},
        // U+FF5A sorts before U+1D41A by code point, after it by UTF-16 unit.
        {"code-point order",
         learn("en", 4, false, {"\U0001D41A", "\uFF5A", "b"}),
         4,
         15,
         "letter_g4",
         "learn",
         {"b", "\uFF5A", "\U0001D41A"},
         {"b", "\uFF5A", "\U0001D41A"}},
        {"Smart Drill", practice({"t", "a"}), {}, {}, {}, "en_1k", {"z"}, {"t", "a"}},
        {"Smart Drill off", practice({}), {}, {}, {}, "en_1k", {"z"}, {}},
        {"custom text",
         practice({}, "custom_00000000-0000-0000-0000-000000000001"),
         {},
         {},
         {},
         "custom_00000000-0000-0000-0000-000000000001",
         {"z"},
         {}},
    };
    // One session serves all the cases, because makeResult() leaves the engine unchanged and takes
    // what differs from the config.
    begin();
    typeCorrectly(3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SessionResult r = engine.makeResult(false, c.config);
        EXPECT_EQ(r.learnGroupIndex, c.groupIndex);
        EXPECT_EQ(r.curriculumVersion, c.version);
        EXPECT_EQ(r.curriculumPhaseId, c.phaseId);
        EXPECT_EQ(r.wordSetId, c.wordSetId);
        EXPECT_EQ(r.weakLettersAtStart, c.weakLetters);
        EXPECT_EQ(r.drilledLetters, c.drilledLetters);
        // Copied from the config as they are, in learn and practice alike.
        EXPECT_EQ(r.language, c.config.languageCode);
        EXPECT_EQ(r.layoutId, c.config.layoutId);
        EXPECT_EQ(r.punctuation, c.config.punctuation);
        EXPECT_EQ(r.numbers, c.config.numbers);
        EXPECT_EQ(r.capitals, c.config.capitals);
    }
}

// The settings model and the learn engine as the app has them: a preview
// word set is what was typed, while the extras are the stored ones.
TEST_F(MakeResult, CaptureReadsTheSettingsInForceAndTheLearnCourse)
{
    // Declared first, so it is in place before the settings are created and outlives them.
    const test::TempHome home;
    UserDefaults defaults;
    AppViewModel app(defaults);
    test::TestLiveLog liveLog{clock};
    LearnEngine learn(LearnEngine::Services{&defaults, &clock, &liveLog.logger});

    app.setMode(AppMode::practice);
    app.setLanguage(Language::de);
    app.setSelectedLogicalLayoutId(QStringLiteral("qwertz_de"));
    app.setSelectedWordSetId(QStringLiteral("de_1k"));
    // The preview word set must win over "de_1k", while the punctuation preview must lose to the
    // stored false. The two previews are treated differently on purpose: see the expected values
    // below.
    app.setPreviewWordSetId(QStringLiteral("de_quotes"));
    app.setPunctuationEnabled(false);
    app.setPreviewPunctuation(true);
    app.setNumbersEnabled(true);
    app.setCapitalsEnabled(true);
    LanguageLearnProgress track = learn.currentLanguageProgress();
    track.currentGroupIndex = 5;
    learn.setCurrentLanguageProgress(track);
    // Set although the mode is practice. The capture takes the learn state whatever the mode; it
    // is makeResult() that leaves it out of a practice result.
    learn.setIsGraduationTestActive(true);
    SessionTracker tracker;
    tracker.weakLetters = {"e", "r"};
    tracker.practiceDrillLetters = {"s", "e"};
    learn.setSession(tracker);
    app.setSmartDrillEnabled(true);

    SessionConfig expected;
    expected.mode = AppMode::practice;
    expected.languageCode = QStringLiteral("de");
    expected.layoutId = QStringLiteral("qwertz_de");
    expected.wordSetId = QStringLiteral("de_quotes");
    expected.punctuation = false;
    expected.numbers = true;
    expected.capitals = true;
    expected.smartDrill = true;
    expected.finalTestActive = true;
    expected.currentGroupIndex = 5;
    expected.weakLetters = {"e", "r"};
    expected.practiceDrillLetters = {"s", "e"};
    const SessionConfig config = SessionConfig::capture(app, learn);
    EXPECT_EQ(config, expected);

    begin();
    const SessionResult r = engine.makeResult(false, config);
    EXPECT_EQ(r.wordSetId, QStringLiteral("de_quotes"));
    EXPECT_FALSE(r.punctuation);
    // Group 5 and the active final test are both in the config, yet a practice result carries no
    // stage.
    EXPECT_EQ(r.learnGroupIndex, std::nullopt);
    // The drill list keeps its order, "s" before "e", where a learn session's letters would be
    // sorted.
    EXPECT_EQ(r.drilledLetters, (QStringList{"s", "e"}));
}
