// Writes the fuzzers' seed corpus: make_fuzz_corpus <fuzz/corpus folder>.
// EPUB seeds come from the tests' zip writer; the command is in
// corpus/README.md. Folder seeds are files of the sync folder in
// fuzz_folder.cpp's chunks, record seeds sessions and texts in
// fuzz_records.cpp's.
#include "customtext/CustomText.h"
#include "model/LearnProgress.h"
#include "model/PayloadCompression.h"
#include "model/SessionResult.h"
#include "platform/UserDefaults.h"
#include "support/ZipWriter.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <cstdio>
#include <functional>
#include <limits>

using tavlo::test::EpubBook;
using tavlo::test::ZipWriter;

namespace {

// True only if the file opened and took all its bytes. A folder that mkpath could not make needs
// no test of its own, since opening a file in it then fails.
bool write(const QString& folder, const QString& name, const QByteArray& bytes)
{
    QDir().mkpath(folder);
    QFile file(folder + QLatin1Char('/') + name);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

const QByteArray kProse = "The keeper climbed the narrow stairs, trimmed the wick &amp; watched the ships.";

// epubSeeds() takes chapters from this list by position (0, 1, 3 and 4), so new seeds belong at
// the end; one put in between would swap the contents of the books.
QList<std::pair<QString, QByteArray>> xhtmlSeeds()
{
    // In entities.xhtml, D800 is half a surrogate pair, 1114112 is 0x110000, one past the last
    // code point, and the references 60 and 62 spell a br tag only once decoded. In
    // internal-dtd.xhtml the entity b stands for "lol" three times, so expanding its
    // three-character reference would give nine characters. broken.html is not well-formed XML: it
    // has a bare ampersand and unclosed BR and b tags.
    return {
        {"blocks.xhtml", EpubBook::page("<h1>One</h1><p>" + kProse
                                        + "</p><div>a<br/>b</div><ul><li>x</li></ul>"
                                          "<script>var a = 1;</script><svg><text>s</text></svg><hr/>")},
        {"entities.xhtml", EpubBook::page("<p>&nbsp;&mdash;&#8217;&#x1F600;&#60;br/&#62;&#xD800;&#1114112;</p>")},
        {"external-dtd.xhtml", "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.1//EN\" "
                               "\"http://www.w3.org/TR/xhtml11/DTD/xhtml11.dtd\"><html><p>a&trade;b</p></html>"},
        {"internal-dtd.xhtml", "<!DOCTYPE html [<!ENTITY a \"lol\"><!ENTITY b \"&a;&a;&a;\">]><html><p>&b;</p></html>"},
        {"broken.html", "<HTML><HEAD><STYLE>p{}</STYLE></HEAD><BODY><P>Fish & chips<BR>at <b>noon</P>"
                        "<script>if (a<b) x()</script><![CDATA[raw]]></BODY>"},
    };
}

QList<std::pair<QString, QByteArray>> rtfSeeds()
{
    return {
        {"basic.rtf", "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Helvetica;}}{\\colortbl;\\red255;}"
                      "\\pard\\f0\\fs24 Caf\\'e9 \\emdash  first\\par second\\line line\\tab x\\cell y\\row}"},
        {"unicode.rtf", "{\\rtf1\\uc1 It\\u8217?s \\u-10179?\\u-8704? {\\uc2\\u233xx} \\~\\_\\-\\{\\}\\\\}"},
        {"cyrillic.rtf", "{\\rtf1\\ansi\\ansicpg1251 \\'cf\\'f0\\'e8\\'e2\\'e5\\'f2\\par}"},
        {"destinations.rtf", "{\\rtf1{\\*\\generator W;}{\\info{\\title T}}{\\stylesheet{\\s1 H;}}{\\header h}"
                             "{\\footer f}{\\pict\\pngblip 8950}{\\object x}\\bin3 {}\\ Body\\\nnext}"},
    };
}

QList<std::pair<QString, QByteArray>> epubSeeds()
{
    QList<std::pair<QString, QByteArray>> seeds;
    EpubBook book;
    book.title = "Seed";
    book.chapters = {{"one.xhtml", xhtmlSeeds()[0].second},
                     {"two.xhtml", xhtmlSeeds()[1].second},
                     {"three.html", xhtmlSeeds()[4].second, "text/html"}};
    seeds.append({"book.epub", book.archive()});

    EpubBook protectedBook = book;
    protectedBook.extraEntries = {{"META-INF/encryption.xml", "<encryption><CipherReference URI=\"one.xhtml\"/>"
                                                              "</encryption>"}};
    seeds.append({"protected.epub", protectedBook.archive()});

    // Stored entries with data descriptors, a comment, and a spine that
    // climbs out of its folder and repeats itself.
    ZipWriter zip;
    zip.add("META-INF/container.xml", EpubBook::containerDocument(), ZipWriter::Method::stored, true);
    // Seen from OEBPS, ../Text/a%20b.xhtml leads to the entry "Text/a b.xhtml" once the dots are
    // resolved and %20 is decoded. No entry is written for s.svg, the first title is blank, and
    // the spine names item a three times, once with linear="no".
    zip.add("OEBPS/content.opf",
            "<package><metadata><title> </title><title>Second</title></metadata><manifest>"
            "<item id=\"a\" href=\"../Text/a%20b.xhtml\"/><item id=\"s\" href=\"s.svg\" media-type=\"image/svg+xml\"/>"
            "</manifest><spine><itemref idref=\"a\"/><itemref idref=\"s\"/><itemref idref=\"a\" linear=\"no\"/>"
            "<itemref idref=\"a\"/></spine></package>",
            ZipWriter::Method::deflated, true);
    zip.add("Text/a b.xhtml", xhtmlSeeds()[3].second, ZipWriter::Method::stored);
    seeds.append({"descriptors.epub", zip.archive("archive comment")});

    QByteArray truncated = book.archive();
    // A ZIP ends in a directory record of at least 22 bytes, so losing the last 30 bytes always
    // damages it, whatever the chapters hold.
    truncated.chop(30);
    seeds.append({"truncated.epub", truncated});
    return seeds;
}

// One file of fuzz_folder's input: device 0-2 a neighbour, 3 the reader;
// seq 0 an asset.
QByteArray folderFile(int device, int seq, const QByteArray& bytes, bool snapshot = false)
{
    // The head byte holds seq in its upper five bits, the snapshot flag as 4 and the device in the
    // lowest two, so seq may not pass 31 nor device 3. Device 0 with seq 2 gives 16 as a segment
    // and 20 as a snapshot; device 3 with seq 31 gives 251. The NUL closes the file, so its bytes
    // should hold none.
    return char((seq << 3) | (snapshot ? 4 : 0) | device) + bytes + '\0';
}

QByteArray segment(const QList<QByteArray>& lines)
{
    QByteArray bytes;
    for (const QByteArray& line : lines)
        bytes += line + '\n';
    // The end line states how many lines came before it, so two records close with {"end":2}. To
    // get a segment without one, pass the line from save() straight to folderFile().
    return bytes + "{\"end\":" + QByteArray::number(lines.size()) + "}\n";
}

const QByteArray kNeighbour1 = "0c0c0c0c-0000-4000-8000-0000000000f3";

// n goes in twice, as the tag and as the first field: save("x", 9) has the tag t9 and a field n
// holding {"i":"9"}, the number as a string. seen, the times and fields are pasted in as raw JSON,
// so callers can write numbers of any size. fields must begin with a comma, because it follows
// that first field.
QByteArray save(const QByteArray& name, int n, const QByteArray& seen = "{}", const QByteArray& modifiedAt = "1",
                const QByteArray& createdAt = "1", const QByteArray& fields = QByteArray())
{
    return "{\"op\":\"save\",\"name\":\"" + name + "\",\"type\":\"Session\",\"tag\":\"t" + QByteArray::number(n)
           + "\",\"seen\":" + seen + ",\"createdAt\":" + createdAt + ",\"modifiedAt\":" + modifiedAt
           + ",\"fields\":[[\"n\",{\"i\":\"" + QByteArray::number(n) + "\"}]" + fields + "]}";
}

// The default time is 2 against the 1 of save(), so a deletion is the newer of the two unless the
// caller says otherwise.
QByteArray remove(const QByteArray& name, const QByteArray& seen = "{}", const QByteArray& modifiedAt = "2")
{
    return "{\"op\":\"delete\",\"name\":\"" + name + "\",\"type\":\"Session\",\"tag\":\"d\",\"seen\":" + seen
           + ",\"createdAt\":1,\"modifiedAt\":" + modifiedAt + "}";
}

QList<std::pair<QString, QByteArray>> folderSeeds()
{
    QList<std::pair<QString, QByteArray>> seeds;
    // A neighbour claiming more of another device than it wrote, then that
    // device's edit.
    const std::pair<QString, QByteArray> claims[] = {{"seen-highest-seq.folder", "999999999999999"},
                                                     {"seen-past-seqs.folder", "1000000000000000"},
                                                     {"seen-int64-max.folder", "9223372036854775807"}};
    // The claims are 10^15 - 1, 10^15 and the largest qint64. Device 0's save of x claims that
    // much of device 1, whose segment 2 then edits x: that seq lies far below each claim, though
    // device 0 cannot have seen it.
    for (const auto& [file, claim] : claims) {
        seeds.append(
            {file,
             folderFile(1, 1, segment({save("x", 1)}))
                 + folderFile(0, 1, segment({save("x", 9, "{\"" + kNeighbour1 + "\":" + claim + "}"), save("own", 5)}))
                 + folderFile(1, 2, segment({save("x", 2, "{}", "2")}))});
    }
    // The times include both ends of qint64 and, read as milliseconds since 1970, the last one of
    // the year 9999 and the first of the year 1. Two devices give x such a far time, so these have
    // to be weighed against each other.
    seeds.append({"times.folder", folderFile(0, 1,
                                             segment({save("x", 1, "{}", "9223372036854775807"),
                                                      save("y", 2, "{}", "1", "-9223372036854775808"),
                                                      save("z", 3, "{}", "253402300799999", "-62135596800000")}))
                                      + folderFile(1, 1, segment({save("x", 4, "{}", "253402300799999")}))});
    // In the second segment x is saved twice at the same time, y is saved at 1 and deleted at 2,
    // and z is deleted at 2 and saved again at 3. The last word on y is thus a deletion, on z a
    // save.
    seeds.append(
        {"one-name-twice.folder", folderFile(0, 1, segment({save("x", 1), save("y", 1), save("z", 1)}))
                                      + folderFile(0, 2,
                                                   segment({save("x", 2), save("x", 3), save("y", 2), remove("y"),
                                                            remove("z"), save("z", 3, "{}", "3")}))});
    // Lines of one record from every device, with "seen" and without.
    QByteArray legacy = save("x", 3, "{}", "1003");
    // This finds its text only while save() writes an empty map exactly so; spelled otherwise,
    // nothing is replaced and the line keeps its "seen".
    legacy.replace(",\"seen\":{}", "");
    // The deletion has seen device 1's segment 1, yet its time, 2, lies before those of the three
    // saves, 1001 to 1003. Order by time and order by "seen" therefore disagree about device 1's
    // save.
    seeds.append({"crossing.folder", folderFile(0, 1, segment({save("x", 1, "{}", "1001")}))
                                         + folderFile(1, 1, segment({save("x", 2, "{}", "1002")}))
                                         + folderFile(2, 1, segment({legacy}))
                                         + folderFile(2, 2, segment({remove("x", "{\"" + kNeighbour1 + "\":1}")}))});
    // An asset named by many fields, one named with the wrong size, and a
    // snapshot restating a segment.
    const QByteArray asset(300, 'a');
    // The hash is that of the real 300 bytes. The fields of x state it with the right size; the
    // field of y keeps the hash but says 299.
    const QByteArray sha = QCryptographicHash::hash(asset, QCryptographicHash::Sha256).toHex();
    QByteArray fields;
    for (int i = 0; i < 8; ++i)
        fields += ",[\"f" + QByteArray::number(i) + "\",{\"a\":{\"sha256\":\"" + sha + "\",\"size\":300}}]";
    // The snapshot has the same seq, 2, as the segment before it and differs by the flag in its
    // head byte. Its line repeats x under the tag t1 with origSeq 1, the segment that saved it,
    // but with no fields.
    seeds.append({"assets.folder",
                  folderFile(0, 0, asset) + folderFile(0, 1, segment({save("x", 1, "{}", "1", "1", fields)}))
                      + folderFile(0, 2,
                                   segment({save("y", 2, "{}", "1", "1",
                                                 ",[\"a\",{\"a\":{\"sha256\":\"" + sha + "\",\"size\":299}}]")}))
                      + folderFile(0, 2,
                                   segment({"{\"op\":\"save\",\"name\":\"x\",\"type\":\"Session\",\"tag\":\"t1\","
                                            "\"seen\":{},\"origSeq\":1,\"createdAt\":1,\"modifiedAt\":1,"
                                            "\"fields\":[]}"}),
                                   true)});
    // The reader's own folder with a stray file far ahead, and a segment
    // without its end line.
    seeds.append({"own-folder.folder", folderFile(3, 1, segment({save("mine", 1)})) + folderFile(3, 31, "{\"op\"")
                                           + folderFile(0, 1, save("half", 1) + '\n')});
    return seeds;
}

// One chunk of fuzz_records' input.
QByteArray chunk(char kind, const QByteArray& bytes)
{
    // The NUL ends the chunk, so a body must hold none: raw bytes have to be encoded first or kept
    // above zero.
    return kind + bytes + '\0';
}

QByteArray sessionJson(const tavlo::SessionResult& r)
{
    return QJsonDocument(*r.toJson(tavlo::json::DateForm::iso8601)).toJson(QJsonDocument::Compact);
}

// A fetched record's payload; a long one compressed, in base64.
QByteArray fetched(const tavlo::SessionResult& r)
{
    const QByteArray json = sessionJson(r);
    // Compressed bytes can hold a NUL, which would end the chunk early; base64 cannot. JSON of
    // 4095 bytes still goes out plain as s, 4096 bytes go compressed as z.
    return json.size() < 4096 ? chunk('s', json) : chunk('z', tavlo::tavloCompressed(json).toBase64());
}

QList<std::pair<QString, QByteArray>> recordSeeds()
{
    using tavlo::SessionResult;
    SessionResult practice = SessionResult::sample();
    practice.id = QUuid(QStringLiteral("{6a1f0c2e-3b4d-4e5f-8a6b-7c8d9e0f1a2b}"));
    practice.date = QDateTime(QDate(2024, 5, 2), QTime(9, 0), Qt::UTC);
    practice.correctByCharacter = {{"e", 40}, {"t", 30}};
    practice.avgTimeByCharacter = {{"e", 180.5}};
    SessionResult learn = practice;
    learn.id = QUuid(QStringLiteral("{1b2c3d4e-5f60-4172-8394-a5b6c7d8e9f0}"));
    learn.wordSetId = QStringLiteral("learn");
    learn.learnGroupIndex = 3;
    learn.curriculumPhaseId = QStringLiteral("letter_g3");
    learn.bigramTotal = {{"fj", 8}};
    learn.bigramCorrect = {{"fj", 7}};
    learn.bigramAvgMs = {{"fj", 190.0}};

    QList<std::pair<QString, QByteArray>> seeds;
    seeds.append({"practice.records", fetched(practice)});
    seeds.append({"learn-and-practice.records", fetched(learn) + chunk('a', sessionJson(practice))});
    // The values the history once took in from other computers.
    constexpr qint64 max = std::numeric_limits<qint64>::max();
    // Each edit changes a single field of a learn session, so a seed that trips something points
    // at that field. max must stay a compile-time constant, since the lambdas use it without
    // capturing it.
    const std::pair<const char*, std::function<void(SessionResult&)>> bad[] = {
        {"wpm-1e6", [](SessionResult& r) { r.wpm = 1'000'000; }},
        {"wpm-int64-max", [](SessionResult& r) { r.wpm = max; }},
        {"duration-1e308", [](SessionResult& r) { r.duration = 1e308; }},
        {"correct-int64-max", [](SessionResult& r) { r.correctChars = max; }},
        {"letter-count-int64-max", [](SessionResult& r) { r.correctByCharacter["e"] = max; }},
        {"letter-count-minus-5", [](SessionResult& r) { r.errorsByCharacter["t"] = -5; }},
        {"letter-1e308-ms", [](SessionResult& r) { r.avgTimeByCharacter["e"] = 1e308; }},
        {"pair-count-int64-max", [](SessionResult& r) { r.bigramTotal["fj"] = max; }},
        {"language-10mb", [](SessionResult& r) { r.language = QString(10'000'000, QLatin1Char('x')); }},
        {"key-4.5m", [](SessionResult& r) { r.correctByCharacter.insert(QString(4'500'000, QLatin1Char('a')), 30); }},
    };
    for (const auto& [name, edit] : bad) {
        SessionResult r = learn;
        // An id of its own keeps the altered session from passing for the practice session ahead
        // of it.
        r.id = QUuid(QStringLiteral("{0c0c0c0c-0000-4000-8000-0000000000a1}"));
        edit(r);
        seeds.append({QString::fromLatin1(name) + QStringLiteral(".records"), fetched(practice) + fetched(r)});
    }
    // Rows of an archive's history with columns the app never writes.
    seeds.append({"archive-columns.records",
                  chunk('a', sessionJson(learn)) + chunk('c', QByteArray("\x06\x02n/a"))
                      + chunk('c', QByteArray("\x03\x05"
                                              "9223372036854775807"))
                      + chunk('c', QByteArray("\x17\x03{\"e\":-5,\"") + QByteArray(200, 'k') + "\":3}")
                      + chunk('c', QByteArray("\x18\x03{\"e\":1e308}")) + chunk('a', sessionJson(practice))});
    // Text records with values past their shapes.
    seeds.append(
        {"text.records",
         chunk('t', "{\"name\":\"" + QByteArray(300, 'n')
                        + "\",\"wordCount\":-5,\"byteSize\":1e308,"
                          "\"languageCode\":\""
                        + QByteArray(40, 'x')
                        + "\",\"updatedAt\":{\"date\":9e15},"
                          "\"cleanedAsset\":{\"asset\":\"The keeper climbed the stairs.\"},\"schemaVersion\":1}")
             + chunk('p', "{\"recordName\":\"pos_5B2C7E3A-1F0D-4C8E-9A6B-2D3E4F5A6B7C\","
                          "\"cursorIndex\":9223372036854775807,\"cursorUpdatedAt\":{\"date\":-62135596800000},"
                          "\"startMode\":\""
                              + QByteArray(64, 's') + "\"}")});
    // The files a user or another computer hands over, with the values
    // the app once took as stated.
    QHash<QString, QVariant> settings;
    // This is 2^31 + 60, too large for a 32-bit int; cut down to 32 bits it would become
    // -2147483588.
    settings.insert(QStringLiteral("profile.default.selectedDuration"), QVariant::fromValue(qint64(2'147'483'708)));
    settings.insert(QStringLiteral("profile.default.lastTimedDuration"), QVariant::fromValue(qint64(100'000)));
    settings.insert(QStringLiteral("profile.default.fontStep"), QVariant::fromValue(qint64(9)));
    settings.insert(QStringLiteral("profile.default.timerTickVolume"), 1e30);
    settings.insert(QStringLiteral("profile.default.mode"), QStringLiteral("Learn"));
    settings.insert(QStringLiteral("profile.default.selectedTheme"), QString(300, QLatin1Char('t')));
    settings.insert(QStringLiteral("profile.default.showKeyboard"), QStringLiteral("maybe"));
    seeds.append({"settings.records", chunk('d', tavlo::UserDefaults::encode(settings))});

    // Four texts (their ids as fuzz_records names them) whose index states
    // other counts and positions than their words.
    const char* const ids[] = {
        "custom_5B2C7E3A-1F0D-4C8E-9A6B-2D3E4F5A6B7C", "custom_00000000-0000-4000-8000-000000000001",
        "custom_00000000-0000-4000-8000-000000000002", "custom_00000000-0000-4000-8000-000000000003"};
    // Each row gives the stated word count, the stated cursor and the number of words really
    // written. The first text claims none and has 60, the second claims 60 and has 3. In the
    // third, count and cursor are 2^62 each, so their sum would be 2^63, one past the largest
    // qint64. The fourth states negative values. The loop's bound of 4 must match the rows here
    // and in ids.
    const qint64 stated[][3] = {{0, 0, 60}, {60, 0, 3}, {qint64(1) << 62, qint64(1) << 62, 80}, {-5, -9, 70}};
    QJsonArray index;
    QByteArray files;
    for (int i = 0; i < 4; ++i) {
        tavlo::CustomText text;
        text.id = QString::fromLatin1(ids[i]);
        text.name = QStringLiteral("Text %1").arg(i);
        text.createdAt = QDateTime(QDate(2024, 5, 2), QTime(9, 0), Qt::UTC);
        text.updatedAt = text.createdAt;
        text.order = i;
        text.wordCount = stated[i][0];
        text.cursorIndex = stated[i][1];
        index.append(text.toJson());
        QByteArray words;
        for (qint64 w = 0; w < stated[i][2]; ++w)
            words += "w" + QByteArray::number(w) + ' ';
        // The id byte is never NUL: 4 names the first text.
        files += chunk('x', char(i == 0 ? 4 : i) + words);
    }
    seeds.append({"library.records", chunk('i', QJsonDocument(index).toJson(QJsonDocument::Compact)) + files});

    tavlo::LearnProgress progress = tavlo::LearnProgress::defaultProgress(QStringLiteral("default"));
    tavlo::LanguageLearnProgress& track = progress.languageProgress[QStringLiteral("en|qwerty_en")];
    track.currentGroupIndex = -2;
    track.highestUnlockedGroup = 1001;
    track.bestStars.insert(QStringLiteral("3"), 1e300);
    // If encoding fails, the seed shrinks to an empty l chunk and the run goes on.
    seeds.append({"learn-file.records", chunk('l', tavlo::LearnProgress::encode(progress).value_or(QByteArray()))});

    // An archive's history without its record of migrations, without the
    // first one's, without its day table.
    seeds.append({"archive-schema.records",
                  chunk('m', QByteArray(1, char(6))) + chunk('m', QByteArray(1, char(1))) + chunk('m', "\x08")});
    return seeds;
}

}  // namespace

// Exits with 1 for wrong arguments, 2 if some seed could not be written, else 0. Files of the same
// name are replaced but nothing is deleted, so a seed taken off the lists stays in the folder
// until removed by hand.
int main(int argc, char* argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_fuzz_corpus <fuzz/corpus folder>\n");
        return 1;
    }
    const QString root = QString::fromLocal8Bit(argv[1]);
    // Combined with &=, which does not short-circuit as && would, so after one failed file the
    // others are still written.
    bool ok = true;
    for (const auto& [name, bytes] : xhtmlSeeds())
        ok &= write(root + QStringLiteral("/xhtml"), name, bytes);
    for (const auto& [name, bytes] : rtfSeeds())
        ok &= write(root + QStringLiteral("/rtf"), name, bytes);
    for (const auto& [name, bytes] : epubSeeds())
        ok &= write(root + QStringLiteral("/epub"), name, bytes);
    for (const auto& [name, bytes] : folderSeeds())
        ok &= write(root + QStringLiteral("/folder"), name, bytes);
    for (const auto& [name, bytes] : recordSeeds())
        ok &= write(root + QStringLiteral("/records"), name, bytes);
    return ok ? 0 : 2;
}
