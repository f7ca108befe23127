// Developer aid: lets a reviewer listen to the synthesised and looped
// sounds. Offline commands render through the same players and services as
// the app, on an offline mixer, into 16-bit WAV files; "play" sends them to
// the SDL output the app uses.
//
//   tavlo-sound chime 0..4 [--rate HZ] --out FILE.wav
//   tavlo-sound star 1..5 [--half] [--rate HZ] --out FILE.wav
//   tavlo-sound tick clock_tick|clock_2|clock_3 [--seconds S] --out FILE.wav
//   tavlo-sound packs
//   tavlo-sound pack ID [--seed N] --out FILE.wav
//   tavlo-sound play chime 0..4
//   tavlo-sound play star 1..5 [--half]
//   tavlo-sound play tick ID [--seconds S]
#include "platform/Files.h"
#include "platform/Random.h"
#include "platform/Scheduler.h"
#include "platform/UserDefaults.h"
#include "platform/audio/AudioEncoder.h"
#include "platform/audio/AudioEngine.h"
#include "platform/audio/AudioPlayerNode.h"
#include "sound/CelebrationSoundPlayer.h"
#include "sound/SoundPackGainCache.h"
#include "sound/StarChimeSoundPlayer.h"
#include "sound/TimerSoundService.h"
#include "sound/TypingSoundService.h"

#include <QCoreApplication>
#include <QTextStream>
#include <QTimer>
#include <cmath>
#include <functional>
#include <optional>

using namespace tavlo;

