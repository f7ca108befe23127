// Importing files and pasted text: the preparation that reads, decodes,
// cleans and checks a text off the GUI thread, and the commit that adds it
// to the library.

#include "customtext/CustomTextCleaner.h"
#include "customtext/CustomTextStore.h"
#include "customtext/EPUBImporter.h"
#include "customtext/RtfTextExtractor.h"
#include "diagnostics/DiagnosticRecorder.h"
#include "model/Unicode.h"
#include "platform/Files.h"
#include "platform/Log.h"

#include <QFileInfo>
#include <QStringDecoder>
#include <QUuid>
#include <algorithm>
#include <uchardet.h>

// Turns a file or a pasted text into a library entry in two stages. The preparations form a chain,
// from path to bytes to text, use no store object and report a refusal by throwing; runImport
// wraps one in a job that turns exceptions into a Preparation value. Its second callback commits a
// prepared text, logs a FileError, lowers the count of imports under way and passes the result to
// the caller's completion. Whether the library is full shows only in commitImport, which reads the
// entries and writes the text files before it saves the index.
TAVLO_DECLARE_LOGGING_CATEGORY(lcCustomTextStore)

namespace tavlo {

namespace {

using Preparation =
    std::variant<CustomTextStore::PreparedImport, CustomTextStore::ImportError, CustomTextStore::FileError>;

bool hasNul(const QString& text)
{
    return text.contains(QChar(u'\0'));
}

bool hasC1Control(const QString& text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0x80 && c.unicode() <= 0x9F; });
}

// The whole of `data` in one encoding, or none when the decoder reports an
// error or the result is no text (NUL, a lone surrogate half).
std::optional<QString> decodeWhole(const QByteArray& data, QStringDecoder decoder)
{
    // A decoder built from a charset name Qt does not know is invalid, which is how an unusable
    // guess from decodeDetected ends here.
    if (!decoder.isValid())
        return std::nullopt;
    // decode() returns a lazy proxy, and the conversion to QString is what runs it. With auto,
    // hasError() below would be asked before anything was decoded.
    QString text = decoder.decode(data);
    if (decoder.hasError() || !text.isValidUtf16() || hasNul(text))
        return std::nullopt;
    return text;
}

QStringDecoder stateless(QStringConverter::Encoding encoding)
{
    return QStringDecoder(encoding, QStringDecoder::Flag::Stateless);
}

// Text that starts with a byte order mark decodes in that encoding or not
// at all. Qt's UTF-16 and UTF-32 decoders turn a cut final unit into
// U+FFFD without reporting an error, so the length is checked first.
std::optional<std::optional<QString>> decodeMarked(const QByteArray& data)
{
    struct Mark {
        const char* bytes;
        qsizetype length;
        QStringConverter::Encoding encoding;
        qsizetype unit;
    };
    // The four-byte marks stand first because FF FE 00 00 also begins with FF FE and would
    // otherwise be taken for UTF-16. The lengths are spelled out because two of the marks contain
    // zero bytes, where a C string would end.
    static const Mark marks[] = {
        {"\xFF\xFE\x00\x00", 4, QStringConverter::Utf32LE, 4},
        {"\x00\x00\xFE\xFF", 4, QStringConverter::Utf32BE, 4},
        {"\xFF\xFE", 2, QStringConverter::Utf16LE, 2},
        {"\xFE\xFF", 2, QStringConverter::Utf16BE, 2},
    };
    for (const Mark& mark : marks) {
        if (!data.startsWith(QByteArrayView(mark.bytes, mark.length)))
            continue;
        // A marked text of 3 bytes with 2-byte units leaves a remainder of 1 and is refused. The
        // outer optional is filled and the inner one empty, which tells the caller that a mark was
        // found but the text is unusable.
        if (data.size() % mark.unit != 0)
            return std::optional<QString>();
        return decodeWhole(data, stateless(mark.encoding));
    }
    // Here the outer optional itself is empty: no mark, so the caller may try other encodings.
    return std::nullopt;
}

