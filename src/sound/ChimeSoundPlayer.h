#pragma once

#include "platform/Jobs.h"
#include "platform/Scheduler.h"
#include "platform/audio/AudioBuffer.h"

#include <QLoggingCategory>
#include <QObject>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tavlo {

class AudioEngine;
class AudioPlayerNode;
class CelebrationSoundPlayer;
class StarChimeSoundPlayer;

// What both chime players share: an engine of their own with five nodes,
// started together on the first request and stopped 30 seconds after the
// last. Made on the GUI thread, where requests and the idle stop run;
// ensureEngineRunning() may also run on a background thread.
class ChimeSoundPlayer : public QObject {
    Q_OBJECT
public:
    static constexpr int kNodeCount = 5;
    static constexpr double kIdleStopSeconds = 30.0;
    // The rate buffers are made at when the engine reports none.
    static constexpr double kFallbackSampleRate = 44'100;
    // The chimes' synthesis waits this long after construction, so that it
    // never competes with the start-up's first frame.
    static constexpr double kBuildDelaySeconds = 2.0;

    // Cancels the idle stop and stops the engine and every node.
    ~ChimeSoundPlayer() override;

    AudioEngine& engine() const;
    // The five nodes, or none when no audio format could be made.
    const std::vector<std::unique_ptr<AudioPlayerNode>>& players() const;

    // Whether the chimes exist yet (asking for them makes them at once).
    bool chimesMade() const;

    // Starts a stopped engine and then every node; a running engine is left
    // alone. A failed start is logged and starts no node. Any thread.
    void ensureEngineRunning();
    // Stops every node and then the engine 30 s from now, unless called
    // again first. The scheduler's thread.
    void scheduleIdleStop();
    // Starts the engine on the pool, then arms the idle stop while this
    // player lives. GUI thread.
    void warmUp();

protected:
    struct Messages {
        const QLoggingCategory& (*category)();
        const char* noFormat;     // printf format with the rate (%f)
        const char* startFailed;  // printf format with the error (%s)
    };

    ChimeSoundPlayer(Scheduler& scheduler, std::shared_ptr<AudioEngine> engine, Messages messages);

    // The engine's output rate (the fallback when it reports none) once the
    // five nodes exist; none, logged, when that rate makes no format.
    std::optional<double> makeNodes();
    // The frames of `seconds` at `rate`: the product truncated to 32 bits.
    static qsizetype frameCount(double seconds, double rate);
    // Float(0.5 sin(w t) + 0.5 sin(ratio w t)): a tone and its detuned partner.
    static float detunedPair(double w, double t, double ratio);
    static AudioBufferPtr monoBuffer(double rate, std::vector<float> samples);

    // Synthesises `build(rate)` as a job on the shared pool
    // kBuildDelaySeconds from now (they take longer than a frame and the
    // results screen is seconds away); made() waits for them, or makes them
    // itself when the job has not started. The scheduler's thread.
    using Build = std::vector<AudioBufferPtr> (*)(double rate);
    void makeLater(double rate, Build build);
    // What makeLater() made; none before it was called.
    const std::vector<AudioBufferPtr>& made() const;

    // Starts the engine if need be, queues `buffer` on node `node` after
    // whatever it still plays, and re-arms the idle stop.
    void enqueue(int node, const AudioBufferPtr& buffer);

private:
    // The engine and nodes, shared with the warm-up while it runs off the
    // GUI thread.
    struct Voices;
    struct Chimes;

    std::shared_ptr<Voices> voices_;
    ScheduledItem idleStopTask_;
    std::shared_ptr<Chimes> chimes_;  // shared with the job that makes them
    mutable ScheduledItem buildTask_;
    Jobs jobs_;
};

// The results screen's warm-up, so that the first chime finds the engines
// running: starts both engines on the shared pool, then arms each player's
// idle stop back on the GUI thread, skipping a player that is gone by then.
// Call on the GUI thread.
void warmUpChimePlayers(StarChimeSoundPlayer& star, CelebrationSoundPlayer& celebration);

}  // namespace tavlo
