#include "StoreFixture.h"
#include "customtext/CustomTextCleaner.h"
#include "diagnostics/DiagnosticRecorder.h"
#include "support/FifoPeer.h"
#include "support/RandomBytes.h"
#include "support/ZipWriter.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QStringEncoder>

using namespace tavlo;
using namespace tavlo::test;

namespace {

using ImportError = CustomTextStore::ImportError;
using ImportResult = CustomTextStore::ImportResult;

const QString kPassage = QStringLiteral("The old lighthouse keeper climbed the narrow stairs every "
                                        "evening before the sun went down. He trimmed "
                                        "the wick, polished the great lens and watched the ships "
                                        "pass along the rocky coast. In winter the storms "
                                        "were fierce and the waves broke over the rocks, but the "
                                        "light never failed while he kept it burning "
                                        "through the long dark night. ");

// The first `count` words of the passage, repeated as needed.
QString englishWords(qsizetype count)
{
    QStringList words;
    const QStringList passage = kPassage.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (qsizetype i = 0; i < count; ++i)
        words.append(passage[i % passage.size()]);
    return words.join(QLatin1Char(' '));
}

QString describe(const ImportResult& result)
{
    if (const auto* text = std::get_if<CustomText>(&result))
        return QStringLiteral("text ") + text->name;
    if (const auto* error = std::get_if<ImportError>(&result))
        return QStringLiteral("error %1 limit %2").arg(static_cast<int>(error->kind)).arg(error->limit);
    return QStringLiteral("file error");
}

QString describe(const ImportError& error)
{
    return describe(ImportResult(error));
}

class CustomTextImport : public StoreFixture {
protected:
    // A file outside the library folder.
    QString source(const QString& name, const QByteArray& bytes)
    {
        const QString path = sources_.filePath(name);
        writeBytes(path, bytes);
        return path;
    }

    // Runs an import to its completion, which must come exactly once.
    ImportResult finish(const std::function<void(const CustomTextStore::ImportCompletion&)>& start)
    {
        QList<ImportResult> results;
        start([&](const ImportResult& result) { results.append(result); });
        EXPECT_TRUE(results.isEmpty());  // prepared in the background
        deliverQueued();
        EXPECT_EQ(results.size(), 1);
        return results.value(0, CustomTextStore::FileError{QStringLiteral("no completion")});
    }

    ImportResult importFile(const QString& path)
    {
        return finish([&](const auto& done) { store().importFile(path, done); });
    }

    ImportResult importText(const QString& name, const QString& text)
    {
        return finish([&](const auto& done) { store().importText(name, text, done); });
    }

    CustomText imported(const ImportResult& result)
    {
        EXPECT_TRUE(std::holds_alternative<CustomText>(result)) << describe(result).toStdString();
        return std::holds_alternative<CustomText>(result) ? std::get<CustomText>(result) : CustomText{};
    }

    QTemporaryDir sources_;
};

}  // namespace