namespace {

QTextStream& out()
{
    static QTextStream stream(stdout);
    return stream;
}

QTextStream& err()
{
    static QTextStream stream(stderr);
    return stream;
}

int usage()
{
    err() << "usage:\n"
             "  tavlo-sound chime 0..4 [--rate HZ] --out FILE.wav\n"
             "  tavlo-sound star 1..5 [--half] [--rate HZ] --out FILE.wav\n"
             "  tavlo-sound tick ID [--seconds S] --out FILE.wav\n"
             "  tavlo-sound packs\n"
             "  tavlo-sound pack ID [--seed N] --out FILE.wav\n"
             "  tavlo-sound play chime 0..4 | play star 1..5 [--half] | play tick ID [--seconds S]\n";
    return 2;
}

struct Options {
    QString kind;  // chime, star, tick, pack
    QString what;  // index, star number, tick id or pack id
    bool play = false;
    bool half = false;
    std::optional<double> rate;
    double seconds = 3.0;
    quint64 seed = 1;
    QString outPath;
};

std::optional<Options> parse(QStringList args)
{
    Options o;
    if (!args.isEmpty() && args.first() == QLatin1String("play")) {
        o.play = true;
        args.removeFirst();
    }
    if (args.size() < 2)
        return std::nullopt;
    o.kind = args.takeFirst();
    o.what = args.takeFirst();
    while (!args.isEmpty()) {
        const QString flag = args.takeFirst();
        if (flag == QLatin1String("--half")) {
            o.half = true;
            continue;
        }
        if (args.isEmpty())
            return std::nullopt;
        const QString value = args.takeFirst();
        bool ok = true;
        if (flag == QLatin1String("--rate"))
            o.rate = value.toDouble(&ok);
        else if (flag == QLatin1String("--seconds"))
            o.seconds = value.toDouble(&ok);
        else if (flag == QLatin1String("--seed"))
            o.seed = value.toULongLong(&ok);
        else if (flag == QLatin1String("--out"))
            o.outPath = value;
        else
            return std::nullopt;
        if (!ok)
            return std::nullopt;
    }
    if ((!o.play && o.outPath.isEmpty()) || !std::isfinite(o.seconds) || o.seconds < 0)
        return std::nullopt;
    return o;
}

int writeWav(const QString& path, const AudioFormat& format, std::span<const float> samples)
{
    const auto bytes = AudioEncoder::encodePcm16(AudioEncoder::Container::wav, format, samples);
    QString error = bytes.error;
    if (!bytes || !Files::writeAtomically(path, *bytes.value, &error)) {
        err() << path << ": " << error << '\n';
        return 1;
    }
    out() << samples.size() / format.channelCount << " frames at " << format.sampleRate << " Hz\n";
    return 0;
}

// The buffer a chime or star command names, made by its player.
AudioBufferPtr synthesised(const Options& o, AudioMixer& mixer, Scheduler& scheduler)
{
    auto engine = o.rate ? std::make_shared<FixedRateAudioEngine>(mixer, *o.rate) : AudioEngine::create(mixer);
    bool ok = false;
    const int n = o.what.toInt(&ok);
    if (!ok)
        return nullptr;
    if (o.kind == QLatin1String("chime")) {
        CelebrationSoundPlayer player(scheduler, engine);
        return n >= 0 && n < static_cast<int>(player.buffers().size()) ? player.buffers()[n] : nullptr;
    }
    StarChimeSoundPlayer player(scheduler, engine);
    const auto& buffers = o.half ? player.halfBuffers() : player.fullBuffers();
    return n >= 1 && n <= static_cast<int>(buffers.size()) ? buffers[n - 1] : nullptr;
}

constexpr double kBlockSeconds = AudioMixer::kDeviceBufferFrames / AudioMixer::kSampleRate;

// Renders the offline mixer block by block, moving time one block ahead
// before each, while `more(elapsed)` holds (asked before each block).
std::vector<float> renderBlocks(AudioMixer& mixer, ManualScheduler& scheduler,
                                const std::function<bool(double elapsed)>& more)
{
    constexpr int kBlock = AudioMixer::kDeviceBufferFrames;
    std::vector<float> rendered;
    std::vector<float> block(kBlock * AudioMixer::kChannelCount);
    for (double elapsed = 0; more(elapsed); elapsed += kBlockSeconds) {
        scheduler.advance(kBlockSeconds);
        mixer.render(block.data(), kBlock);
        rendered.insert(rendered.end(), block.begin(), block.end());
    }
    return rendered;
}

// Fade-in, `seconds` of ticks, fade-out.
int renderTick(const Options& o)
{
    AudioMixer mixer;
    ManualClock clock;
    ManualScheduler scheduler(clock);
    UserDefaults defaults;
    TimerSoundService service(defaults, scheduler, AudioEngine::create(mixer));
    service.setTickSoundId(o.what);
    if (!service.hasTickBuffer()) {
        err() << "no tick sound \"" << o.what << "\"\n";
        return 1;
    }
    service.startTick();
    bool fading = false;
    const auto rendered = renderBlocks(mixer, scheduler, [&](double elapsed) {
        if (fading)
            return service.tickPlayer().isPlaying();
        if (elapsed >= o.seconds) {
            service.fadeOutTick();
            fading = true;
        }
        return true;
    });
    return writeWav(o.outPath, AudioMixer::format(), rendered);
}

// Runs what the service handed to the background (here at once, on this
// thread) and delivers the results, and those they start in turn.
void deliverPosted()
{
    for (int i = 0; i < 4; ++i)
        QCoreApplication::sendPostedEvents();
}

// The shipped packs under their headings.
int listPacks()
{
    for (const SoundPackGroup& group : groupPacks(discoverPacks())) {
        out() << group.name << '\n';
        for (const SoundPackConfig& pack : group.packs) {
            PackSounds<QString> names = soundNames(pack);
            qsizetype all = 0;
            names.forEach([&](const QString&) { ++all; });
            const auto press = static_cast<qsizetype>(names.downGeneric.size());
            const auto release = static_cast<qsizetype>(names.upGeneric.size());
            out() << "  " << pack.id << "  \"" << pack.name << "\"  " << press << " press, " << all - press - release
                  << " special, " << release << " release\n";
        }
    }
    return 0;
}

// The preview's demonstration of a pack, as the service plays it, with its
// holds and gaps drawn from a source seeded with --seed.
int renderPackPreview(const Options& o)
{
    AudioMixer mixer;
    ManualClock clock;
    ManualScheduler scheduler(clock);
    UserDefaults defaults;  // the user's own choices and gains stay untouched
    SoundPackGainCache cache(defaults);
    SeededRandom random(o.seed);
    TypingSoundService service(
        {&defaults, &scheduler, AudioEngine::create(mixer), &random, &cache, [](std::function<void()> job) { job(); }});
    deliverPosted();
    service.previewPack(o.what);
    deliverPosted();
    if (!service.previewingPackId()) {
        err() << "no pack \"" << o.what << "\"\n";
        return 1;
    }
    // The last release rings on for a moment after the preview ends.
    double tail = 0.3;
    const auto rendered = renderBlocks(mixer, scheduler, [&](double) {
        if (!service.previewingPackId())
            tail -= kBlockSeconds;
        return tail > 0;
    });
    return writeWav(o.outPath, AudioMixer::format(), rendered);
}

int playLive(const Options& o, QCoreApplication& app)
{
    double seconds = 0;
    std::unique_ptr<CelebrationSoundPlayer> celebration;
    std::unique_ptr<StarChimeSoundPlayer> stars;
    UserDefaults defaults;  // the user's own choices stay untouched
    std::unique_ptr<TimerSoundService> tick;
    bool isNumber = false;
    const int n = o.what.toInt(&isNumber);
    if (o.kind == QLatin1String("chime") && isNumber && n >= 0 && n < CelebrationSoundPlayer::kChimeCount) {
        celebration = std::make_unique<CelebrationSoundPlayer>();
        celebration->play(n);
        seconds =
            celebration->buffers().empty() ? 0 : celebration->buffers()[n]->frameCount() / AudioMixer::kSampleRate;
    } else if (o.kind == QLatin1String("star") && isNumber && n >= 1 && n <= StarChimeSoundPlayer::kStarCount) {
        stars = std::make_unique<StarChimeSoundPlayer>();
        stars->play(n, o.half);
        seconds = 0.18;
    } else if (o.kind == QLatin1String("tick")) {
        tick = std::make_unique<TimerSoundService>(defaults, Scheduler::gui(), AudioEngine::create());
        tick->setTickSoundId(o.what);
        if (!tick->hasTickBuffer()) {
            err() << "no tick sound \"" << o.what << "\"\n";
            return 1;
        }
        tick->startTick();
        QTimer::singleShot(static_cast<int>(o.seconds * 1000), &app, [&] { tick->fadeOutTick(); });
        seconds = o.seconds + 0.2;
    } else {
        return usage();
    }
    QTimer::singleShot(static_cast<int>((seconds + 0.3) * 1000), &app, &QCoreApplication::quit);
    const int result = QCoreApplication::exec();
    AudioMixer::closeSharedDevice();
    return result;
}

}  // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    if (QCoreApplication::arguments().mid(1) == QStringList{QStringLiteral("packs")})
        return listPacks();
    const auto options = parse(QCoreApplication::arguments().mid(1));
    if (!options)
        return usage();
    const Options& o = *options;
    if (o.play)
        return playLive(o, app);
    if (o.kind == QLatin1String("tick"))
        return renderTick(o);
    if (o.kind == QLatin1String("pack"))
        return renderPackPreview(o);
    if (o.kind != QLatin1String("chime") && o.kind != QLatin1String("star"))
        return usage();
    AudioMixer mixer;
    ManualClock clock;
    ManualScheduler scheduler(clock);
    const AudioBufferPtr buffer = synthesised(o, mixer, scheduler);
    if (!buffer) {
        err() << "no " << o.kind << " " << o.what << " (or no format at that rate)\n";
        return 1;
    }
    return writeWav(o.outPath, buffer->format(), buffer->samples());
}
