/*
 * Takes a key-sound pack from its folder to buffers in the mix format. discoverPacks reads the
 * description in each sub-folder through loadPackConfig. For one such description, decodePack
 * lists the file names by slot, loads each with loadSound, levels them together and converts them.
 * Levelling sits between decoding and conversion because it needs the float samples of the whole
 * pack at once. Failures travel as empty values, so an unreadable sound costs its own slot and an
 * unreadable description its own pack.
 */
#include "sound/SoundPacks.h"

#include "model/BundleCrypto.h"
#include "platform/Files.h"
#include "platform/ResourceLocator.h"
#include "settings/LocalizedText.h"
#include "sound/SoundPackGainCache.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cmath>

TAVLO_LOGGING_CATEGORY(lcTypingSoundService, "com.tavlo.TypingSoundService")

namespace tavlo {
namespace {

const QString kSealedExtension = QStringLiteral("tvl");

// Pack identifiers and sound names are refused alike.
bool hasForbiddenParts(const QString& text)
{
    // Two dots in a row are refused wherever they stand, so "a..b" fails as well as "../a".
    return text.contains(QLatin1Char('/')) || text.contains(QLatin1Char('\\')) || text.contains(QLatin1String(".."))
           || text.contains(QChar(u'\0'));
}

// The path with its links resolved. A missing file has no canonical path,
// and the sealed candidate of a sound usually does not exist: its folder is
// resolved and its name appended.
QString resolvedPath(const QString& path)
{
    if (path.startsWith(QLatin1Char(':')))
        return QDir::cleanPath(path);
    const QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    const QString canonical = QFileInfo(clean).canonicalFilePath();
    if (!canonical.isEmpty())
        return canonical;
    // Climbs until a folder exists: with "/packs/p" present and "x.tvl" missing in it, the result
    // is the canonical form of "/packs/p" followed by "/x.tvl".
    const qsizetype slash = clean.lastIndexOf(QLatin1Char('/'));
    // Ends the climb: for "/x" the slash is at 0 and nothing but the root is left to resolve.
    if (slash <= 0)
        return clean;
    return resolvedPath(clean.left(slash)) + clean.mid(slash);
}

// "a.b.wav" → "a.b.tvl", "click" → "click.tvl"; a leading dot starts no
// extension.
QString sealedName(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString base = dot > 0 ? name.left(dot) : name;
    return base + QLatin1Char('.') + kSealedExtension;
}

// The plain bytes of a sealed file, or none.
std::optional<QByteArray> openSealed(const QString& path)
{
    const auto sealed = Files::readCapped(path, ResourceLocator::kMaxResourceBytes);
    if (!sealed)
        return std::nullopt;
    // Takes the reason for a failure, which is dropped here: callers learn just that the file gave
    // no bytes.
    QString error;
    return BundleCrypto::openResource(path, *sealed, &error);
}

std::optional<QByteArray> readPlain(const QString& path)
{
    // Not const, so that the bytes can be moved out below instead of copied.
    auto bytes = Files::readCapped(path, ResourceLocator::kMaxResourceBytes);
    if (!bytes)
        return std::nullopt;
    return std::move(bytes).bytes;
}

void scale(PackSounds<DecodedAudio>& sounds, float gain)
{
    sounds.forEach([gain](DecodedAudio& audio) {
        for (float& sample : audio.samples)
            sample *= gain;
    });
}

struct GroupEntry {
    LocalizedKey label;
    QStringList ids;  // empty: every identifier no other group has
};

const GroupEntry& linearGroup()
{
    // The empty list is not searched: groupPacks puts into this group whatever the other two do
    // not claim.
    static const GroupEntry group{LocalizedKey{"sound.group.linear", "LINEAR"}, {}};
    return group;
}

const GroupEntry& tactileGroup()
{
    static const GroupEntry group{LocalizedKey{"sound.group.tactile", "TACTILE"},
                                  {QStringLiteral("banana-split-lubed"), QStringLiteral("cherry-mx-brown"),
                                   QStringLiteral("eg-crystal-purple"), QStringLiteral("eg-oreo"),
                                   QStringLiteral("holy-panda"), QStringLiteral("mxbrown-travel"),
                                   QStringLiteral("penumbra"), QStringLiteral("topre")}};
    return group;
}

const GroupEntry& clickyGroup()
{
    static const GroupEntry group{LocalizedKey{"sound.group.clicky", "CLICKY"},
                                  {QStringLiteral("buckling-spring"), QStringLiteral("cherry-mx-blue"),
                                   QStringLiteral("cherrymx-blue-abs"), QStringLiteral("cherrymx-blue-pbt"),
                                   QStringLiteral("kailh-box-white"), QStringLiteral("model-f-xt")}};
    return group;
}

}  // namespace

PackSounds<QString> soundNames(const SoundPackConfig& config)
{
    PackSounds<QString> names;
    // The string and array forms of "generic" become alike here, since names() gives a single name
    // as a list of one.
    const QStringList& down = config.keyDown.generic.names();
    names.downGeneric.assign(down.begin(), down.end());
    names.downSpace = config.keyDown.space;
    names.downEnter = config.keyDown.enter;
    names.downBackspace = config.keyDown.backspace;
    if (config.keyUp) {
        const QStringList& up = config.keyUp->generic.names();
        names.upGeneric.assign(up.begin(), up.end());
        names.upSpace = config.keyUp->space;
        names.upEnter = config.keyUp->enter;
        names.upBackspace = config.keyUp->backspace;
    }
    return names;
}

bool isValidPackId(const QString& id)
{
    return !hasForbiddenParts(id);
}

bool isInside(const QString& candidate, const QString& base)
{
    // Empty parts drop the root's "/" and a trailing one alike.
    const QStringList inner = resolvedPath(candidate).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // Comparing whole components keeps "/packs/ab" from counting as inside "/packs/a", which a
    // comparison of the text as a prefix would allow.
    const QStringList outer = resolvedPath(base).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // The size test has to come first, because std::equal reads as many parts from inner as outer
    // has.
    return inner.size() >= outer.size() && std::equal(outer.begin(), outer.end(), inner.begin());
}

QString soundPacksFolder()
{
    return ResourceLocator::shared().folder(QStringLiteral("SoundPacks"));
}

QList<SoundPackConfig> discoverPacks(const QString& packsFolder)
{
    if (!QFileInfo(packsFolder).isDir())
        return {};
    // Without QDir::Hidden, hidden entries are skipped.
    const QFileInfoList entries = QDir(packsFolder).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot);
    QStringList folders;
    for (const QFileInfo& entry : entries) {
        // A link to a folder elsewhere is listed as a directory too, but it resolves outside
        // packsFolder and is skipped.
        if (entry.isDir() && isInside(entry.filePath(), packsFolder))
            folders << entry.filePath();
    }
    // A handful of small files, read in turn: this runs as a job on the
    // shared pool, which it must not wait on.
    QList<SoundPackConfig> packs;
    for (const QString& folder : folders) {
        if (auto config = loadPackConfig(folder))
            packs.append(std::move(*config));
    }
    // QString's own comparison goes by UTF-16 units, which differs beyond U+FFFF: U+1F600 begins
    // with the unit D83D and would sort before U+FF01, while by code point it comes after it.
    std::sort(packs.begin(), packs.end(),
              [](const SoundPackConfig& a, const SoundPackConfig& b) { return a.name.toUcs4() < b.name.toUcs4(); });
    return packs;
}