TEST_F(CustomTextImport, AFileBecomesTheLastTextWithItsFilesAndUploads)
{
    CustomText first = makeText(1, 0);
    CustomText second = makeText(2, 3);
    CustomText deleted = makeText(3, 9);
    deleted.deletedAt = clock.nowDate();
    CustomText otherProfile = makeText(4, 12);
    otherProfile.profileId = QStringLiteral("kid");
    writeIndex({first, second, deleted, otherProfile});
    RecordingDiagnosticSink diagnostics;

    const QByteArray bytes = englishWords(60).toUtf8() + "\n";
    const CustomText text = imported(importFile(source(QStringLiteral("Notes.md"), bytes)));
    EXPECT_TRUE(CustomTextStore::isValidTextId(text.id));
    EXPECT_EQ(text.id, QStringLiteral("custom_") + text.id.mid(7).toUpper());
    EXPECT_EQ(text.name, QStringLiteral("Notes"));
    EXPECT_EQ(text.order, 4);
    EXPECT_EQ(text.wordCount, 60);
    EXPECT_EQ(text.byteSize, bytes.size());
    EXPECT_EQ(text.languageCode, QStringLiteral("en"));
    EXPECT_EQ(text.cursorIndex, 0);
    EXPECT_TRUE(text.rememberPosition && text.needsContentUpload && text.needsPositionUpload);
    EXPECT_FALSE(text.isSample || text.userModified || text.startModeRaw || text.lastUsedAt);
    EXPECT_EQ(text.createdAt, clock.nowDate());
    EXPECT_EQ(text.cleanup, CustomTextCleanupOptions{});
    EXPECT_EQ(store().entry(text.id), text);
    EXPECT_EQ(readBytes(filePath(text.id + QStringLiteral(".raw.txt"))), bytes);
    EXPECT_EQ(readBytes(filePath(text.id + QStringLiteral(".txt"))), englishWords(60).toUtf8());
    EXPECT_TRUE(indexIds().contains(text.id));

    // The uploads come after the save, content first.
    deliverQueued();
    ASSERT_EQ(hooks.requests(), (QStringList{"content " + text.id, "position " + text.id}));
    EXPECT_TRUE(hooks.calls[0].indexOnDisk.contains(text.id.toUtf8()));

    const auto events = diagnostics.events(QStringLiteral("session"));
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events[0].code, QStringLiteral("customTextImport"));
    // Fields are ordered, so this also checks the order the caller wrote.
    EXPECT_EQ(events[0].fields,
              (DiagnosticRecorder::Fields{{"words", "60"}, {"bytes", QString::number(bytes.size())}, {"lang", "en"}}));

    EXPECT_EQ(imported(importFile(source(QStringLiteral("Notes.md"), bytes))).name, QStringLiteral("Notes 2"));
}

TEST_F(CustomTextImport, PastedTextIsSizedInUtf8AndNamedInTurn)
{
    RecordingDiagnosticSink diagnostics;
    const QString text = englishWords(49) + QStringLiteral(" na\u00EFvet\u00E9");
    const CustomText first = imported(importText(CustomTextStore::pastedName(), text));
    EXPECT_EQ(first.name, QStringLiteral("Pasted Text"));
    EXPECT_EQ(first.byteSize, text.toUtf8().size());
    EXPECT_EQ(first.wordCount, 50);
    EXPECT_EQ(imported(importText(CustomTextStore::pastedName(), text)).name, QStringLiteral("Pasted Text 2"));

    // No language recognised: "?".
    auto unknown = CustomTextStore::prepareTextImport(QStringLiteral("Unknown"), text);
    unknown.languageCode.reset();
    store().commitImport(unknown);
    EXPECT_EQ(diagnostics.events().last().fields.value(QStringLiteral("lang")), QStringLiteral("?"));
}

TEST_F(CustomTextImport, FilesAreReadByKind)
{
    const QByteArray rtf = "{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0 Times;}}\\f0 " + englishWords(55).toUtf8()
                           + " caf\\'e9.\\par Next paragraph here.}";
    const CustomText fromRtf = imported(importFile(source(QStringLiteral("Letter.RTF"), rtf)));
    EXPECT_EQ(fromRtf.name, QStringLiteral("Letter"));
    EXPECT_EQ(fromRtf.byteSize, rtf.size());
    EXPECT_EQ(readBytes(filePath(fromRtf.id + QStringLiteral(".raw.txt"))),
              (englishWords(55) + QStringLiteral(" caf\u00E9.\n\nNext paragraph here.")).toUtf8());

    const QByteArray csv = englishWords(60).replace(QLatin1Char(' '), QStringLiteral(", ")).toUtf8();
    const CustomText fromCsv = imported(importFile(source(QStringLiteral("table.v2.csv"), csv)));
    EXPECT_EQ(fromCsv.name, QStringLiteral("table.v2"));
    EXPECT_EQ(fromCsv.wordCount, 60);

    QStringEncoder latin1(QStringConverter::Latin1);
    const QString accented = englishWords(55) + QStringLiteral(" caf\u00E9 cr\u00E8me br\u00FBl\u00E9e");
    const CustomText fromLatin1 = imported(importFile(source(QStringLiteral("old.txt"), latin1.encode(accented))));
    EXPECT_EQ(store().cleanedText(fromLatin1.id), accented);

    QStringEncoder utf16(QStringConverter::Utf16LE, QStringEncoder::Flag::WriteBom);
    const CustomText fromUtf16 = imported(importFile(source(QStringLiteral("wide.txt"), utf16.encode(accented))));
    EXPECT_EQ(store().cleanedText(fromUtf16.id), accented);
    EXPECT_EQ(fromUtf16.byteSize, 2 * accented.size() + 2);
}

