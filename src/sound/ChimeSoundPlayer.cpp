#include "sound/ChimeSoundPlayer.h"

#include "platform/audio/AudioEngine.h"
#include "platform/audio/AudioPlayerNode.h"
#include "sound/CelebrationSoundPlayer.h"
#include "sound/StarChimeSoundPlayer.h"

#include <atomic>
#include <cmath>
#include <cstdint>
#include <mutex>

namespace tavlo {

struct ChimeSoundPlayer::Voices {
    std::shared_ptr<AudioEngine> engine;
    std::vector<std::unique_ptr<AudioPlayerNode>> players;
    Messages messages;

    void ensureEngineRunning()
    {
        if (engine->isRunning())
            return;
        if (const auto error = engine->start()) {
            qCCritical(messages.category, messages.startFailed, qUtf8Printable(*error));
            return;
        }
        for (const auto& node : players)
            node->play();
    }
};

ChimeSoundPlayer::ChimeSoundPlayer(Scheduler& scheduler, std::shared_ptr<AudioEngine> engine, Messages messages)
    : voices_(std::make_shared<Voices>(Voices{std::move(engine), {}, messages})),
      idleStopTask_(scheduler),
      buildTask_(scheduler)
{
}

ChimeSoundPlayer::~ChimeSoundPlayer()
{
    idleStopTask_.cancel();
    voices_->engine->stop();
    for (const auto& node : voices_->players)
        node->stop();
}

AudioEngine& ChimeSoundPlayer::engine() const
{
    return *voices_->engine;
}

const std::vector<std::unique_ptr<AudioPlayerNode>>& ChimeSoundPlayer::players() const
{
    return voices_->players;
}

std::optional<double> ChimeSoundPlayer::makeNodes()
{
    double rate = voices_->engine->outputSampleRate();
    if (!(rate > 0))
        rate = kFallbackSampleRate;
    if (!AudioFormat::standard(rate, 1)) {
        qCCritical(voices_->messages.category, voices_->messages.noFormat, rate);
        return std::nullopt;
    }
    for (int i = 0; i < kNodeCount; ++i)
        voices_->players.push_back(std::make_unique<AudioPlayerNode>(voices_->engine));
    return rate;
}

void ChimeSoundPlayer::ensureEngineRunning()
{
    voices_->ensureEngineRunning();
}

void ChimeSoundPlayer::scheduleIdleStop()
{
    idleStopTask_.schedule(kIdleStopSeconds, [voices = voices_.get()] {
        if (!voices->engine->isRunning())
            return;
        for (const auto& node : voices->players)
            node->stop();
        voices->engine->stop();
    });
}

qsizetype ChimeSoundPlayer::frameCount(double seconds, double rate)
{
    return static_cast<qsizetype>(static_cast<std::uint32_t>(seconds * rate));
}

float ChimeSoundPlayer::detunedPair(double w, double t, double ratio)
{
    return static_cast<float>(0.5 * std::sin(w * t) + 0.5 * std::sin(ratio * w * t));
}

AudioBufferPtr ChimeSoundPlayer::monoBuffer(double rate, std::vector<float> samples)
{
    return AudioBuffer::make({rate, 1}, std::move(samples));
}

// The chimes, made once by whoever comes first: the job, or a first use
// that waits for the job under way or makes them itself.
struct ChimeSoundPlayer::Chimes {
    double rate = 0;
    Build build = nullptr;
    std::once_flag once;
    std::atomic<bool> ready{false};
    std::vector<AudioBufferPtr> buffers;

    const std::vector<AudioBufferPtr>& make()
    {
        std::call_once(once, [this] {
            buffers = build(rate);
            ready.store(true);
        });
        return buffers;
    }
};

bool ChimeSoundPlayer::chimesMade() const
{
    return chimes_ && chimes_->ready.load();
}

void ChimeSoundPlayer::makeLater(double rate, Build build)
{
    chimes_ = std::make_shared<Chimes>();
    chimes_->rate = rate;
    chimes_->build = build;
    // Not while the main window makes its first frame: the pool's threads
    // share the cores with it.
    buildTask_.schedule(kBuildDelaySeconds, [this] {
        jobs_.start(
            QStringLiteral("chimes"), {}, [chimes = chimes_] { chimes->make(); }, [] {});
    });
}

const std::vector<AudioBufferPtr>& ChimeSoundPlayer::made() const
{
    static const std::vector<AudioBufferPtr> none;
    if (!chimes_)
        return none;
    // Asked before the delay ran out: made here, and the job never starts.
    buildTask_.cancel();
    return chimes_->make();
}

void ChimeSoundPlayer::enqueue(int node, const AudioBufferPtr& buffer)
{
    ensureEngineRunning();
    voices_->players[static_cast<size_t>(node)]->scheduleBuffer(buffer, AudioSchedule::append);
    scheduleIdleStop();
}

void ChimeSoundPlayer::warmUp()
{
    // The work holds the voices only while it runs, and hands them back with
    // its result: a player that went meanwhile releases its engine on the
    // GUI thread, not on the pool.
    jobs_.start(
        QStringLiteral("warm up"), {.priority = TaskPriority::interactive},
        [voices = std::weak_ptr<Voices>(voices_)] {
            std::shared_ptr<Voices> held = voices.lock();
            if (held)
                held->ensureEngineRunning();
            return held;
        },
        [this](const std::shared_ptr<Voices>&) { scheduleIdleStop(); });
}

void warmUpChimePlayers(StarChimeSoundPlayer& star, CelebrationSoundPlayer& celebration)
{
    star.warmUp();
    celebration.warmUp();
}

}  // namespace tavlo
