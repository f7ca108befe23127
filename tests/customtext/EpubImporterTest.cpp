/*
 * Builds EPUB archives in memory and checks the text, title or error that EPUBImporter gives for
 * them. Ordinary books come from EpubBook; where the package document or the container is itself
 * under test, withPackage() writes the entries with ZipWriter, often around a document from
 * package(). textOf() folds the importer's result into one string, so a book that was read and one
 * that was refused are compared the same way. ContainerParser, OPFParser and resolvePath() are
 * also called directly, where the text of a whole book would not show which step decided. The
 * tests share no state and can run in any order.
 */
#include "customtext/EPUBImporter.h"
#include "customtext/MiniZip.h"
#include "support/ZipWriter.h"

#include <gtest/gtest.h>

using namespace tavlo;
using tavlo::test::EpubBook;
using tavlo::test::ZipWriter;
using Error = EPUBImporter::EPUBError;

namespace {

// Reads with the importer's own default budget; textOf() is the helper that takes a smaller one.
std::variant<EPUBImporter::Book, Error> extract(const QByteArray& archive)
{
    return EPUBImporter::extractText(archive);
}

// Gives the book's text, or a marker in angle brackets for an error. Any error other than
// unreadable shows as "<protected>", so a new EPUBError value needs its own marker here.
QString textOf(const QByteArray& archive, const EPUBImporter::Budget& budget = {})
{
    const auto result = EPUBImporter::extractText(archive, budget);
    if (const auto* error = std::get_if<Error>(&result))
        return *error == Error::unreadable ? QStringLiteral("<unreadable>") : QStringLiteral("<protected>");
    return std::get<EPUBImporter::Book>(result).text;
}

// Only for books that can be read: std::get throws std::bad_variant_access when the result holds
// an error, which fails the test.
std::optional<QString> titleOf(const QByteArray& archive)
{
    return std::get<EPUBImporter::Book>(extract(archive)).title;
}

// Wraps the body in a whole page. Tests that need exact bytes, such as a DTD or broken UTF-8, fill
// the Chapter themselves instead.
EpubBook::Chapter chapter(const QByteArray& href, const QByteArray& body)
{
    return {href, EpubBook::page(body)};
}

// An archive whose package document is given whole, with the chapters named
// as entries.
QByteArray withPackage(const QByteArray& opf, const QList<std::pair<QByteArray, QByteArray>>& entries,
                       const QByteArray& container = EpubBook::containerDocument())
{
    // Entry names are full paths in the archive, while hrefs in the manifest are relative to the
    // package's folder: href "a.xhtml" needs the entry "OEBPS/a.xhtml".
    ZipWriter zip;
    zip.add("META-INF/container.xml", container);
    zip.add("OEBPS/content.opf", opf);
    for (const auto& [name, content] : entries)
        zip.add(name, content);
    return zip.archive();
}

// The three parts are put in as raw XML with no escaping, so callers can pass entity references or
// repeated elements as they are.
QByteArray package(const QByteArray& manifest, const QByteArray& spine, const QByteArray& metadata = {})
{
    return "<package xmlns=\"http://www.idpf.org/2007/opf\"><metadata "
           "xmlns:dc=\"http://purl.org/dc/elements/1.1/\">"
           + metadata + "</metadata><manifest>" + manifest + "</manifest><spine>" + spine + "</spine></package>";
}

}  // namespace

TEST(EpubImporter, JoinsTrimmedChaptersInSpineOrder)
{
    EpubBook book;
    book.title = "  The Lighthouse  ";
    book.chapters = {
        chapter("one.xhtml", "<h1>Chapter One</h1><p>It was&nbsp;late &#8217; and dark.</p>"),
        chapter("empty.xhtml", "<p>   </p>"),
        // Not well-formed: read through the regular expressions, where the
        // entities only the XML parser knows stay.
        chapter("two.xhtml", "<p>Fish &amp; chips &trade; at <b>noon</p>"),
        chapter("three.xhtml", "<p>Write &#60;br/&#62; &#38; more</p>"),
    };
    // The blank chapter adds neither text nor a separator, so a single "\n\n" stands between
    // chapters one and two. In chapter two the unclosed <b> becomes a space, which gives the two
    // spaces before "noon". In the last one &#60;br/&#62; is decoded to the characters "<br/>" and
    // must not then be taken for a tag.
    const auto result = extract(book.archive());
    const auto& [title, text] = std::get<EPUBImporter::Book>(result);
    EXPECT_EQ(title, QStringLiteral("The Lighthouse"));
    EXPECT_EQ(text, QStringLiteral("Chapter One\n\n\n\nIt was\u00A0late \u2019 and dark.\n\n"
                                   "Fish &amp; chips &trade; at  noon\n\n"
                                   "Write <br/> & more"));
}

