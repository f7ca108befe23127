/*
 * Plays a sound for key presses and releases out of currentBuffers_, the decoded sounds of one
 * pack. Discovery runs as a background job and ends in applyDiscoveredPacks, which picks a pack
 * and goes through selectPack and startDecode until the finished decode replaces currentBuffers_.
 * From then on playKeyDown and playKeyUp choose a buffer there and play hands it to the next node.
 * A preview borrows the same currentBuffers_ and isEnabled_ for its demonstration, so their
 * earlier values are saved first and endPreview must run to put them back.
 */
#include "sound/TypingSoundService.h"

#include "platform/Files.h"
#include "platform/Observable.h"
#include "platform/Random.h"
#include "platform/audio/AudioEngine.h"
#include "platform/audio/AudioPlayerNode.h"
#include "settings/SettingDeclarations.h"
#include "sound/SoundPackGainCache.h"

#include <QFileInfo>
#include <QRandomGenerator>
#include <array>

namespace tavlo {
namespace {

// One press of the demonstration: its key and the random part of the gap
// after its release.
struct DemoPress {
    quint16 keyCode;
    qint64 gapJitterNanoseconds;
};

// Jitters are in nanoseconds while the base times below are in seconds; demonstrate converts with
// 1e-9, so a gap after a letter runs from 70 ms up to about 160 ms and one after a Delete up to
// about 120 ms.
constexpr qint64 kTypingJitter = 90'000'000;
constexpr qint64 kDeleteJitter = 50'000'000;
// Matches none of the three special key codes, so playKeyDown takes its default branch and rotates
// through the generic sounds.
constexpr quint16 kLetter = 0;
constexpr quint16 kSpace = TypingSoundService::kSpaceKeyCode;
constexpr quint16 kDelete = TypingSoundService::kDeleteKeyCode;

// A few words typed (letters and Space), a pause, then three Deletes.
constexpr std::array<DemoPress, 19> kDemonstration = {{
    {kLetter, kTypingJitter}, {kLetter, kTypingJitter}, {kLetter, kTypingJitter}, {kLetter, kTypingJitter},
    {kSpace, kTypingJitter},  {kLetter, kTypingJitter}, {kSpace, kTypingJitter},  {kLetter, kTypingJitter},
    {kLetter, kTypingJitter}, {kLetter, kTypingJitter}, {kLetter, kTypingJitter}, {kLetter, kTypingJitter},
    {kSpace, kTypingJitter},  {kLetter, kTypingJitter}, {kLetter, kTypingJitter}, {kLetter, kTypingJitter},
    {kDelete, kDeleteJitter}, {kDelete, kDeleteJitter}, {kDelete, kDeleteJitter},
}};
// Counts the entries before the first Delete and must follow the table: the long pause is added
// after index 15, the last letter.
constexpr int kFirstRunLength = 16;
constexpr double kPauseBetweenRuns = 0.25;
constexpr double kHoldBase = 0.025;
constexpr qint64 kHoldJitter = 20'000'000;
constexpr double kGapBase = 0.070;

// The result points into the arguments, so it holds only as long as those buffers stay in place.
// It is null when the pack has neither sound.
const AudioBufferPtr* ownOrFirst(const std::optional<AudioBufferPtr>& own, const std::vector<AudioBufferPtr>& generic)
{
    if (own)
        return &*own;
    return generic.empty() ? nullptr : &generic.front();
}

}  // namespace

// Members initialise in the order the header declares them, not the order written here. ownRandom_
// has to stay declared ahead of random_, which may bind to the object it owns.
TypingSoundService::TypingSoundService(TypingSoundServices services, QObject* parent)
    : SoundPackChooser(parent),
      defaults_(services.defaults ? *services.defaults : Setting::standardStore()),
      scheduler_(services.scheduler ? *services.scheduler : Scheduler::gui()),
      ownRandom_(services.random ? nullptr : std::make_unique<SeededRandom>(QRandomGenerator::system()->generate64())),
      random_(services.random ? *services.random : *ownRandom_),
      gainCache_(services.gainCache ? *services.gainCache : SoundPackGainCache::shared()),
      engine_(services.engine ? std::move(services.engine) : AudioEngine::create()),
      previewWait_(scheduler_)
{
    // Set before the discovery job starts below, so that job already goes through the given
    // runner.
    if (services.runner)
        jobs_.setRunner(JobRunner::of(std::move(services.runner)));
    // A setting that was never stored leaves the member at its default and writes nothing. A
    // stored volume of 0 or less is passed over in the same way.
    if (const std::optional<bool> enabled = Setting::stored(Setting::soundEnabled, defaults_))
        setEnabled(*enabled);
    if (const std::optional<double> stored = Setting::stored(Setting::soundVolume, defaults_); stored && *stored > 0)
        setVolume(static_cast<float>(*stored));
    for (int i = 0; i < kPlayerCount; ++i)
        playerNodes_.push_back(std::make_unique<AudioPlayerNode>(engine_));
    // Needed when no volume was applied above: setVolume has then not yet told the engine
    // anything.
    engine_->setOutputVolume(volume_);
    connect(engine_.get(), &AudioEngine::configurationChanged, this, &TypingSoundService::handleConfigurationChange);
    startEngine();
    jobs_.start(
        QStringLiteral("discovery"), {}, [folder = soundPacksFolder()] { return discoverPacks(folder); },
        [this](QList<SoundPackConfig> packs) { applyDiscoveredPacks(std::move(packs)); });
}

// Defined here because the header only forward-declares Random and AudioPlayerNode, and unique_ptr
// needs the complete types to delete them.
TypingSoundService::~TypingSoundService() = default;

void TypingSoundService::setEnabled(bool enabled)
{
    setIfChanged<SoundPackChooser>(this, isEnabled_, enabled, &TypingSoundService::isEnabledChanged);
    Setting::set(Setting::soundEnabled, enabled, defaults_);
}

void TypingSoundService::setVolume(float volume)
{
    setIfChanged<SoundPackChooser>(this, volume_, volume, &TypingSoundService::volumeChanged);
    engine_->setOutputVolume(volume);
    Setting::set(Setting::soundVolume, volume, defaults_);
}

// Records the choice only; loading the sounds is left to selectPack.
void TypingSoundService::assignSelectedPackId(const QString& id)
{
    setIfChanged<SoundPackChooser>(this, selectedPackId_, id, &TypingSoundService::selectedPackIdChanged);
    Setting::set(Setting::soundPackId, id, defaults_);
}

QList<TypingSoundService::SoundPackGroup> TypingSoundService::groupedPacks() const
{
    return groupPacks(availablePacks_);
}

// The pointer leads into availablePacks_ and dangles once that list is replaced, so use it at once
// or copy what is needed.
const SoundPackConfig* TypingSoundService::findPack(const QString& id) const
{
    for (const SoundPackConfig& pack : availablePacks_) {
        if (pack.id == id)
            return &pack;
    }
    return nullptr;
}

std::optional<QString> TypingSoundService::packFolder(const QString& id)
{
    const QString root = soundPacksFolder();
    if (!QFileInfo(root).isDir())
        return std::nullopt;
    return Files::childPath(root, id);
}

void TypingSoundService::applyDiscoveredPacks(QList<SoundPackConfig> packs)
{
    setIfChanged<SoundPackChooser>(this, availablePacks_, std::move(packs), &TypingSoundService::availablePacksChanged);
    // Finding no packs returns before anything is written, so the stored choice survives for a
    // later run.
    if (availablePacks_.isEmpty())
        return;
    const QString stored = Setting::value(Setting::soundPackId, defaults_);
    const SoundPackConfig* chosen = findPack(stored);
    if (!chosen)
        chosen = findPack(QString::fromUtf8(Setting::soundPackId.defaultValue));
    if (!chosen)
        chosen = &availablePacks_.first();
    // selectPack stores the id, so a fallback overwrites a stored id that is not listed. The copy
    // keeps the argument independent of the list that chosen points into.
    selectPack(QString(chosen->id));
}

bool TypingSoundService::startDecode(const QString& slot, const QString& id, std::function<void(DecodedBuffers)> done)
{
    const SoundPackConfig* pack = findPack(id);
    const auto folder = pack ? packFolder(id) : std::nullopt;
    if (!folder)
        return false;
    // The job carries its own copies of the config and folder, so it does not read availablePacks_
    // while the GUI thread may replace it. The gain cache goes by pointer and must outlive the
    // job.
    jobs_.start(
        slot, {},
        [config = *pack, folder = *folder, cache = &gainCache_] { return decodePack(config, folder, *cache); },
        std::move(done));
    return true;
}

void TypingSoundService::selectPack(const QString& id)
{
    if (!isValidPackId(id)) {
        qCCritical(lcTypingSoundService, "Rejected invalid pack ID: %s", qUtf8Printable(id));
        return;
    }
    // Runs while selectedPackId_ still holds the old choice. Choosing the pack being previewed
    // therefore brings the earlier sounds back until the new load finishes.
    stopPreview();
    assignSelectedPackId(id);
    // A newer choice drops an older load. An unlisted pack loads nothing,
    // and the previous sounds go on.
    jobs_.cancel(kLoadSlot);
    startDecode(kLoadSlot, id, [this](DecodedBuffers sounds) {
        currentBuffers_ = std::move(sounds);
        genericCounter_ = 0;
    });
}

void TypingSoundService::playKeyDown(quint16 keyCode)
{
    if (!isEnabled_)
        return;
    const DecodedBuffers& sounds = currentBuffers_;
    const AudioBufferPtr* sound = nullptr;
    switch (keyCode) {
    case kReturnKeyCode:
        sound = ownOrFirst(sounds.downEnter, sounds.downGeneric);
        break;
    case kDeleteKeyCode:
        sound = ownOrFirst(sounds.downBackspace, sounds.downGeneric);
        break;
    case kSpaceKeyCode:
        sound = ownOrFirst(sounds.downSpace, sounds.downGeneric);
        break;
    default:
        // Raised before it picks: the first press after a load plays the
        // second sound.
        ++genericCounter_;
        // The check also keeps the remainder from dividing by zero. With three sounds, presses
        // after a load pick index 1, 2, 0, then 1 again.
        if (!sounds.downGeneric.empty())
            sound = &sounds.downGeneric[genericCounter_ % sounds.downGeneric.size()];
        break;
    }
    if (sound)
        play(*sound);
}

void TypingSoundService::playKeyUp(quint16 keyCode)
{
    const DecodedBuffers& sounds = currentBuffers_;
    // A non-empty upGeneric guarantees that ownOrFirst returns a sound, which the dereferences
    // below rely on. It also means a pack with only special release sounds stays silent here.
    if (!isEnabled_ || sounds.upGeneric.empty())
        return;
    switch (keyCode) {
    case kReturnKeyCode:
        play(*ownOrFirst(sounds.upEnter, sounds.upGeneric));
        break;
    case kDeleteKeyCode:
        play(*ownOrFirst(sounds.upBackspace, sounds.upGeneric));
        break;
    case kSpaceKeyCode:
        play(*ownOrFirst(sounds.upSpace, sounds.upGeneric));
        break;
    default:
        play(sounds.upGeneric.front());
        break;
    }
}

void TypingSoundService::play(const AudioBufferPtr& sound)
{
    // A stopped engine keeps its nodes' queues: a click queued now would
    // burst out at the next start.
    if (!engine_->isRunning())
        return;
    AudioPlayerNode& node = *playerNodes_[currentPlayerIndex_];
    // Advances only when a click is really played; after node 7 comes node 0.
    currentPlayerIndex_ = (currentPlayerIndex_ + 1) % kPlayerCount;
    node.scheduleBuffer(sound, AudioSchedule::interrupt);
    node.play();
}

void TypingSoundService::startEngine()
{
    if (engine_->isRunning())
        return;
    // A failure is only logged. The service carries on, and play drops clicks until a later start
    // succeeds.
    if (const auto error = engine_->start())
        qCCritical(lcTypingSoundService, "Engine start failed: %s", qUtf8Printable(*error));
}

void TypingSoundService::handleConfigurationChange()
{
    engine_->stop();
    // The nodes are emptied before the restart, or clicks still queued would sound when the engine
    // runs again.
    for (const auto& node : playerNodes_)
        node->stop();
    engine_->setOutputVolume(volume_);
    currentPlayerIndex_ = 0;
    // Also how a start that failed for want of a device is retried.
    startEngine();
}

void TypingSoundService::reloadForActiveProfile()
{
    const bool enabled = Setting::value(Setting::soundEnabled, defaults_);
    if (enabled != isEnabled_)
        setEnabled(enabled);
    const float stored = static_cast<float>(Setting::value(Setting::soundVolume, defaults_));
    const float volume = stored > 0 ? stored : static_cast<float>(Setting::soundVolume.defaultValue);
    if (volume != volume_)
        setVolume(volume);
    const QString packId = Setting::value(Setting::soundPackId, defaults_);
    // Before discovery has finished no pack is found, so this returns; applyDiscoveredPacks then
    // reads the stored id itself.
    if (packId == selectedPackId_ || !findPack(packId))
        return;
    // Assigned ahead of selectPack, so if this very pack is being previewed, endPreview sees it as
    // chosen and keeps its sounds until the load replaces them.
    assignSelectedPackId(packId);
    selectPack(packId);
}

// Restores no sounds or settings; that is left to endPreview. The result is false while the
// preview is still decoding, since demonstrating_ is set only once the sounds arrive.
bool TypingSoundService::cancelPreviewTask()
{
    jobs_.cancel(kPreviewSlot);
    previewWait_.cancel();
    return std::exchange(demonstrating_, false);
}

void TypingSoundService::previewPack(const QString& id)
{
    const bool cutShort = cancelPreviewTask();
    const auto folder = isValidPackId(id) && findPack(id) ? packFolder(id) : std::nullopt;
    if (!folder) {
        // A demonstration that was cut short would still end the preview it
        // owns: nothing else took it over.
        if (cutShort)
            endPreview();
        return;
    }
    // Taken only for the first of a row: previewing B during A's demonstration must not save A's
    // sounds as the ones to return to.
    if (!savedBuffers_) {
        savedBuffers_ = currentBuffers_;
        savedEnabled_ = isEnabled_;
    }
    setIfChanged<SoundPackChooser>(this, previewingPackId_, std::optional<QString>(id),
                                   &TypingSoundService::previewingPackIdChanged);
    startDecode(kPreviewSlot, id, [this, id](DecodedBuffers sounds) {
        currentBuffers_ = std::move(sounds);
        // On for the demonstration only, not stored: a quit during it must
        // not leave clicks on for a user who turned them off.
        setIfChanged<SoundPackChooser>(this, isEnabled_, true, &TypingSoundService::isEnabledChanged);
        demonstrating_ = true;
        demonstrate(id, 0);
    });
}

// Plays one press and its release, then schedules itself for the next index until all 19 are done.
// Both waits use previewWait_, so cancelling that one item breaks the chain at whichever wait is
// pending.
void TypingSoundService::demonstrate(const QString& id, int index)
{
    if (index == static_cast<int>(kDemonstration.size())) {
        demonstrating_ = false;
        if (previewingPackId_ == id)
            endPreview();
        return;
    }
    const DemoPress press = kDemonstration[static_cast<size_t>(index)];
    const double hold = kHoldBase + static_cast<double>(random_.uniformInt(0, kHoldJitter)) * 1e-9;
    double gap = kGapBase + static_cast<double>(random_.uniformInt(0, press.gapJitterNanoseconds)) * 1e-9;
    if (index == kFirstRunLength - 1)
        gap += kPauseBetweenRuns;
    playKeyDown(press.keyCode);
    previewWait_.schedule(hold, [this, id, index, gap, keyCode = press.keyCode] {
        playKeyUp(keyCode);
        previewWait_.schedule(gap, [this, id, index] { demonstrate(id, index + 1); });
    });
}

void TypingSoundService::stopPreview()
{
    cancelPreviewTask();
    for (const auto& node : playerNodes_)
        node->stop();
    // With no preview under way this changes nothing, which lets selectPack call stopPreview
    // unconditionally.
    endPreview();
}

void TypingSoundService::endPreview()
{
    demonstrating_ = false;
    // When the previewed pack is also the selected one, the sounds just decoded are already right
    // and stay. Previewing B with A selected puts A's saved sounds back.
    const bool previewedIsChosen = previewingPackId_ && *previewingPackId_ == selectedPackId_;
    if (!previewedIsChosen && savedBuffers_)
        currentBuffers_ = std::move(*savedBuffers_);
    if (savedEnabled_)
        setEnabled(*savedEnabled_);
    // Emptied so that the next preview saves the state afresh.
    savedBuffers_.reset();
    savedEnabled_.reset();
    setIfChanged<SoundPackChooser>(this, previewingPackId_, std::optional<QString>(),
                                   &TypingSoundService::previewingPackIdChanged);
}

}  // namespace tavlo
