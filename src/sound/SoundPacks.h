#pragma once

#include "platform/Log.h"
#include "platform/audio/AudioBuffer.h"
#include "platform/audio/AudioDecoder.h"
#include "sound/SoundPackConfig.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>
#include <vector>

// The packs that come with the app: finding them, reading their
// descriptions, loading and levelling their sounds, and grouping them for
// the pack list. Everything here runs off the GUI thread except the
// grouping; the gain cache is the only shared state.
TAVLO_DECLARE_LOGGING_CATEGORY(lcTypingSoundService)

namespace tavlo {

class SoundPackGainCache;

// A pack's sounds by slot: the press and release lists for keys without a
// sound of their own, and the own sounds of Space, Return and Delete.
// `Sound` is a file name in a description, the decoded samples while a pack
// loads, and a ready buffer in the mix format afterwards.
template <typename Sound>
struct PackSounds {
    std::vector<Sound> downGeneric;
    std::optional<Sound> downSpace;
    std::optional<Sound> downEnter;
    std::optional<Sound> downBackspace;
    std::vector<Sound> upGeneric;
    std::optional<Sound> upSpace;
    std::optional<Sound> upEnter;
    std::optional<Sound> upBackspace;

    // Every sound: downGeneric, upGeneric, then the single sounds present.
    template <typename F>
    void forEach(F&& visit)
    {
        for (Sound& sound : downGeneric)
            visit(sound);
        for (Sound& sound : upGeneric)
            visit(sound);
        for (std::optional<Sound>* single :
             {&downSpace, &downEnter, &downBackspace, &upSpace, &upEnter, &upBackspace}) {
            if (*single)
                visit(**single);
        }
    }

    // `convert` (Sound → optional<To>) applied slot by slot; a sound it
    // gives none for is left out of its list or absent.
    template <typename To, typename F>
    PackSounds<To> map(F&& convert) const
    {
        PackSounds<To> out;
        const auto list = [&](const std::vector<Sound>& from, std::vector<To>& to) {
            for (const Sound& sound : from) {
                if (auto made = convert(sound))
                    to.push_back(std::move(*made));
            }
        };
        const auto single = [&](const std::optional<Sound>& from, std::optional<To>& to) {
            if (from)
                to = convert(*from);
        };
        list(downGeneric, out.downGeneric);
        single(downSpace, out.downSpace);
        single(downEnter, out.downEnter);
        single(downBackspace, out.downBackspace);
        list(upGeneric, out.upGeneric);
        single(upSpace, out.upSpace);
        single(upEnter, out.upEnter);
        single(upBackspace, out.upBackspace);
        return out;
    }

    friend bool operator==(const PackSounds&, const PackSounds&) = default;
};

// The sound file names of a description, by slot; without "keyUp" the
// release slots are empty.
PackSounds<QString> soundNames(const SoundPackConfig& config);

// One heading of the pack list: its label in the interface language and
// its packs in list order.
struct SoundPackGroup {
    QString name;
    QList<SoundPackConfig> packs;

    friend bool operator==(const SoundPackGroup&, const SoundPackGroup&) = default;
};

// A sound file may hold at most this many frames (20 s at 48 kHz).
inline constexpr qsizetype kMaxSoundFrames = 960'000;

// False when the identifier holds "/", "\", ".." or NUL; every other
// identifier, the empty one included, is valid.
bool isValidPackId(const QString& id);

// Whether `candidate` lies in `base` or is `base`, by path components after
// resolving symbolic links (a missing file is resolved through its
// folder). Paths in the compiled-in resources (":/…") hold no links and are
// only cleaned.
bool isInside(const QString& candidate, const QString& base);

// The "SoundPacks" resource folder (compiled in, or a test's override).
QString soundPacksFolder();

// The packs in `packsFolder`: its visible sub-folders inside it whose
// description reads, read in parallel, sorted by name in code-point order.
// Empty when the folder is missing or cannot be listed.
QList<SoundPackConfig> discoverPacks(const QString& packsFolder = soundPacksFolder());

// The description in `packFolder`: "pack.tvl" when it exists (sealed, and
// no fallback when it fails), else "pack.json". None on any failure.
std::optional<SoundPackConfig> loadPackConfig(const QString& packFolder);

// The decoded samples of a file of 1 to kMaxSoundFrames frames; none
// otherwise or when it cannot be read.
std::optional<DecodedAudio> decodeAudioFile(const QByteArray& bytes);

// The sound `name` of the pack in `packFolder`: the sealed file (the name's
// last extension replaced by ".tvl") when it exists, else the plain one.
// None for a name with "/", "\", ".." or NUL, a file that resolves outside
// the pack folder, or one that does not read, open or decode.
std::optional<DecodedAudio> loadSound(const QString& name, const QString& packFolder);

// Levels a pack so its loudest sample reaches 0.8: a gain cached for
// `packId` is applied as it is; otherwise the peak over every sample is
// measured and, above 0.001, 0.8 / peak is stored and applied. A pack that
// quiet is left as it is and measured again next time.
void normalizeGain(PackSounds<DecodedAudio>& sounds, const QString& packId, SoundPackGainCache& cache);

// The pack's sounds, loaded from `packFolder`, levelled and converted to
// the mix format. Never fails: what cannot be read is left out.
using DecodedBuffers = PackSounds<AudioBufferPtr>;
DecodedBuffers decodePack(const SoundPackConfig& config, const QString& packFolder, SoundPackGainCache& cache);

// LINEAR, TACTILE and CLICKY, in this order, each only when it has packs,
// with the packs in the order given; labels looked up anew.
QList<SoundPackGroup> groupPacks(const QList<SoundPackConfig>& packs);

}  // namespace tavlo
