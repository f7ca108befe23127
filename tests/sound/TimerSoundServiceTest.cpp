/*
 * Drives TimerSoundService by hand: a manual scheduler steps its fades, previews and idle stop,
 * and a recording device notes what the engine asks of the output. The tests set stored values,
 * create the service, advance time and compare the engine volume, the player and the device calls.
 * The prewarm alone goes through the real thread pool, so its tests wait for the pool and then
 * deliver posted events. The last test swaps in a device that blocks in its start, to hold a
 * prewarm in the middle while the service is destroyed.
 */
#include "sound/TimerSoundService.h"
#include "platform/ResourceLocator.h"
#include "platform/Scheduler.h"
#include "platform/UserDefaults.h"
#include "platform/audio/AudioEngine.h"
#include "platform/audio/AudioPlayerNode.h"
#include "settings/SettingDeclarations.h"
#include "support/AudioTestSupport.h"
#include "support/LogCapture.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

using namespace tavlo;

namespace {

constexpr double kStep = TimerSoundService::kFadeStepSeconds;

// The prewarm's job has run and landed.
void prewarmed()
{
    // The order matters: once the pool is idle, whatever its jobs posted is in the queue, and
    // sending the events delivers it. The other way round, a result could be posted just after the
    // delivery.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::sendPostedEvents();
}

// The service is declared last and so destroyed first, while the defaults, scheduler, engine and
// mixer it was built on still exist.
struct TimerSound : ::testing::Test {
    ManualClock clock;
    ManualScheduler scheduler{clock};
    UserDefaults defaults;
    test::RecordingAudioDevice::Log device;
    AudioMixer mixer{std::make_unique<test::RecordingAudioDevice>(device)};
    // The fixture keeps its own share of the engine, so tests can look at it directly and it
    // outlives a service that is replaced.
    std::shared_ptr<AudioEngine> engine = AudioEngine::create(mixer);
    std::unique_ptr<TimerSoundService> service;

    // Stored values must be in place before this call, since the service reads its choice when
    // created. On a second call the new service is built before the old one is destroyed, and for
    // that moment both hold the same engine.
    TimerSoundService& make()
    {
        service = std::make_unique<TimerSoundService>(defaults, scheduler, engine);
        return *service;
    }
    // Looks under the profile active at the time of the call, so after activeProfileId changes the
    // same key answers for the new profile.
    std::optional<QVariant> stored(const SettingKey& key) { return defaults.object(Setting::storedKey(key, defaults)); }

    // The engine volume after each of `steps` fade steps.
    std::vector<float> volumesOverSteps(int steps)
    {
        std::vector<float> volumes;
        for (int i = 0; i < steps; ++i) {
            scheduler.advance(kStep);
            volumes.push_back(engine->outputVolume());
        }
        return volumes;
    }
    int deviceStarts() const { return static_cast<int>(device.calls.count(QStringLiteral("start"))); }
};

// The volumes expected from a fade-in, six even steps: a target of 0.6 gives 0.1, 0.2, 0.3, 0.4,
// 0.5, 0.6. Tests compare these floats exactly, so a regrouped formula that rounds differently
// would fail them.
std::vector<float> fadeIn(float target)
{
    std::vector<float> v;
    for (int i = 1; i <= 6; ++i)
        v.push_back(static_cast<float>(i) / 6 * target);
    return v;
}

// Ten even steps down to zero from wherever the volume stands: 0.5 gives 0.45, 0.4 and so on to 0.
// As with fadeIn, the comparison is exact.
std::vector<float> fadeOut(float start)
{
    std::vector<float> v;
    for (int i = 1; i <= 10; ++i)
        v.push_back((1.0f - static_cast<float>(i) / 10) * start);
    return v;
}

}  // namespace