TEST(EpubImporter, ReadsThePackageTheContainerNames)
{
    const QByteArray opf = package("<item id=\"a\" href=\"a.xhtml\" media-type=\"application/xhtml+xml\"/>",
                                   "<itemref idref=\"a\"/>", "<dc:title> </dc:title><dc:title>Second</dc:title>");
    const QList<std::pair<QByteArray, QByteArray>> chapters{{"OEBPS/a.xhtml", EpubBook::page("<p>A</p>")}};
    // The first rootfile is passed over for its media type and the second for having no path. The
    // third has a path and no media type and is taken, so "other.opf" after it is not reached.
    const QByteArray pdfFirst = "<container><rootfiles>"
                                "<rootfile full-path=\"book.pdf\" media-type=\"application/pdf\"/>"
                                "<rootfile media-type=\"application/oebps-package+xml\"/>"
                                "<rootfile full-path=\"OEBPS/content.opf\"/>"
                                "<rootfile full-path=\"other.opf\"/></rootfiles></container>";
    EXPECT_EQ(ContainerParser::opfPath(pdfFirst), QStringLiteral("OEBPS/content.opf"));
    EXPECT_EQ(ContainerParser::opfPath("<container><rootfile/></container>"), std::nullopt);
    const QByteArray archive = withPackage(opf, chapters, pdfFirst);
    EXPECT_EQ(textOf(archive), QStringLiteral("A"));
    // The first dc:title is only a space and does not count, so the next one is used.
    EXPECT_EQ(titleOf(archive), QStringLiteral("Second"));

    EpubBook untitled;
    untitled.chapters = {chapter("a.xhtml", "<p>A</p>")};
    EXPECT_EQ(titleOf(untitled.archive()), std::nullopt);
}

TEST(EpubImporter, SpineKeepsLinearContentDocuments)
{
    const OPFParser::Package parsed = OPFParser::parse(
        package("<item id=\"a\" href=\"a.xhtml\" media-type=\"application/xhtml+xml\"/>"
                "<item id=\"b\" href=\"b.html\" media-type=\"text/html\"/>"
                "<item id=\"c\" href=\"c.xhtml\"/>"
                "<item id=\"d\" href=\"d.svg\" media-type=\"image/svg+xml\"/>"
                "<item id=\"e\" href=\"e.xhtml\" media-type=\"application/xhtml+xml\"/>"
                "<item id=\"b\" href=\"b2.html\" media-type=\"text/html\"/>",
                "<itemref idref=\"e\" linear=\"NO\"/><itemref idref=\"d\"/><itemref idref=\"c\"/>"
                "<itemref idref=\"missing\"/><itemref idref=\"b\" linear=\"yes\"/><itemref idref=\"a\"/>"
                "<itemref idref=\"a\"/>"));
    // The spine sets the order, not the manifest. "e" drops out because linear="NO" is matched
    // without regard to case, "d" because it is an SVG, and "missing" because no item has that id.
    // "c" stays though it names no media type, the later of the two "b" items wins, and "a" is
    // kept twice because the spine lists it twice.
    EXPECT_EQ(parsed.hrefs, (QStringList{"c.xhtml", "b2.html", "a.xhtml", "a.xhtml"}));
}

