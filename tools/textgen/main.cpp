// Developer aid: builds the word-list provider on the compiled-in resources,
// the way the app does (the sets in force first, then the full load), and
// prints what it answers.
//
//   tavlo-textgen sets <code>          the language's sets in display order, and its default
//   tavlo-textgen draw <id> <count>    words drawn from the set's shuffle bag, one per line
//   tavlo-textgen letters <code>       the language's letters and one-letter words (JSON)
//   tavlo-textgen practice --set <id> [--numbers] [--punct] [--caps] [--typeable <chars>]
//                         [--smart-drill <letters>]
//                                      a practice text of 100 words, shaped in the
//                                      order the session set-up uses; Smart Drill
//                                      words with the comma-separated letters
//   tavlo-textgen learn --lang <code> [--group <g>] [--final-test] [--layout <id>] [--chunks <n>]
//                                      what a learn session of stage g would type (one
//                                      chunk per line): drill text for groups 0-10, the
//                                      phase texts for 11-15, the final test; with a
//                                      layout, only what that layout can type
//   tavlo-textgen excluded-candidates <code>
//                                      words of the language's sets worth a look for
//                                      its excluded-word table: short words without a
//                                      vowel, and (other languages) words of the
//                                      English sets, each with its rank
#include "keyboard/CharacterResolver.h"
#include "keyboard/KeyboardLayoutProvider.h"
#include "keyboard/LogicalKeyboardLayout.h"
#include "learn/LearnStateValues.h"
#include "learn/LearnTextGenerator.h"
#include "model/BundleCrypto.h"
#include "model/Curriculum.h"
#include "model/Unicode.h"
#include "platform/ResourceLocator.h"
#include "text/LearnWordRules.h"
#include "text/WordListProvider.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThreadPool>
#include <algorithm>
#include <cstdio>
#include <memory>

using namespace tavlo;

