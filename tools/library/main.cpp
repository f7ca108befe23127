// Developer aid: the real custom text store on the library folder of the
// current TAVLO_HOME (or the user's data folder).
//
//   tavlo-library list
//   tavlo-library new
//   tavlo-library rename <id> <name>
//   tavlo-library delete <id>
//   tavlo-library cursor <id> <word index>
//   tavlo-library clean <file>
//   tavlo-library import <file>
//   tavlo-library paste [name]          (the text from standard input)
//   tavlo-library read <id>             (500-character chunks, one a line)
//   tavlo-library search <query>
//   tavlo-library epub <file>           (title and word count)
//   tavlo-library setup <language code> (sample essay and built-in texts)
#include "customtext/CustomTextCleaner.h"
#include "customtext/CustomTextReader.h"
#include "customtext/CustomTextStore.h"
#include "customtext/EPUBImporter.h"
#include "model/BundleCrypto.h"
#include "model/Unicode.h"
#include "platform/Background.h"
#include "platform/Files.h"
#include "platform/ResourceLocator.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QTextStream>
#include <algorithm>

using namespace tavlo;

namespace {

QTextStream& out()
{
    // Built on first use and shared by every command. This stream and the one for errors buffer
    // separately, so in a terminal their lines need not appear in the order they were written.
    static QTextStream stream(stdout);
    return stream;
}

QTextStream& err()
{
    static QTextStream stream(stderr);
    return stream;
}

int usage()
{
    err() << "usage: tavlo-library list | new | rename <id> <name> | delete <id> | cursor <id> <index> | clean <file>\n"
             "                     | import <file> | paste [name] | read <id> | search <query> | epub <file>\n"
             "                     | setup <language code>\n";
    // 1 stands for a wrong command line; commands that fail at their work return 2, so a script
    // can tell the two apart.
    return 1;
}

void printEntry(const CustomText& text)
{
    out() << text.id << "  " << text.name << "\n    profile " << text.profileId << ", order " << text.order << ", "
          << text.wordCount << " words, cursor " << text.cursorIndex << ", language "
          << text.languageCode.value_or(QStringLiteral("none")) << ", start " << text.startMode().rawValue()
          << (text.isDeleted() ? ", deleted" : "") << (text.isSample ? ", sample" : "") << '\n';
}

int list(CustomTextStore& store)
{
    store.loadIfNeeded();
    out() << store.directory() << ": " << store.entries().size() << " entries, " << store.visibleEntries().size()
          << " visible for profile " << store.activeProfileId() << '\n';
    // Goes through all entries, not just the visible ones, so an entry flagged as deleted is still
    // listed with its mark. That is why the two counts above can differ.
    for (const CustomText& text : store.entries())
        printEntry(text);
    return 0;
}

// Reads an entry back after rename, delete or cursor has changed it. Those commands don't check
// for the id themselves, so an unknown one shows up here as exit code 2.
int printTextOrFail(CustomTextStore& store, const QString& id)
{
    store.loadIfNeeded();
    for (const CustomText& text : store.entries()) {
        if (text.id == id) {
            printEntry(text);
            return 0;
        }
    }
    err() << "no text " << id << '\n';
    return 2;
}

const char* readProblem(Files::ReadError error)
{
    // With no default case, compilers can warn when a new error is added without a text. The
    // return after the switch covers a value outside the enumeration.
    switch (error) {
    case Files::ReadError::unavailable:
        return "cannot be opened";
    case Files::ReadError::tooLarge:
        return "too large";
    case Files::ReadError::failed:
        return "read failed";
    case Files::ReadError::notAFile:
        return "not a file";
    }
    return "unknown";
}

int clean(const QString& path)
{
    // The size limit applies while reading, so an oversized file comes back as an error and not as
    // a shortened text. The error is looked at only once the result is known to hold no bytes.
    const auto bytes = Files::readCapped(path, CustomTextStore::kMaxTextFileBytes);
    if (!bytes) {
        err() << "cannot read " << path << ": " << readProblem(*bytes.error) << '\n';
        return 2;
    }
    const auto text = text::decodeUtf8Strict(*bytes);
    if (!text) {
        err() << path << " is not UTF-8\n";
        return 2;
    }
    const QString cleaned = CustomTextCleaner::clean(*text, {});
    // Paragraph markers are invisible; show each paragraph on a line.
    out() << QString(cleaned).replace(CustomTextCleaner::paragraphSeparator, QStringLiteral("\u200B\n")) << '\n';
    // Words and language are both taken from the cleaned text, not from the raw file, so they
    // belong to the output printed above.
    out() << "words: " << CustomTextCleaner::tokenize(cleaned).size() << '\n';
    out() << "language: " << CustomTextCleaner::detectLanguage(cleaned).value_or(QStringLiteral("none")) << '\n';
    return 0;
}

// Waits for an import's completion, then prints the new entry or the
// alert's message.
int finishImport(const std::function<void(const CustomTextStore::ImportCompletion&)>& start)
{
    // Turns the callback into a plain return value. The completion has to arrive through the event
    // loop after start has returned: a quit() before exec() has no effect, and the loop would then
    // wait for ever. The callback refers to these locals, which live on because this function
    // stays in exec() until it is called.
    QEventLoop loop;
    std::optional<CustomTextStore::ImportResult> result;
    start([&](const CustomTextStore::ImportResult& r) {
        result = r;
        loop.quit();
    });
    loop.exec();
    // The callback stores the result before it quits the loop, so the optional is filled when it
    // is dereferenced here.
    if (const auto* text = std::get_if<CustomText>(&*result)) {
        printEntry(*text);
        return 0;
    }
    // A file error prints two lines: its own technical description, then the message the user
    // would see in the alert.
    if (const auto* error = std::get_if<CustomTextStore::FileError>(&*result))
        err() << error->description << '\n';
    err() << CustomTextStore::failureMessage(*result) << '\n';
    return 2;
}

int paste(CustomTextStore& store, const QString& name)
{
    QFile input;
    if (!input.open(stdin, QIODevice::ReadOnly))
        return 2;
    // One byte past the limit is enough for the import to refuse it.
    const QByteArray bytes = input.read(CustomTextStore::kMaxTextBytes + 1);
    const auto text = text::decodeUtf8Strict(bytes);
    if (!text) {
        err() << "standard input is not UTF-8\n";
        return 2;
    }
    // The decoded text is captured by reference, which holds because finishImport returns only
    // after the import has completed.
    return finishImport([&](const auto& done) { store.importText(name, *text, done); });
}

int read(CustomTextStore& store, const QString& id)
{
    const auto reader = CustomTextReader::make(store, id);
    if (!reader) {
        err() << "no readable text " << id << '\n';
        return 2;
    }
    // An empty chunk marks the end, so the same call both starts and advances the loop. A text
    // with nothing to read prints nothing and still counts as success.
    for (QString chunk = reader->nextChunk(500); !chunk.isEmpty(); chunk = reader->nextChunk(500))
        out() << chunk << '\n';
    return 0;
}

int search(CustomTextStore& store, const QString& query)
{
    store.loadIfNeeded();
    QList<CustomTextStore::SearchItem> items;
    // An entry without a cleaned file stays in the list with an empty path.
    for (const CustomText& text : store.visibleEntries())
        items.append(
            {text.id, text.name, store.textFilePath(text.id, CustomTextStore::TextFile::cleaned).value_or(QString())});
    QStringList ids = CustomTextStore::searchItems(query.trimmed(), items).values();
    // Sorted so that the same matches print in the same order on each run. No match prints nothing
    // and returns 0.
    std::sort(ids.begin(), ids.end());
    for (const QString& id : std::as_const(ids))
        out() << id << '\n';
    return 0;
}

int epub(const QString& path)
{
    const auto bytes = Files::readCapped(path, EPUBImporter::kMaxFileBytes);
    if (!bytes) {
        err() << "cannot read " << path << ": " << readProblem(*bytes.error) << '\n';
        return 2;
    }
    const auto book = EPUBImporter::extractText(*bytes);
    if (const auto* error = std::get_if<EPUBImporter::EPUBError>(&book)) {
        // Copy protection has its own wording; all other import errors are reported as unreadable.
        err() << (*error == EPUBImporter::EPUBError::protectedContent ? "copy-protected\n" : "unreadable\n");
        return 2;
    }
    // The names refer into book, which must stay alive until both lines are printed. The error
    // case has returned above, so the variant holds a Book here.
    const auto& [title, text] = std::get<EPUBImporter::Book>(book);
    out() << "title: " << title.value_or(QStringLiteral("(none)")) << '\n';
    out() << "words: " << CustomTextCleaner::tokenize(CustomTextCleaner::clean(text, {})).size() << '\n';
    return 0;
}

// The texts the app supplies for a typing language, in the order the session
// set-up, a language change and a profile change run them.
int setup(CustomTextStore& store, const QString& languageCode)
{
    // The opener is installed first, so that it is in place when the steps below ask for the app's
    // own texts.
    ResourceLocator::shared().setSealedOpener(&BundleCrypto::openResource);
    store.loadIfNeeded();
    const bool added = store.ensureSampleText(languageCode);
    store.pruneBuiltInTexts(languageCode);
    store.seedBuiltInTexts(languageCode);
    // The documents load on the shared pool and are added on this thread.
    sharedPool().waitForDone();
    // Waiting for the pool only ends the loading. The results come back as events posted to this
    // thread, and as no event loop runs during this command, they are delivered by hand.
    QCoreApplication::sendPostedEvents();
    // Only a warning: the listing still follows, showing what has been added so far.
    if (!store.seedingBuiltIns().isEmpty())
        err() << "built-in texts still loading\n";
    if (added)
        out() << "sample essay added\n";
    return list(store);
}

int run(const QStringList& args)
{
    if (args.isEmpty())
        return usage();
    const QString& command = args.first();
    // These two commands work on a file alone and are handled before the shared store is fetched,
    // so they run without creating it.
    if (command == QLatin1String("clean") && args.size() == 2)
        return clean(args[1]);
    if (command == QLatin1String("epub") && args.size() == 2)
        return epub(args[1]);

    CustomTextStore& store = CustomTextStore::shared();
    if (command == QLatin1String("list") && args.size() == 1)
        return list(store);
    if (command == QLatin1String("new") && args.size() == 1) {
        printEntry(store.createEmptyText());
        return 0;
    }
    if (command == QLatin1String("rename") && args.size() == 3) {
        store.rename(args[1], args[2]);
        return printTextOrFail(store, args[1]);
    }
    if (command == QLatin1String("delete") && args.size() == 2) {
        store.deleteText(args[1]);
        return printTextOrFail(store, args[1]);
    }
    if (command == QLatin1String("import") && args.size() == 2)
        return finishImport([&](const auto& done) { store.importFile(args[1], done); });
    // The name is optional here, so one or two arguments are accepted; without one the store's
    // default name for pasted texts is used.
    if (command == QLatin1String("paste") && args.size() <= 2)
        return paste(store, args.size() == 2 ? args[1] : CustomTextStore::pastedName());
    if (command == QLatin1String("read") && args.size() == 2)
        return read(store, args[1]);
    if (command == QLatin1String("search") && args.size() == 2)
        return search(store, args[1]);
    if (command == QLatin1String("setup") && args.size() == 2)
        return setup(store, args[1]);
    if (command == QLatin1String("cursor") && args.size() == 3) {
        bool ok = false;
        const qint64 index = args[2].toLongLong(&ok);
        // Text that is not a whole number, such as 12x, is a usage error. A number outside the
        // text is passed on as it is, and the entry printed afterwards shows what the store kept.
        if (!ok)
            return usage();
        store.setCursor(args[1], index, false, true);
        return printTextOrFail(store, args[1]);
    }
    // Reached by an unknown command and also by a known one with the wrong number of arguments, as
    // each test above checks both.
    return usage();
}

}  // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Tavlo"));
    // Stays at 2 when one of the exceptions below cuts run() short, so a failed import or write
    // ends with the same code as other failures.
    int result = 2;
    try {
        result = run(app.arguments().mid(1));
    } catch (const CustomTextStore::ImportError& error) {
        err() << error.message() << '\n';
    } catch (const CustomTextStore::WriteError& error) {
        err() << "write failed: " << error.description << '\n';
    }
    out().flush();
    // Lets the queued sync requests run before the process ends.
    QCoreApplication::processEvents();
    return result;
}
