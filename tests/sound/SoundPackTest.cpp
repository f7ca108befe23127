/*
 * Tests how a sound pack gets from a folder on disk to buffers ready to play: the description is
 * decoded, packs are discovered, and sounds are loaded from inside their folder, converted and
 * scaled by one gain per pack. SoundPack gives each test a temporary folder to write packs into.
 * The sounds have known peaks, so the peak that comes out tells which file was read and what gain
 * was applied. Gains live in a UserDefaults store, and several tests fill or reread it to tell
 * measuring from reuse.
 */
#include "SoundPackFixture.h"
#include "model/BundleCrypto.h"
#include "platform/UserDefaults.h"
#include "sound/SoundPackGainCache.h"
#include "sound/SoundPacks.h"
#include "support/AudioTestSupport.h"
#include "support/LogCapture.h"
#include "support/PoolSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <gtest/gtest.h>

using namespace tavlo;

namespace {

QByteArray sealed(const QByteArray& plain)
{
    return BundleCrypto::seal(plain);
}

// Both texts go into the JSON unescaped, so neither may hold a quote or a backslash. The
// two-argument arg() fills both places in one pass, so a "%2" inside `id` would stay as it is.
QByteArray packJson(const QString& id, const QString& name)
{
    return QStringLiteral(R"({"id": "%1", "name": "%2", "keyDown": {"generic": "d.wav"}})").arg(id, name).toUtf8();
}

float peakOf(const AudioBufferPtr& buffer)
{
    return test::peak(buffer->samples());
}

// `root` is initialised from `temp`, so `temp` has to be declared first; it removes the folder
// when the test ends. Paths may name folders that are not there yet: writing "p/a.wav" also has to
// create "p".
struct SoundPack : ::testing::Test {
    QTemporaryDir temp;
    QString root = temp.path();
    QString path(const QString& relative) const { return root + QLatin1Char('/') + relative; }
    void write(const QString& relative, const QByteArray& bytes) { test::writeFile(path(relative), bytes); }
};

}  // namespace