// UTF-16 without a mark, told by its zero bytes: Latin text has a zero high
// byte in nearly every unit and almost never a zero low byte.
std::optional<QString> decodeUnmarkedUtf16(const QByteArray& data)
{
    if (data.size() < 2 || data.size() % 2 != 0)
        return std::nullopt;
    const qsizetype units = data.size() / 2;
    qsizetype evenZeros = 0;
    qsizetype oddZeros = 0;
    for (qsizetype i = 0; i + 1 < data.size(); i += 2) {
        // Even offsets hold the low byte in little endian and the high byte in big endian. The
        // letter A is 41 00 in little endian, so its zero counts as odd.
        evenZeros += data[i] == '\0';
        oddZeros += data[i + 1] == '\0';
    }
    // At least three quarters of the units must have a zero on one side and at most one sixteenth
    // on the other. Of 100 units that means 75 or more against 6 or fewer; below 16 units a single
    // zero on the wrong side already rules the encoding out.
    const auto mostly = [units](qsizetype zeros) { return zeros * 4 >= units * 3; };
    const auto rarely = [units](qsizetype zeros) { return zeros * 16 <= units; };
    if (mostly(oddZeros) && rarely(evenZeros))
        return decodeWhole(data, stateless(QStringConverter::Utf16LE));
    if (mostly(evenZeros) && rarely(oddZeros))
        return decodeWhole(data, stateless(QStringConverter::Utf16BE));
    return std::nullopt;
}

// The detector's guess. Single-byte decoders never fail (undefined bytes
// become C1 controls), so a result holding one, which real text in those
// encodings never does, is refused.
std::optional<QString> decodeDetected(const QByteArray& data)
{
    uchardet_t detector = uchardet_new();
    if (!detector)
        return std::nullopt;
    const bool fed = uchardet_handle_data(detector, data.constData(), static_cast<size_t>(data.size())) == 0;
    // The end of the data has to be announced before the charset is asked for, as the detector may
    // settle its guess only then.
    uchardet_data_end(detector);
    // Copied into a QByteArray because the returned string belongs to the detector, which is
    // deleted on the next line.
    const QByteArray charset(uchardet_get_charset(detector));
    uchardet_delete(detector);
    if (!fed || charset.isEmpty())
        return std::nullopt;
    auto text = decodeWhole(data, QStringDecoder(charset.constData(), QStringDecoder::Flag::Stateless));
    if (!text || hasC1Control(*text))
        return std::nullopt;
    return text;
}

}  // namespace

QString CustomTextStore::failureMessage(const ImportResult& result)
{
    // An ImportError carries its own message for the user. A FileError gets the generic one, its
    // description going only to the log in runImport, and a successful result gives an empty
    // string.
    if (const auto* error = std::get_if<ImportError>(&result))
        return error->message();
    if (std::holds_alternative<FileError>(result))
        return ImportError::genericMessage();
    return {};
}

std::optional<QString> CustomTextStore::decodePlainText(const QByteArray& data)
{
    // Unmarked UTF-16 of plain ASCII letters is also valid UTF-8, only full of NULs. The NUL check
    // lets such data go on to the UTF-16 attempts below.
    if (auto text = text::decodeUtf8Strict(data); text && !hasNul(*text))
        return text;
    // Returns even when the inner optional is empty, so a damaged marked text never reaches the
    // detector. The unmarked UTF-16 attempt below is only a guess, and its failure does fall
    // through.
    if (auto marked = decodeMarked(data))
        return *marked;
    if (auto text = decodeUnmarkedUtf16(data))
        return text;
    return decodeDetected(data);
}

