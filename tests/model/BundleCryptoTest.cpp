/*
 * Checks the sealed bundle format from raw bytes up to resource loading. seal compresses and then
 * encrypts, and open undoes both; sealBox, openBox, compress and decompress are also called alone
 * to reach one stage at a time. The later tests write sealed and plain files and load them through
 * ResourceLocator with openResource as the opener. key() is resolved once per process, so a test
 * that plants its own sealingKey needs a process in which key() has not been called yet.
 */
#include "model/BundleCrypto.h"
#include "app/TavloApp.h"
#include "model/RawDeflate.h"
#include "platform/Files.h"
#include "platform/ResourceLocator.h"
#include "platform/UserDefaults.h"
#include "support/LogCapture.h"
#include "support/RandomBytes.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

using namespace tavlo;
using tavlo::test::randomBytes;
using namespace tavlo::BundleCrypto;

namespace {

const QByteArray kJson =
    R"({"language":"German","languageCode":"de","variant":"200","words":["der","die","das","und","ist"]})";

// Runs the action and returns the case of the Error it throws. No exception and an exception of
// another type both give nullopt, so a comparison with an expected case fails either way. Error
// cannot be deduced and must be named by the caller.
template <typename Error>
std::optional<typename Error::Case> errorOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const Error& e) {
        return e.errorCase();
    } catch (...) {
        return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace

TEST(BundleCrypto, SealThenOpenGivesTheBytesBackWithAFreshNonceEachTime)
{
    const QByteArray first = seal(kJson);
    const QByteArray second = seal(kJson);
    EXPECT_NE(first, second);
    // The nonce takes up the first kNonceSize bytes. Two boxes that differ there show that it is
    // chosen anew for each seal.
    EXPECT_NE(first.left(kNonceSize), second.left(kNonceSize));
    EXPECT_EQ(first.size(), kBoxOverhead + compress(kJson).size());
    EXPECT_EQ(open(first), kJson);
    EXPECT_EQ(open(second), kJson);
    // The plaintext inside the box is a raw DEFLATE stream.
    EXPECT_EQ(rawdeflate::inflateInto(openBox(first, key()), 4096).output, kJson);
}

// The output buffer is sized for the cap (32 times the input, up to 10 MB);
// a caller that keeps the result (the hand pictures are kept for the
// process) must not keep the cap with it.
TEST(BundleCrypto, AnOpenedResourceKeepsItsSizeNotItsCap)
{
    // The 4000 random bytes hardly compress, so 32 times the stream is about 130,000 bytes. The
    // capacity check below would fail if that buffer were handed out as it is.
    const QByteArray plain = kJson + randomBytes(4000, 5);
    const QByteArray opened = decompress(compress(plain), kOpenLimit);
    EXPECT_EQ(opened, plain);
    EXPECT_LT(opened.capacity(), plain.size() + 64);
}

TEST(BundleCrypto, ShortAndEmptyBoxes)
{
    // 27 bytes is one less than the 28 that an empty plaintext takes up when sealed, so the size
    // is refused before authentication is tried.
    EXPECT_EQ(errorOf<CipherError>([] { open(QByteArray(27, '\0')); }), CipherError::invalidParameterSize);
    EXPECT_EQ(errorOf<CipherError>([] { open(QByteArray()); }), CipherError::invalidParameterSize);
    // 28 bytes: authenticates, but holds no plaintext to decode.
    const QByteArray emptyBox = sealBox(QByteArray(), key());
    ASSERT_EQ(emptyBox.size(), 28);
    EXPECT_EQ(errorOf<CryptoError>([&] { open(emptyBox); }), CryptoError::decompressionFailed);
}

TEST(BundleCrypto, AnyChangedByteOrWrongKeyFailsAuthentication)
{
    const QByteArray sealed = seal(kJson);
    // The indexes are the first and last byte of the nonce, of the encrypted data and of the tag,
    // so a part left out of authentication would show up.
    for (qsizetype index : {qsizetype(0), kNonceSize - 1, kNonceSize, sealed.size() - kTagSize - 1,
                            sealed.size() - kTagSize, sealed.size() - 1}) {
        QByteArray damaged = sealed;
        damaged[index] = static_cast<char>(damaged[index] ^ 0x01);
        EXPECT_EQ(errorOf<CipherError>([&] { open(damaged); }), CipherError::authenticationFailure) << "byte " << index;
    }
    // Key is copied by value, so flipping one bit here leaves the process key as it was.
    Key other = key();
    other[5] ^= 0x80;
    // openBox is called directly, which shows that a wrong key is caught at decryption and not
    // later by the decompressor.
    EXPECT_EQ(errorOf<CipherError>([&] { openBox(sealed, other); }), CipherError::authenticationFailure);
}

TEST(BundleCrypto, CodecErrors)
{
    EXPECT_EQ(errorOf<CryptoError>([] { seal(QByteArray()); }), CryptoError::compressionFailed);
    EXPECT_EQ(errorOf<CryptoError>([] { compress(QByteArray()); }), CryptoError::compressionFailed);
    EXPECT_EQ(errorOf<CryptoError>([] { decompress(QByteArray(), kOpenLimit); }), CryptoError::decompressionFailed);
    // The low bits of 0xFF select the reserved DEFLATE block type, so the stream is invalid from
    // its first byte.
    EXPECT_EQ(errorOf<CryptoError>([] { decompress(QByteArray("\xFF\xFF\xFF", 3), kOpenLimit); }),
              CryptoError::decompressionFailed);
    // A stream cut short is refused, not returned in part.
    const QByteArray stream = compress(randomBytes(5000, 3));
    EXPECT_EQ(errorOf<CryptoError>([&] { decompress(stream.left(stream.size() / 2), kOpenLimit); }),
              CryptoError::decompressionFailed);
    EXPECT_EQ(CryptoError(CryptoError::sealFailed), CryptoError(CryptoError::sealFailed));
}

TEST(BundleCrypto, OutputLimits)
{
    // Incompressible: the stream grows a little, and the whole 10,000,000
    // bytes come back, filling the limit exactly.
    const QByteArray atLimit = randomBytes(kOpenLimit, 11);
    EXPECT_EQ(open(seal(atLimit)), atLimit);
    EXPECT_EQ(errorOf<CryptoError>([] { seal(randomBytes(kOpenLimit + 1, 12)); }), CryptoError::compressionFailed);

    // More than 32-fold: refused by seal, and by open when sealed anyway.
    const QByteArray zeros(100'000, '\0');
    EXPECT_EQ(errorOf<CryptoError>([&] { seal(zeros); }), CryptoError::compressionFailed);
    // sealBox and compress together skip the expansion check in seal, so the box authenticates and
    // the check in open has to refuse it.
    const QByteArray bomb = sealBox(compress(zeros), key());
    EXPECT_EQ(errorOf<CryptoError>([&] { open(bomb); }), CryptoError::decompressionFailed);

    // The limit itself: output that fills it exactly is whole; one byte more
    // than the limit is refused, never cut.
    QRandomGenerator gen(5);
    // Four random letters carry about 2 bits each, so the stream takes roughly 2,500 bytes or
    // more. That is compressible, yet far from 32-fold.
    QByteArray letters(10'000, Qt::Uninitialized);
    for (char& c : letters)
        c = "acgt"[gen.bounded(4)];
    const QByteArray stream = compress(letters);
    // Makes sure that the expansion limit leaves room for the whole output, so that the explicit
    // limits below decide the result.
    ASSERT_GT(stream.size() * kExpansionLimit, letters.size());
    EXPECT_EQ(decompress(stream, 10'000), letters);
    EXPECT_EQ(errorOf<CryptoError>([&] { decompress(stream, 9'999); }), CryptoError::decompressionFailed);
}

TEST(BundleCrypto, KeyComesFromTheSettingOnlyWhenItHolds64HexDigits)
{
    // The digits mix lower and upper case, and both must be accepted. 64 digits make the 32 bytes
    // of the key.
    const QString hex = QStringLiteral("00112233445566778899aabbccddeeffFFEEDDCCBBAA99887766554433221100");
    UserDefaults none;
    UserDefaults valid;
    valid.setString(QStringLiteral("sealingKey"), hex);
    const Key fromSetting = resolveKey(valid);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(fromSetting.data()), 32), QByteArray::fromHex(hex.toLatin1()));

    const Key built = resolveKey(none);
    EXPECT_NE(built, fromSetting);
    EXPECT_EQ(built, key());  // the test process has no setting

    // In turn: too short and not hex, one digit short, the right length with one bad digit, one
    // digit too many, and a value that is not a string.
    for (const QVariant& bad :
         {QVariant(QStringLiteral("xyz")), QVariant(hex.left(63)), QVariant(hex.left(63) + QLatin1Char('g')),
          QVariant(hex + QLatin1Char('0')), QVariant(qint64(42))}) {
        UserDefaults defaults;
        defaults.set(QStringLiteral("sealingKey"), bad);
        // A new capture for each value makes the count of one warning apply to that value alone.
        test::LogCapture log;
        EXPECT_EQ(resolveKey(defaults), built) << bad.toString().toStdString();
        const auto lines = log.lines(QStringLiteral("com.tavlo.BundleCrypto"));
        ASSERT_EQ(lines.size(), 1);
        EXPECT_EQ(lines[0].type, QtWarningMsg);
        // The warning must not repeat the rejected value, since a mistyped setting may be nearly
        // the whole key.
        EXPECT_FALSE(lines[0].message.contains(bad.toString()));
    }
}

TEST(BundleCrypto, ProcessKeyIsTheSettingWhenPresentAtFirstUse)
{
    const QString hex(64, QLatin1Char('a'));
    // The setting has to be in place before the first call of key() below, which fixes the key for
    // the rest of the process.
    UserDefaults::standard().setString(QStringLiteral("sealingKey"), hex);
    Key expected;
    expected.fill(0xaa);
    EXPECT_EQ(key(), expected);
    UserDefaults::standard().remove(QStringLiteral("sealingKey"));
    EXPECT_EQ(key(), expected);  // resolved once per process
    EXPECT_EQ(open(seal(kJson)), kJson);
}

namespace {

// Gives each test its own resource folder with four situations: "a" has a damaged sealed file
// beside a good plain one, "b" is plain only, "c" has both forms intact, and "d", which is not
// written, has neither.
class SealedResourceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        const QString folder = dir.filePath(QStringLiteral("WordSets"));
        QByteArray damaged = seal(R"({"sealed":"a"})");
        // One flipped bit makes authentication fail wherever the middle byte falls, be it nonce,
        // data or tag.
        damaged[damaged.size() / 2] = static_cast<char>(damaged[damaged.size() / 2] ^ 0x20);
        // The WordSets folder is not created beforehand, so writeAtomically has to create it.
        ASSERT_TRUE(Files::writeAtomically(folder + QStringLiteral("/a.tvl"), damaged));
        ASSERT_TRUE(Files::writeAtomically(folder + QStringLiteral("/a.json"), R"({"plain":"a"})"));
        ASSERT_TRUE(Files::writeAtomically(folder + QStringLiteral("/b.json"), R"({"plain":"b"})"));
        ASSERT_TRUE(Files::writeAtomically(folder + QStringLiteral("/c.tvl"), seal(R"({"sealed":"c"})")));
        ASSERT_TRUE(Files::writeAtomically(folder + QStringLiteral("/c.json"), R"({"plain":"c"})"));
    }

    std::optional<QByteArray> load(const ResourceLocator& locator, const char* name)
    {
        // The caller asks for "json" even when a sealed file exists; finding the .tvl file is up
        // to the locator.
        return locator.load(QStringLiteral("WordSets"), QString::fromLatin1(name), QStringLiteral("json"));
    }

    QTemporaryDir dir;
};

}  // namespace

TEST_F(SealedResourceTest, SealedFileWinsEvenWhenDamaged)
{
    ResourceLocator locator;
    locator.setRootOverride(dir.path());
    locator.setSealedOpener(&openResource);
    test::LogCapture log;
    // A good a.json lies beside the damaged file, but the locator must not fall back to it.
    EXPECT_EQ(load(locator, "a"), std::nullopt);
    EXPECT_EQ(load(locator, "b"), QByteArray(R"({"plain":"b"})"));
    EXPECT_EQ(load(locator, "c"), QByteArray(R"({"sealed":"c"})"));
    EXPECT_EQ(load(locator, "d"), std::nullopt);
    const auto lines = log.lines(QStringLiteral("com.tavlo.ResourceLocator"));
    // The single line comes from "a". The missing "d" gives nullopt without a message.
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].message.contains(QStringLiteral("authentication failure")));
}

TEST_F(SealedResourceTest, TheAppInstallsTheOpener)
{
    ResourceLocator& shared = ResourceLocator::shared();
    shared.setRootOverride(dir.path());
    // No opener is installed yet, and the sealed file still takes precedence, so the plain c.json
    // is not used. This needs a process in which no TavloApp has been created before.
    EXPECT_EQ(load(shared, "c"), std::nullopt);
    {
        TavloApp app;
        EXPECT_TRUE(shared.hasSealedOpener());
        EXPECT_EQ(load(shared, "c"), QByteArray(R"({"sealed":"c"})"));
        EXPECT_EQ(load(shared, "a"), std::nullopt);
    }
    // The shared locator outlives this test, while the temporary folder is deleted with the
    // fixture.
    shared.clearRootOverride();
}

// Resources compiled into the binary were sealed with the built key; the
// setting only decides for what the app seals and opens at run time.
TEST(ShippedResourceKey, ShippedResourcesOpenWithTheBuiltKeyWhateverTheSetting)
{
    const QString setting(64, QLatin1Char('a'));
    UserDefaults::standard().setString(QStringLiteral("sealingKey"), setting);
    // An empty UserDefaults has no sealingKey, so this yields the built key although the standard
    // settings now hold another.
    const Key built = resolveKey(UserDefaults());
    // Without two different keys the rest would prove nothing. This is also the call that fixes
    // the process key to the setting.
    ASSERT_NE(key(), built);

    test::LogCapture log;
    ResourceLocator locator;
    locator.setSealedOpener(&openResource);
    const auto load = [&](const char* name) {
        return locator.load(QStringLiteral("TestFixtures"), QString::fromLatin1(name), QStringLiteral("json"));
    };
    // No root override is set yet, so this comes from the resources in the binary.
    EXPECT_EQ(load("shipped"), QByteArray(R"({"shipped":true})"));

    // The same bytes in a plain folder are opened with the setting's key.
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("TestFixtures"));
    QFile shipped(QStringLiteral(":/TestFixtures/shipped.tvl"));
    ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
    ASSERT_TRUE(Files::writeAtomically(folder + QStringLiteral("/shipped.tvl"), shipped.readAll()));
    ASSERT_TRUE(Files::writeAtomically(folder + QStringLiteral("/runtime.tvl"), seal(R"({"runtime":true})")));
    locator.setRootOverride(dir.path());
    EXPECT_EQ(load("runtime"), QByteArray(R"({"runtime":true})"));
    // The file is an exact copy of the one that opened above. Only its place has changed, and with
    // it the key that is tried.
    EXPECT_EQ(load("shipped"), std::nullopt);

    const QByteArray builtHex = QByteArray(reinterpret_cast<const char*>(built.data()), 32).toHex();
    // The failed load above must have logged something, or the loop below would pass without
    // checking a line.
    ASSERT_FALSE(log.lines().isEmpty());
    for (const auto& line : log.lines()) {
        // Hex can be printed in either case, so the search ignores case.
        EXPECT_FALSE(line.message.contains(QString::fromLatin1(builtHex), Qt::CaseInsensitive));
        EXPECT_FALSE(line.message.contains(setting, Qt::CaseInsensitive));
    }
}
