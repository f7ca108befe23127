// The key-click packs: one per group of the pack list, each with four press
// variants, its own Space, Return and Delete presses, two release variants
// and its own Space release; mono, 16-bit, 48 kHz WAV, 30 to 150 ms each.
// Every pack is levelled as a whole to a peak of 0.8, so the app measures a
// gain of 1.0 for it.
#include "Synth.h"

#include "platform/audio/AudioEncoder.h"
#include "sound/SoundPackConfig.h"

#include <cmath>
#include <functional>
#include <numbers>

using namespace tavlo;

namespace soundgen {
namespace {

constexpr double kPackPeak = 0.8;
constexpr double kFadeOutSeconds = 0.010;

// What sets one sound of a pack apart from its siblings.
struct Variant {
    double pitch = 1;
    double level = 1;
    double decay = 1;   // scales every partial's decay
    double travel = 1;  // scales the time from the first contact to the bottom-out
};

using Voice = std::function<std::vector<Strike>(const Variant&)>;

struct Sound {
    QString file;
    double seconds;
    Voice voice;
    Variant variant;
};

struct Pack {
    QString id;
    QString name;
    std::vector<Sound> downGeneric;
    Sound downSpace, downEnter, downBackspace;
    std::vector<Sound> upGeneric;
    Sound upSpace;
};

std::vector<Mode> modes(std::initializer_list<Mode> list, const Variant& v)
{
    std::vector<Mode> scaled;
    for (const Mode& m : list)
        scaled.push_back({m.frequency * v.pitch, m.amplitude * v.level, m.decay * v.decay});
    return scaled;
}

// Linear: one soft, low bottom-out with a dull contact and no click.
std::vector<Strike> linearPress(const Variant& v)
{
    return {{0.0, 0.0018, modes({{190, 1.0, 0.018}, {410, 0.45, 0.012}, {930, 0.16, 0.006}, {1650, 0.05, 0.003}}, v),
             0.22 * v.level, 0.004, 0.1}};
}

std::vector<Strike> linearRelease(const Variant& v)
{
    return {{0.0, 0.0010, modes({{330, 0.5, 0.008}, {820, 0.22, 0.005}, {1900, 0.07, 0.002}}, v), 0.18 * v.level, 0.003,
             0.3}};
}

// Tactile: a small muted bump, then the bottom-out about 11 ms later.
std::vector<Strike> tactilePress(const Variant& v)
{
    return {{0.0, 0.0012, modes({{540, 0.22, 0.004}, {1250, 0.09, 0.002}}, v), 0.14 * v.level, 0.003, 0.2},
            {0.011 * v.travel, 0.0012, modes({{260, 0.9, 0.014}, {610, 0.4, 0.009}, {1400, 0.14, 0.004}}, v),
             0.28 * v.level, 0.003, 0.35}};
}

std::vector<Strike> tactileRelease(const Variant& v)
{
    return {{0.0, 0.0010, modes({{430, 0.45, 0.007}, {1080, 0.2, 0.004}}, v), 0.2 * v.level, 0.003, 0.4}};
}

// Clicky: a sharp, bright click, the bottom-out, and the spring ringing on.
std::vector<Strike> clickyPress(const Variant& v)
{
    return {
        {0.0, 0.0002, modes({{3900, 0.55, 0.0025}, {5600, 0.32, 0.0015}, {7300, 0.18, 0.001}}, v), 0.9 * v.level,
         0.0012, 0.95},
        {0.007 * v.travel, 0.0008, modes({{340, 0.55, 0.012}, {900, 0.28, 0.007}}, v), 0.25 * v.level, 0.003, 0.4},
        {0.0006, 0.0006, modes({{2150, 0.2, 0.035}, {3230, 0.11, 0.025}, {4870, 0.05, 0.018}}, v), 0.0, 0.001, 0.5}};
}

std::vector<Strike> clickyRelease(const Variant& v)
{
    return {{0.0, 0.0002, modes({{3300, 0.35, 0.002}, {4700, 0.18, 0.0012}}, v), 0.5 * v.level, 0.001, 0.9},
            {0.0004, 0.0006, modes({{2150, 0.14, 0.03}, {3230, 0.07, 0.02}}, v), 0.0, 0.001, 0.5}};
}

// Press and release durations of a group; Space rings a little longer.
struct Timing {
    double press;
    double space;
    double release;
};

Pack makePack(QString id, QString name, const Voice& press, const Voice& release, Timing t)
{
    const Variant generic[] = {
        {1.0, 1.0, 1.0, 1.0}, {1.04, 0.9, 0.95, 1.1}, {0.965, 1.06, 1.05, 0.9}, {1.02, 0.95, 1.0, 1.05}};
    Pack pack{std::move(id), std::move(name), {}, {}, {}, {}, {}, {}};
    for (int i = 0; i < 4; ++i)
        pack.downGeneric.push_back({QStringLiteral("down_%1.wav").arg(i + 1), t.press, press, generic[i]});
    pack.downSpace = {QStringLiteral("down_space.wav"), t.space, press, {0.78, 1.1, 1.4, 1.2}};
    pack.downEnter = {QStringLiteral("down_enter.wav"), t.press, press, {0.86, 1.08, 1.2, 1.1}};
    pack.downBackspace = {QStringLiteral("down_backspace.wav"), t.press, press, {0.92, 1.0, 1.1, 1.0}};
    pack.upGeneric = {{QStringLiteral("up_1.wav"), t.release, release, {1.0, 1.0, 1.0, 1.0}},
                      {QStringLiteral("up_2.wav"), t.release, release, {1.05, 0.92, 0.95, 1.0}}};
    pack.upSpace = {QStringLiteral("up_space.wav"), t.release, release, {0.8, 1.05, 1.3, 1.0}};
    return pack;
}

std::vector<Pack> packs()
{
    return {
        makePack(QStringLiteral("nk-cream"), QStringLiteral("Soft Linear"), linearPress, linearRelease,
                 {0.090, 0.120, 0.060}),
        makePack(QStringLiteral("penumbra"), QStringLiteral("Muted Tactile"), tactilePress, tactileRelease,
                 {0.100, 0.130, 0.060}),
        makePack(QStringLiteral("buckling-spring"), QStringLiteral("Spring Click"), clickyPress, clickyRelease,
                 {0.130, 0.150, 0.100}),
    };
}

std::vector<double> render(const Sound& sound, std::uint32_t seed)
{
    std::vector<double> mix(static_cast<size_t>(std::lround(sound.seconds * kRate)), 0.0);
    Noise noise(seed);
    for (const Strike& strike : sound.voice(sound.variant))
        addStrike(mix, strike, noise);
    // A raised-cosine fade, so the cut at the end makes no click.
    const auto fade = static_cast<size_t>(std::lround(kFadeOutSeconds * kRate));
    for (size_t k = 0; k < fade; ++k)
        mix[mix.size() - fade + k] *= 0.5 + 0.5 * std::cos(std::numbers::pi * static_cast<double>(k + 1) / fade);
    return mix;
}

SoundPackConfig describe(const Pack& pack)
{
    QStringList down, up;
    for (const Sound& s : pack.downGeneric)
        down << s.file;
    for (const Sound& s : pack.upGeneric)
        up << s.file;
    return {pack.name,
            pack.id,
            {GenericOrArray::array(down), pack.downSpace.file, pack.downEnter.file, pack.downBackspace.file},
            SoundPackKeySet{GenericOrArray::array(up), pack.upSpace.file, std::nullopt, std::nullopt}};
}

}  // namespace

std::vector<OutputFile> packFiles(QString* error)
{
    std::vector<OutputFile> files;
    std::uint32_t seed = 100;
    for (const Pack& pack : packs()) {
        std::vector<const Sound*> sounds;
        for (const Sound& s : pack.downGeneric)
            sounds.push_back(&s);
        for (const Sound* s : {&pack.downSpace, &pack.downEnter, &pack.downBackspace})
            sounds.push_back(s);
        for (const Sound& s : pack.upGeneric)
            sounds.push_back(&s);
        sounds.push_back(&pack.upSpace);

        std::vector<std::vector<double>> rendered;
        double peak = 0;
        for (const Sound* s : sounds) {
            rendered.push_back(render(*s, seed++));
            peak = std::max(peak, peakOf(rendered.back()));
        }
        for (size_t i = 0; i < sounds.size(); ++i) {
            std::vector<float> samples;
            for (double v : rendered[i])
                samples.push_back(static_cast<float>(v * kPackPeak / peak));
            auto bytes = AudioEncoder::encodePcm16(AudioEncoder::Container::wav, {kRate, 1}, samples);
            if (!bytes) {
                *error = bytes.error;
                return {};
            }
            files.push_back({pack.id + QLatin1Char('/') + sounds[i]->file, std::move(*bytes.value)});
        }
        files.push_back({pack.id + QStringLiteral("/pack.json"), describe(pack).encode()});
        seed = seed / 100 * 100 + 100;
    }
    return files;
}

}  // namespace soundgen