TEST(EpubImporter, ResolvesHrefsAgainstThePackageFolder)
{
    struct Case {
        const char* href;
        const char* base;
        const char* path;
    };
    // Percent escapes are decoded, "." and empty segments vanish, and ".." takes off one folder
    // but never climbs above the archive's root: four of them from "OEBPS/" leave "etc/passwd". A
    // leading slash still counts from the package's folder, and a fragment stays part of the name.
    const Case cases[] = {
        {"Text/ch%201.xhtml", "OEBPS/", "OEBPS/Text/ch 1.xhtml"},
        {"../Text/ch1.xhtml", "OEBPS/", "Text/ch1.xhtml"},
        {"./a/./b//c.xhtml", "", "a/b/c.xhtml"},
        {"../../../../etc/passwd", "OEBPS/", "etc/passwd"},
        {"/abs.xhtml", "OEBPS/", "OEBPS/abs.xhtml"},
        {"ch1.xhtml#s1", "OEBPS/", "OEBPS/ch1.xhtml#s1"},
        {"100%.xhtml", "", "100%.xhtml"},      // not a percent escape: unchanged
        {"bad%FF.xhtml", "", "bad%FF.xhtml"},  // not UTF-8 once decoded: unchanged
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.href);
        EXPECT_EQ(EPUBImporter::resolvePath(QString::fromUtf8(c.href), QString::fromUtf8(c.base)),
                  QString::fromUtf8(c.path));
    }
    // The resolved name is looked up as it is: a space, no fragment.
    const QByteArray opf = package("<item id=\"a\" href=\"../Text/ch%201.xhtml\" media-type=\"text/html\"/>"
                                   "<item id=\"b\" href=\"b.xhtml#s1\"/>",
                                   "<itemref idref=\"a\"/><itemref idref=\"b\"/>");
    // "../Text/ch%201.xhtml" from "OEBPS/" becomes "Text/ch 1.xhtml", which exists. The second
    // href resolves to "OEBPS/b.xhtml#s1", which no entry is called; that chapter is left out and
    // the book is still read.
    EXPECT_EQ(textOf(withPackage(opf, {{"Text/ch 1.xhtml", EpubBook::page("<p>Found</p>")},
                                       {"OEBPS/b.xhtml", EpubBook::page("<p>Not found</p>")}})),
              QStringLiteral("Found"));
}

TEST(EpubImporter, TellsCopyProtectionFromFontObfuscation)
{
    const auto withEncryption = [](const QByteArray& encryption) {
        EpubBook book;
        book.chapters = {chapter("ch1.xhtml", "<p>Text</p>")};
        book.extraEntries = {{"META-INF/encryption.xml", encryption}};
        return textOf(book.archive());
    };
    // Ends just before the URI's value, so each case adds the quoted path and the closing tags.
    const QByteArray header = "<encryption><EncryptedData><CipherData><CipherReference URI=";
    // The chapter in the book is "ch1.xhtml"; the reference in other case must still count as
    // encrypted content.
    EXPECT_EQ(withEncryption(header + "\"OEBPS/ch1.XHTML\"/></CipherData></EncryptedData></encryption>"),
              QStringLiteral("<protected>"));
    EXPECT_EQ(withEncryption(header + "\"OEBPS/nav.xml\"/></CipherData></EncryptedData></encryption>"),
              QStringLiteral("<protected>"));
    // Only a font is listed as encrypted, so the chapters are readable and the book is taken.
    EXPECT_EQ(withEncryption(header + "\"OEBPS/fonts/serif.otf\"/></CipherData></EncryptedData></encryption>"),
              QStringLiteral("Text"));
    EXPECT_EQ(withEncryption("\xFF\xFEhtml not UTF-8"), QStringLiteral("Text"));
}

