// Writes the fuzzers' seed corpus: make_fuzz_corpus <fuzz/corpus folder>.
// EPUB seeds come from the tests' zip writer; the command is in
// corpus/README.md. Folder seeds are files of the sync folder in
// fuzz_folder.cpp's chunks.
#include "support/ZipWriter.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <cstdio>

using tavlo::test::EpubBook;
using tavlo::test::ZipWriter;

namespace {

bool write(const QString& folder, const QString& name, const QByteArray& bytes)
{
    QDir().mkpath(folder);
    QFile file(folder + QLatin1Char('/') + name);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

const QByteArray kProse = "The keeper climbed the narrow stairs, trimmed the wick &amp; watched the ships.";

QList<std::pair<QString, QByteArray>> xhtmlSeeds()
{
    return {
        {"blocks.xhtml", EpubBook::page("<h1>One</h1><p>" + kProse + "</p><div>a<br/>b</div><ul><li>x</li></ul>"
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
    book.chapters = {{"one.xhtml", xhtmlSeeds()[0].second}, {"two.xhtml", xhtmlSeeds()[1].second},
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
    zip.add("OEBPS/content.opf",
            "<package><metadata><title> </title><title>Second</title></metadata><manifest>"
            "<item id=\"a\" href=\"../Text/a%20b.xhtml\"/><item id=\"s\" href=\"s.svg\" media-type=\"image/svg+xml\"/>"
            "</manifest><spine><itemref idref=\"a\"/><itemref idref=\"s\"/><itemref idref=\"a\" linear=\"no\"/>"
            "<itemref idref=\"a\"/></spine></package>",
            ZipWriter::Method::deflated, true);
    zip.add("Text/a b.xhtml", xhtmlSeeds()[3].second, ZipWriter::Method::stored);
    seeds.append({"descriptors.epub", zip.archive("archive comment")});

    QByteArray truncated = book.archive();
    truncated.chop(30);
    seeds.append({"truncated.epub", truncated});
    return seeds;
}

// One file of fuzz_folder's input: device 0-2 a neighbour, 3 the reader;
// seq 0 an asset.
QByteArray folderFile(int device, int seq, const QByteArray& bytes, bool snapshot = false)
{
    return char((seq << 3) | (snapshot ? 4 : 0) | device) + bytes + '\0';
}

QByteArray segment(const QList<QByteArray>& lines)
{
    QByteArray bytes;
    for (const QByteArray& line : lines)
        bytes += line + '\n';
    return bytes + "{\"end\":" + QByteArray::number(lines.size()) + "}\n";
}

const QByteArray kNeighbour1 = "0c0c0c0c-0000-4000-8000-0000000000f3";

QByteArray save(const QByteArray& name, int n, const QByteArray& seen = "{}", const QByteArray& modifiedAt = "1",
                const QByteArray& createdAt = "1", const QByteArray& fields = QByteArray())
{
    return "{\"op\":\"save\",\"name\":\"" + name + "\",\"type\":\"Session\",\"tag\":\"t" + QByteArray::number(n)
           + "\",\"seen\":" + seen + ",\"createdAt\":" + createdAt + ",\"modifiedAt\":" + modifiedAt
           + ",\"fields\":[[\"n\",{\"i\":\"" + QByteArray::number(n) + "\"}]" + fields + "]}";
}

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
    for (const auto& [file, claim] : claims) {
        seeds.append(
            {file,
             folderFile(1, 1, segment({save("x", 1)}))
                 + folderFile(0, 1, segment({save("x", 9, "{\"" + kNeighbour1 + "\":" + claim + "}"), save("own", 5)}))
                 + folderFile(1, 2, segment({save("x", 2, "{}", "2")}))});
    }
    seeds.append({"times.folder", folderFile(0, 1,
                                             segment({save("x", 1, "{}", "9223372036854775807"),
                                                      save("y", 2, "{}", "1", "-9223372036854775808"),
                                                      save("z", 3, "{}", "253402300799999", "-62135596800000")}))
                                      + folderFile(1, 1, segment({save("x", 4, "{}", "253402300799999")}))});
    seeds.append(
        {"one-name-twice.folder", folderFile(0, 1, segment({save("x", 1), save("y", 1), save("z", 1)}))
                                      + folderFile(0, 2,
                                                   segment({save("x", 2), save("x", 3), save("y", 2), remove("y"),
                                                            remove("z"), save("z", 3, "{}", "3")}))});
    // Lines of one record from every device, with "seen" and without.
    QByteArray legacy = save("x", 3, "{}", "1003");
    legacy.replace(",\"seen\":{}", "");
    seeds.append({"crossing.folder", folderFile(0, 1, segment({save("x", 1, "{}", "1001")}))
                                         + folderFile(1, 1, segment({save("x", 2, "{}", "1002")}))
                                         + folderFile(2, 1, segment({legacy}))
                                         + folderFile(2, 2, segment({remove("x", "{\"" + kNeighbour1 + "\":1}")}))});
    // An asset named by many fields, one named with the wrong size, and a
    // snapshot restating a segment.
    const QByteArray asset(300, 'a');
    const QByteArray sha = QCryptographicHash::hash(asset, QCryptographicHash::Sha256).toHex();
    QByteArray fields;
    for (int i = 0; i < 8; ++i)
        fields += ",[\"f" + QByteArray::number(i) + "\",{\"a\":{\"sha256\":\"" + sha + "\",\"size\":300}}]";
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

}  // namespace

int main(int argc, char* argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_fuzz_corpus <fuzz/corpus folder>\n");
        return 1;
    }
    const QString root = QString::fromLocal8Bit(argv[1]);
    bool ok = true;
    for (const auto& [name, bytes] : xhtmlSeeds())
        ok &= write(root + QStringLiteral("/xhtml"), name, bytes);
    for (const auto& [name, bytes] : rtfSeeds())
        ok &= write(root + QStringLiteral("/rtf"), name, bytes);
    for (const auto& [name, bytes] : epubSeeds())
        ok &= write(root + QStringLiteral("/epub"), name, bytes);
    for (const auto& [name, bytes] : folderSeeds())
        ok &= write(root + QStringLiteral("/folder"), name, bytes);
    return ok ? 0 : 2;
}
