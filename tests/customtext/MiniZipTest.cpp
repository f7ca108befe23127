/*
 * Builds zip archives in memory with ZipWriter and checks what MiniZip takes from them. Archives
 * are spoiled either by patching bytes of a finished one or by changing the writer's records
 * before archive() puts them into the directory. Damage to the directory or the end record makes
 * open() refuse the whole archive. Damage to one entry leaves the archive open, and only read() of
 * that name gives nullopt. bytesRead() adds up what the reads produced, which shows how much was
 * really unpacked.
 */
#include "customtext/MiniZip.h"
#include "support/RandomBytes.h"
#include "support/ZipWriter.h"

#include <gtest/gtest.h>

using namespace tavlo;
using tavlo::test::ZipWriter;

namespace {

using Method = ZipWriter::Method;

// Writes the lowest byte first, as zip does: 0x7FFFFFF0 becomes F0 FF FF 7F. All four bytes from
// `at` on must lie inside the data.
void put32At(QByteArray& data, qsizetype at, quint32 value)
{
    for (int i = 0; i < 4; ++i)
        data[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// Offset of the end record of an archive without a comment.
qsizetype endRecord(const QByteArray& archive)
{
    // The record is 22 bytes long when its comment is empty. With a comment it would start earlier
    // than this.
    return archive.size() - 22;
}

}  // namespace

TEST(MiniZip, ReadsStoredDeflatedAndDescribedEntries)
{
    const QByteArray text = QByteArray("All work and no play makes Jack a dull boy. ").repeated(200);
    const QByteArray noise = test::randomBytes(5000, 7);
    ZipWriter zip;
    zip.add("stored.txt", text, Method::stored);
    zip.add("deflated.txt", text);
    zip.add("described.bin", noise, Method::deflated, true);
    zip.add("empty.txt", {});
    zip.records.last().comment = "an entry comment";

    auto archive = MiniZip::open(zip.archive("an archive comment"));
    ASSERT_TRUE(archive);
    EXPECT_EQ(archive->entries().size(), 4);
    EXPECT_EQ(archive->read(QStringLiteral("stored.txt")), text);
    EXPECT_EQ(archive->read(QStringLiteral("deflated.txt")), text);
    EXPECT_EQ(archive->read(QStringLiteral("described.bin")), noise);
    // An empty entry gives a value holding no bytes, which differs from the nullopt of a missing
    // one.
    EXPECT_EQ(archive->read(QStringLiteral("empty.txt")), QByteArray());
    EXPECT_EQ(archive->read(QStringLiteral("Stored.txt")), std::nullopt);  // names compare exactly
    // Counts unpacked bytes: twice 8,800 for the text and 5,000 for the noise make 22,600. The
    // empty entry and the failed lookup add nothing.
    EXPECT_EQ(archive->bytesRead(), 2 * text.size() + noise.size());
}

TEST(MiniZip, FindsTheEndRecordOnlyWithinTheLongestComment)
{
    ZipWriter zip;
    zip.add("a.txt", "alpha");
    // The comment length is a 16-bit field, so 65,535 is the longest there can be.
    EXPECT_TRUE(MiniZip::open(zip.archive(QByteArray(65'535, 'c'))));

    // Trailing bytes stand where a comment would: the end record may start
    // at most 65,558 bytes before the end.
    EXPECT_TRUE(MiniZip::open(zip.archive() + QByteArray(65'536, 'x')));
    // 22 bytes of end record and 65,537 behind it put its start 65,559 bytes before the end, one
    // too far. The line above lands exactly on 65,558.
    EXPECT_FALSE(MiniZip::open(zip.archive() + QByteArray(65'537, 'x')));
}

TEST(MiniZip, RefusesBrokenArchives)
{
    ZipWriter zip;
    zip.add("a.txt", "alpha");
    zip.add("b.txt", "beta");
    const QByteArray good = zip.archive();
    // The directory follows the local headers and data, so its first record starts where the body
    // ends.
    const qsizetype directory = static_cast<qsizetype>(zip.body.size());

    struct Case {
        const char* what;
        QByteArray data;
    };
    QByteArray offsetMarker = good;
    // Bytes 16 to 19 of the end record hold the directory offset. All ones mean that the real
    // value stands in a zip64 record.
    put32At(offsetMarker, endRecord(good) + 16, 0xFFFFFFFF);
    QByteArray totalMarker = good;
    // The total number of entries, a 16-bit field with the marker 0xFFFF.
    totalMarker[endRecord(good) + 10] = '\xFF';
    totalMarker[endRecord(good) + 11] = '\xFF';
    QByteArray sizeMarker = good;
    // Offset 24 of a directory record is the uncompressed size.
    put32At(sizeMarker, directory + 24, 0xFFFFFFFF);
    QByteArray badSignature = good;
    badSignature[directory] = 'X';
    ZipWriter longName;
    longName.add("a.txt", "alpha");
    longName.records[0].name = QByteArray(40, 'n');
    QByteArray nameOutside = longName.archive();
    // The name length now points past the end of the data.
    nameOutside[longName.body.size() + 28] = '\xFF';
    // Low byte first this reads 0x7FFF, a name of 32,767 bytes.
    nameOutside[longName.body.size() + 29] = '\x7F';

    // 21 bytes are one short of the smallest end record. The count of 3 stands over a directory of
    // two records.
    const Case cases[] = {
        {"21 bytes", QByteArray(21, 'P')},
        {"no end record", good.left(endRecord(good))},
        {"zip64 directory offset", offsetMarker},
        {"zip64 entry total", totalMarker},
        {"zip64 size", sizeMarker},
        {"directory past the data", zip.archive({}, std::nullopt, 0x7FFFFFF0)},
        {"more records than the directory holds", zip.archive({}, 3)},
        {"not a directory record", badSignature},
        {"name past the data", nameOutside},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(MiniZip::open(c.data));
    }
    // The unpatched archive opens, so each refusal above comes from its own change.
    EXPECT_TRUE(MiniZip::open(good));
}

TEST(MiniZip, EntriesThatCannotBeReadAreMissing)
{
    const QByteArray text = QByteArray("The quick brown fox jumps over the lazy dog. ").repeated(100);
    ZipWriter zip;
    // The pointer leads into zip.records and may dangle after the next add, so it is used within
    // the same statement.
    const auto add = [&](const QByteArray& name, Method method = Method::deflated) {
        return &zip.records[zip.add(name, text, method)];
    };
    // Only the directory record changes. The data is still a good deflate stream, so the method
    // number alone rules the entry out.
    add("bzip2")->method = 12;
    add("aes")->method = 99;
    // The text is 4,500 bytes. Announcing 4,501 or, on the next line, 4,499 both fail: the size
    // must match exactly.
    add("short")->uncompressedSize = static_cast<quint32>(text.size()) + 1;
    add("long")->uncompressedSize = static_cast<quint32>(text.size()) - 1;
    add("announces too much")->uncompressedSize = MiniZip::kMaxEntryBytes + 1;
    add("past the data")->compressedSize = 0x7FFFFFF0;
    add("no local header")->localHeaderOffset = 0x7FFFFFF0;
    add("header cut", Method::stored)->localHeaderOffset = static_cast<quint32>(zip.body.size() - 10);
    add("zero size")->uncompressedSize = 0;
    // A stream cut in the middle.
    const qsizetype cut = zip.add("cut", test::randomBytes(4000, 3));
    zip.records[cut].compressedSize /= 2;
    // A corrupt stream: the block type bits of the first byte set to 3.
    const qsizetype corrupt = zip.add("corrupt", text, Method::stored);
    // Stored first and then labelled deflate (8), which leaves the first data byte at a known
    // place to patch.
    zip.records[corrupt].method = 8;
    // 30 bytes of fixed local header and 7 of the name "corrupt" lead to the data. 0x07 is binary
    // 111: the last-block bit, then type 3, which deflate reserves.
    zip.body[zip.records[corrupt].localHeaderOffset + 30 + 7] = '\x07';

    auto archive = MiniZip::open(zip.archive());
    ASSERT_TRUE(archive);
    for (const char* name : {"bzip2", "aes", "short", "long", "announces too much", "past the data", "no local header",
                             "header cut", "cut", "corrupt", "unknown"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(archive->read(QString::fromUtf8(name)), std::nullopt);
    }
    // Deflated with an announced size of 0: empty, whatever the stream holds.
    EXPECT_EQ(archive->read(QStringLiteral("zero size")), QByteArray());
}

TEST(MiniZip, NamesAreKeysAsStored)
{
    ZipWriter zip;
    zip.add("../../etc/passwd", "slip");
    zip.add("/absolute", "root");
    zip.add("..\\windows", "back");
    // 0xFF and 0xFE occur in no valid UTF-8, so this entry gets no key.
    zip.add("bad\xFF\xFEname", "skipped");
    zip.add("twice", "first");
    zip.add("twice", "second");

    auto archive = MiniZip::open(zip.archive());
    ASSERT_TRUE(archive);
    // Six were added: one is skipped and the two called "twice" share a key, where the later one
    // wins.
    EXPECT_EQ(archive->entries().size(), 4);
    EXPECT_EQ(archive->read(QStringLiteral("../../etc/passwd")), "slip");
    EXPECT_EQ(archive->read(QStringLiteral("/absolute")), "root");
    EXPECT_EQ(archive->read(QStringLiteral("..\\windows")), "back");
    // Names are not tidied, so the path without its leading dots finds nothing. Code that turns a
    // name into a file path has to deal with the dots itself.
    EXPECT_EQ(archive->read(QStringLiteral("etc/passwd")), std::nullopt);
    EXPECT_EQ(archive->read(QStringLiteral("twice")), "second");
}

TEST(MiniZip, InflatesNoMoreThanAnEntryAnnounces)
{
    const QByteArray zeros(MiniZip::kMaxEntryBytes, '\0');
    ZipWriter zip;
    zip.add("at the cap", zeros);
    // A tiny announcement over a stream that would inflate to 20 MiB.
    zip.records[zip.add("bomb", zeros)].uncompressedSize = 1024;
    // Records sharing one data block each read it once.
    ZipWriter::Record shared = zip.records[0];
    // The copy keeps the offset of the first entry, whose local header still says "at the cap".
    // Lookup therefore goes by the directory's name.
    shared.name = "shared";
    zip.records.append(shared);

    auto archive = MiniZip::open(zip.archive());
    ASSERT_TRUE(archive);
    EXPECT_EQ(archive->read(QStringLiteral("at the cap"))->size(), MiniZip::kMaxEntryBytes);
    EXPECT_EQ(archive->read(QStringLiteral("bomb")), std::nullopt);
    EXPECT_EQ(archive->read(QStringLiteral("shared"))->size(), MiniZip::kMaxEntryBytes);
    // The refused entry counts too, but only up to the 1,024 bytes it announced: 2 x 20,971,520 +
    // 1,024 = 41,944,064.
    EXPECT_EQ(archive->bytesRead(), 2 * MiniZip::kMaxEntryBytes + 1024);
}
