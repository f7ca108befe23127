#pragma once

#include "diagnostics/DiagEvent.h"
#include "diagnostics/DiagnosticLogger.h"
#include "learn/LearnEngine.h"
#include "model/SessionResult.h"
#include "model/WordSet.h"
#include "platform/Clock.h"
#include "platform/Scheduler.h"
#include "platform/SerialQueue.h"
#include "platform/UserDefaults.h"
#include "settings/SettingDeclarations.h"
#include "support/ChangeLog.h"
#include "text/WordListProvider.h"

#include <future>
#include <gtest/gtest.h>
#include <memory>

namespace tavlo::test {

inline SerialQueue& learnDefaultsQueue()
{
    return SerialQueue::named(QStringLiteral("com.tavlo.learn.defaults"));
}

inline SerialQueue& learnSaveQueue()
{
    return SerialQueue::named(QStringLiteral("com.tavlo.learn.saveDebounce"));
}

// The "en" track as the default profile's file holds it once the queued
// saves are written.
inline LanguageLearnProgress savedTrack()
{
    learnSaveQueue().drain();
    return LearnProgress::load(QStringLiteral("default")).trackProgress("en", "qwerty_en");
}

// Keeps a serial queue busy until released (or destroyed), so the items
// queued meanwhile run only then.
class QueueHold {
public:
    explicit QueueHold(SerialQueue& queue) : queue_(queue)
    {
        queue_.async([released = release_.get_future().share()] { released.wait(); });
    }
    ~QueueHold() { release(); }
    // Lets the held items run and waits for them.
    void release()
    {
        if (released_)
            return;
        released_ = true;
        release_.set_value();
        queue_.drain();
    }

private:
    SerialQueue& queue_;
    std::promise<void> release_;
    bool released_ = false;
};

// A live log of the test's own: no file, no window; on from the start.
struct TestLiveLog {
    explicit TestLiveLog(const Clock& clock) : logger(dependencies(clock)) {}

    void start() { logger.startLiveLog(); }
    // The lines logged since the start, without their time stamps.
    QStringList lines() const
    {
        const QStringList all = logger.logLines();
        QStringList live = all.mid(all.indexOf(DiagnosticLogger::liveMarker()) + 1);
        for (QString& line : live)
            line = line.section(QLatin1Char(' '), 1);
        return live;
    }

    DiagnosticLogger logger;

private:
    static DiagnosticLogger::Dependencies dependencies(const Clock& clock)
    {
        DiagnosticLogger::Dependencies d;
        d.folder = [] { return QString(); };
        d.clock = &clock;
        d.systemHeader = [] { return QStringLiteral("header"); };
        return d;
    }
};

inline LetterMastery mastery(qint64 total, double recentAccuracy, qint64 drillSessions = 0, qint64 watchRemaining = 0)
{
    LetterMastery m;
    m.total = total;
    m.correct = total;
    m.recentAccuracy = recentAccuracy;
    m.drillSessions = drillSessions;
    m.watchRemaining = watchRemaining;
    return m;
}

// "name=value" for each field of an event, in order.
inline QStringList fieldTexts(const DiagFields& fields)
{
    QStringList texts;
    for (const DiagField& field : fields)
        texts.append(field.first + QLatin1Char('=') + field.second);
    return texts;
}

// A finished session's result with the figures the learn engine reads.
inline SessionResult learnResult(qint64 wpm, double accuracy, qint64 correctChars = 100, qint64 incorrectChars = 0)
{
    SessionResult result;
    result.wpm = wpm;
    result.accuracy = accuracy;
    result.correctChars = correctChars;
    result.incorrectChars = incorrectChars;
    return result;
}

// An engine on in-memory defaults, a manual clock and a live log of its own.
class LearnEngineFixture : public ::testing::Test {
protected:
    void TearDown() override
    {
        engine.reset();
        learnDefaultsQueue().drain();
    }

