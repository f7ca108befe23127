/*
 * Tests TypingSoundService with sound packs written to a temporary folder, in which a sound is a
 * constant level, so the level rendered tells which sound was played. Background work is collected
 * in a list and run only when a test says so, which makes the order of loads and the arrival of
 * late results controllable. Time moves through a manual scheduler, and sound only through
 * rendering blocks from the mixer. A typical test adds packs, starts the service, settles the
 * jobs, then presses keys and compares levels, stored settings and signals.
 */
#include "sound/TypingSoundService.h"
#include "SoundPackFixture.h"
#include "platform/Random.h"
#include "platform/ResourceLocator.h"
#include "platform/Scheduler.h"
#include "platform/UserDefaults.h"
#include "platform/audio/AudioEngine.h"
#include "platform/audio/AudioPlayerNode.h"
#include "settings/SettingDeclarations.h"
#include "sound/SoundPackGainCache.h"
#include "support/AudioTestSupport.h"
#include "support/LogCapture.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>

using namespace tavlo;

namespace {

// Stands for any key without a sound of its own. Code 12, used once below, is treated the same
// way.
constexpr quint16 kLetter = 0;
constexpr quint16 kReturn = TypingSoundService::kReturnKeyCode;
constexpr quint16 kDelete = TypingSoundService::kDeleteKeyCode;
constexpr quint16 kSpace = TypingSoundService::kSpaceKeyCode;
constexpr int kBlock = AudioMixer::kDeviceBufferFrames;

// Answers the low end of every draw and records the ranges asked for, so
// the demonstration's timing is fixed.
struct LowestRandom final : Random {
    QList<QPair<qint64, qint64>> draws;
    qint64 uniformInt(qint64 low, qint64 high) override
    {
        draws.append({low, high});
        return low;
    }
    double uniformReal() override { return 0; }
};

// The packs the tests choose from; every sound a constant level.
const test::LevelPack kCream{.id = "nk-cream",
                             .name = "Cream",
                             .down = {0.1f, 0.2f, 0.3f},
                             .space = 0.4f,
                             .enter = 0.5f,
                             .backspace = 0.6f,
                             .up = std::vector{0.05f, 0.15f},
                             .upSpace = 0.25f};
// One level for press and release and no special sounds, so 0.7 is heard for whatever key is
// played from this pack.
const test::LevelPack kOther{.id = "other", .name = "Another", .down = {0.7f}, .up = std::vector{0.7f}};
const test::LevelPack kSingle{.id = "single", .name = "Single", .down = {0.35f}, .up = std::vector{0.35f}};
// Leaves the release sounds unset, while the next pack gives an empty list. Releases are silent
// with either.
const test::LevelPack kPlain{.id = "plain", .name = "Plain", .down = {0.1f, 0.2f, 0.3f}};
// Has no generic press sounds, so only space and return are heard. Its upSpace of 0.25 is expected
// to stay silent, because the list of releases is empty.
const test::LevelPack kSpecialsOnly{
    .id = "specials", .name = "Specials", .space = 0.4f, .enter = 0.5f, .up = std::vector<float>{}, .upSpace = 0.25f};

// The service receives plain pointers to the defaults, scheduler, random source and cache, so it
// is declared after them and goes first. Jobs wait in the list until a test runs them.
struct TypingSound : ::testing::Test {
    QTemporaryDir temp;
    QString packs = temp.path() + QStringLiteral("/SoundPacks");
    ManualClock clock;
    ManualScheduler scheduler{clock};
    UserDefaults defaults;
    SoundPackGainCache cache{defaults};
    test::RecordingAudioDevice::Log device;
    AudioMixer mixer{std::make_unique<test::RecordingAudioDevice>(device)};
    std::shared_ptr<AudioEngine> engine = AudioEngine::create(mixer);
    LowestRandom random;
    std::vector<std::function<void()>> jobs;
    std::unique_ptr<TypingSoundService> service;

    // The locator must point at the temporary folder before a service is made. The pack folder
    // exists but is empty until addPacks.
    TypingSound()
    {
        QDir().mkpath(packs);
        ResourceLocator::shared().setRootOverride(temp.path());
    }
    // The service ends while the override is still in place, and the override is then removed
    // because the locator is shared with other tests.
    ~TypingSound() override
    {
        service.reset();
        ResourceLocator::shared().clearRootOverride();
    }

