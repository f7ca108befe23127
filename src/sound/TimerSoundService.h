#pragma once

#include "platform/Jobs.h"
#include "platform/Scheduler.h"
#include "platform/audio/AudioBuffer.h"
#include "settings/SettingDeclarations.h"

#include <QList>
#include <QObject>
#include <QString>
#include <memory>

namespace tavlo {

class AudioEngine;
class AudioPlayerNode;
class UserDefaults;

// The tick of a timed session's last seconds: the chosen tick sound (or
// none) and its volume, stored per profile, decoded once per choice and
// looped from memory on an engine of the service's own, whose volume is the
// fade control. One instance for the process; lives on the GUI thread,
// where its fades, preview timer and idle stop run through the scheduler.
class TimerSoundService : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString tickSoundId READ tickSoundId WRITE setTickSoundId NOTIFY tickSoundIdChanged)
    Q_PROPERTY(float tickVolume READ tickVolume WRITE setTickVolume NOTIFY tickVolumeChanged)
    Q_PROPERTY(bool hasTickBuffer READ hasTickBuffer NOTIFY tickBufferChanged)
    Q_PROPERTY(bool engineReady READ engineReady NOTIFY engineReadyChanged)
public:
    struct TickSoundOption {
        QString id;
        QString label;  // in the interface language
    };

    static constexpr double kFadeStepSeconds = 0.02;
    static constexpr int kFadeInSteps = 6;
    static constexpr int kFadeOutSteps = 10;
    static constexpr double kPreviewSeconds = 2.0;
    static constexpr double kIdleStopSeconds = 30.0;

    // Reads the active profile's choice, builds the graph and loads the tick.
    TimerSoundService(UserDefaults& defaults, Scheduler& scheduler, std::shared_ptr<AudioEngine> engine,
                      QObject* parent = nullptr);
    ~TimerSoundService() override;

    // The process instance (standard user defaults, GUI scheduler, an engine
    // on the shared mixer); made on first use, on the GUI thread, and kept.
    static TimerSoundService& shared();

    // "none", "clock_tick", "clock_2", "clock_3", labels looked up anew.
    static QList<TickSoundOption> tickSoundOptions();
    static bool isValidTickSoundId(const QString& id);

    QString tickSoundId() const { return tickSoundId_; }
    // Stored for the active profile on every call; a changed id reloads the
    // tick once the engine is ready.
    void setTickSoundId(const QString& id);
    float tickVolume() const { return tickVolume_; }
    // Stored on every call; heard from the next start or preview.
    void setTickVolume(float volume);

    bool engineReady() const { return engineReady_; }
    bool hasTickBuffer() const { return tickBuffer_ != nullptr; }
    const AudioBufferPtr& tickBuffer() const { return tickBuffer_; }
    AudioEngine& engine() const { return *engine_; }
    AudioPlayerNode& tickPlayer() const { return *tickPlayer_; }

    // After a profile switch: both settings of the new profile, stored back.
    void reloadFromProfile();
    // A session starts: the engine starts on the shared pool.
    void prewarm();
    // Ten seconds remain: the tick fades in and loops.
    void startTick();
    // One second remains, or a session is cancelled: the tick fades out,
    // stops, and the engine stops 30 s later unless a tick comes first.
    void fadeOutTick();
    // The settings' preview: the tick at full volume for two seconds.
    void previewTick();

Q_SIGNALS:
    void tickSoundIdChanged();
    void tickVolumeChanged();
    void tickBufferChanged();
    void engineReadyChanged();

private:
    void loadTickBuffer();
    void setupEngine();
    void handleConfigurationChange();
    static void startEngineIfNeeded(AudioEngine& engine);
    void scheduleIdleStop();
    void fadeInStep(int step, float target);
    void fadeOutStep(int step, float start);
    bool isSilent() const;

    UserDefaults& defaults_;
    Scheduler& scheduler_;
    QString tickSoundId_ = QString::fromUtf8(Setting::timerTickSoundId.defaultValue);
    float tickVolume_ = static_cast<float>(Setting::timerTickVolume.defaultValue);
    std::shared_ptr<AudioEngine> engine_;
    std::unique_ptr<AudioPlayerNode> tickPlayer_;
    AudioBufferPtr tickBuffer_;
    bool engineReady_ = false;
    ScheduledItem idleStopTask_;
    Jobs jobs_;
};

}  // namespace tavlo