    LearnEngine& make()
    {
        engine = std::make_unique<LearnEngine>(LearnEngine::Services{&defaults, &clock, &liveLog.logger});
        return *engine;
    }

    // Moves the current track to `stage` with these letter statistics and
    // opens the letters of that stage, as the track switch does.
    void atStage(qint64 stage, const QMap<QString, LetterMastery>& letterStats = {})
    {
        LanguageLearnProgress track = engine->currentLanguageProgress();
        track.currentGroupIndex = stage;
        track.letterStats = letterStats;
        engine->setCurrentLanguageProgress(track);
        engine->switchLanguage(engine->currentLanguage());
    }

    // A new engine on the default progress, whatever an earlier engine of
    // the test saved (the rows of a table each start clean).
    LearnEngine& makeFresh()
    {
        make();
        engine->setProgress(LearnProgress::defaultProgress(QStringLiteral("default")));
        engine->switchLanguage(engine->currentLanguage());
        return *engine;
    }

    // Puts the current track at stage `current` with `highest` unlocked,
    // edited further by `edit`, and opens the letters of that stage.
    template <typename Edit>
    void onTrack(qint64 current, qint64 highest, Edit edit)
    {
        LanguageLearnProgress track = engine->currentLanguageProgress();
        track.currentGroupIndex = current;
        track.highestUnlockedGroup = highest;
        edit(track);
        engine->setCurrentLanguageProgress(track);
        engine->switchLanguage(engine->currentLanguage());
    }
    void onTrack(qint64 current, qint64 highest)
    {
        onTrack(current, highest, [](LanguageLearnProgress&) {});
    }

    // The running session's tracker with `keys` keystrokes, all correct
    // unless told otherwise.
    void typed(qint64 keys, std::optional<qint64> correct = std::nullopt)
    {
        SessionTracker tracker = engine->session();
        tracker.keystrokeCount = keys;
        tracker.correctCount = correct.value_or(keys);
        engine->setSession(tracker);
    }

    LanguageLearnProgress track() const { return engine->currentLanguageProgress(); }

    std::optional<QVariant> storedFlag(const SettingKey& key, const QString& profile = QStringLiteral("default"))
    {
        learnDefaultsQueue().drain();
        return defaults.object(*Setting::storedKey(key, profile));
    }

    UserDefaults defaults;
    ManualClock clock{1'700'000'000.0};
    TestLiveLog liveLog{clock};
    std::unique_ptr<LearnEngine> engine;
};

// Fills the engine's word caches (the matching words, their letters, the
// pool size, the recent words and the cascade pool) with one chunk of text.
inline void fillWordCaches(LearnEngine& engine)
{
    WordListProvider provider(QStringLiteral("none"));
    QStringList words;
    // Words for the first stages, and some with d and u for stage 4.
    for (const char* word : {"ten",  "net", "tone", "note", "one",  "toe",  "teen",  "tent",  "neon", "hat",
                             "then", "dot", "nut",  "undo", "tune", "dune", "sound", "under", "loud", "rude"})
        words.append(QString::fromLatin1(word));
    provider.setAllWordSets(
        {WordSet{QStringLiteral("Fixture"), QStringLiteral("en"), QStringLiteral("200"), words, std::nullopt}});
    engine.generateLearnText(provider, QStringLiteral("en"), nullptr, engine.generationContext());
}

// The engine fixture with the debounced saves on a manual scheduler: a
// scheduled save waits until the test advances the clock by 0.5 s.
class LearnSaveFixture : public LearnEngineFixture {
protected:
    void SetUp() override { LearnProgress::setSaveScheduler(&scheduler); }
    void TearDown() override
    {
        LearnEngineFixture::TearDown();
        learnSaveQueue().drain();
        LearnProgress::setSaveScheduler(nullptr);
    }

    // Runs the debounced save and returns the track as the file holds it.
    LanguageLearnProgress savedAfterDebounce()
    {
        scheduler.advance(0.5);
        return savedTrack();
    }

    ManualScheduler scheduler{clock};
};

}  // namespace tavlo::test