CustomTextStore::PreparedImport CustomTextStore::prepareTextImport(const QString& name, const QString& text,
                                                                   std::optional<qint64> byteCount)
{
    // Callers that read a text or RTF file pass the size of its bytes. For pasted text and the
    // text of a book the UTF-8 size counts, so a book within its own larger or smaller cap must
    // still meet the text cap here.
    const qint64 bytes = byteCount.value_or(text.toUtf8().size());
    if (bytes > kMaxTextBytes)
        throw ImportError::tooLarge();
    PreparedImport prepared;
    prepared.cleaned = CustomTextCleaner::clean(text, prepared.options);
    prepared.words = CustomTextCleaner::tokenize(prepared.cleaned).size();
    // Words are counted after cleaning, so a text that loses nearly all its content there is
    // refused although its raw form was long enough.
    if (prepared.words < kMinimumWords)
        throw ImportError::emptyAfterCleaning();
    prepared.languageCode = CustomTextCleaner::detectLanguage(prepared.cleaned);
    prepared.name = name;
    prepared.raw = text;
    prepared.byteSize = bytes;
    return prepared;
}

CustomTextStore::PreparedImport CustomTextStore::prepareDataImport(const QString& name, const QByteArray& data,
                                                                   const QString& fileExtension)
{
    // The extension is compared as it stands and must come in lower case without the dot, as
    // prepareFileImport passes it. Anything but epub and rtf is read as plain text.
    if (fileExtension == u"epub") {
        // A book is refused for its own cap, and the message names that one.
        if (data.size() > kMaxEpubBytes)
            throw ImportError::tooLarge(kMaxEpubBytes);
        const auto book = EPUBImporter::extractText(data);
        if (const auto* error = std::get_if<EPUBImporter::EPUBError>(&book)) {
            if (*error == EPUBImporter::EPUBError::protectedContent)
                throw ImportError::epubProtected();
            throw ImportError::unreadableEncoding();
        }
        const auto& [title, text] = std::get<EPUBImporter::Book>(book);
        return prepareTextImport(title && !title->isEmpty() ? *title : name, text);
    }
    if (data.size() > kMaxTextBytes)
        throw ImportError::tooLarge();
    const auto text = fileExtension == u"rtf" ? RtfTextExtractor::extract(data) : decodePlainText(data);
    if (!text)
        throw ImportError::unreadableEncoding();
    return prepareTextImport(name, *text, data.size());
}

CustomTextStore::PreparedImport CustomTextStore::prepareFileImport(const QString& path)
{
    const QFileInfo info(path);
    // Only the part after the last dot decides the format: notes.v2.txt gives the extension txt
    // and, through completeBaseName below, the name notes.v2.
    const QString extension = info.suffix().toLower();
    // Only the read is capped, one byte past the limit: the size a file
    // claims is looked at before any byte is read.
    const qint64 cap = extension == u"epub" ? kMaxEpubBytes : kMaxTextBytes;
    const auto read = Files::readCapped(path, cap);
    if (!read) {
        switch (*read.error) {
        case Files::ReadError::tooLarge:
            // The cap goes along so that the message for a book names the book limit and not the
            // text limit.
            throw ImportError::tooLarge(cap);
        case Files::ReadError::unavailable:
            throw FileError{QStringLiteral("the file could not be opened")};
        case Files::ReadError::failed:
            throw FileError{QStringLiteral("the file could not be read")};
        case Files::ReadError::notAFile:
            throw FileError{QStringLiteral("not a file")};
        }
    }
    return prepareDataImport(info.completeBaseName(), *read, extension);
}

void CustomTextStore::importFile(const QString& path, ImportCompletion completion)
{
    runImport([path] { return prepareFileImport(path); }, std::move(completion));
}

void CustomTextStore::importText(const QString& name, const QString& text, ImportCompletion completion)
{
    runImport([name, text] { return prepareTextImport(name, text); }, std::move(completion));
}

