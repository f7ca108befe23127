#pragma once

#include "platform/Jobs.h"
#include "platform/Scheduler.h"
#include "settings/SettingDeclarations.h"
#include "sound/SoundPackChooser.h"
#include "sound/SoundPackConfig.h"
#include "sound/SoundPacks.h"

#include <QList>
#include <QObject>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

namespace tavlo {

class AudioEngine;
class AudioPlayerNode;
class Random;
class SoundPackGainCache;
class UserDefaults;

// What the key-click service works with; each missing one is the app's own.
struct TypingSoundServices {
    UserDefaults* defaults = nullptr;         // the standard store
    Scheduler* scheduler = nullptr;           // the GUI scheduler (the preview's waits)
    std::shared_ptr<AudioEngine> engine;      // a new engine on the shared mixer
    Random* random = nullptr;                 // seeded once from the system's source
    SoundPackGainCache* gainCache = nullptr;  // the process cache
    WorkRunner runner;                        // the shared pool (discovery and loads)
};

// The key clicks of the chosen sound pack: a press sound when a key goes
// down and a release sound when it comes up, on an engine of its own with
// eight player nodes used in turn, so up to eight clicks overlap and the
// ninth cuts off the first. Keeps the active profile's three sound settings,
// finds the packs in the background at creation, loads the chosen pack in
// the background (a newer choice drops an older load), and plays a short
// typing demonstration when a pack is previewed.
//
// Lives on the GUI thread; every member is called there. The key path
// (playKeyDown, playKeyUp) reads no file and does no audio work: it picks a
// ready buffer and hands it to a node.
class TypingSoundService : public SoundPackChooser {
    Q_OBJECT
public:
    using DecodedBuffers = tavlo::DecodedBuffers;
    using SoundPackGroup = tavlo::SoundPackGroup;

    static constexpr int kPlayerCount = 8;
    // The platform key codes with sounds of their own.
    static constexpr quint16 kReturnKeyCode = 36;
    static constexpr quint16 kDeleteKeyCode = 51;
    static constexpr quint16 kSpaceKeyCode = 49;

    // Reads the stored settings, builds the graph, starts the engine and
    // starts finding the packs; the stored pack (else the default one, else
    // the first by name) is selected when they are found.
    explicit TypingSoundService(TypingSoundServices services = {}, QObject* parent = nullptr);
    ~TypingSoundService() override;

    // Clicks play only while enabled. Stored for the active profile on every
    // assignment; announced only on a change.
    bool isEnabled() const override { return isEnabled_; }
    void setEnabled(bool enabled) override;
    // The engine's output volume; stored on every assignment.
    float volume() const override { return volume_; }
    void setVolume(float volume) override;
    QString selectedPackId() const override { return selectedPackId_; }
    // The packs found, sorted by name; empty until discovery has finished.
    const QList<SoundPackConfig>& availablePacks() const override { return availablePacks_; }
    std::optional<QString> previewingPackId() const override { return previewingPackId_; }
    // availablePacks as LINEAR, TACTILE and CLICKY, empty groups left out.
    QList<SoundPackGroup> groupedPacks() const override;

    // A handled key press that is not an auto-repeat, by platform key code:
    // Return, Delete and Space play their own sound (else the first generic
    // one), every other key the next generic sound in turn.
    void playKeyDown(quint16 keyCode) override;
    // A handled key release; nothing when the pack has no generic release
    // sound. Release sounds do not rotate.
    void playKeyUp(quint16 keyCode) override;

    // Makes `id` the chosen pack (stored) and loads its sounds in the
    // background; an invalid identifier is logged and changes nothing, one
    // no listed pack has is stored and loads nothing.
    void selectPack(const QString& id) override;
    // Plays the demonstration (nineteen presses, timed by the random source)
    // with the pack's sounds, then puts back the sounds and the on/off
    // setting from before the first of a row of previews.
    void previewPack(const QString& id) override;
    // Ends a preview at once and cuts every sound that plays, key clicks too.
    void stopPreview() override;
    // After a profile switch: applies the new profile's stored settings,
    // assigning only what differs.
    void reloadForActiveProfile();

    // The sounds that play now, the graph and the node the next sound takes;
    // for tests, the tools and benchmarks.
    const DecodedBuffers& currentBuffers() const { return currentBuffers_; }
    AudioEngine& engine() const { return *engine_; }
    const std::vector<std::unique_ptr<AudioPlayerNode>>& playerNodes() const { return playerNodes_; }
    int currentPlayerIndex() const { return currentPlayerIndex_; }

private:
    void applyDiscoveredPacks(QList<SoundPackConfig> packs);
    void assignSelectedPackId(const QString& id);
    const SoundPackConfig* findPack(const QString& id) const;
    // The pack's folder under "SoundPacks"; none without that folder.
    static std::optional<QString> packFolder(const QString& id);
    // Decodes a listed pack in `slot` (replacing the job there); false, and
    // nothing started, for a pack that is not listed or has no folder.
    bool startDecode(const QString& slot, const QString& id, std::function<void(DecodedBuffers)> done);
    void play(const AudioBufferPtr& sound);
    void startEngine();
    void handleConfigurationChange();
    // Cancels the preview's decode and waits; true when a demonstration
    // was playing.
    bool cancelPreviewTask();
    void demonstrate(const QString& id, int index);
    void endPreview();

    UserDefaults& defaults_;
    Scheduler& scheduler_;
    std::unique_ptr<Random> ownRandom_;
    Random& random_;
    SoundPackGainCache& gainCache_;

    bool isEnabled_ = Setting::soundEnabled.defaultValue;
    float volume_ = static_cast<float>(Setting::soundVolume.defaultValue);
    QString selectedPackId_;
    QList<SoundPackConfig> availablePacks_;

    std::shared_ptr<AudioEngine> engine_;
    std::vector<std::unique_ptr<AudioPlayerNode>> playerNodes_;
    int currentPlayerIndex_ = 0;
    DecodedBuffers currentBuffers_;
    quint64 genericCounter_ = 0;

    std::optional<QString> previewingPackId_;
    ScheduledItem previewWait_;
    bool demonstrating_ = false;
    std::optional<DecodedBuffers> savedBuffers_;
    std::optional<bool> savedEnabled_;

    // The pack list, the chosen pack's load and the preview's decode.
    static inline const QString kLoadSlot = QStringLiteral("load");
    static inline const QString kPreviewSlot = QStringLiteral("preview");
    Jobs jobs_;
};

}  // namespace tavlo
