#include "sound/ChimeSoundPlayer.h"

#include "platform/Background.h"
#include "platform/audio/AudioEngine.h"
#include "platform/audio/AudioPlayerNode.h"
#include "sound/CelebrationSoundPlayer.h"
#include "sound/StarChimeSoundPlayer.h"

#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>
#include <cmath>
#include <cstdint>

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

ChimeSoundPlayer::ChimeSoundPlayer(Scheduler& scheduler, std::shared_ptr<AudioEngine> engine,
                                   Messages messages)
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

void ChimeSoundPlayer::makeLater(double rate, Build build)
{
    buildRate_ = rate;
    build_ = build;
    // Not while the main window makes its first frame: the pool's threads
    // share the cores with it.
    buildTask_.schedule(kBuildDelaySeconds, [this] {
        pending_ = QtConcurrent::run(&sharedPool(), [rate = buildRate_, build = build_] { return build(rate); });
    });
}

const std::vector<AudioBufferPtr>& ChimeSoundPlayer::made() const
{
    if (buildTask_.isPending()) {
        // Asked before the delay ran out.
        buildTask_.cancel();
        made_ = build_(buildRate_);
    } else if (pending_.isValid()) {
        // Runs the job here when the pool has not reached it yet.
        made_ = pending_.result();
        pending_ = {};
    }
    return made_;
}

void ChimeSoundPlayer::enqueue(int node, const AudioBufferPtr& buffer)
{
    ensureEngineRunning();
    voices_->players[static_cast<size_t>(node)]->scheduleBuffer(buffer, AudioSchedule::append);
    scheduleIdleStop();
}

void warmUpChimePlayers(StarChimeSoundPlayer& star, CelebrationSoundPlayer& celebration)
{
    QPointer<ChimeSoundPlayer> starPlayer(&star);
    QPointer<ChimeSoundPlayer> celebrationPlayer(&celebration);
    // The job holds the voices themselves, so it needs no owner: a player that
    // goes meanwhile only misses its idle stop.
    onPool(sharedPool(), QueueOrder::front)(
        [starPlayer, starVoices = star.voices_, celebrationPlayer,
         celebrationVoices = celebration.voices_]() mutable {
            // The voices travel back with the hand-back, so a player that went
            // meanwhile releases its engine on the GUI thread, not here.
            starVoices->ensureEngineRunning();
            runOnGuiThread([starPlayer, voices = std::move(starVoices)] {
                if (starPlayer)
                    starPlayer->scheduleIdleStop();
            });
            celebrationVoices->ensureEngineRunning();
            runOnGuiThread([celebrationPlayer, voices = std::move(celebrationVoices)] {
                if (celebrationPlayer)
                    celebrationPlayer->scheduleIdleStop();
            });
        });
}

}  // namespace tavlo