std::optional<SoundPackConfig> loadPackConfig(const QString& packFolder)
{
    const QString sealedPath = packFolder + QStringLiteral("/pack.tvl");
    const auto bytes =
        QFileInfo::exists(sealedPath) ? openSealed(sealedPath) : readPlain(packFolder + QStringLiteral("/pack.json"));
    return bytes ? SoundPackConfig::decode(*bytes) : std::nullopt;
}

std::optional<DecodedAudio> decodeAudioFile(const QByteArray& bytes)
{
    auto decoded = AudioDecoder::decode(bytes, kMaxSoundFrames);
    if (!decoded)
        return std::nullopt;
    return std::move(*decoded.value);
}

std::optional<DecodedAudio> loadSound(const QString& name, const QString& packFolder)
{
    if (hasForbiddenParts(name))
        return std::nullopt;
    const QString plainPath = packFolder + QLatin1Char('/') + name;
    const QString sealedPath = packFolder + QLatin1Char('/') + sealedName(name);
    // Both candidates are checked before either is opened, because a link under either name could
    // lead out of the pack folder.
    if (!isInside(plainPath, packFolder) || !isInside(sealedPath, packFolder))
        return std::nullopt;
    const auto bytes = QFileInfo::exists(sealedPath) ? openSealed(sealedPath) : readPlain(plainPath);
    return bytes ? decodeAudioFile(*bytes) : std::nullopt;
}

