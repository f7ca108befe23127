// Developer aid: the real custom text store on the library folder of the
// current TAVLO_HOME (or the user's data folder).
//
//   tavlo-library list
//   tavlo-library new
//   tavlo-library rename <id> <name>
//   tavlo-library delete <id>
//   tavlo-library cursor <id> <word index>
//   tavlo-library clean <file>
#include "customtext/CustomTextCleaner.h"
#include "customtext/CustomTextStore.h"
#include "platform/Files.h"
#include "text/Unicode.h"

#include <QCoreApplication>
#include <QTextStream>

using namespace tavlo;

namespace {

QTextStream& out()
{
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
    err() << "usage: tavlo-library list | new | rename <id> <name> | delete <id> | cursor <id> <index> | clean <file>\n";
    return 1;
}

void printEntry(const CustomText& text)
{
    out() << text.id << "  " << text.name << "\n    profile " << text.profileId << ", order " << text.order
          << ", " << text.wordCount << " words, cursor " << text.cursorIndex << ", language "
          << text.languageCode.value_or(QStringLiteral("none")) << ", start " << text.startMode().rawValue()
          << (text.isDeleted() ? ", deleted" : "") << (text.isSample ? ", sample" : "") << '\n';
}

int list(CustomTextStore& store)
{
    store.loadIfNeeded();
    out() << store.directory() << ": " << store.entries().size() << " entries, " << store.visibleEntries().size()
          << " visible for profile " << store.activeProfileId() << '\n';
    for (const CustomText& text : store.entries())
        printEntry(text);
    return 0;
}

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

int clean(const QString& path)
{
    const auto bytes = Files::readCapped(path, CustomTextStore::kMaxTextFileBytes);
    if (!bytes) {
        err() << "cannot read " << path << '\n';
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
    out() << "words: " << CustomTextCleaner::tokenize(cleaned).size() << '\n';
    out() << "language: " << CustomTextCleaner::detectLanguage(cleaned).value_or(QStringLiteral("none")) << '\n';
    return 0;
}

int run(const QStringList& args)
{
    if (args.isEmpty())
        return usage();
    const QString& command = args.first();
    if (command == QLatin1String("clean") && args.size() == 2)
        return clean(args[1]);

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
    if (command == QLatin1String("cursor") && args.size() == 3) {
        bool ok = false;
        const qint64 index = args[2].toLongLong(&ok);
        if (!ok)
            return usage();
        store.setCursor(args[1], index, false, true);
        return printTextOrFail(store, args[1]);
    }
    return usage();
}

}  // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Tavlo"));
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