void CustomTextStore::runImport(std::function<PreparedImport()> prepare, ImportCompletion completion)
{
    // Raised before the job starts and lowered once in the second callback, on success and on
    // refusal alike, so the count covers the preparation and the commit.
    ++importsUnderWay_;
    Q_EMIT importsUnderWayChanged();
    jobs_.start(
        jobs_.uniqueSlot(QStringLiteral("import")), {.priority = TaskPriority::interactive},
        // An exception leaving a pool job would end the process.
        [prepare = std::move(prepare)]() -> Preparation {
            try {
                return prepare();
            } catch (const ImportError& error) {
                return error;
            } catch (const FileError& error) {
                return error;
            } catch (const std::exception& error) {
                return FileError{QString::fromLocal8Bit(error.what())};
            } catch (...) {
                return FileError{QStringLiteral("unknown failure")};
            }
        },
        [this, completion = std::move(completion)](Preparation preparation) {
            ImportResult result = FileError{};
            if (auto* prepared = std::get_if<PreparedImport>(&preparation)) {
                // The commit can refuse a text that was prepared without trouble, for instance
                // when the library is full, so its exceptions need their own conversion into a
                // result.
                try {
                    result = commitImport(*prepared);
                } catch (const ImportError& error) {
                    result = error;
                } catch (const FileError& error) {
                    result = error;
                }
            } else if (auto* error = std::get_if<ImportError>(&preparation)) {
                result = *error;
            } else {
                result = std::get<FileError>(preparation);
            }
            if (const auto* error = std::get_if<FileError>(&result))
                qCWarning(lcCustomTextStore).noquote() << "Import failed:" << privatePayload(error->description);
            // Lowered before the completion is called, so a completion that looks at the count no
            // longer finds its own import in it.
            --importsUnderWay_;
            Q_EMIT importsUnderWayChanged();
            completion(result);
        });
}

CustomText CustomTextStore::commitImport(const PreparedImport& prepared, const std::optional<QString>& fixedId,
                                         bool isSample, bool markForUpload)
{
    loadIfNeeded();
    // Taken before the new entry is appended: the limits and the next order are worked out from
    // the entries already there.
    const QList<CustomText> visible = visibleEntries();
    if (visible.size() >= kMaxVisibleTexts)
        throw ImportError::libraryFull();
    // The sum starts with the new text, so a library that would end exactly at kMaxLibraryBytes is
    // still accepted.
    qint64 totalBytes = prepared.byteSize;
    for (const CustomText& text : visible)
        totalBytes += text.byteSize;
    if (totalBytes > kMaxLibraryBytes)
        throw ImportError::libraryFull();

    CustomText text;
    text.id =
        fixedId.value_or(QStringLiteral("custom_") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
    text.name = uniqueName(prepared.name, visibleNames());
    text.languageCode = prepared.languageCode;
    text.createdAt = clock_.nowDate();
    text.stampWhole(newStamp());
    text.order = nextOrder(visible);
    text.wordCount = prepared.words;
    text.byteSize = prepared.byteSize;
    // Computed from the cleaned text in UTF-8, not from the raw one, so two raw texts that clean
    // to the same words get the same digest.
    text.wordsDigest = CustomText::digestOfWords(prepared.cleaned.toUtf8());
    text.cleanup = prepared.options;
    text.profileId = activeProfileId_;
    text.isSample = isSample;
    text.needsContentUpload = markForUpload;
    text.needsPositionUpload = markForUpload;

    // Both files come before the entry and the index. If a write throws, no entry is left that
    // points to missing text.
    writeTextFile(text.id, TextFile::raw, prepared.raw);
    writeTextFile(text.id, TextFile::cleaned, prepared.cleaned);

    storeCleanedText(text.id, prepared.cleaned);
    appendEntry(text);
    sortEntries();
    saveIndex();
    DiagnosticRecorder::record(QStringLiteral("session"), QStringLiteral("customTextImport"),
                               {{QStringLiteral("words"), QString::number(prepared.words)},
                                {QStringLiteral("bytes"), QString::number(prepared.byteSize)},
                                {QStringLiteral("lang"), prepared.languageCode.value_or(QStringLiteral("?"))}});
    // A text marked for upload queues its content and position. One with a fixed identifier that
    // is not uploaded instead asks for a position held back for it; a plain local import without
    // either requests nothing.
    if (markForUpload) {
        requestSync(&CustomTextSyncHooks::queueContentUpload, text.id);
        requestSync(&CustomTextSyncHooks::queuePositionUpload, text.id);
    } else if (fixedId) {
        requestSync(&CustomTextSyncHooks::applyDeferredPosition, text.id);
    }
    return text;
}

}  // namespace tavlo