    // Written levels are heard as they are: the gain is known to be 1.
    void addPacks(std::initializer_list<test::LevelPack> list)
    {
        for (const test::LevelPack& pack : list) {
            test::writeLevelPack(packs, pack);
            cache.store(pack.id, 1.0f);
        }
    }
    // The last argument is how the service starts background work. Here it only stores the job, so
    // nothing is found or loaded until settle() or the test itself runs it.
    TypingSoundService& make()
    {
        service = std::make_unique<TypingSoundService>(
            TypingSoundServices{&defaults, &scheduler, engine, &random, &cache,
                                [this](std::function<void()> job) { jobs.push_back(std::move(job)); }});
        return *service;
    }
    // Runs the held background jobs, and those their results start, and
    // delivers every result.
    void settle()
    {
        do {
            // The batch is moved out of the member first, because a job may add another and
            // growing the list would invalidate the iteration.
            for (auto& job : std::exchange(jobs, {}))
                job();
            // A delivered result can ask for more work, as the found pack list leads to loading
            // the chosen pack, so the loop goes on until no job is left.
            QCoreApplication::sendPostedEvents();
        } while (!jobs.empty());
    }
    // A service with its pack list found and the chosen pack loaded.
    TypingSoundService& started()
    {
        make();
        settle();
        return *service;
    }
    // Time passes as on a device: the scheduler and the mixer block by block.
    void runFor(double seconds)
    {
        constexpr double blockSeconds = kBlock / AudioMixer::kSampleRate;
        // Works in whole blocks, so it can run up to one block past the time asked for.
        for (double elapsed = 0; elapsed < seconds; elapsed += blockSeconds) {
            scheduler.advance(blockSeconds);
            test::renderFrames(mixer, kBlock);
        }
    }
    // The level the next block plays at its first frame, volume taken out.
    float heard()
    {
        const auto out = test::renderFrames(mixer, kBlock);
        // A sound of 0.4 at volume 0.3 renders as 0.12, and dividing gives about 0.4. Rounding to
        // two decimals removes the float error, so results can be compared with literals exactly;
        // it also means that pack levels may not use a third decimal. The volume must not be 0.
        return std::round(out[0] / service->volume() * 100) / 100;
    }
    // Each step presses ('d') or releases ('u') a key and renders a block.
    std::vector<float> play(std::initializer_list<std::pair<char, quint16>> steps)
    {
        // The rendered block is longer than the 200 frames of a default test sound, so one step's
        // sound has ended before the next is measured.
        std::vector<float> levels;
        for (const auto& [direction, key] : steps) {
            if (direction == 'd')
                service->playKeyDown(key);
            else
                service->playKeyUp(key);
            levels.push_back(heard());
        }
        return levels;
    }
    // Reads the named profile, by default "default", whichever one is active.
    std::optional<QVariant> stored(const SettingKey& key, const QString& profile = QStringLiteral("default"))
    {
        return defaults.object(*Setting::storedKey(key, profile));
    }
    bool anyNodePlaying() const
    {
        for (const auto& node : service->playerNodes()) {
            if (node->isPlaying())
                return true;
        }
        return false;
    }
};

}  // namespace

