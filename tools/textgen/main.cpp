// Developer aid: builds the word-list provider on the compiled-in resources,
// the way the app does (the sets in force first, then the full load), and
// prints what it answers.
//
//   tavlo-textgen sets <code>          the language's sets in display order, and its default
//   tavlo-textgen draw <id> <count>    words drawn from the set's shuffle bag, one per line
//   tavlo-textgen letters <code>       the language's letters and one-letter words (JSON)
//   tavlo-textgen practice --set <id> [--numbers] [--punct] [--caps] [--typeable <chars>]
//                                      a practice text of 100 words, shaped in the
//                                      order the session set-up uses
#include "learn/Curriculum.h"
#include "model/BundleCrypto.h"
#include "platform/ResourceLocator.h"
#include "text/LearnWordRules.h"
#include "text/Unicode.h"
#include "text/WordListProvider.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThreadPool>
#include <cstdio>
#include <memory>

using namespace tavlo;

namespace {

int usage()
{
    std::fprintf(stderr, "usage: tavlo-textgen sets CODE\n"
                         "       tavlo-textgen draw ID COUNT\n"
                         "       tavlo-textgen letters CODE\n"
                         "       tavlo-textgen practice --set ID [--numbers] [--punct] [--caps] [--typeable CHARS]\n");
    return 2;
}

void printLine(const QString& line)
{
    std::fputs(line.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
}

// The sets `wordSetId` needs at once, then every set once the background
// load has handed its result back.
std::unique_ptr<WordListProvider> loadedProvider(const QString& wordSetId)
{
    auto provider = std::make_unique<WordListProvider>(wordSetId);
    provider->preloadAllWordSets();
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::sendPostedEvents();
    return provider;
}

int printSets(const QString& code)
{
    const auto provider = loadedProvider(code + QLatin1String("_200"));
    for (const WordSet& set : provider->wordSets(code)) {
        QString line = set.id() + QLatin1Char('\t') + set.language + QLatin1Char('\t')
            + QString::number(set.words.size()) + QLatin1String(" entries");
        if (set.type)
            line += QLatin1String("\ttype ") + *set.type;
        printLine(line);
    }
    printLine(QLatin1String("default\t") + provider->defaultWordSetId(code));
    return 0;
}

int printDraw(const QString& identifier, qsizetype count)
{
    const auto provider = loadedProvider(identifier);
    for (const QString& word : provider->drawWords(identifier, count))
        printLine(word);
    return 0;
}

int printLetters(const QString& code)
{
    QStringList letters;
    for (const QStringList& group : Curriculum::letterGroups(code))
        letters += group;
    letters.removeDuplicates();
    letters.sort();
    const QJsonObject object{
        {QStringLiteral("code"), code},
        {QStringLiteral("letters"), QJsonArray::fromStringList(letters)},
        {QStringLiteral("oneLetterWords"), QJsonArray::fromStringList(LearnWordRules::oneLetterWords(code))},
    };
    std::fputs(QJsonDocument(object).toJson(QJsonDocument::Compact).constData(), stdout);
    std::fputc('\n', stdout);
    return 0;
}

struct PracticeOptions {
    QString wordSetId;
    bool numbers = false;
    bool punctuation = false;
    bool capitals = false;
    std::optional<QSet<QString>> typeable;
};

std::optional<PracticeOptions> parsePracticeOptions(const QStringList& args)
{
    PracticeOptions options;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        const bool hasValue = i + 1 < args.size();
        if (arg == QLatin1String("--set") && hasValue) {
            options.wordSetId = args[++i];
        } else if (arg == QLatin1String("--typeable") && hasValue) {
            const QStringList characters = text::graphemes(args[++i]);
            options.typeable = QSet<QString>(characters.begin(), characters.end());
        } else if (arg == QLatin1String("--numbers")) {
            options.numbers = true;
        } else if (arg == QLatin1String("--punct")) {
            options.punctuation = true;
        } else if (arg == QLatin1String("--caps")) {
            options.capitals = true;
        } else {
            return std::nullopt;
        }
    }
    if (options.wordSetId.isEmpty())
        return std::nullopt;
    return options;
}

// The practice text of a word set: numbers, then punctuation, then capitals
// (German nouns, or a steady rate and a capital first word while punctuation
// is off), joined with single spaces.
int printPractice(const PracticeOptions& options)
{
    constexpr qsizetype kWordCount = 100;
    const auto provider = loadedProvider(options.wordSetId);
    QString languageCode;
    for (const WordSet& set : provider->allWordSets()) {
        if (set.id() == options.wordSetId)
            languageCode = set.languageCode;
    }
    if (languageCode.isEmpty()) {
        std::fprintf(stderr, "tavlo-textgen: no word set %s\n", qUtf8Printable(options.wordSetId));
        return 1;
    }
    QStringList words = provider->drawWords(options.wordSetId, kWordCount);
    if (options.numbers)
        WordListProvider::insertNumbers(words, 0.3);
    if (options.punctuation)
        WordListProvider::addPunctuation(words, languageCode, options.capitals, options.typeable, 4, 10);
    if (options.capitals) {
        if (languageCode == QLatin1String("de")) {
            WordListProvider::capitalizeGermanNouns(words);
        } else if (!options.punctuation) {
            WordListProvider::capitalizeAtRate(words, languageCode, 0.15);
            if (!words.isEmpty())
                words[0] = WordListProvider::capitalizeFirst(words[0], languageCode);
        }
    }
    printLine(words.join(QLatin1Char(' ')));
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ResourceLocator::shared().setSealedOpener(&BundleCrypto::openResource);
    const QStringList args = QCoreApplication::arguments().mid(1);
    if (args.size() == 2 && args[0] == QLatin1String("sets"))
        return printSets(args[1]);
    if (args.size() == 2 && args[0] == QLatin1String("letters"))
        return printLetters(args[1]);
    if (!args.isEmpty() && args[0] == QLatin1String("practice")) {
        const auto options = parsePracticeOptions(args.mid(1));
        return options ? printPractice(*options) : usage();
    }
    if (args.size() == 3 && args[0] == QLatin1String("draw")) {
        bool ok = false;
        const qsizetype count = args[2].toLongLong(&ok);
        if (!ok || count < 0)
            return usage();
        return printDraw(args[1], count);
    }
    return usage();
}
