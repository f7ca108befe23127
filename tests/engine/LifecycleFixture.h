#pragma once

#include "CoordinatorFixture.h"
#include "db/DbTestSupport.h"
#include "learn/LearnEngineTestSupport.h"
#include "stats/StatsTestSupport.h"
#include "support/AudioTestSupport.h"

#include "db/Connection.h"
#include "diagnostics/DiagnosticRecorder.h"
#include "engine/ResultsViewModel.h"
#include "engine/ReviewPromptService.h"
#include "engine/SessionLifecycleController.h"
#include "learn/LearnEngine.h"
#include "platform/SerialQueue.h"
#include "platform/audio/AudioEngine.h"
#include "settings/ThemeManager.h"
#include "sound/TimerSoundService.h"

#include <QCoreApplication>
#include <QFile>

namespace tavlo::test {

// A coordinator whose session lifecycle works on doubles: a migrated
// in-memory database, background jobs held until the test runs them, a live
// log of its own, its own theme manager, review prompt and timer tick (on
// the manual scheduler, silent output), and every diagnostics event
// recorded. The engine types a scripted text; nothing is set up but the
// lifecycle's callbacks.
class LifecycleFixture : public CoordinatorFixture {
protected:
    LifecycleFixture() { liveLog.start(); }
    ~LifecycleFixture() override
    {
        // The coordinator goes before the doubles it was given.
        coordinator.reset();
        deliverQueued();
    }

    // The fixture's doubles in the coordinator's services.
    void useDoubles(SessionCoordinatorServices& s)
    {
        s.dbProvider = [db = database]() -> std::shared_ptr<DatabaseWriter> { return db; };
        s.tasks = &tasks.runner;
        s.logger = &liveLog.logger;
        s.themes = &themes;
        s.reviewPrompt = &review;
        s.timerSounds = &timerSounds;
        s.learnTrackExecutor = [this](std::function<void()> work) { learnReads.push_back(std::move(work)); };
    }

    // With `scriptedText` false the coordinator keeps its own text
    // generator (the learn drill, the word sets).
    SessionCoordinator& makeLifecycle(bool scriptedText = true)
    {
        make([this](SessionCoordinatorServices& s) { useDoubles(s); });
        lifecycle().installCallbacks();
        if (scriptedText)
            useText(QStringLiteral("hello world "));
        return *coordinator;
    }

    SessionLifecycleController& lifecycle() { return coordinator->lifecycle(); }
    LearnEngine& learn() { return coordinator->learnEngine(); }
    ResultsViewModel& results() { return coordinator->resultsViewModel(); }

    // The engine's text from now on (repeated as needed), loaded at once.
    void useText(const QString& text)
    {
        engine().prepareGenerator = [text] { return [text] { return text; }; };
        engine().loadText();
    }
    // `correct` right keystrokes, then `wrong` ones ("#", never in the text).
    void typeKeys(int correct, int wrong = 0)
    {
        for (int i = 0; i < correct; ++i)
            engine().typeCharacter(*engine().expectedCharacter());
        for (int i = 0; i < wrong; ++i)
            engine().typeCharacter(QStringLiteral("#"));
    }
    // The clock runs to the end and the queued finish is delivered.
    void runOut()
    {
        scheduler.advance(engine().timeRemaining());
        QCoreApplication::sendPostedEvents();
    }
    // A practice session of `seconds` with `correct` right keys, ended by
    // the clock; its save and bests jobs are held.
    void finishPractice(int seconds, int correct, int wrong = 0)
    {
        app().setSelectedDuration(seconds);
        lifecycle().startFromKeyboard();
        typeKeys(correct, wrong);
        runOut();
    }

    // Runs the held learn-track reads in order, here, and delivers their
    // answers.
    void runLearnReads()
    {
        std::vector<std::function<void()>> reads;
        reads.swap(learnReads);
        for (const std::function<void()>& read : reads)
            read();
        QCoreApplication::sendPostedEvents();
    }

    qint64 count(const QString& sql, const StatementArguments& arguments = {})
    {
        return database->read([&](Connection& c) { return c.fetchValue(sql, arguments)->toInteger(); });
    }
    QStringList lines() const { return liveLog.lines(); }
    QStringList linesStartingWith(const QString& prefix) const
    {
        QStringList found;
        for (const QString& line : lines())
            if (line.startsWith(prefix))
                found.append(line);
        return found;
    }
    QList<DiagEvent> events(const QString& category, const QString& code) const
    {
        QList<DiagEvent> found;
        for (const DiagEvent& event : diagnostics.events(category))
            if (event.code == code)
                found.append(event);
        return found;
    }
    // Whether the profile's learn progress file exists once every queued
    // write has landed.
    static bool learnFileWritten(const QString& profileId = QStringLiteral("default"))
    {
        SerialQueue::drainAll();
        return QFile::exists(*LearnProgress::filePath(profileId));
    }

    std::shared_ptr<InMemoryDatabase> database = migratedMemoryDatabase(sessionClock);
    // The learn-track reads the coordinator asked for, not yet run.
    std::vector<std::function<void()>> learnReads;
    HeldTasks tasks;
    TestLiveLog liveLog{sessionClock};
    ThemeManager themes{defaults};
    ReviewPromptService review{{.defaults = &defaults, .logger = &liveLog.logger}};
    RecordingAudioDevice::Log device;
    AudioMixer mixer{std::make_unique<RecordingAudioDevice>(device)};
    TimerSoundService timerSounds{defaults, scheduler, AudioEngine::create(mixer)};
    RecordingDiagnosticSink diagnostics;
};

}  // namespace tavlo::test
