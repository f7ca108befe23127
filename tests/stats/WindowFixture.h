#pragma once

// The statistics window's model over a guarded store, held tasks, a live log
// of its own and a manual save scheduler for the learn progress; "now" is
// 1 June 2025, 09:00 in Berlin.

#include "StatsTestSupport.h"

#include "keyboard/KeyboardLayoutDefinition.h"
#include "platform/Scheduler.h"
#include "stats/models/ProfileViewModel.h"

#include <QFuture>
#include <memory>

namespace tavlo::test {

inline SessionResult practiceAt(const QDateTime& date, qint64 wpm, const QString& language = QStringLiteral("en"),
                                const QString& wordSet = QStringLiteral("en_1k"))
{
    SessionResult r = resultAt(date.toUTC(), wpm, wordSet);
    r.language = language;
    r.layoutId = QStringLiteral("qwerty_") + language;
    return r;
}

// A learn session on "<language>|qwerty_<language>"; no stage when `stage`
// is none.
inline SessionResult learnAt(const QDateTime& date, std::optional<qint64> stage, qint64 wpm, double accuracy = 95,
                             qint64 incorrectChars = 5, const QString& language = QStringLiteral("en"))
{
    SessionResult r = practiceAt(date, wpm, language, QStringLiteral("learn"));
    r.accuracy = accuracy;
    r.incorrectChars = incorrectChars;
    r.learnGroupIndex = stage;
    return r;
}

struct WindowFixture {
    GuardedStore s;
    ManualClock now{static_cast<double>(berlinTime(2025, 6, 1, 9).toSecsSinceEpoch())};
    ManualClock saveClock;
    ManualScheduler saves{saveClock};
    HeldTasks tasks;
    LiveLog log;
    std::unique_ptr<ProfileViewModel> model;

    explicit WindowFixture(std::shared_ptr<DatabaseWriter> database = nullptr, qint64 statsRowLimit = 0,
                           const std::function<void(SessionStore::Dependencies&)>& adjustStore = {})
        : s(std::move(database), statsRowLimit, adjustStore)
    {
        LearnProgress::setSaveScheduler(&saves);
        ProfileViewModel::Dependencies d;
        d.runner = &tasks.runner;
        d.clock = &now;
        d.calendar = &mondayFirst;
        d.logger = &log.logger;
        model = std::make_unique<ProfileViewModel>(std::move(d));
        log.start();
    }
    ~WindowFixture()
    {
        model.reset();
        saveQueue().drain();
        LearnProgress::setSaveScheduler(nullptr);
    }

    static SerialQueue& saveQueue() { return SerialQueue::named(QStringLiteral("com.tavlo.learn.saveDebounce")); }

    // Before seal(): on the GUI thread. After: on a worker.
    QUuid save(const SessionResult& r)
    {
        if (s.sealed.load())
            onWorker([&] { return s.store->saveSession(r); });
        else
            s.save(r);
        return r.id;
    }

    // Starts the first load of "en" on "qwerty_en", all years.
    QFuture<void> startLoad(const OptionalLearnProgress& progress = std::nullopt)
    {
        return model->load(*s.store, progress, KeyboardLayoutDefinition::builtInDefault(), QStringLiteral("en"),
                           QStringLiteral("qwerty_en"), 0);
    }
    // The first load, run to its end with everything it starts.
    void load(const OptionalLearnProgress& progress = std::nullopt)
    {
        const QFuture<void> done = startLoad(progress);
        tasks.completeAll();
        EXPECT_TRUE(done.isFinished());
    }
    // Starts a refresh; returns the index of its task (none without one).
    std::optional<size_t> refresh(const std::optional<AppMode>& mode = std::nullopt,
                                  const OptionalLearnProgress& progress = std::nullopt)
    {
        const size_t before = tasks.size();
        model->refreshContext(progress, KeyboardLayoutDefinition::builtInDefault(), QStringLiteral("en"),
                              QStringLiteral("qwerty_en"), mode, 0);
        if (tasks.size() == before)
            return std::nullopt;
        return before;
    }

    SessionFilterStore& list() const { return *model->filter(); }

    // The learn progress file as written after the debounce: advanced 0.5 s
    // and the save queue drained.
    LearnProgress savedProgress()
    {
        saves.advance(0.5);
        saveQueue().drain();
        return LearnProgress::load(QStringLiteral("default"));
    }
};

}  // namespace tavlo::test