TEST_F(SoundPack, DescriptionsDecodeStrictly)
{
    struct Case {
        const char* json;
        bool decodes;
        QStringList downGeneric = {};
        GenericOrArray::Case kind = GenericOrArray::Case::array;
        bool hasKeyUp = false;
    };
    const Case cases[] = {
        {R"({"name":"N","id":"i","keyDown":{"generic":["a.wav","b.wav"]}})", true, {"a.wav", "b.wav"}},
        {R"({"name":"N","id":"i","keyDown":{"generic":"a.wav"}})", true, {"a.wav"}, GenericOrArray::Case::single},
        {R"({"name":"N","id":"i","keyDown":{"generic":[]}})", true, {}},
        {R"({"name":"N","id":"i","keyDown":{"generic":"a"},"keyUp":{"generic":[]}})",
         true,
         {"a"},
         GenericOrArray::Case::single,
         true},
        // Null is absent for the optional members only; unknown members are ignored.
        {R"({"name":"N","id":"i","keyDown":{"generic":"a","space":null,"enter":null},"keyUp":null,"extra":1})",
         true,
         {"a"},
         GenericOrArray::Case::single},
        {R"({"name":"N","id":"i","keyDown":{"generic":["a",1]}})", false},
        {R"({"name":"N","id":"i","keyDown":{"generic":{"a":1}}})", false},
        {R"({"name":"N","id":"i","keyDown":{"generic":null}})", false},
        {R"({"name":"N","id":"i","keyDown":{"generic":"a","space":3}})", false},
        {R"({"name":"N","id":"i","keyDown":{"generic":"a"},"keyUp":{"space":"s"}})", false},
        {R"({"name":"N","id":7,"keyDown":{"generic":"a"}})", false},
        {R"({"id":"i","keyDown":{"generic":"a"}})", false},
        {R"({"name":"N","id":"i"})", false},
        {R"(["not an object"])", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        const auto config = SoundPackConfig::decode(QByteArray(c.json));
        ASSERT_EQ(config.has_value(), c.decodes);
        if (!config)
            continue;
        EXPECT_EQ(config->keyDown.generic.names(), c.downGeneric);
        EXPECT_EQ(config->keyDown.generic.kind(), c.kind);
        EXPECT_FALSE(config->keyDown.space);
        EXPECT_EQ(config->keyUp.has_value(), c.hasKeyUp);
        // The configs are compared, not the JSON text, so the encoder is free to drop an explicit
        // null or the unknown `extra`.
        EXPECT_EQ(SoundPackConfig::decode(config->encode()), config) << "written back with the same members";
    }
}

TEST_F(SoundPack, IdentifiersWithSeparatorsParentStepsOrNulAreRejected)
{
    for (const QString& good : {QString(), QStringLiteral("nk-cream"), QStringLiteral("a.b"), QStringLiteral(".")})
        EXPECT_TRUE(isValidPackId(good)) << good.toStdString();
    // A pack's folder is found by joining its id to the packs folder, so an id must not climb out.
    // Two dots are refused anywhere, even inside "a..b", while a lone dot and an empty id pass.
    for (const QString& bad : {QStringLiteral("a/b"), QStringLiteral("a\\b"), QStringLiteral(".."),
                               QStringLiteral("a..b"), QStringLiteral("a") + QChar(u'\0') + QStringLiteral("b")})
        EXPECT_FALSE(isValidPackId(bad)) << bad.toStdString();
}

TEST_F(SoundPack, ContainmentComparesComponentsAfterResolvingLinks)
{
    QTemporaryDir outside;
    write(QStringLiteral("a/x.wav"), "x");
    write(QStringLiteral("ab/x.wav"), "x");
    test::writeFile(outside.filePath(QStringLiteral("secret.wav")), "s");
    // The two links run in opposite directions: one inside the folder points out, one outside
    // points in. The resolved target decides, so the first counts as outside and the second as
    // inside.
    ASSERT_TRUE(QFile::link(outside.filePath(QStringLiteral("secret.wav")), path(QStringLiteral("a/link.wav"))));
    ASSERT_TRUE(QFile::link(path(QStringLiteral("a/x.wav")), outside.filePath(QStringLiteral("back.wav"))));
    struct Case {
        QString candidate, base;
        bool inside;
    };
    // The base folder counts as inside itself, even when written with a trailing slash. A file
    // that does not exist can still be placed, and ":/" resource paths follow the same rule of
    // whole components.
    const Case cases[] = {
        {path("a/x.wav"), path("a"), true},
        {path("a"), path("a/"), true},
        {path("a/missing.tvl"), path("a"), true},
        {path("ab/x.wav"), path("a"), false},  // not a string prefix
        {path("a/link.wav"), path("a"), false},
        {outside.filePath("back.wav"), path("a"), true},
        {path("a/../ab/x.wav"), path("a"), false},
        {":/SoundPacks/nk-cream/d.wav", ":/SoundPacks/nk-cream", true},
        {":/SoundPacks/nk-creamy/d.wav", ":/SoundPacks/nk-cream", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.candidate.toStdString());
        EXPECT_EQ(isInside(c.candidate, c.base), c.inside);
    }
}

TEST_F(SoundPack, DiscoveryListsVisiblePackFoldersSortedByCodePoint)
{
    QTemporaryDir outside;
    // U+FF5A sorts before U+1D49C by code point, after it by UTF-16 unit.
    const QString wide = QString::fromUtf8("\xEF\xBD\x9A wide");
    // In UTF-16 this begins with the surrogate D835, which is below FF5A, so a plain QString
    // comparison would put it before `wide`.
    const QString astral = QString::fromUtf8("\xF0\x9D\x92\x9C astral");
    write("apple/pack.json", packJson("apple", "apple"));
    write("zebra/pack.json", packJson("zebra", "Zebra"));
    write("wide/pack.json", packJson("wide", wide));
    write("astral/pack.json", packJson("astral", astral));
    write("renamed/pack.json", packJson("original", "banana"));  // listed under its own id
    // None of the packs from here on is listed: a hidden folder, a description that does not
    // parse, a file outside any pack folder and a link to a folder elsewhere.
    write(".hidden/pack.json", packJson("hidden", "hidden"));
    write("broken/pack.json", "{");
    write("stray.json", packJson("stray", "stray"));
    test::writeFile(outside.filePath("away/pack.json"), packJson("away", "away"));
    ASSERT_TRUE(QFile::link(outside.filePath("away"), path("away")));

    QStringList names, ids;
    for (const SoundPackConfig& pack : discoverPacks(root)) {
        names << pack.name;
        ids << pack.id;
    }
    // The order is by name, not by id or folder: "Z" (5A) comes before "a" (61), and the pack in
    // "renamed" sorts as "banana".
    EXPECT_EQ(names, (QStringList{"Zebra", "apple", "banana", wide, astral}));
    EXPECT_EQ(ids, (QStringList{"zebra", "apple", "original", "wide", "astral"}));
    EXPECT_TRUE(discoverPacks(path("missing")).isEmpty());
}

TEST_F(SoundPack, SealedDescriptionWinsEvenWhenItCannotBeOpened)
{
    write("both/pack.tvl", sealed(packJson("both", "Sealed")));
    write("both/pack.json", packJson("both", "Plain"));
    QByteArray damaged = sealed(packJson("damaged", "Sealed"));
    // XOR with a non-zero value always changes the byte, so the file is sure to differ from what
    // was sealed.
    damaged[damaged.size() - 1] = static_cast<char>(damaged.back() ^ 0x5a);
    write("damaged/pack.tvl", damaged);
    write("damaged/pack.json", packJson("damaged", "Plain"));

    const auto both = loadPackConfig(path("both"));
    ASSERT_TRUE(both);
    EXPECT_EQ(both->name, QStringLiteral("Sealed"));
    EXPECT_FALSE(loadPackConfig(path("damaged"))) << "no fallback to pack.json";
    // The damaged pack is left out of the list altogether rather than shown under its plain name.
    EXPECT_EQ(discoverPacks(root).size(), 1);
}

TEST_F(SoundPack, SoundsLoadOnlyFromInsideTheirPackFolder)
{
    QTemporaryDir outside;
    // The peak tells which file was read: 0.5 for a sealed one or the one outside, 0.1 for a plain
    // one.
    const QByteArray loud = test::wavBytes(test::noise(0.5f, 300, 1));
    const QByteArray soft = test::wavBytes(test::noise(0.1f, 300, 2));
    write("p/plain.wav", soft);
    write("p/sealed.wav", soft);
    write("p/sealed.tvl", sealed(loud));
    write("p/two.dots.tvl", sealed(loud));
    write("p/bare.tvl", sealed(loud));
    write("p/sub/deep.wav", soft);
    write("p/a..b.wav", soft);
    write("p/wrong.tvl", "not sealed");
    write("p/wrong.wav", soft);
    test::writeFile(outside.filePath("secret.wav"), loud);
    ASSERT_TRUE(QFile::link(outside.filePath("secret.wav"), path("p/link.wav")));
    write("p/linked.wav", soft);
    ASSERT_TRUE(QFile::link(outside.filePath("secret.wav"), path("p/linked.tvl")));

    struct Case {
        QString name;
        std::optional<float> peak;  // none: nothing loads
    };
    // A sealed twin is tried first and its result is final: "wrong.wav" and "linked.wav" fail
    // although good plain files lie beside them. "sub/deep.wav" is inside the folder and still
    // refused, because a name may hold no separator.
    const Case cases[] = {
        {"plain.wav", 0.1f},
        {"sealed.wav", 0.5f},    // the sealed file wins
        {"two.dots.wav", 0.5f},  // only the last extension is replaced
        {"bare", 0.5f},
        {"wrong.wav", std::nullopt},  // a sealed file that fails is not passed over
        {"sub/deep.wav", std::nullopt},
        {"sub\\deep.wav", std::nullopt},
        {"a..b.wav", std::nullopt},
        {QStringLiteral("plain.wav") + QChar(u'\0'), std::nullopt},
        {"link.wav", std::nullopt},
        {"linked.wav", std::nullopt},  // its sealed twin points outside
        {"missing.wav", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const auto sound = loadSound(c.name, path("p"));
        ASSERT_EQ(sound.has_value(), c.peak.has_value());
        if (sound) {
            EXPECT_NEAR(test::peak(sound->samples), *c.peak, 1e-3);
        }
    }
}

TEST_F(SoundPack, SoundFilesHoldOneTo960000Frames)
{
    EXPECT_TRUE(decodeAudioFile(test::wavBytes(test::constant(0.5f, 1))));
    // 960,000 frames are 20 s at 48 kHz, and the limit itself is still allowed. One frame more is
    // refused whole, not shortened.
    const auto longest = decodeAudioFile(test::wavBytes(test::constant(0.5f, 960'000)));
    ASSERT_TRUE(longest);
    EXPECT_EQ(longest->frameCount(), 960'000);
    EXPECT_FALSE(decodeAudioFile(test::wavBytes(test::constant(0.5f, 960'001))));
    EXPECT_FALSE(decodeAudioFile(test::wavBytes({})));
    EXPECT_FALSE(decodeAudioFile("RIFF and nothing else"));
}

TEST_F(SoundPack, DecodingLeavesOutWhatDoesNotLoad)
{
    write("p/a.wav", test::wavBytes(test::constant(0.2f, 100)));
    // As the loudest sound of the pack this fixes the gain at 0.8 / 0.8 = 1, so the level of a.wav
    // can be checked as written.
    write("p/b.wav", test::wavBytes(test::constant(0.8f, 100)));
    // 441 frames at 44,100 Hz last 10 ms, which is 480 frames after conversion to 48 kHz.
    write("p/c.wav", test::wavBytes(test::constant(0.4f, 441), 1, 44'100));
    UserDefaults defaults;
    SoundPackGainCache cache(defaults);
    const SoundPackConfig config{
        "P",
        "p",
        {GenericOrArray::array({"a.wav", "missing.wav", "b.wav"}), "c.wav", "missing.wav", std::nullopt},
        std::nullopt};
    const DecodedBuffers sounds = decodePack(config, path("p"), cache);
    ASSERT_EQ(sounds.downGeneric.size(), 2u);
    EXPECT_NEAR(sounds.downGeneric[0]->samples()[0], 0.2f, 1e-3);
    ASSERT_TRUE(sounds.downSpace);
    EXPECT_EQ((*sounds.downSpace)->format(), (AudioFormat{AudioMixer::kSampleRate, 1})) << "converted";
    EXPECT_EQ((*sounds.downSpace)->frameCount(), 480);
    EXPECT_FALSE(sounds.downEnter);
    EXPECT_FALSE(sounds.downBackspace);
    EXPECT_TRUE(sounds.upGeneric.empty()) << "no keyUp, no release sounds";
    EXPECT_FALSE(sounds.upSpace);

    const SoundPackConfig nothing{"P",
                                  "p",
                                  {GenericOrArray::array({}), std::nullopt, std::nullopt, std::nullopt},
                                  SoundPackKeySet{GenericOrArray::single("missing.wav"), "a.wav", {}, {}}};
    const DecodedBuffers few = decodePack(nothing, path("p"), cache);
    EXPECT_TRUE(few.downGeneric.empty());
    EXPECT_TRUE(few.upGeneric.empty());
    EXPECT_TRUE(few.upSpace);
}

TEST_F(SoundPack, GainIsMeasuredOnceStoredAndReused)
{
    // The loudest sample (0.4) is in the right channel of a release sound.
    std::vector<float> stereo = test::constant(0.1f, 200);
    // Samples are interleaved, so index 51 = 2 × 25 + 1 is the right channel of frame 25.
    stereo[51] = 0.4f;
    write("p/down.wav", test::wavBytes(test::constant(0.2f, 200)));
    write("p/up.wav", test::wavBytes(stereo, 2));
    const SoundPackConfig config{"P",
                                 "p",
                                 {GenericOrArray::single("down.wav"), {}, {}, {}},
                                 SoundPackKeySet{GenericOrArray::single("up.wav"), {}, {}, {}}};
    UserDefaults defaults;
    SoundPackGainCache cache(defaults);
    test::LogCapture log;

    const DecodedBuffers first = decodePack(config, path("p"), cache);
    // The gain brings the loudest sample of the whole pack to 0.8, so here it is 0.8 / 0.4 = 2.
    // Press and release sounds share that factor, so 0.2 becomes 0.4 and the balance between them
    // is kept.
    EXPECT_NEAR(peakOf(first.downGeneric[0]), 0.4f, 1e-3);
    EXPECT_NEAR(peakOf(first.upGeneric[0]), 0.8f, 1e-3);
    const auto stored = defaults.dictionary(QStringLiteral("soundPackGainCache"));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->value("p").typeId(), QMetaType::Double);
    EXPECT_NEAR(stored->value("p").toDouble(), 2.0, 1e-3);
    EXPECT_EQ(log.lines("com.tavlo.TypingSoundService").size(), 1);

    // Quieter files under the same identifier keep the gain: nothing is measured.
    write("p/up.wav", test::wavBytes(test::constant(0.1f, 400), 2));
    const DecodedBuffers again = decodePack(config, path("p"), cache);
    // The stored gain gives 0.1 × 2 = 0.2. Measured again, the loudest sample would be the 0.2 of
    // down.wav, the gain 4 and this peak 0.4.
    EXPECT_NEAR(peakOf(again.upGeneric[0]), 0.2f, 1e-3);
    // A second cache built on the same store shows that the gain was written to the defaults and
    // not just held in memory.
    SoundPackGainCache reloaded(defaults);
    EXPECT_NEAR(reloaded.gain("p").value_or(0), 2.0f, 1e-3);
    EXPECT_EQ(log.lines("com.tavlo.TypingSoundService").size(), 1);
}

TEST_F(SoundPack, NearlySilentPackIsLeftAsItIs)
{
    // Raising 0.0009 to 0.8 would take a gain of about 889. The level stays as recorded instead,
    // and no gain is stored.
    write("p/quiet.wav", test::wavBytes(test::constant(0.0009f, 200)));
    const SoundPackConfig config{"P", "p", {GenericOrArray::single("quiet.wav"), {}, {}, {}}, std::nullopt};
    UserDefaults defaults;
    SoundPackGainCache cache(defaults);
    const DecodedBuffers sounds = decodePack(config, path("p"), cache);
    ASSERT_EQ(sounds.downGeneric.size(), 1u);
    EXPECT_NEAR(peakOf(sounds.downGeneric[0]), 0.0009f, 1e-4);
    EXPECT_FALSE(cache.gain("p"));
    EXPECT_FALSE(defaults.contains(QStringLiteral("soundPackGainCache")));
}

TEST_F(SoundPack, StoredCacheIsTakenOnlyWhenEveryValueIsANumber)
{
    struct Case {
        const char* what;
        QVariant stored;
        std::optional<float> gainOfA;
    };
    // One bad value discards the whole dictionary: "a" holds a good 1.5 in the string and bool
    // rows and is still not taken. Integers are accepted beside doubles.
    const Case cases[] = {
        {"doubles and int64s", QVariantMap{{"a", 1.5}, {"b", QVariant::fromValue(qint64(3))}}, 1.5f},
        {"an int64", QVariantMap{{"a", QVariant::fromValue(qint64(2))}}, 2.0f},
        {"one string", QVariantMap{{"a", 1.5}, {"b", QStringLiteral("3")}}, std::nullopt},
        {"one bool", QVariantMap{{"a", 1.5}, {"b", true}}, std::nullopt},
        {"not a dictionary", QVariant(1.5), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UserDefaults defaults;
        ASSERT_TRUE(defaults.set(QStringLiteral("soundPackGainCache"), c.stored));
        SoundPackGainCache cache(defaults);
        EXPECT_EQ(cache.gain("a"), c.gainOfA);
    }
}

namespace {
struct SettingsWithinRangeGain : SoundPack {};
}  // namespace

// A stored gain no measurement gives (a settings file damaged or edited)
// would play every click at full scale, or not at all: the pack is measured
// again, and the store told once.
TEST_F(SettingsWithinRangeGain, AGainNoPackNeedsIsMeasuredAgain)
{
    write("p/down.wav", test::wavBytes(test::constant(0.2f, 200)));
    const SoundPackConfig config{"P", "p", {GenericOrArray::single("down.wav"), {}, {}, {}}, std::nullopt};
    // With a peak of 0.2 the right gain is 0.8 / 0.2 = 4. The last value has the right size but
    // the wrong sign, so a check of magnitude alone would miss it. A gain of 5,000 would push 0.2
    // to 1,000 times full scale.
    for (const double stored : {1e30, 5'000.0, 0.0, -4.0}) {
        SCOPED_TRACE(stored);
        UserDefaults defaults;
        ASSERT_TRUE(defaults.set(QStringLiteral("soundPackGainCache"), QVariantMap{{"p", stored}, {"q", 2.0}}));
        SoundPackGainCache cache(defaults);
        // The capture starts once the cache is built, so the line counted below comes from
        // decoding or from reading a gain, not from opening the store.
        test::LogCapture log;
        const DecodedBuffers sounds = decodePack(config, path("p"), cache);
        ASSERT_EQ(sounds.downGeneric.size(), 1u);
        EXPECT_NEAR(peakOf(sounds.downGeneric[0]), 0.8f, 1e-3);
        EXPECT_NEAR(cache.gain("p").value_or(0), 4.0f, 1e-3);
        EXPECT_EQ(cache.gain("q"), 2.0f) << "the others' gains are kept";
        EXPECT_EQ(log.lines("com.tavlo.Settings").size(), 1);
    }
}

TEST_F(SoundPack, GroupsFollowTheTableInFixedOrder)
{
    const auto pack = [](const char* id) {
        return SoundPackConfig{id, id, {GenericOrArray::single("d.wav"), {}, {}, {}}, std::nullopt};
    };
    const auto summary = [](const QList<SoundPackGroup>& groups) {
        QStringList out;
        for (const SoundPackGroup& group : groups) {
            QStringList ids;
            for (const SoundPackConfig& p : group.packs)
                ids << p.id;
            out << group.name + QLatin1Char(':') + ids.join(QLatin1Char(','));
        }
        return out;
    };
    // Ids that belong to no other heading, "zz" here and "other" below, go under LINEAR. The
    // headings keep their order whatever the order of the input, and a heading without packs is
    // left out.
    EXPECT_EQ(summary(groupPacks({pack("model-f-xt"), pack("topre"), pack("nk-cream"), pack("zz"),
                                  pack("buckling-spring"), pack("penumbra")})),
              (QStringList{"LINEAR:nk-cream,zz", "TACTILE:topre,penumbra", "CLICKY:model-f-xt,buckling-spring"}));
    EXPECT_EQ(summary(groupPacks({pack("nk-cream"), pack("other")})), QStringList{"LINEAR:nk-cream,other"});
    EXPECT_TRUE(groupPacks({}).isEmpty());
}

// The loads run as jobs of the shared pool at start-up.
using PoolNestedWait = SoundPack;

TEST_F(PoolNestedWait, SoundPackDiscoveryFromJobsFillingASmallPool)
{
    for (const char* id : {"a", "b", "c", "d"})
        write(QStringLiteral("%1/pack.json").arg(QLatin1String(id)), packJson(QLatin1String(id), QLatin1String(id)));
    for (const test::SmallPool& small : test::kSmallPools) {
        SCOPED_TRACE(testing::Message() << small.threads << " threads, " << small.jobs << " jobs");
        // Jobs add to this from several threads at once, so it has to be atomic.
        std::atomic<int> found{0};
        // Should discovery wait for work queued on the very pool its callers fill, no thread would
        // be left to do that work and the jobs could not finish.
        EXPECT_TRUE(test::finishOnSmallPool(small.threads, small.jobs, [&] { found += discoverPacks(root).size(); }));
        EXPECT_EQ(found.load(), 4 * small.jobs);
    }
}
