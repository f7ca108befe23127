/*
 * Checks the pair that packs payloads and unpacks them: a compressed result is the bytes 1F 9D
 * followed by a bare DEFLATE stream, and other data travels unchanged. Decoding does not signal
 * failure by its return value; it hands back the marked input and writes one log line, so the
 * tests compare both the bytes and the captured log. Sizes sit on the edges: 64 and 65 bytes in,
 * 4,096 for the first output buffer, 26,214,400 for the output cap.
 */
#include "model/PayloadCompression.h"
#include "model/RawDeflate.h"
#include "support/LogCapture.h"
#include "support/RandomBytes.h"

#include <gtest/gtest.h>

using namespace tavlo;
using tavlo::test::randomBytes;

namespace {

const QString kCategory = QStringLiteral("com.tavlo.Compression");

QByteArray marked(const QByteArray& stream)
{
    return QByteArray("\x1F\x9D", 2) + stream;
}

QByteArray rawDeflate(const QByteArray& plain)
{
    return *rawdeflate::deflateInto(plain, -1);
}

// The count in the message leaves out the two marker bytes, so callers pass the input size minus
// 2.
QString zeroBytesLine(qsizetype payload)
{
    return QStringLiteral("tavloDecompressed: decoder returned 0 bytes (payload %1)").arg(payload);
}

}  // namespace

TEST(PayloadCompression, SmallInputsStayPlainAndFrom65BytesOnAreMarked)
{
    for (qsizetype n : {0, 1, 64}) {
        const QByteArray input(n, 'a');
        EXPECT_EQ(tavloCompressed(input), input) << n;
    }
    const QByteArray input(65, 'a');
    const QByteArray out = tavloCompressed(input);
    ASSERT_TRUE(out.startsWith(QByteArray("\x1F\x9D", 2)));
    EXPECT_LT(out.size(), input.size());
    // The rest is a bare DEFLATE stream that any raw decoder reads.
    const auto raw = rawdeflate::inflateInto(QByteArrayView(out).sliced(2), 1000);
    EXPECT_EQ(raw.output, input);
    EXPECT_EQ(tavloDecompressed(out), input);
}

TEST(PayloadCompression, RoundTripsAndLeavesIncompressibleInputAlone)
{
    QByteArray json;
    // The records repeat only after 182 rounds (7 digits times 26 letters), yet their shared keys
    // still make them shrink.
    for (int i = 0; i < 300; ++i)
        json += "{\"e\":" + QByteArray::number(i % 7) + ",\"c\":\"" + QByteArray(1, char('a' + i % 26)) + "\"},";
    const QByteArray compressed = tavloCompressed(json);
    EXPECT_LT(compressed.size(), json.size());
    EXPECT_EQ(tavloDecompressed(compressed), json);

    const QByteArray noise = randomBytes(1000, 7);
    EXPECT_EQ(tavloCompressed(noise), noise);
}

TEST(PayloadCompression, UnmarkedBuffersPassThrough)
{
    // The marker counts only when both bytes match: a lone 1F is too short, and 1F 00 differs in
    // the second byte.
    for (const QByteArray& plain :
         {QByteArray(), QByteArray("\x1F", 1), QByteArray("\x1F\x00\x01", 3), QByteArray("{\"a\":1}")})
        EXPECT_EQ(tavloDecompressed(plain), plain);
}

TEST(PayloadCompression, UndecodableMarkedBuffersComeBackWithOneLogLine)
{
    const QByteArray full = tavloCompressed(QByteArray(5000, 'x') + QByteArray("tail", 4));
    ASSERT_TRUE(full.startsWith("\x1F\x9D"));
    struct Case {
        const char* what;
        QByteArray input;
    };
    // FF opens with the bits 1 and 11, a final block of the reserved type. In the text, h (0x68)
    // ends in three zero bits and reads as a stored block, whose length "el" and check "lo" are
    // not complements. The cut stream starts well, so it shows that partial output is thrown away.
    const Case cases[] = {
        {"empty payload", QByteArray("\x1F\x9D", 2)},
        {"reserved block type", marked(QByteArray("\xFF\xFF\xFF\xFF", 4))},
        {"plain text after the marker", marked("hello world, not deflate")},
        {"stream cut before its last block", full.left(full.size() - 3)},
    };
    for (const Case& c : cases) {
        test::LogCapture log;
        EXPECT_EQ(tavloDecompressed(c.input), c.input) << c.what;
        const auto lines = log.lines(kCategory);
        ASSERT_EQ(lines.size(), 1) << c.what;
        EXPECT_EQ(lines[0].message, zeroBytesLine(c.input.size() - 2)) << c.what;
        EXPECT_EQ(lines[0].type, QtCriticalMsg);
    }
}