TEST(EpubImporter, UnreadableBooks)
{
    EpubBook good;
    good.chapters = {chapter("a.xhtml", "<p>A</p>")};
    const QByteArray archive = good.archive();
    QByteArray noDirectory = archive;
    // A ZIP end record without a comment is 22 bytes long, so this takes off exactly that record
    // and leaves the entries and the directory.
    noDirectory.chop(22);
    const QByteArray chapterEntry = "OEBPS/a.xhtml";

    ZipWriter cutChapter;
    cutChapter.add("META-INF/container.xml", EpubBook::containerDocument());
    cutChapter.add("OEBPS/content.opf", good.packageDocument());
    // add() gives the index of the new record, whose compressed size is then halved, so the
    // chapter's data ends before its text does.
    cutChapter.records[cutChapter.add(chapterEntry, good.chapters[0].xhtml)].compressedSize /= 2;

    // Neither chapter yields text, since script content is not counted as any. A book with no text
    // at all is unreadable, not an empty success.
    EpubBook empty;
    empty.chapters = {chapter("a.xhtml", "<p> </p>"), chapter("b.xhtml", "<script>only code</script>")};
    // 0xE9 is "é" in Latin-1, but in UTF-8 it must be followed by continuation bytes, and here "<"
    // follows.
    EpubBook notUtf8;
    notUtf8.chapters = {{"a.xhtml", "<p>caf\xE9</p>"}};

    struct Case {
        const char* what;
        QByteArray data;
    };
    // 21 bytes is one short of the smallest end record. 0xFFFFFFFF is the value by which ZIP
    // refers to a zip64 record for the real offset. The replace() calls swap in names of the same
    // length, so the offsets recorded in the archive stay true.
    const Case cases[] = {
        {"21 bytes", QByteArray(21, 'P')},
        {"over 60 MiB", QByteArray(EPUBImporter::kMaxFileBytes + 1, '\0')},
        {"no end record", noDirectory},
        {"zip64 offset", ZipWriter().archive({}, std::nullopt, 0xFFFFFFFF)},
        {"no container", withPackage("", {}, {}).replace("META-INF/container.xml", "META-INF/container.xmL")},
        {"container without a rootfile", withPackage(good.packageDocument(), {}, "<container/>")},
        {"no package", withPackage("", {}).replace("OEBPS/content.opf", "OEBPS/content.opX")},
        {"empty spine", withPackage(package("", ""), {})},
        {"chapter cut short", cutChapter.archive()},
        {"only empty chapters", empty.archive()},
        {"chapter not UTF-8", notUtf8.archive()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(textOf(c.data), QStringLiteral("<unreadable>"));
    }
    // The same archive with its end record in place is read, so the "no end record" case fails for
    // that reason alone.
    EXPECT_EQ(textOf(archive), QStringLiteral("A"));
}

TEST(EpubImporter, StopsAtTheTextLimit)
{
    // 1 MiB of text per chapter: the sixth passes the limit and stays, cut
    // just past it; the seventh is never read.
    const QByteArray paragraph = "<p>" + QByteArray("abcdefghijklmno ").repeated(65'536) + "</p>";
    EpubBook book;
    // 16 bytes repeated 65,536 times are 1 MiB, less the final space that trimming removes.
    for (int i = 0; i < 7; ++i)
        book.chapters.append(chapter("c" + QByteArray::number(i) + ".xhtml", paragraph));
    const QString text = textOf(book.archive());
    // The limit is in UTF-8 bytes, not in QString's UTF-16 units; for this ASCII text both counts
    // agree.
    const qint64 bytes = text.toUtf8().size();
    EXPECT_GT(bytes, EPUBImporter::kMaxTextBytes);
    EXPECT_LT(bytes, EPUBImporter::kMaxTextBytes + 64);
    // Five separators join six chapters, which shows that the seventh added nothing.
    EXPECT_EQ(text.count(QStringLiteral("\n\n")), 5);
}

TEST(EpubImporter, CapsTheWorkOfRepeatingSpines)
{
    // The shipped budget stops a spine that repeats an entry at the 20 MiB
    // entry cap a hundred times; the cases below scale it down.
    static_assert(EPUBImporter::kMaxInflatedBytes < 100 * MiniZip::kMaxEntryBytes);

    // One entry of 64 KiB that holds no text, repeated through the spine
    // between two real chapters: reading stops at a 1 MiB inflation budget,
    // before the second chapter.
    const QByteArray blank = EpubBook::page(QByteArray(64 * 1024 - 200, ' '));
    QByteArray manifest = "<item id=\"first\" href=\"first.xhtml\"/><item id=\"blank\" href=\"blank.xhtml\"/>"
                          "<item id=\"last\" href=\"last.xhtml\"/>";
    QByteArray spine = "<itemref idref=\"first\"/>" + QByteArray("<itemref idref=\"blank\"/>").repeated(100)
                       + "<itemref idref=\"last\"/>";
    const QList<std::pair<QByteArray, QByteArray>> entries{{"OEBPS/first.xhtml", EpubBook::page("<p>First</p>")},
                                                           {"OEBPS/blank.xhtml", blank},
                                                           {"OEBPS/last.xhtml", EpubBook::page("<p>Last</p>")}};
    const QByteArray repeatedBlank = withPackage(package(manifest, spine), entries);
    // About 16 readings of a 64 KiB entry use up 1 MiB, so repeats of one entry must be charged
    // each time. Running out is not an error: the text read so far is the result.
    EXPECT_EQ(textOf(repeatedBlank, {.inflatedBytes = 1024 * 1024}), QStringLiteral("First"));
    // The same book within budget reads to the end.
    EXPECT_EQ(textOf(repeatedBlank, {.inflatedBytes = 8 * 1024 * 1024}), QStringLiteral("First\n\nLast"));

    // Many small empty documents: reading stops at the document cap.
    constexpr qsizetype documents = 50;
    spine = "<itemref idref=\"first\"/>" + QByteArray("<itemref idref=\"empty\"/>").repeated(documents)
            + "<itemref idref=\"last\"/>";
    // Changes both the id and the href, so the item matches the new spine and the entry
    // "empty.xhtml".
    manifest.replace("blank", "empty");
    const QList<std::pair<QByteArray, QByteArray>> small{{"OEBPS/first.xhtml", EpubBook::page("<p>First</p>")},
                                                         {"OEBPS/empty.xhtml", "<p/>"},
                                                         {"OEBPS/last.xhtml", EpubBook::page("<p>Last</p>")}};
    const QByteArray manyEmpty = withPackage(package(manifest, spine), small);
    // With a cap of 50, "first" and 49 empty documents use it up, so documents without text count
    // too. The whole spine has 52: the 50 empty ones and the two with text.
    EXPECT_EQ(textOf(manyEmpty, {.spineDocuments = documents}), QStringLiteral("First"));
    EXPECT_EQ(textOf(manyEmpty, {.spineDocuments = documents + 2}), QStringLiteral("First\n\nLast"));
}

TEST(EpubImporter, DeclaredEntitiesAreNeverExpanded)
{
    QByteArray laughs = "<!DOCTYPE html [<!ENTITY a \"lol\">";
    // Each entity names the one before it ten times, so "&j;" would expand to 10^9 copies of
    // "lol", three billion characters.
    for (char c = 'b'; c <= 'j'; ++c)
        laughs += QByteArray("<!ENTITY ") + c + " \"" + QByteArray("&").append(c - 1).append(';').repeated(10) + "\">";
    laughs += "]><html><body><p>Before &j; after</p></body></html>";
    // The flat variant needs no nesting: 1,000 characters used 100,000 times would be 100 million.
    const QByteArray flat = "<!DOCTYPE html [<!ENTITY a \"" + QByteArray(1000, 'a') + "\">]><html><body><p>"
                            + QByteArray("&a;").repeated(100'000) + "</p></body></html>";
    for (const QByteArray& page : {laughs, flat}) {
        EpubBook book;
        book.chapters = {{"a.xhtml", page}};
        const QString text = textOf(book.archive());
        // Text no longer than its page rules out expansion, and the reference left standing shows
        // that the paragraph was read and not dropped. Unlike the package document below, a
        // chapter that declares entities does not refuse the book.
        EXPECT_LE(text.size(), page.size());
        EXPECT_TRUE(text.contains(QStringLiteral("&a;")) || text.contains(QStringLiteral("&j;")))
            << text.left(80).toStdString();
    }
}

// The container and the package document are checked like the chapters: a
// DTD that declares entities makes the book unreadable (the import's
// "damaged book"), where the reader would expand one at every use.
TEST(EpubPackageEntities, DeclaredEntitiesInTheContainerOrThePackageRefuseTheBook)
{
    const QByteArray manifest = "<item id=\"a\" href=\"a.xhtml\" media-type=\"application/xhtml+xml\"/>";
    const QList<std::pair<QByteArray, QByteArray>> chapters{{"OEBPS/a.xhtml", EpubBook::page("<p>A</p>")}};
    // 1,000 characters used 2,000 times: a title of 2,000,000.
    const QByteArray title =
        "<!DOCTYPE package [<!ENTITY a \"" + QByteArray(1000, 'a') + "\">]>"
        + package(manifest, "<itemref idref=\"a\"/>", "<dc:title>" + QByteArray("&a;").repeated(2000) + "</dc:title>");
    // The entity holds the spine's only itemref. Its value is in double quotes, hence the single
    // quotes inside.
    const QByteArray spine = "<!DOCTYPE package [<!ENTITY s \"<itemref idref='a'/>\">]>" + package(manifest, "&s;");
    const QByteArray container =
        "<?xml version=\"1.0\"?><!DOCTYPE container [<!ENTITY p \"OEBPS/content.opf\">]>"
        "<container><rootfiles><rootfile full-path=\"&p;\" media-type=\"application/oebps-package+xml\"/>"
        "</rootfiles></container>";
    // Has no DTD, so in the container case the container alone can be the cause of the refusal.
    const QByteArray plain = package(manifest, "<itemref idref=\"a\"/>");
    struct Case {
        const char* name;
        QByteArray archive;
    };
    const Case cases[] = {
        {"an entity in the title", withPackage(title, chapters)},
        {"an entity in the spine", withPackage(spine, chapters)},
        {"an entity in the container", withPackage(plain, chapters, container)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(textOf(c.archive), QStringLiteral("<unreadable>"));
    }
    EXPECT_EQ(ContainerParser::opfPath(container), std::nullopt);
    // The manifest and spine here use no entity, yet no hrefs come back: the declaration refuses
    // the whole document, not just the title.
    EXPECT_TRUE(OPFParser::parse(title).hrefs.isEmpty());
    // A DTD without entity declarations stays readable.
    EXPECT_EQ(textOf(withPackage("<!DOCTYPE package>" + plain, chapters)), QStringLiteral("A"));
}