TEST_F(TypingSound, StartsFromTheStoredSettingsOrTheirDefaults)
{
    struct Case {
        const char* what;
        std::vector<test::LevelPack> packs;
        // Empty means not stored, here as well as in the fields for after creation.
        std::optional<QVariant> enabled, volume, packId;  // stored before creation
        bool isEnabled;
        float volumeAfter;
        QString selected;
        std::optional<QVariant> enabledAfter, volumeStored;
    };
    // The order by name is case-sensitive: "Zeta" comes before "alpha" because capital letters
    // sort before small ones, so zeta is chosen.
    const test::LevelPack zeta{.id = "zeta", .name = "Zeta", .down = {0.1f}};
    const test::LevelPack alpha{.id = "alpha", .name = "alpha", .down = {0.2f}};
    // A stored volume of 0 is read as the default 0.3, yet the stored 0 is left alone. A stored
    // 0.6 passes through a float and is written back, hence double(0.6f), which differs slightly
    // from 0.6.
    const Case cases[] = {
        {"nothing stored", {kCream, kOther}, {}, {}, {}, true, 0.3f, "nk-cream", {}, {}},
        {"no default pack: the first by name", {zeta, alpha}, {}, {}, {}, true, 0.3f, "zeta", {}, {}},
        {"stored values",
         {kCream, kOther},
         QVariant(false),
         QVariant(0.6),
         QVariant("other"),
         false,
         0.6f,
         "other",
         QVariant(false),
         QVariant(double(0.6f))},
        {"a stored 0 volume and a pack that is gone",
         {kCream, kOther},
         {},
         QVariant(0.0),
         QVariant("gone"),
         true,
         0.3f,
         "nk-cream",
         {},
         QVariant(0.0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Packs and settings of the previous case are removed, since the cases share one fixture.
        QDir(packs).removeRecursively();
        for (const auto& pack : c.packs)
            addPacks({pack});
        for (const SettingKey& key : {Setting::soundEnabled.key, Setting::soundVolume.key, Setting::soundPackId.key})
            defaults.remove(*Setting::storedKey(key, "default"));
        const std::pair<SettingKey, std::optional<QVariant>> given[] = {{Setting::soundEnabled.key, c.enabled},
                                                                        {Setting::soundVolume.key, c.volume},
                                                                        {Setting::soundPackId.key, c.packId}};
        for (const auto& [key, value] : given) {
            if (value)
                defaults.set(Setting::storedKey(key, defaults), *value);
        }

        make();
        EXPECT_TRUE(service->availablePacks().isEmpty()) << "found in the background";
        EXPECT_EQ(service->selectedPackId(), QString());
        // The jobs have not run, so there is no list and no loaded sound, and a press at this
        // point must simply be silent.
        service->playKeyDown(kLetter);
        EXPECT_EQ(heard(), 0.0f);

        settle();
        EXPECT_EQ(service->isEnabled(), c.isEnabled);
        EXPECT_FLOAT_EQ(service->volume(), c.volumeAfter);
        EXPECT_FLOAT_EQ(engine->outputVolume(), c.volumeAfter);
        EXPECT_EQ(service->selectedPackId(), c.selected);
        // Unlike the other two settings, the pack is written back in all four cases, even over an
        // id that no longer exists.
        EXPECT_EQ(stored(Setting::soundPackId.key), QVariant(c.selected));
        EXPECT_EQ(stored(Setting::soundEnabled.key), c.enabledAfter);
        EXPECT_EQ(stored(Setting::soundVolume.key), c.volumeStored);
    }
}

TEST_F(TypingSound, ProfileSwitchAssignsOnlyWhatDiffers)
{
    addPacks({kCream, kOther});
    started();
    defaults.setString(QStringLiteral("activeProfileId"), QStringLiteral("p2"));
    // Written straight to the defaults of p2, so the service learns of them only through the
    // reload below.
    Setting::set(Setting::soundEnabled, false, defaults, QStringLiteral("p2"));
    Setting::set(Setting::soundVolume, 0.0, defaults, QStringLiteral("p2"));
    Setting::set(Setting::soundPackId, QStringLiteral("gone"), defaults, QStringLiteral("p2"));
    QSignalSpy enabledChanged(service.get(), &TypingSoundService::isEnabledChanged);
    QSignalSpy volumeChanged(service.get(), &TypingSoundService::volumeChanged);

    service->reloadForActiveProfile();
    settle();
    EXPECT_FALSE(service->isEnabled());
    EXPECT_EQ(enabledChanged.count(), 1);
    // The stored 0 is read as 0.3, the volume already in force, so there is neither a signal nor a
    // store.
    EXPECT_FLOAT_EQ(service->volume(), 0.3f);
    EXPECT_EQ(volumeChanged.count(), 0);
    EXPECT_EQ(stored(Setting::soundVolume.key, "p2"), QVariant(0.0)) << "an equal value is not assigned, so not stored";
    EXPECT_EQ(service->selectedPackId(), QStringLiteral("nk-cream")) << "an unlisted pack keeps the current one";
    EXPECT_EQ(stored(Setting::soundPackId.key, "p2"), QVariant("gone"));

    // Clicks have to be on again for the last check, as a disabled service plays nothing.
    Setting::set(Setting::soundEnabled, true, defaults, QStringLiteral("p2"));
    Setting::set(Setting::soundPackId, QStringLiteral("other"), defaults, QStringLiteral("p2"));
    service->reloadForActiveProfile();
    settle();
    EXPECT_EQ(service->selectedPackId(), QStringLiteral("other"));
    EXPECT_EQ(play({{'d', kLetter}}), std::vector<float>{0.7f});
}

TEST_F(TypingSound, KeysPickTheirOwnSoundOrTheGenericOnesInTurn)
{
    const test::LevelPack single{.id = "one", .name = "One", .down = {0.1f}, .up = std::vector{0.05f}};
    // Listed under its id, but its sounds are sought in the folder of that id.
    const test::LevelPack moved{
        .id = "moved", .name = "Moved", .down = {0.9f}, .space = 0.9f, .folderName = "elsewhere"};
    addPacks({kCream, kPlain, kSpecialsOnly, single, moved});
    started();
    struct Case {
        const char* pack;
        std::initializer_list<std::pair<char, quint16>> steps;
        std::vector<float> heard;
    };
    // Special keys with their own sound do not move the counter, and neither do those that fall
    // back to the generic sounds: in "plain", return, delete and space give the first level, 0.1,
    // and the next letter gives the second, 0.2. Generic releases do not take turns, so 0.05 is
    // heard again and 0.15 never. A release of space has its own sound in nk-cream, 0.25.
    const Case cases[] = {
        // The counter rises before it picks: second, third, first, second.
        {"nk-cream",
         {{'d', kLetter},
          {'d', kLetter},
          {'d', 12},
          {'d', kLetter},
          {'d', kReturn},
          {'d', kDelete},
          {'d', kSpace},
          {'u', kLetter},
          {'u', kLetter},
          {'u', kSpace},
          {'u', kReturn}},
         {0.2f, 0.3f, 0.1f, 0.2f, 0.5f, 0.6f, 0.4f, 0.05f, 0.05f, 0.25f, 0.05f}},
        {"plain",
         {{'d', kReturn}, {'d', kDelete}, {'d', kSpace}, {'d', kLetter}, {'u', kLetter}, {'u', kSpace}},
         {0.1f, 0.1f, 0.1f, 0.2f, 0.0f, 0.0f}},
        {"specials",
         {{'d', kLetter}, {'d', kReturn}, {'d', kSpace}, {'d', kDelete}, {'u', kSpace}},
         {0.0f, 0.5f, 0.4f, 0.0f, 0.0f}},
        {"one", {{'d', kLetter}, {'d', kLetter}, {'u', kLetter}}, {0.1f, 0.1f, 0.05f}},
        {"moved", {{'d', kLetter}, {'d', kSpace}}, {0.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pack);
        // Loading a pack starts the counter afresh. Four letters in nk-cream would otherwise make
        // the first letter in "plain" the third sound, 0.3, and not the expected 0.2.
        service->selectPack(QString::fromLatin1(c.pack));
        settle();
        EXPECT_EQ(play(c.steps), c.heard);
    }
    // The sounds stay loaded, but presses and releases are both silent while clicks are off.
    service->setEnabled(false);
    EXPECT_EQ(play({{'d', kLetter}, {'u', kLetter}}), (std::vector<float>{0.0f, 0.0f}));
}

TEST_F(TypingSound, ASoundStartsAtTheFirstFrameOfTheNextBlock)
{
    addPacks({kCream});
    started();
    // Lets a block pass first, so the press falls between two blocks of an engine already running.
    test::renderFrames(mixer, kBlock);
    service->playKeyDown(kSpace);
    const auto left = test::leftChannel(test::renderFrames(mixer, kBlock));
    EXPECT_NEAR(left[0], 0.4f * 0.3f, 1e-3);
    // The sound is 200 frames long: frame 199 is its last, and frame 200 must be silent. The level
    // is 0.4 at the default volume 0.3, so 0.12.
    EXPECT_NEAR(left[199], 0.4f * 0.3f, 1e-3);
    EXPECT_EQ(left[200], 0.0f);
}

TEST_F(TypingSound, TheNinthSoundCutsOffTheFirst)
{
    // At 1000 frames the sounds outlast one block but not two, so they overlap across the next
    // render. The figures below rely on a block of more than 500 and fewer than 1000 frames.
    const test::LevelPack longSounds{
        .id = "nk-cream", .name = "Long", .down = {0.1f}, .up = std::vector{0.1f}, .frames = 1000};
    addPacks({longSounds});
    started();
    // Full volume makes the output the plain sum of the levels.
    service->setVolume(1.0f);
    for (int i = 0; i < 4; ++i) {
        service->playKeyDown(kLetter);
        service->playKeyUp(kLetter);
    }
    EXPECT_NEAR(test::renderFrames(mixer, kBlock)[0], 0.8f, 1e-3) << "eight sounds at once";
    // The eight players are used in turn, so the ninth sound takes over the first player and the
    // index moves on to 1. Seven old sounds and the new one again add up to 8 × 0.1 = 0.8.
    service->playKeyDown(kLetter);
    EXPECT_EQ(service->currentPlayerIndex(), 1);
    const auto left = test::leftChannel(test::renderFrames(mixer, kBlock));
    EXPECT_NEAR(left[0], 0.8f, 1e-3) << "not nine";
    EXPECT_NEAR(left[500], 0.1f, 1e-3) << "the ninth goes on after the other seven ended";
}

TEST_F(TypingSound, OnlyTheLatestLoadIsApplied)
{
    addPacks({kCream, kOther, kSingle});
    started();
    service->selectPack(QStringLiteral("other"));
    service->selectPack(QStringLiteral("single"));
    ASSERT_EQ(jobs.size(), 2u);
    // The later load finishes first; the earlier one arrives stale.
    jobs[1]();
    jobs[0]();
    jobs.clear();
    // Results arrive in the order the jobs ran, so the stale "other" comes last and would win if
    // it were not dropped: 0.7 would be heard and not 0.35.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(play({{'d', kLetter}}), std::vector<float>{0.35f});

    // A result that comes back after the service is gone is dropped.
    service->selectPack(QStringLiteral("other"));
    service.reset();
    // The job still runs and delivers its result, with no service left to receive it. The test
    // passes by getting through this.
    settle();
}

// An id that is not valid changes nothing, while a valid one that is not in the list becomes the
// stored choice although there are no sounds to load for it.
TEST_F(TypingSound, SelectingRejectsInvalidIdentifiersAndStoresUnlistedOnes)
{
    addPacks({kCream});
    started();
    test::LogCapture log;
    service->selectPack(QStringLiteral("../evil"));
    EXPECT_TRUE(log.contains(QStringLiteral("com.tavlo.TypingSoundService"),
                             QStringLiteral("Rejected invalid pack ID: ../evil")));
    EXPECT_EQ(service->selectedPackId(), QStringLiteral("nk-cream"));
    EXPECT_EQ(stored(Setting::soundPackId.key), QVariant("nk-cream"));

    service->selectPack(QStringLiteral("unlisted"));
    EXPECT_TRUE(jobs.empty()) << "nothing to load";
    EXPECT_EQ(service->selectedPackId(), QStringLiteral("unlisted"));
    EXPECT_EQ(stored(Setting::soundPackId.key), QVariant("unlisted"));
    EXPECT_EQ(play({{'d', kSpace}}), std::vector<float>{0.4f}) << "the previous sounds go on";
}

TEST_F(TypingSound, PreviewTurnsClicksOnForTheDemonstrationOnly)
{
    addPacks({kCream, kOther});
    // Clicks start out off, so that switching them on for the demonstration and off again can both
    // be observed.
    Setting::set(Setting::soundEnabled, false, defaults);
    started();
    // Compared at the end to show that the chosen pack's own sounds are put back.
    const DecodedBuffers before = service->currentBuffers();
    QSignalSpy enabledChanged(service.get(), &TypingSoundService::isEnabledChanged);

    service->previewPack(QStringLiteral("other"));
    EXPECT_EQ(service->previewingPackId(), QStringLiteral("other"));
    settle();
    EXPECT_TRUE(service->isEnabled());
    EXPECT_EQ(enabledChanged.count(), 1);
    EXPECT_EQ(stored(Setting::soundEnabled.key), QVariant(false)) << "a quit now must leave clicks off";
    EXPECT_NEAR(heard(), 0.7f, 1e-3) << "the first press plays at once";

    // Sixteen presses, 250 ms, three Deletes: 2.055 s with the shortest draws.
    scheduler.advance(2.05);
    EXPECT_EQ(service->previewingPackId(), QStringLiteral("other"));
    // Goes from 2.05 s to 2.06 s, across the expected end at 2.055 s, which pins the length to
    // within 10 ms.
    scheduler.advance(0.01);
    EXPECT_EQ(service->previewingPackId(), std::nullopt);
    EXPECT_FALSE(service->isEnabled());
    EXPECT_EQ(stored(Setting::soundEnabled.key), QVariant(false));
    EXPECT_EQ(service->currentBuffers(), before);
    // 38 sounds on eight players used in turn leave the index at 38 - 4 × 8 = 6.
    EXPECT_EQ(service->currentPlayerIndex(), 38 % 8) << "19 presses and 19 releases";
    ASSERT_EQ(random.draws.size(), 38);
    for (int i = 0; i < 19; ++i) {
        SCOPED_TRACE(i);
        // Draws come in pairs, one pair for a key: entries 0 and 1 for the first, 36 and 37 for
        // the last. The second range is narrower from the seventeenth key on, which is where the
        // three Deletes begin.
        EXPECT_EQ(random.draws[2 * i], (QPair<qint64, qint64>{0, 20'000'000}));
        EXPECT_EQ(random.draws[2 * i + 1], (QPair<qint64, qint64>{0, i < 16 ? 90'000'000 : 50'000'000}));
    }
    // A step left behind would still act on the service after the preview is over.
    EXPECT_EQ(scheduler.pendingCount(), 0u);
}

TEST_F(TypingSound, ARowOfPreviewsRestoresWhatCameBeforeTheFirst)
{
    addPacks({kCream, kOther, kSingle});
    Setting::set(Setting::soundEnabled, false, defaults);
    started();
    const DecodedBuffers before = service->currentBuffers();

    service->previewPack(QStringLiteral("other"));
    settle();
    runFor(0.5);
    // The first preview has switched clicks on and is still running. The second must not take that
    // state as the one to restore, or clicks would stay on afterwards.
    service->previewPack(QStringLiteral("single"));
    EXPECT_EQ(service->previewingPackId(), QStringLiteral("single"));
    settle();
    EXPECT_NEAR(heard(), 0.35f, 1e-3);
    // Longer than the demonstration, which lasts about two seconds with the lowest draws.
    runFor(3);
    EXPECT_EQ(service->previewingPackId(), std::nullopt);
    EXPECT_EQ(service->currentBuffers(), before);
    EXPECT_FALSE(service->isEnabled());
    EXPECT_EQ(stored(Setting::soundEnabled.key), QVariant(false));

    // A request that ends silently still ends the demonstration it cut short.
    service->previewPack(QStringLiteral("other"));
    settle();
    // There is nothing to load for this id, so the running preview has to end within the call
    // itself, and the checks follow without settling.
    service->previewPack(QStringLiteral("unlisted"));
    EXPECT_EQ(service->previewingPackId(), std::nullopt);
    EXPECT_EQ(service->currentBuffers(), before);
    EXPECT_EQ(scheduler.pendingCount(), 0u);
}

TEST_F(TypingSound, PreviewOfTheChosenPackKeepsItsSounds)
{
    addPacks({kCream, kOther});
    started();
    // What the pack list does on a click.
    service->selectPack(QStringLiteral("other"));
    // Asked for before the load of the selection has finished. The preview must not make that load
    // count as stale, or the old sounds of nk-cream would come back when it ends.
    service->previewPack(QStringLiteral("other"));
    settle();
    scheduler.advance(3);
    EXPECT_EQ(service->previewingPackId(), std::nullopt);
    // The preview is already over, so this call must not restore anything a second time.
    service->stopPreview();
    // This pack has no space sound, so its generic 0.7 is heard. A level of 0.4 would mean that
    // nk-cream was back.
    EXPECT_EQ(play({{'d', kSpace}}), std::vector<float>{0.7f});
}

TEST_F(TypingSound, StoppingAPreviewCutsEverySoundAndDropsItsLateResult)
{
    addPacks({kCream, kOther});
    started();
    const DecodedBuffers before = service->currentBuffers();
    // An ordinary key sound is playing as well, and stopping the preview is expected to cut it
    // too.
    service->playKeyDown(kLetter);
    service->previewPack(QStringLiteral("other"));
    service->stopPreview();
    EXPECT_FALSE(anyNodePlaying());
    EXPECT_EQ(service->previewingPackId(), std::nullopt);
    // The load asked for by the preview completes only now, and its result must not replace the
    // sounds.
    settle();
    EXPECT_EQ(service->currentBuffers(), before);
    EXPECT_TRUE(service->isEnabled());

    // Selecting ends a preview too.
    service->previewPack(QStringLiteral("other"));
    settle();
    service->selectPack(QStringLiteral("nk-cream"));
    EXPECT_EQ(service->previewingPackId(), std::nullopt);
    EXPECT_EQ(service->currentBuffers(), before);
    EXPECT_EQ(scheduler.pendingCount(), 0u);
}

// An empty pack folder and a missing one must behave alike. The second pass removes the folder and
// makes a new service.
TEST_F(TypingSound, WithoutPacksEveryKeyIsSilent)
{
    for (bool folderExists : {true, false}) {
        SCOPED_TRACE(folderExists);
        if (!folderExists)
            QDir(packs).removeRecursively();
        started();
        EXPECT_TRUE(service->availablePacks().isEmpty());
        EXPECT_TRUE(service->groupedPacks().isEmpty());
        EXPECT_EQ(service->selectedPackId(), QString());
        EXPECT_FALSE(stored(Setting::soundPackId.key));
        EXPECT_EQ(play({{'d', kLetter}, {'d', kSpace}, {'u', kLetter}}), (std::vector<float>{0, 0, 0}));
        service->previewPack(QStringLiteral("nk-cream"));
        EXPECT_EQ(service->previewingPackId(), std::nullopt);
    }
}

TEST_F(TypingSound, AnOutputChangeRebuildsTheGraph)
{
    addPacks({kCream});
    started();
    // Moves the player index to 3, so the return to 0 after the change can be seen.
    play({{'d', kLetter}, {'d', kLetter}, {'d', kLetter}});
    // Differs from the service's own 0.3, so the check below shows that the service sets its
    // volume again on the new graph.
    engine->setOutputVolume(0.9f);
    device.calls.clear();

    mixer.outputConfigurationChanged();
    EXPECT_FALSE(anyNodePlaying());
    EXPECT_EQ(service->currentPlayerIndex(), 0);
    EXPECT_FLOAT_EQ(engine->outputVolume(), 0.3f);
    EXPECT_TRUE(engine->isRunning());
    EXPECT_EQ(device.calls, (QStringList{"close", "start"}));
    service->playKeyDown(kSpace);
    EXPECT_TRUE(service->playerNodes()[0]->isPlaying());
}

TEST_F(TypingSound, AFailedStartQueuesNothingAndIsRetriedWhenAnOutputAppears)
{
    addPacks({kCream});
    // Set before the service exists, so its first attempt to start the engine fails.
    device.failOpen = true;
    test::LogCapture log;
    started();
    EXPECT_TRUE(log.contains(QStringLiteral("com.tavlo.TypingSoundService"),
                             QStringLiteral("Engine start failed: No output device")));
    EXPECT_FALSE(engine->isRunning());
    // Sounds given to players while the engine is down could all burst out once it starts, so
    // these presses must not reach a player.
    service->playKeyDown(kSpace);
    service->playKeyUp(kSpace);
    EXPECT_FALSE(anyNodePlaying());

    device.failOpen = false;
    // Unlike the timer service, which leaves a stopped engine stopped on this signal, this one
    // tries to start it again.
    mixer.outputConfigurationChanged();
    ASSERT_TRUE(engine->isRunning());
    EXPECT_EQ(heard(), 0.0f) << "nothing queued bursts out";
    EXPECT_EQ(play({{'d', kSpace}}), std::vector<float>{0.4f});
}