namespace {

int usage()
{
    std::fprintf(stderr,
                 "usage: tavlo-textgen sets CODE\n"
                 "       tavlo-textgen draw ID COUNT\n"
                 "       tavlo-textgen letters CODE\n"
                 "       tavlo-textgen excluded-candidates CODE\n"
                 "       tavlo-textgen learn --lang CODE [--group G] [--final-test] [--layout ID] [--chunks N]\n"
                 "       tavlo-textgen practice --set ID [--numbers] [--punct] [--caps] [--typeable CHARS]\n"
                 "                             [--smart-drill LETTERS]\n");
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
    provider->preloadCatalog();
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::sendPostedEvents();
    return provider;
}

int printSets(const QString& code)
{
    const auto provider = loadedProvider(code + QLatin1String("_200"));
    for (const WordSet& set : provider->wordSets(code)) {
        const std::optional<WordSet> read = provider->wordSet(set.id());
        QString line = set.id() + QLatin1Char('\t') + set.language + QLatin1Char('\t')
                       + QString::number(read ? read->words.size() : 0) + QLatin1String(" entries");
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

// The language's words in rank order (its largest set), each once.
QStringList rankedWords(const WordListProvider& provider, const QString& code)
{
    QStringList words;
    for (const WordSet& listed : provider.wordSets(code)) {
        if (listed.type || listed.variant == QLatin1String("misspelled"))
            continue;
        if (const std::optional<WordSet> set = provider.wordSet(listed.id()); set && set->words.size() > words.size())
            words = set->words;
    }
    return words;
}

// Candidates only: the table itself is drawn up by reading them.
int printExcludedCandidates(const QString& code)
{
    constexpr qsizetype kShortWord = 5;
    const auto provider = loadedProvider(code + QLatin1String("_200"));
    const QStringList words = rankedWords(*provider, code);
    const QSet<QString> vowels = Curriculum::vowels(code);
    const QSet<QString>& excluded = LearnWordRules::excludedWords(code);
    const QSet<QString>& allowed = LearnWordRules::allowedVowelOrConsonantWords(code);
    const auto print = [&](const QString& reason, qsizetype rank, const QString& word) {
        const QString lower = word.toLower();
        QString line = reason + QLatin1Char('\t') + QString::number(rank + 1) + QLatin1Char('\t') + lower;
        if (excluded.contains(lower))
            line += QLatin1String("\t(excluded)");
        if (allowed.contains(lower))
            line += QLatin1String("\t(allowed)");
        printLine(line);
    };
    for (qsizetype rank = 0; rank < words.size(); ++rank) {
        const QStringList characters = text::graphemes(words[rank].toLower());
        const bool noVowel =
            std::none_of(characters.begin(), characters.end(), [&](const QString& c) { return vowels.contains(c); });
        if (characters.size() >= 2 && characters.size() <= kShortWord && noVowel)
            print(QStringLiteral("no-vowel"), rank, words[rank]);
    }
    if (code != QLatin1String("en")) {
        QSet<QString> english;
        for (const QString& word : rankedWords(*provider, QStringLiteral("en")))
            english.insert(word.toLower());
        for (qsizetype rank = 0; rank < words.size(); ++rank) {
            if (english.contains(words[rank].toLower()) && text::graphemeCount(words[rank]) >= 2)
                print(QStringLiteral("english"), rank, words[rank]);
        }
    }
    return 0;
}

// The learn engine's state as the course gives it for one stage: the space
// and the letters of groups 0 … g.
LearnStateValues curriculumState(const QString& language, const QString& layoutId, qint64 group)
{
    LearnStateValues state;
    state.language = language;
    state.layoutId = layoutId;
    state.group = group;
    state.unlocked = Curriculum::unlockedLetters(group, language);
    return state;
}

struct LearnOptions {
    QString language;
    qint64 group = 0;
    bool finalTest = false;
    std::optional<QString> layoutId;
    qint64 chunks = 1;
};

std::optional<LearnOptions> parseLearnOptions(const QStringList& args)
{
    LearnOptions options;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        const bool hasValue = i + 1 < args.size();
        bool ok = true;
        if (arg == QLatin1String("--lang") && hasValue)
            options.language = args[++i];
        else if (arg == QLatin1String("--group") && hasValue)
            options.group = args[++i].toLongLong(&ok);
        else if (arg == QLatin1String("--chunks") && hasValue)
            options.chunks = args[++i].toLongLong(&ok);
        else if (arg == QLatin1String("--layout") && hasValue)
            options.layoutId = args[++i];
        else if (arg == QLatin1String("--final-test"))
            options.finalTest = true;
        else
            return std::nullopt;
        if (!ok)
            return std::nullopt;
    }
    if (options.language.isEmpty() || options.group < 0 || options.chunks < 1)
        return std::nullopt;
    return options;
}

int printLearn(const LearnOptions& options)
{
    std::optional<CharacterResolver> resolver;
    if (options.layoutId) {
        auto layout = KeyboardLayoutProvider::loadLayout(*options.layoutId);
        if (!layout && *options.layoutId == LogicalKeyboardLayout::builtIn().id)
            layout = LogicalKeyboardLayout::builtIn();
        if (!layout) {
            std::fprintf(stderr, "tavlo-textgen: no layout %s\n", qUtf8Printable(*options.layoutId));
            return 1;
        }
        resolver.emplace(*layout);
    }
    const auto provider = loadedProvider(options.language + QLatin1String("_1k"));
    LearnStateValues state = curriculumState(options.language, options.layoutId.value_or(QString()), options.group);
    LearnTextGenerator generator(state);

    LearnGenerationContext context;
    context.groupIndex = options.group;
    context.unlockedLetters = state.unlockedLetters();
    context.isAdvancedPhase = options.group >= Curriculum::capitalsStage && options.group <= Curriculum::numbersStage;
    context.isGraduationTest = options.finalTest;
    for (qint64 chunk = 0; chunk < options.chunks; ++chunk)
        printLine(generator.generateLearnText(*provider, options.language, resolver ? &*resolver : nullptr, context));
    return 0;
}

struct PracticeOptions {
    QString wordSetId;
    bool numbers = false;
    bool punctuation = false;
    bool capitals = false;
    std::optional<QSet<QString>> typeable;
    QSet<QString> smartDrillLetters;
    bool smartDrill = false;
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
        } else if (arg == QLatin1String("--smart-drill") && hasValue) {
            options.smartDrill = true;
            for (const QString& letter : args[++i].split(QLatin1Char(','), Qt::SkipEmptyParts))
                options.smartDrillLetters.insert(text::nfc(letter.trimmed().toLower()));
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

// The practice text of a word set as a session's text source makes it
// (numbers, punctuation, capitals); then Smart Drill words, where the
// session puts them (before the layout's filter).
int printPractice(const PracticeOptions& options)
{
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
    QString text = provider->practiceText(
        options.wordSetId, languageCode,
        {.numbers = options.numbers, .punctuation = options.punctuation, .capitals = options.capitals},
        options.typeable);
    if (options.smartDrill) {
        LearnStateValues state;
        LearnTextGenerator generator(state);
        text = generator.drawPracticeDrillWords(text, *provider, options.wordSetId, languageCode,
                                                options.smartDrillLetters);
    }
    printLine(text);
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
    if (args.size() == 2 && args[0] == QLatin1String("excluded-candidates"))
        return printExcludedCandidates(args[1]);
    if (!args.isEmpty() && args[0] == QLatin1String("learn")) {
        const auto options = parseLearnOptions(args.mid(1));
        return options ? printLearn(*options) : usage();
    }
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
