// Writes the fuzzers' seed corpus: make_fuzz_corpus <fuzz/corpus folder>.
// EPUB seeds come from the tests' zip writer; the command is in
// corpus/README.md.
#include "support/ZipWriter.h"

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
    return ok ? 0 : 2;
}
