#pragma once

#include "diagnostics/DiagnosticLogger.h"
#include "learn/LearnEngine.h"
#include "platform/Clock.h"
#include "platform/SerialQueue.h"
#include "platform/UserDefaults.h"
#include "settings/ProfileSettings.h"
#include "support/ChangeLog.h"

#include <future>
#include <gtest/gtest.h>
#include <memory>

namespace tavlo::test {

inline SerialQueue& learnDefaultsQueue()
{
    return SerialQueue::named(QStringLiteral("com.tavlo.learn.defaults"));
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

    LanguageLearnProgress track() const { return engine->currentLanguageProgress(); }

    std::optional<QVariant> storedFlag(ProfileSettingKey key, const QString& profile = QStringLiteral("default"))
    {
        learnDefaultsQueue().drain();
        return defaults.object(ProfileSettings::storedKey(key, profile));
    }

    UserDefaults defaults;
    ManualClock clock{1'700'000'000.0};
    TestLiveLog liveLog{clock};
    std::unique_ptr<LearnEngine> engine;
};

}  // namespace tavlo::test