TEST_F(TimerSound, StoredChoiceIsReadAtCreationAndOnProfileReload)
{
    struct Case {
        const char* what;
        // Empty means that nothing is stored. In the fields for after creation it means that the
        // key must still be absent, so a default that is merely in use is told apart from one
        // written back.
        std::optional<QVariant> id, volume;  // stored before creation
        QString tickSoundId;
        float tickVolume;
        std::optional<QVariant> storedId, storedVolume;  // after creation
    };
    const Case cases[] = {
        {"nothing stored keeps the defaults unstored", {}, {}, "clock_tick", 0.3f, {}, {}},
        {"an unknown id is replaced and stored",
         QVariant("clock_9"),
         {},
         "clock_tick",
         0.3f,
         QVariant("clock_tick"),
         {}},
        {"valid values are used and stored back", QVariant("clock_3"), QVariant(0.5), "clock_3", 0.5f,
         QVariant("clock_3"), QVariant(0.5)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one defaults object, and creation may store values back, so both keys
        // are cleared to keep one case from feeding the next.
        defaults.remove(*Setting::storedKey(Setting::timerTickSoundId.key, "default"));
        defaults.remove(*Setting::storedKey(Setting::timerTickVolume.key, "default"));
        if (c.id)
            defaults.set(Setting::storedKey(Setting::timerTickSoundId.key, defaults), *c.id);
        if (c.volume)
            defaults.set(Setting::storedKey(Setting::timerTickVolume.key, defaults), *c.volume);
        make();
        EXPECT_EQ(service->tickSoundId(), c.tickSoundId);
        EXPECT_EQ(service->tickVolume(), c.tickVolume);
        EXPECT_EQ(stored(Setting::timerTickSoundId.key), c.storedId);
        EXPECT_EQ(stored(Setting::timerTickVolume.key), c.storedVolume);
        EXPECT_TRUE(service->engineReady());
        EXPECT_TRUE(service->hasTickBuffer());
    }

    // A profile with neither value: both are assigned and stored back.
    defaults.setString(QStringLiteral("activeProfileId"), QStringLiteral("other"));
    // The last case left the service on clock_3 at 0.5, so falling back to clock_tick is a real
    // change of id. Spying starts only now, which leaves the signals of the reload alone in the
    // counts.
    QSignalSpy idChanged(service.get(), &TimerSoundService::tickSoundIdChanged);
    QSignalSpy bufferChanged(service.get(), &TimerSoundService::tickBufferChanged);
    service->reloadFromProfile();
    EXPECT_EQ(service->tickSoundId(), QStringLiteral("clock_tick"));
    EXPECT_EQ(stored(Setting::timerTickSoundId.key), QVariant("clock_tick"));
    // Creation with nothing stored leaves the volume key absent, but a reload assigns the default,
    // and an assignment is stored.
    EXPECT_EQ(stored(Setting::timerTickVolume.key), QVariant(0.3f));
    EXPECT_EQ(idChanged.count(), 1);
    EXPECT_EQ(bufferChanged.count(), 1) << "a changed id loads its tick";
}

TEST_F(TimerSound, EveryAssignmentIsStoredAndOnlyAChangedIdReloadsTheTick)
{
    make();
    QSignalSpy idChanged(service.get(), &TimerSoundService::tickSoundIdChanged);
    QSignalSpy volumeChanged(service.get(), &TimerSoundService::tickVolumeChanged);
    // Kept to compare pointers: the same buffer afterwards means the tick was not loaded again, a
    // different one means it was.
    const AudioBufferPtr first = service->tickBuffer();
    ASSERT_TRUE(first);

    service->setTickSoundId(QStringLiteral("clock_tick"));
    service->setTickVolume(0.3f);
    EXPECT_EQ(stored(Setting::timerTickSoundId.key), QVariant("clock_tick")) << "stored although unchanged";
    EXPECT_EQ(stored(Setting::timerTickVolume.key), QVariant(0.3f));
    EXPECT_EQ(idChanged.count() + volumeChanged.count(), 0);
    EXPECT_EQ(service->tickBuffer(), first);

    service->setTickSoundId(QStringLiteral("clock_2"));
    EXPECT_NE(service->tickBuffer(), first);
    EXPECT_EQ(service->tickBuffer()->format(), (AudioFormat{AudioMixer::kSampleRate, 1}));
    service->setTickSoundId(QStringLiteral("none"));
    EXPECT_FALSE(service->hasTickBuffer());
    // Two changes count, clock_tick to clock_2 and clock_2 to none. The earlier assignment of the
    // current id adds nothing.
    EXPECT_EQ(idChanged.count(), 2);

    QStringList ids, labels;
    for (const auto& option : TimerSoundService::tickSoundOptions()) {
        ids << option.id;
        labels << option.label;
    }
    EXPECT_EQ(ids, (QStringList{"none", "clock_tick", "clock_2", "clock_3"}));
    EXPECT_EQ(labels, (QStringList{"No Sound", "Clock 1", "Clock 2", "Clock 3"}));
}

// Having no tick buffer keeps prewarm, start and preview away from the device, but the fade-out
// must not depend on the buffer: the engine may still run from a tick chosen before.
TEST_F(TimerSound, NoneIsSilentButACancelStillFadesStopsAndArmsTheIdleStop)
{
    make().setTickSoundId(QStringLiteral("none"));
    service->prewarm();
    prewarmed();
    service->startTick();
    service->previewTick();
    EXPECT_FALSE(engine->isRunning());
    EXPECT_FALSE(service->tickPlayer().isPlaying());
    EXPECT_EQ(device.calls, QStringList());

    ASSERT_EQ(engine->start(), std::nullopt);  // running from an earlier tick
    engine->setOutputVolume(0.5f);
    service->fadeOutTick();
    EXPECT_EQ(volumesOverSteps(10), fadeOut(0.5f));
    // The idle stop counts thirty seconds from the last fade step, not from the call: the ten
    // steps are already over here, 29.9 s leave the engine running and the last 0.1 s stops it.
    scheduler.advance(29.9);
    EXPECT_TRUE(engine->isRunning());
    scheduler.advance(0.1);
    EXPECT_FALSE(engine->isRunning());
}

// A tick takes its target volume when it starts, and a fade-out starts from the level the engine
// has at that moment.
TEST_F(TimerSound, TickFadesInToTheVolumeReadAtStartAndOutFromTheVolumeInForce)
{
    make().setTickVolume(0.6f);
    service->startTick();
    EXPECT_TRUE(engine->isRunning());
    EXPECT_EQ(engine->outputVolume(), 0.0f);
    EXPECT_TRUE(service->tickPlayer().isPlaying());

    // A change while the tick plays is kept for the next start.
    service->setTickVolume(0.2f);
    EXPECT_EQ(volumesOverSteps(6), fadeIn(0.6f));
    // Three further steps show that the fade stays at its target and does not overshoot.
    EXPECT_EQ(volumesOverSteps(3), (std::vector<float>(3, 0.6f)));
    // The tick itself peaks at about 0.7, so at volume 0.6 the output should peak at 0.7 × 0.6 =
    // 0.42.
    EXPECT_NEAR(test::peak(test::renderFrames(mixer, 4800)), 0.7f * 0.6f, 0.001f)
        << "the tick's peak at the tick volume";

    service->fadeOutTick();
    EXPECT_EQ(volumesOverSteps(10), fadeOut(0.6f));
    EXPECT_FALSE(service->tickPlayer().isPlaying());

    // The next tick fades to the new volume; a fade-out mid-way starts from
    // the volume reached.
    service->startTick();
    // Half of the way to 0.2 is 0.1, held in toNew[2]. The fade-out below still takes its ten
    // steps, from 0.1 to 0.09, 0.08 and on to 0.
    const auto toNew = fadeIn(0.2f);
    EXPECT_EQ(volumesOverSteps(3), (std::vector<float>(toNew.begin(), toNew.begin() + 3)));
    service->fadeOutTick();
    EXPECT_EQ(volumesOverSteps(10), fadeOut(toNew[2]));
    EXPECT_FALSE(service->tickPlayer().isPlaying());
}

TEST_F(TimerSound, StartTickDuringAPreviewDoesNothingAndThePreviewsOwnFadeOutEndsIt)
{
    make().setTickVolume(0.4f);
    service->previewTick();
    EXPECT_EQ(engine->outputVolume(), 0.4f) << "no fade-in for a preview";
    scheduler.advance(1.0);
    // A real start would drop the volume to 0 and fade in, so an unchanged 0.4 shows that the call
    // was ignored.
    service->startTick();
    EXPECT_EQ(engine->outputVolume(), 0.4f);
    // This reaches two seconds after the preview, when its fade-out begins. No step has been taken
    // yet, so the player still plays, and the next ten steps end it.
    scheduler.advance(1.0);
    EXPECT_TRUE(service->tickPlayer().isPlaying());
    EXPECT_EQ(volumesOverSteps(10), fadeOut(0.4f));
    EXPECT_FALSE(service->tickPlayer().isPlaying());
}

TEST_F(TimerSound, SecondPreviewWithinTwoSecondsRestartsTheLoopAndTheFirstFadeOutStillEndsIt)
{
    // At full volume the rendered samples equal those of the buffer, which lets the comparison
    // below be exact.
    make().setTickVolume(1.0f);
    const auto tick = service->tickBuffer()->samples();
    service->previewTick();
    // Moves the loop on by 1000 frames, so that a restart at frame 0 can be told from a loop that
    // simply continues.
    test::renderFrames(mixer, 1000);
    scheduler.advance(1.0);
    service->previewTick();
    const auto left = test::leftChannel(test::renderFrames(mixer, 200));
    EXPECT_TRUE(std::equal(left.begin(), left.end(), tick.begin())) << "the loop starts again at frame 0";

    // The presses came at 0 s and 1 s, so their fade-outs begin at 2 s and 3 s. This lands ten
    // steps after 2 s, when the first one has stopped the player.
    scheduler.advance(1.0 + 10 * kStep);
    EXPECT_FALSE(service->tickPlayer().isPlaying()) << "ended by the first press's fade-out";
    scheduler.advance(1.0);
    EXPECT_TRUE(engine->isRunning());
    // The first fade-out armed the idle stop for 32 s plus ten steps, which is now. The second
    // ended one second later and moved it to 33 s plus ten steps, so the engine stops only after
    // the next advance.
    scheduler.advance(29.0);
    EXPECT_TRUE(engine->isRunning()) << "the second fade-out re-armed the idle stop";
    scheduler.advance(1.0);
    EXPECT_FALSE(engine->isRunning());
}

TEST_F(TimerSound, ATickWithinThirtySecondsOfTheLastFadeOutFindsTheEngineRunning)
{
    make();
    service->startTick();
    scheduler.advance(1.0);
    service->fadeOutTick();
    // The fade-out is over and 20 of the 30 idle seconds have passed. The next start comes with 10
    // s left, and the further 20 s below run past the moment the old stop was due.
    scheduler.advance(10 * kStep + 20.0);
    EXPECT_TRUE(engine->isRunning());
    service->prewarm();
    prewarmed();
    service->startTick();
    EXPECT_EQ(deviceStarts(), 1) << "never stopped, never restarted";
    scheduler.advance(20.0);
    EXPECT_TRUE(engine->isRunning()) << "the pending idle stop was cancelled";

    // A preview does not cancel the idle stop, which then finds it playing.
    service->fadeOutTick();
    scheduler.advance(10 * kStep + 29.0);
    service->previewTick();
    // The idle stop falls due here, 30 s after the fade-out ended, while the preview started a
    // second ago still plays. It must leave the engine running.
    scheduler.advance(1.0);
    EXPECT_TRUE(engine->isRunning());
}

TEST_F(TimerSound, ConfigurationChangeRestartsARunningEngineAndLeavesAStoppedOneStopped)
{
    make();
    mixer.outputConfigurationChanged();
    EXPECT_FALSE(engine->isRunning());
    EXPECT_EQ(device.calls, QStringList{QStringLiteral("close")});

    service->startTick();
    scheduler.advance(1.0);
    // Forgets the calls made so far, so the list below holds only what the configuration change
    // caused, in order.
    device.calls.clear();
    mixer.outputConfigurationChanged();
    EXPECT_EQ(device.calls, (QStringList{QStringLiteral("close"), QStringLiteral("start")}));
    EXPECT_TRUE(engine->isRunning());
    EXPECT_TRUE(service->tickPlayer().isPlaying());
    // At the default volume of 0.3 the tick peaks near 0.7 × 0.3 = 0.21, so 0.1 tells sound from
    // silence without fixing the exact level.
    EXPECT_GT(test::peak(test::renderFrames(mixer, 4800)), 0.1f) << "still ticking on the new output";
}

TEST_F(TimerSound, EngineThatCannotStartIsLoggedAndTheTickStaysSilent)
{
    make();
    device.failOpen = true;
    test::LogCapture log;
    service->startTick();
    EXPECT_FALSE(service->tickPlayer().isPlaying());
    EXPECT_TRUE(log.contains(QStringLiteral("com.tavlo.TimerSoundService"),
                             QStringLiteral("Timer sound engine start failed: No output device")));
    scheduler.advance(kStep);
    EXPECT_EQ(engine->outputVolume(), 0.0f) << "the fade-in ends with a player that does not play";

    device.failOpen = false;
    service->startTick();
    EXPECT_TRUE(service->tickPlayer().isPlaying()) << "a later start succeeds";
}

TEST_F(TimerSound, PrewarmStartsTheEngineOnThePoolAndOnlyWhileTheEngineLives)
{
    make().prewarm();
    prewarmed();
    EXPECT_TRUE(engine->isRunning());
    // Stopped again so that the second half begins with an engine that is not running.
    engine->stop();

    // The service and its engine go as the prewarm is asked for.
    service->prewarm();
    service.reset();
    // The fixture's share has to go as well, or the engine would live on through it. Afterwards
    // only the mixer can still say whether an engine runs.
    engine.reset();
    prewarmed();
    EXPECT_EQ(mixer.runningEngineCount(), 0);
}

TEST_F(TimerSound, MissingTickResourceLeavesTheServiceSilentWithTheChosenId)
{
    QTemporaryDir empty;
    // Set before the service is created, so the default tick cannot be found either, and no
    // earlier buffer could hide the failed load.
    ResourceLocator::shared().setRootOverride(empty.path());
    make().setTickSoundId(QStringLiteral("clock_3"));
    EXPECT_FALSE(service->hasTickBuffer());
    EXPECT_EQ(service->tickSoundId(), QStringLiteral("clock_3"));
    service->prewarm();
    prewarmed();
    service->startTick();
    service->previewTick();
    EXPECT_FALSE(engine->isRunning());
    // The locator is shared by the whole process, so an override left behind would hide the
    // resources from later tests.
    ResourceLocator::shared().clearRootOverride();
}

namespace {

// A device whose start waits at a gate, recording the thread of each call.
class GatedAudioDevice final : public AudioDevice {
public:
    // Kept by the test and not by the device, which belongs to the mixer. The mutex guards both
    // flags and the calls, and the one condition variable announces a change of either flag.
    struct Log {
        std::mutex mutex;
        std::condition_variable changed;
        bool entered = false;
        bool open = false;
        std::vector<std::pair<QString, QThread*>> calls;

        // The gate stays open once opened, so later starts pass without waiting.
        void let()
        {
            {
                std::lock_guard lock(mutex);
                open = true;
            }
            changed.notify_all();
        }
        // Returns at once if start() was entered before the wait began, since the flag remembers
        // it.
        void waitUntilEntered()
        {
            std::unique_lock lock(mutex);
            changed.wait(lock, [this] { return entered; });
        }
        // Returns a copy made under the lock, so the caller can read it while other threads go on
        // recording.
        std::vector<std::pair<QString, QThread*>> seen()
        {
            std::lock_guard lock(mutex);
            return calls;
        }
    };
    explicit GatedAudioDevice(Log& log) : log_(log) {}

    std::optional<QString> start() override
    {
        std::unique_lock lock(log_.mutex);
        // Recorded and announced before the wait, so a waiting test learns that the start is under
        // way. The wait below releases the mutex, without which let() could never open the gate.
        log_.calls.emplace_back(QStringLiteral("start"), QThread::currentThread());
        log_.entered = true;
        log_.changed.notify_all();
        log_.changed.wait(lock, [this] { return log_.open; });
        return std::nullopt;
    }
    void pause() override { record(QStringLiteral("pause")); }
    void close() override { record(QStringLiteral("close")); }

private:
    void record(const QString& call)
    {
        std::lock_guard lock(log_.mutex);
        log_.calls.emplace_back(call, QThread::currentThread());
    }
    Log& log_;
};

}  // namespace

// A session starts and the window goes at once (the quit): the service's
// end waits for the prewarm under way, and the engine the prewarm started
// is let go on the GUI thread, where it lives, whoever held it last.
TEST(TimerSoundPrewarm, TheEngineGoesOnTheGuiThreadWhenTheServiceGoesWhileThePrewarmRuns)
{
    ManualClock clock;
    ManualScheduler scheduler{clock};
    UserDefaults defaults;
    GatedAudioDevice::Log device;
    AudioMixer mixer{std::make_unique<GatedAudioDevice>(device)};
    // The engine is handed over without keeping a share, so apart from the service only a running
    // prewarm can hold it. The fixture is not used here because it keeps one.
    auto service = std::make_unique<TimerSoundService>(defaults, scheduler, AudioEngine::create(mixer));
    service->prewarm();
    // Ensures that the prewarm is inside the device's start when the service is destroyed, and not
    // merely queued.
    device.waitUntilEntered();
    // The device's start ends only once the service is going: its end
    // waits for the prewarm, which must not wait for it in turn.
    std::mutex going;
    std::condition_variable goingChanged;
    bool serviceGoing = false;
    // A second thread has to open the gate, because this one will be blocked in service.reset()
    // until the prewarm ends.
    std::thread opener([&] {
        std::unique_lock lock(going);
        goingChanged.wait(lock, [&] { return serviceGoing; });
        device.let();
    });
    {
        // Set under the mutex, so the opener cannot miss the change between testing the flag and
        // going to sleep.
        std::lock_guard lock(going);
        serviceGoing = true;
    }
    goingChanged.notify_all();
    service.reset();
    opener.join();
    // Delivers what the finished job may have posted to this thread before the checks look at the
    // engine.
    prewarmed();

    EXPECT_EQ(mixer.runningEngineCount(), 0) << "the engine went with its service";
    const auto calls = device.seen();
    // Fatal, as the entries are indexed next. The two calls are the start by the prewarm and the
    // pause when the engine goes.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].first, QStringLiteral("start"));
    EXPECT_NE(calls[0].second, QThread::currentThread()) << "the prewarm starts the engine off the GUI thread";
    EXPECT_EQ(calls[1].first, QStringLiteral("pause"));
    EXPECT_EQ(calls[1].second, QThread::currentThread()) << "the engine was destroyed on the prewarm's thread";
}