TEST(PayloadCompression, OutputThatFillsTheFirstBufferIsDecodedAgainWhole)
{
    // A few bytes of payload give a first buffer of 4,096, filled exactly.
    const QByteArray plain(4096, 'z');
    const QByteArray input = marked(rawDeflate(plain));
    // Sixteen times the payload must stay under 4,096, or the first buffer would be larger and the
    // output would no longer fill it exactly.
    ASSERT_LT((input.size() - 2) * 16, 4096);
    test::LogCapture log;
    EXPECT_EQ(tavloDecompressed(input), plain);
    EXPECT_TRUE(log.lines(kCategory).isEmpty());
}

TEST(PayloadCompression, OutputAtOrPastTheCapIsRefused)
{
    // The cap is 25 MiB and is itself refused: 26,214,400 bytes of output fail, while 26,214,399
    // at the end of the test pass.
    for (qsizetype size : {qsizetype(26'214'400), qsizetype(26'214'400 + 1000)}) {
        const QByteArray bomb = marked(rawDeflate(QByteArray(size, '\0')));
        test::LogCapture log;
        EXPECT_EQ(tavloDecompressed(bomb), bomb) << size;
        const QString expected =
            QStringLiteral("tavloDecompressed: hit 26214400-byte cap (payload %1) — likely zlib bomb, refusing")
                .arg(bomb.size() - 2);
        EXPECT_TRUE(log.contains(kCategory, expected)) << size;
        EXPECT_EQ(log.lines(kCategory).size(), 1);
    }
    // Just under the cap still decodes.
    const QByteArray plain(26'214'399, '\0');
    EXPECT_EQ(tavloDecompressed(marked(rawDeflate(plain))), plain);
}

// One thread's decoder and one caller's buffer serve payload after payload:
// after a stream that filled its first buffer, one that failed and a long
// one, each reads as it does on its own, and a shorter payload's view never
// shows a longer one's bytes.
TEST(PayloadCompression, OneBufferAndDecoderServePayloadAfterPayload)
{
    QByteArray json;
    for (int i = 0; i < 300; ++i)
        json += "{\"e\":" + QByteArray::number(i % 7) + "},";
    const QByteArray fills(4096, 'z');
    // 70 bytes are over the 64-byte limit, so this text is really compressed and goes through the
    // decoder.
    const QByteArray shortText(70, 'a');
    const QByteArray corrupt = marked(QByteArray("\xFF\xFF\xFF\xFF", 4));
    const QByteArray full = tavloCompressed(QByteArray(5000, 'x') + QByteArray("tail", 4));
    const QByteArray cut = full.left(full.size() - 3);
    const struct {
        const char* what;
        QByteArray input;
        QByteArray expected;
    } steps[] = {
        {"long", tavloCompressed(json), json},
        {"fills its first buffer", marked(rawDeflate(fills)), fills},
        {"short after long", tavloCompressed(shortText), shortText},
        {"corrupt", corrupt, corrupt},
        {"long after the corrupt one", tavloCompressed(json), json},
        {"unmarked", QByteArray("{\"a\":1}"), QByteArray("{\"a\":1}")},
        {"cut short", cut, cut},
        {"short after the cut one", tavloCompressed(shortText), shortText},
    };
    QByteArray buffer;
    for (const auto& s : steps) {
        test::LogCapture log;
        // The view is copied out at once, because the next step decodes into the same buffer.
        EXPECT_EQ(tavloDecompressedInto(s.input, buffer).toByteArray(), s.expected) << s.what;
        EXPECT_EQ(tavloDecompressed(s.input), s.expected) << s.what;
        // A marked input that is expected back unchanged is a failing one. It logs twice, since
        // each step decodes it once into the shared buffer and once through the plain call.
        const bool fails = s.input.startsWith("\x1F\x9D") && s.input == s.expected;
        EXPECT_EQ(log.lines(kCategory).size(), fails ? 2 : 0) << s.what;
    }
}