TEST_F(CustomTextImport, SizesAreCheckedBeforeDecoding)
{
    const auto sparse = [&](const QString& name, qint64 size) {
        const QString path = source(name, {});
        QFile file(path);
        EXPECT_TRUE(file.resize(size));
        return path;
    };
    const ImportError tooLarge = ImportError::tooLarge();
    EXPECT_EQ(tooLarge.message(), QStringLiteral("This text is larger than the 5 MB limit."));
    // All zero bytes: read, they would be refused as unreadable instead.
    EXPECT_EQ(describe(importFile(sparse(QStringLiteral("big.txt"), 6'000'000))), describe(tooLarge));
    // A book is refused for its own cap, and the message says so.
    const ImportError bookTooLarge = ImportError::tooLarge(CustomTextStore::kMaxEpubBytes);
    EXPECT_EQ(bookTooLarge.message(), QStringLiteral("This text is larger than the 60 MB limit."));
    EXPECT_EQ(describe(importFile(sparse(QStringLiteral("big.epub"), 70 * 1024 * 1024))), describe(bookTooLarge));
    try {
        CustomTextStore::prepareDataImport(QStringLiteral("x"), QByteArray(CustomTextStore::kMaxEpubBytes + 1, 'x'),
                                           QStringLiteral("epub"));
        ADD_FAILURE();
    } catch (const ImportError& error) {
        EXPECT_EQ(error, bookTooLarge);
    }

    // Exactly at the limit: read, cleaned and counted.
    QByteArray limit = englishWords(CustomTextStore::kMaxTextBytes / 5).toUtf8();
    limit = limit.leftJustified(CustomTextStore::kMaxTextBytes, ' ', true);
    const auto prepared = CustomTextStore::prepareFileImport(source(QStringLiteral("limit.txt"), limit));
    EXPECT_EQ(prepared.byteSize, CustomTextStore::kMaxTextBytes);
    EXPECT_EQ(describe(importFile(source(QStringLiteral("over.txt"), limit + "x"))), describe(tooLarge));
}

