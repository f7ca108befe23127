/*
 * Loops a tick sound on one player node and shapes its loudness with the engine's output volume.
 * The chosen id decides what loadTickBuffer puts into tickBuffer_; without a buffer, prewarm,
 * startTick and previewTick do nothing. Fades are chains of delayed calls in which each step
 * schedules the next. The last fade-out step stops the player and leaves it to idleStopTask_ to
 * stop the engine later. The timer's tick and the preview share the node and the volume.
 */
#include "sound/TimerSoundService.h"

#include "platform/Log.h"
#include "platform/Observable.h"
#include "platform/ResourceLocator.h"
#include "platform/audio/AudioDecoder.h"
#include "platform/audio/AudioEngine.h"
#include "platform/audio/AudioPlayerNode.h"
#include "settings/LocalizedText.h"
#include "settings/SettingDeclarations.h"

#include <QPointer>

TAVLO_LOGGING_CATEGORY(lcTimerSound, "com.tavlo.TimerSoundService")

namespace tavlo {
namespace {

const QString kNone = QStringLiteral("none");

struct OptionEntry {
    const char* id;
    LocalizedKey label;
};

// An id is both the stored setting and the base name of the sound file, so renaming one makes a
// stored choice of it fall back to the default.
const OptionEntry kOptions[] = {
    {"none", LocalizedKey{"settings.timerSound.none", "No Sound"}},
    {"clock_tick", LocalizedKey{"settings.timerSound.clock", "Clock 1"}},
    {"clock_2", LocalizedKey{"settings.timerSound.clock2", "Clock 2"}},
    {"clock_3", LocalizedKey{"settings.timerSound.clock3", "Clock 3"}},
};

QString defaultTickSoundId()
{
    return QString::fromUtf8(Setting::timerTickSoundId.defaultValue);
}

}  // namespace

TimerSoundService::TimerSoundService(UserDefaults& defaults, Scheduler& scheduler, std::shared_ptr<AudioEngine> engine,
                                     QObject* parent)
    : QObject(parent),
      defaults_(defaults),
      scheduler_(scheduler),
      engine_(std::move(engine)),
      tickPlayer_(std::make_unique<AudioPlayerNode>(engine_)),
      idleStopTask_(scheduler)
{
    // An absent choice keeps its default without storing it; an unknown id
    // is replaced and the replacement stored.
    if (const auto stored = Setting::stored(Setting::timerTickSoundId, defaults_))
        setTickSoundId(isValidTickSoundId(*stored) ? *stored : defaultTickSoundId());
    if (const auto volume = Setting::stored(Setting::timerTickVolume, defaults_))
        setTickVolume(static_cast<float>(*volume));
    setupEngine();
    // Raised after the stored choice is set: setTickSoundId loads the sound once the engine is
    // ready, so raising it earlier could load the same sound twice, there and in the call below.
    setIfChanged(this, engineReady_, true, &TimerSoundService::engineReadyChanged);
    loadTickBuffer();
}

TimerSoundService::~TimerSoundService() = default;

TimerSoundService& TimerSoundService::shared()
{
    static TimerSoundService* const service =
        new TimerSoundService(Setting::standardStore(), Scheduler::gui(), AudioEngine::create());
    return *service;
}

QList<TimerSoundService::TickSoundOption> TimerSoundService::tickSoundOptions()
{
    QList<TickSoundOption> options;
    for (const OptionEntry& entry : kOptions)
        options.append({QString::fromUtf8(entry.id), entry.label.text()});
    return options;
}

bool TimerSoundService::isValidTickSoundId(const QString& id)
{
    return std::any_of(std::begin(kOptions), std::end(kOptions),
                       [&](const OptionEntry& entry) { return id == QLatin1String(entry.id); });
}

void TimerSoundService::setTickSoundId(const QString& id)
{
    const bool changed = setIfChanged(this, tickSoundId_, id, &TimerSoundService::tickSoundIdChanged);
    // Written even when the id has not changed, so that an unknown stored id is overwritten also
    // when its replacement is already the current one.
    Setting::set(Setting::timerTickSoundId, id, defaults_);
    if (engineReady_ && changed)
        loadTickBuffer();
}

void TimerSoundService::setTickVolume(float volume)
{
    setIfChanged(this, tickVolume_, volume, &TimerSoundService::tickVolumeChanged);
    Setting::set(Setting::timerTickVolume, volume, defaults_);
}

void TimerSoundService::reloadFromProfile()
{
    // Unlike the constructor, this goes through both setters in every case, so the values read are
    // also written back.
    const QString stored = Setting::value(Setting::timerTickSoundId, defaults_);
    setTickSoundId(isValidTickSoundId(stored) ? stored : defaultTickSoundId());
    setTickVolume(static_cast<float>(Setting::value(Setting::timerTickVolume, defaults_)));
}

void TimerSoundService::loadTickBuffer()
{
    // A missing or unreadable tick leaves the service silent, quietly.
    AudioBufferPtr loaded;
    if (tickSoundId_ != kNone) {
        if (const auto bytes =
                ResourceLocator::shared().load(QStringLiteral("Sounds"), tickSoundId_, QStringLiteral("caf"))) {
            if (const auto decoded = AudioDecoder::decode(*bytes)) {
                if (auto converted = AudioDecoder::toMixFormat(*decoded.value))
                    loaded = std::move(*converted.value);
            }
        }
    }
    // Assigned on failure too: a sound that cannot be read clears the buffer instead of leaving
    // the previous tick under the new id.
    setIfChanged(this, tickBuffer_, std::move(loaded), &TimerSoundService::tickBufferChanged);
}

void TimerSoundService::setupEngine()
{
    connect(engine_.get(), &AudioEngine::configurationChanged, this, &TimerSoundService::handleConfigurationChange);
}

void TimerSoundService::handleConfigurationChange()
{
    // A stopped engine is left stopped; the next prewarm, tick or preview starts it.
    if (!engine_->isRunning())
        return;
    // The stop is needed because startEngineIfNeeded returns at once for a running engine.
    engine_->stop();
    startEngineIfNeeded(*engine_);
}

// Uses nothing of the service, so that prewarm can call it on a pool thread with an engine it
// holds itself. A failed start is logged and not reported to the caller.
void TimerSoundService::startEngineIfNeeded(AudioEngine& engine)
{
    if (engine.isRunning())
        return;
    if (const auto error = engine.start())
        qCCritical(lcTimerSound, "Timer sound engine start failed: %s", qUtf8Printable(*error));
}

bool TimerSoundService::isSilent() const
{
    return tickSoundId_ == kNone || !tickBuffer_;
}

void TimerSoundService::prewarm()
{
    if (isSilent())
        return;
    // An idle stop still pending from an earlier tick could otherwise stop the engine again before
    // the tick it is warmed up for.
    idleStopTask_.cancel();
    // Only the engine crosses to the pool, and only while the work runs: it
    // hands the engine back with its result, so a service gone meanwhile lets
    // go of its engine on the GUI thread, where it lives.
    jobs_.start(
        QStringLiteral("prewarm"), {.priority = TaskPriority::interactive},
        [engine = std::weak_ptr<AudioEngine>(engine_)] {
            // Gives null when the service released the engine before the work began; then nothing
            // is started.
            std::shared_ptr<AudioEngine> held = engine.lock();
            if (held)
                startEngineIfNeeded(*held);
            return held;
        },
        [](const std::shared_ptr<AudioEngine>&) {});
}

void TimerSoundService::startTick()
{
    // During a preview the tick already plays; its own fade-out ends it.
    if (isSilent() || tickPlayer_->isPlaying())
        return;
    idleStopTask_.cancel();
    startEngineIfNeeded(*engine_);
    // Set to zero before the player starts, so that the loop comes in silently and the fade raises
    // it.
    engine_->setOutputVolume(0.0f);
    tickPlayer_->scheduleBuffer(tickBuffer_, AudioSchedule::loop);
    tickPlayer_->play();
    // Taken once for the whole fade: setTickVolume does not touch the engine, so a volume set
    // while the tick runs is first heard at the next start or preview.
    const float target = tickVolume_;
    // The delayed call may come after the service is gone; the pointer is then null and the chain
    // ends. The other fade steps guard themselves the same way.
    QPointer<TimerSoundService> self(this);
    scheduler_.scheduleAfter(kFadeStepSeconds, [self, target] {
        if (self)
            self->fadeInStep(1, target);
    });
}

void TimerSoundService::fadeInStep(int step, float target)
{
    // A player stopped in the meantime ends the fade-in here, with no further step scheduled.
    if (!tickPlayer_->isPlaying())
        return;
    // The cast keeps the division in floating point. With a target of 0.6, the middle step sets
    // 0.3 and the last one 0.6.
    engine_->setOutputVolume(static_cast<float>(step) / kFadeInSteps * target);
    if (step == kFadeInSteps)
        return;
    QPointer<TimerSoundService> self(this);
    scheduler_.scheduleAfter(kFadeStepSeconds, [self, step, target] {
        if (self)
            self->fadeInStep(step + 1, target);
    });
}

void TimerSoundService::fadeOutTick()
{
    // Starts from the engine's present volume, not tickVolume_, so that a tick still below its
    // target does not jump up before it fades.
    const float start = engine_->outputVolume();
    QPointer<TimerSoundService> self(this);
    scheduler_.scheduleAfter(kFadeStepSeconds, [self, start] {
        if (self)
            self->fadeOutStep(1, start);
    });
}

void TimerSoundService::fadeOutStep(int step, float start)
{
    // Every step runs, playing or not, so a cancel with no tick still ends
    // in the stop and the idle stop.
    engine_->setOutputVolume((1.0f - static_cast<float>(step) / kFadeOutSteps) * start);
    // At this step the factor is 1 - 1 = 0, so the player is stopped when it can no longer be
    // heard.
    if (step == kFadeOutSteps) {
        tickPlayer_->stop();
        scheduleIdleStop();
        return;
    }
    QPointer<TimerSoundService> self(this);
    scheduler_.scheduleAfter(kFadeStepSeconds, [self, step, start] {
        if (self)
            self->fadeOutStep(step + 1, start);
    });
}

void TimerSoundService::scheduleIdleStop()
{
    // The delay keeps the engine running for a tick that follows soon. prewarm and startTick
    // cancel the task; previewTick does not and relies on the test for a playing node.
    idleStopTask_.schedule(kIdleStopSeconds, [this] {
        // A preview in progress keeps the engine.
        if (engine_->isRunning() && !tickPlayer_->isPlaying())
            engine_->stop();
    });
}

void TimerSoundService::previewTick()
{
    if (isSilent())
        return;
    startEngineIfNeeded(*engine_);
    engine_->setOutputVolume(tickVolume_);
    // Unlike startTick, a preview restarts a node that is already playing, so that a newly chosen
    // sound replaces the old loop.
    tickPlayer_->stop();
    tickPlayer_->scheduleBuffer(tickBuffer_, AudioSchedule::loop);
    tickPlayer_->play();
    QPointer<TimerSoundService> self(this);
    // The preview ends through the same fade-out as the timer's tick, and so also leads to the
    // idle stop.
    scheduler_.scheduleAfter(kPreviewSeconds, [self] {
        if (self)
            self->fadeOutTick();
    });
}

}  // namespace tavlo