void normalizeGain(PackSounds<DecodedAudio>& sounds, const QString& packId, SoundPackGainCache& cache)
{
    // The sounds must come in unscaled. A second call on the same sounds would find the gain
    // stored by the first and multiply by it again.
    if (const auto cached = cache.gain(packId)) {
        scale(sounds, *cached);
        return;
    }
    bool any = false;
    float peak = 0;
    sounds.forEach([&](DecodedAudio& audio) {
        any = true;
        for (float sample : audio.samples)
            peak = std::max(peak, std::abs(sample));
    });
    // Returning before the store keeps a pack whose files all failed to load from tying a gain to
    // its identifier, and the threshold keeps the division below away from a peak of zero.
    if (!any || !(peak > 0.001f))
        return;
    // One gain serves press and release sounds alike, so their balance stays: with a peak of 0.4
    // the gain is 2, and a release sound peaking at 0.1 comes out at 0.2.
    const float gain = 0.8f / peak;
    cache.store(packId, gain);
    qCDebug(lcTypingSoundService, "Computed gain for '%s': %f (peak: %f)", qUtf8Printable(packId),
            static_cast<double>(gain), static_cast<double>(peak));
    scale(sounds, gain);
}

DecodedBuffers decodePack(const SoundPackConfig& config, const QString& packFolder, SoundPackGainCache& cache)
{
    // A name that does not load is left out of its list, so positions can shift: of three generic
    // names with the second unreadable, two sounds remain and the third name's sound is at index
    // 1.
    auto audio = soundNames(config).map<DecodedAudio>([&](const QString& name) { return loadSound(name, packFolder); });
    normalizeGain(audio, config.id, cache);
    // The return type is spelled out because nullopt and the moved pointer would otherwise deduce
    // two different types.
    return audio.map<AudioBufferPtr>([](const DecodedAudio& sound) -> std::optional<AudioBufferPtr> {
        auto converted = AudioDecoder::toMixFormat(sound);
        if (!converted)
            return std::nullopt;
        return std::move(*converted.value);
    });
}

QList<SoundPackGroup> groupPacks(const QList<SoundPackConfig>& packs)
{
    QList<SoundPackConfig> linear, tactile, clicky;
    for (const SoundPackConfig& pack : packs) {
        // The lists of identifiers share no entry, so the order of these tests does not affect the
        // result. An identifier in neither list, such as that of a newly added pack, lands in the
        // linear group.
        if (clickyGroup().ids.contains(pack.id))
            clicky.append(pack);
        else if (tactileGroup().ids.contains(pack.id))
            tactile.append(pack);
        else
            linear.append(pack);
    }
    QList<SoundPackGroup> groups;
    // Moves the members out of the list it is given, so each list can be added just once.
    const auto add = [&](const GroupEntry& entry, QList<SoundPackConfig>& members) {
        if (!members.isEmpty())
            groups.append({entry.label.text(), std::move(members)});
    };
    add(linearGroup(), linear);
    add(tactileGroup(), tactile);
    add(clickyGroup(), clicky);
    return groups;
}

}  // namespace tavlo