TEST_F(CustomTextImport, AnEpubIsSizedByItsText)
{
    EpubBook book;
    book.title = "The Keeper";
    QByteArray paragraphs;
    for (int i = 0; i < 9'000; ++i)
        paragraphs += "<p>" + kPassage.toUtf8() + "</p>";
    book.chapters = {{"one.xhtml", EpubBook::page(paragraphs)}};
    // Bytes that do not compress: a 30 MiB book with 3 MiB of text.
    book.extraEntries = {{"OEBPS/cover.bin", randomBytes(30 * 1024 * 1024, 5)}};
    const QByteArray archive = book.archive();
    ASSERT_GT(archive.size(), 28 * 1024 * 1024);

    const CustomText text = imported(importFile(source(QStringLiteral("keeper.epub"), archive)));
    EXPECT_EQ(text.name, QStringLiteral("The Keeper"));
    const QByteArray raw = readBytes(filePath(text.id + QStringLiteral(".raw.txt")));
    EXPECT_EQ(text.byteSize, raw.size());
    EXPECT_GT(text.byteSize, 3'000'000);
    EXPECT_LT(text.byteSize, 3'400'000);

    EpubBook untitled;
    untitled.chapters = book.chapters;
    untitled.chapters[0].xhtml = EpubBook::page("<p>" + englishWords(60).toUtf8() + "</p>");
    EXPECT_EQ(imported(importFile(source(QStringLiteral("my.book.epub"), untitled.archive()))).name,
              QStringLiteral("my.book"));
    untitled.title = " ";
    EXPECT_EQ(imported(importFile(source(QStringLiteral("my.book.epub"), untitled.archive()))).name,
              QStringLiteral("my.book 2"));
}

TEST_F(CustomTextImport, FiftyWordsAfterCleaningAreEnough)
{
    EXPECT_EQ(CustomTextStore::prepareTextImport(QStringLiteral("t"), englishWords(50)).words, 50);
    try {
        CustomTextStore::prepareTextImport(QStringLiteral("t"), englishWords(49) + QStringLiteral(" \u2022 \u200B"));
        ADD_FAILURE();
    } catch (const ImportError& error) {
        EXPECT_EQ(error, ImportError::emptyAfterCleaning());
    }
}

TEST_F(CustomTextImport, TheLibraryHoldsFiftyTextsAndFiftyMegabytes)
{
    const auto prepared = [](qint64 bytes) {
        CustomTextStore::PreparedImport p = CustomTextStore::prepareTextImport(QStringLiteral("t"), englishWords(50));
        p.byteSize = bytes;
        return p;
    };
    QList<CustomText> texts;
    for (int i = 1; i <= 49; ++i) {
        CustomText text = makeText(i, i);
        text.isSample = i <= 2;
        text.byteSize = 1'000'000;
        texts.append(text);
    }
    CustomText deleted = makeText(60, 60);
    deleted.deletedAt = clock.nowDate();
    deleted.byteSize = 40'000'000;
    CustomText otherProfile = makeText(61, 61);
    otherProfile.profileId = QStringLiteral("kid");
    otherProfile.byteSize = 40'000'000;
    texts << deleted << otherProfile;
    writeIndex(texts);

    const qint64 room = CustomTextStore::kMaxLibraryBytes - 49 * 1'000'000;
    try {
        store().commitImport(prepared(room + 1));
        ADD_FAILURE();
    } catch (const ImportError& error) {
        EXPECT_EQ(error, ImportError::libraryFull());
    }
    const CustomText fiftieth = store().commitImport(prepared(room));
    EXPECT_EQ(fiftieth.order, 50);
    const QByteArray index = indexBytes();
    try {
        store().commitImport(prepared(1));
        ADD_FAILURE();
    } catch (const ImportError& error) {
        EXPECT_EQ(error, ImportError::libraryFull());
        EXPECT_EQ(error.message(),
                  QStringLiteral("Your text library is full. Delete a text you no longer need and try again."));
    }
    EXPECT_EQ(indexBytes(), index);
}

TEST_F(CustomTextImport, AFixedIdentifierWithoutUploadAppliesAHeldPosition)
{
    const auto prepared = CustomTextStore::prepareTextImport(QStringLiteral("Essay"), englishWords(60));
    const QString builtIn = CustomText::deterministicId(QStringLiteral("builtin/en/essay"));
    const CustomText text = store().commitImport(prepared, builtIn, true, false);
    EXPECT_EQ(text.id, builtIn);
    EXPECT_TRUE(text.isSample);
    EXPECT_FALSE(text.needsContentUpload || text.needsPositionUpload);
    EXPECT_EQ(text.order, 0);

    const QString sample = CustomText::deterministicId(QStringLiteral("sample/en"));
    store().commitImport(prepared, sample, true, true);
    store().commitImport(prepared);
    deliverQueued();
    ASSERT_EQ(hooks.requests().size(), 5);
    EXPECT_EQ(hooks.requests().mid(0, 3),
              (QStringList{"deferredPosition " + builtIn, "content " + sample, "position " + sample}));
}

TEST_F(CustomTextImport, AFailedImportLeavesTheLibraryAsItWas)
{
    writeIndex({makeText(1)});
    const QByteArray index = indexBytes();
    const QStringList before = QDir(folder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    RecordingDiagnosticSink diagnostics;

    const QByteArray words = englishWords(60).toUtf8();
    EpubBook drm;
    drm.chapters = {{"ch1.xhtml", EpubBook::page("<p>" + words + "</p>")}};
    drm.extraEntries = {{"META-INF/encryption.xml", "<encryption><CipherReference URI=\"OEBPS/ch1.xhtml\"/>"
                                                    "</encryption>"}};
    // The only chapter announces a kilobyte and would inflate to 20 MiB.
    ZipWriter bomb;
    bomb.add("META-INF/container.xml", EpubBook::containerDocument());
    bomb.add("OEBPS/content.opf", drm.packageDocument());
    bomb.records[bomb.add("OEBPS/ch1.xhtml", EpubBook::page(QByteArray(20'000'000, ' ') + words))].uncompressedSize =
        1024;
    QByteArray truncated = drm.archive();
    truncated.chop(40);
    QStringEncoder wide(QStringConverter::Utf16LE);
    const QString russian = QStringLiteral("\u0441\u043B\u043E\u0432\u043E ").repeated(60);

    struct Case {
        const char* name;
        QByteArray bytes;
        std::optional<ImportError> error;  // none: a file error
    };
    const Case cases[] = {
        {"drm.epub", drm.archive(), ImportError::epubProtected()},
        {"bomb.epub", bomb.archive(), ImportError::unreadableEncoding()},
        {"truncated.epub", truncated, ImportError::unreadableEncoding()},
        {"deep.rtf", "{\\rtf1" + QByteArray("{").repeated(300) + words, ImportError::unreadableEncoding()},
        {"image.rtf", QByteArray("\x89PNG\r\n\x1a\n", 8) + randomBytes(2000, 9), ImportError::unreadableEncoding()},
        {"bin.rtf", "{\\rtf1 " + words + "\\bin99999 x}", ImportError::unreadableEncoding()},
        {"nul.txt", words + QByteArray(1, '\0'), ImportError::unreadableEncoding()},
        {"russian-utf16.txt", wide.encode(russian), ImportError::unreadableEncoding()},
        {"short.txt", englishWords(49).toUtf8(), ImportError::emptyAfterCleaning()},
        {"huge.md", QByteArray(CustomTextStore::kMaxTextBytes + 1, 'a'), ImportError::tooLarge()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ImportResult result = importFile(source(QString::fromUtf8(c.name), c.bytes));
        ASSERT_TRUE(std::holds_alternative<ImportError>(result)) << describe(result).toStdString();
        EXPECT_EQ(std::get<ImportError>(result), *c.error);
        EXPECT_EQ(CustomTextStore::failureMessage(result), c.error->message());
    }
    EXPECT_EQ(ImportError::epubProtected().message(),
              QStringLiteral("This book is copy-protected (DRM), so its text can't be imported. "
                             "DRM-free EPUBs work fine."));

    // Nothing to read: the file system's error and the generic message.
    for (const QString& path : {sources_.filePath(QStringLiteral("missing.txt")), sources_.path()}) {
        SCOPED_TRACE(path.toStdString());
        const ImportResult result = importFile(path);
        EXPECT_TRUE(std::holds_alternative<CustomTextStore::FileError>(result));
        EXPECT_EQ(CustomTextStore::failureMessage(result), QStringLiteral("Something went wrong while importing."));
    }

    deliverQueued();
    EXPECT_EQ(indexBytes(), index);
    EXPECT_EQ(QDir(folder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
    EXPECT_TRUE(hooks.calls.isEmpty());
    EXPECT_TRUE(diagnostics.events().isEmpty());
}

TEST_F(CustomTextImport, ArchiveNamesNeverBecomePaths)
{
    const QByteArray words = englishWords(60).toUtf8();
    ZipWriter zip;
    zip.add("META-INF/container.xml", "<container><rootfile full-path=\"../../slip.opf\"/></container>");
    zip.add("../../slip.opf", "<package><manifest><item id=\"a\" href=\"../../../evil.xhtml\"/></manifest>"
                              "<spine><itemref idref=\"a\"/></spine></package>");
    zip.add("evil.xhtml", EpubBook::page("<p>" + words + "</p>"));
    zip.add("/etc/evil.xhtml", "<p>absolute</p>");
    zip.add("..\\evil.xhtml", "<p>backslash</p>");

    const CustomText text = imported(importFile(source(QStringLiteral("slip.epub"), zip.archive())));
    EXPECT_EQ(text.wordCount, 60);
    QStringList written;
    for (const QString& root :
         {QFileInfo(folder()).absolutePath(), sources_.path(), qEnvironmentVariable("TAVLO_HOME")}) {
        QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            if (it.fileName().contains(QLatin1String("evil")) || it.fileName().contains(QLatin1String("slip.opf")))
                written.append(it.filePath());
        }
    }
    EXPECT_TRUE(written.isEmpty()) << written.join(QLatin1Char(' ')).toStdString();
}

TEST_F(CustomTextImport, DeclaredEntitiesAreImportedUnexpanded)
{
    const QByteArray words = englishWords(60).toUtf8();
    EpubBook book;
    book.chapters = {{"a.xhtml", "<!DOCTYPE html [<!ENTITY a \"" + QByteArray(4000, 'a') + "\">]><html><body><p>"
                                     + words + " " + QByteArray("&a;").repeated(50'000) + "</p></body></html>"}};
    const CustomText text = imported(importFile(source(QStringLiteral("laughs.epub"), book.archive())));
    EXPECT_LT(text.byteSize, 200'000);
}

TEST_F(CustomTextImport, NoCompletionOnceTheStoreIsGone)
{
    bool called = false;
    store().importText(QStringLiteral("Late"), englishWords(60), [&](const ImportResult&) { called = true; });
    destroyStore();
    deliverQueued();
    EXPECT_FALSE(called);
    EXPECT_TRUE(QDir(folder()).entryList(QDir::Files).isEmpty());
}

TEST_F(CustomTextImport, AFailedWriteAddsNoEntry)
{
    writeIndex({makeText(1)});
    store().loadIfNeeded();
    const QByteArray index = indexBytes();
    ReadOnlyFolder readOnly(folder());
    if (!readOnly.effective())
        GTEST_SKIP() << "this environment writes into read-only folders";
    const ImportResult result = importText(QStringLiteral("Blocked"), englishWords(60));
    EXPECT_TRUE(std::holds_alternative<CustomTextStore::FileError>(result)) << describe(result).toStdString();
    EXPECT_EQ(entryIds(), QStringList{idFor(1)});
    EXPECT_EQ(indexBytes(), index);
    deliverQueued();
    EXPECT_TRUE(hooks.calls.isEmpty());
}

namespace {
class OutsideFilesRegularOnly : public CustomTextImport {};
}  // namespace

// A pipe or a folder named like a text is refused as no file, without the
// import ever opening it; the library stays as it was.
TEST_F(OutsideFilesRegularOnly, ImportRefusesWhatIsNoFile)
{
    const QString pipe = sources_.filePath(QStringLiteral("pipe.txt"));
    FifoPeer peer(pipe);
    ASSERT_TRUE(peer.made());
    const QString folder = sources_.filePath(QStringLiteral("notes.txt"));
    ASSERT_TRUE(QDir().mkpath(folder));
    // Each pipe gets a writer of its own: a reader that opened the first
    // would wait forever on it through the link.
    const QString linked = sources_.filePath(QStringLiteral("linked"));
    FifoPeer linkedPeer(linked);
    ASSERT_TRUE(linkedPeer.made());
    const QString link = sources_.filePath(QStringLiteral("link.md"));
    ASSERT_TRUE(QFile::link(linked, link));
    for (const QString& path : {pipe, folder, link}) {
        SCOPED_TRACE(path.toStdString());
        const ImportResult result = importFile(path);
        const auto* error = std::get_if<CustomTextStore::FileError>(&result);
        ASSERT_TRUE(error) << describe(result).toStdString();
        EXPECT_EQ(error->description, QStringLiteral("not a file"));
        EXPECT_EQ(CustomTextStore::failureMessage(result), ImportError::genericMessage());
    }
    store().loadIfNeeded();
    EXPECT_TRUE(store().entries().isEmpty());
}
