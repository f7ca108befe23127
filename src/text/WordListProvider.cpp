/*
 * Reads word set files, publishes their catalog as a snapshot and hands out words from it. Files
 * pass through loadFile, run in parallel by readFolder, and are reduced to one set per identifier.
 * install() is the single place where a new snapshot goes live; it updates the held words under
 * the same lock and moves the generation on. wordSet() fills in words that are not held yet, and
 * drawWords() builds its shuffle bags from them. Lookups take a shared pointer to the snapshot, so
 * a swap does not disturb a reader.
 */
#include "text/WordListProvider.h"

#include "model/BundleCrypto.h"
#include "platform/Files.h"
#include "platform/FreedMemory.h"
#include "platform/Log.h"
#include "platform/ResourceLocator.h"
#include "text/LearnWordRules.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <tuple>

TAVLO_LOGGING_CATEGORY(lcWordListProvider, "com.tavlo.WordListProvider")

namespace tavlo {
namespace {

const QString kFolder = QStringLiteral("WordSets");
const QString kSealedExtension = QStringLiteral("tvl");
const QString kPlainExtension = QStringLiteral("json");
// Larger documents are passed over by the full load (counted after opening).
constexpr qint64 kMaxDocumentBytes = 10'000'000;

// A decoded set with what is needed to order it afterwards: parallel loading loses the listing
// order, and `listingIndex` brings it back.
struct LoadedFile {
    qsizetype listingIndex = 0;
    bool sealed = false;
    QString fileName;
    QString path;
    WordSet set;
};

bool isSealedPath(const QString& path)
{
    return path.endsWith(QLatin1Char('.') + kSealedExtension);
}

// The set in the file at `path`, its words kept or only checked.
std::optional<WordSet> loadFile(const QString& path, bool keepWords)
{
    const bool sealed = isSealedPath(path);
    // For a sealed file this limit covers the bytes as stored; the document inside is measured
    // again once it has been opened.
    const auto read = Files::readCapped(path, sealed ? ResourceLocator::kMaxResourceBytes : kMaxDocumentBytes);
    if (!read)
        return std::nullopt;
    // Neither lambda captures anything, so both convert to the same function pointer type and one
    // choice serves the plain and the sealed path.
    const auto decode = keepWords ? [](const QByteArray& bytes) { return WordSet::fromJson(bytes); }
                                  : [](const QByteArray& bytes) { return WordSet::headerFromJson(bytes); };
    if (!sealed)
        return decode(*read);
    QString error;
    const auto opened = BundleCrypto::openResource(path, *read, &error);
    if (!opened || opened->size() > kMaxDocumentBytes)
        return std::nullopt;
    return decode(*opened);
}

// One set per identifier: the sealed file's when both forms exist, else the
// first in listing order, so the result does not depend on which parallel
// iteration finished first.
std::vector<LoadedFile> keepOnePerIdentifier(std::vector<LoadedFile> files)
{
    std::sort(files.begin(), files.end(), [](const LoadedFile& a, const LoadedFile& b) {
        // The identifier comes from the set, not the file name, so differently named files can
        // collide. false sorts before true, hence `!sealed`: a sealed file at index 5 gives (id,
        // false, 5) and comes before a plain one at index 4 with (id, true, 4).
        const QString idA = a.set.id();
        const QString idB = b.set.id();
        return std::tuple(idA, !a.sealed, a.listingIndex) < std::tuple(idB, !b.sealed, b.listingIndex);
    });
    std::vector<LoadedFile> kept;
    kept.reserve(files.size());
    // Equal identifiers are neighbours after the sort and the preferred file comes first, so
    // comparing with the last kept entry finds all duplicates.
    for (LoadedFile& file : files) {
        if (!kept.empty() && kept.back().set.id() == file.set.id()) {
            qCWarning(lcWordListProvider, "Duplicate word set %s: kept %s, passed over %s",
                      qUtf8Printable(file.set.id()), qUtf8Printable(kept.back().fileName),
                      qUtf8Printable(file.fileName));
            continue;
        }
        kept.push_back(std::move(file));
    }
    return kept;
}

// Every file of the folder, decoded in parallel; one per identifier, in
// identifier order. The words are kept for the files `keepWords` names.
std::vector<LoadedFile> readFolder(const std::function<bool(const QString& fileName)>& keepWords)
{
    const QString folder = ResourceLocator::shared().folder(kFolder);
    if (!QFileInfo(folder).isDir()) {
        qCCritical(lcWordListProvider, "WordSets folder not found in bundle");
        return {};
    }
    const QDir dir(folder);
    if (!dir.isReadable()) {
        qCCritical(lcWordListProvider, "Failed to list WordSets directory");
        return {};
    }
    // Hidden files too: every entry of the folder is a candidate.
    const QStringList entries = dir.entryList(QDir::Files | QDir::Hidden, QDir::Name);

    struct Candidate {
        qsizetype listingIndex;
        QString fileName;
        QString path;
        bool sealed;
    };
    std::vector<Candidate> candidates;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        // Exactly ".tvl" or ".json": "x.JSON" and "x.txt" are not word sets.
        const QString extension = QFileInfo(entries.at(i)).suffix();
        if (extension == kSealedExtension || extension == kPlainExtension)
            candidates.push_back({i, entries.at(i), dir.filePath(entries.at(i)), extension == kSealedExtension});
    }

    std::mutex resultMutex;
    std::vector<LoadedFile> loaded;
    // Reading and decoding happen outside the mutex, which guards just the append. `keepWords` is
    // called from the parallel iterations, so it must tolerate concurrent calls.
    forEachInParallel(candidates, [&](const Candidate& candidate) {
        auto set = loadFile(candidate.path, keepWords(candidate.fileName));
        // A compiled-in file is read once, here: its pages need not stay.
        releaseResourcePages(candidate.path);
        // Tested after the pages are released, so a file that fails to decode gives them up too.
        if (!set)
            return;
        std::lock_guard lock(resultMutex);
        loaded.push_back(
            {candidate.listingIndex, candidate.sealed, candidate.fileName, candidate.path, std::move(*set)});
    });

    std::vector<LoadedFile> kept = [&] {
        std::lock_guard lock(resultMutex);
        return keepOnePerIdentifier(std::move(loaded));
    }();
    qCInfo(lcWordListProvider, "Loaded %ld word sets", static_cast<long>(kept.size()));
    return kept;
}

}  // namespace

WordListProvider::WordListProvider(const QString& wordSetId, const std::optional<QString>& secondaryWordSetId,
                                   QObject* parent)
    : QObject(parent)
{
    // Sets that fail to load are left out, and the list may end up empty. It is installed even
    // then: the lookups dereference the snapshot without a null test and rely on the constructor
    // having set one.
    QList<WordSet> sets;
    if (auto set = loadWordSet(wordSetId))
        sets.append(std::move(*set));
    if (secondaryWordSetId && *secondaryWordSetId != wordSetId) {
        if (auto set = loadWordSet(*secondaryWordSetId))
            sets.append(std::move(*set));
    }
    setAllWordSets(std::move(sets));
}

namespace {

WordSet withoutWords(WordSet set)
{
    set.words = QStringList();
    return set;
}

}  // namespace

std::optional<WordSet> WordListProvider::loadWordSet(const QString& name)
{
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\'))
        || name.contains(QLatin1String("..")))
        return std::nullopt;
    const auto bytes = ResourceLocator::shared().load(kFolder, name, kPlainExtension);
    if (!bytes)
        return std::nullopt;
    return WordSet::fromJson(*bytes);
}

QList<WordSet> WordListProvider::loadAllWordSets()
{
    QList<WordSet> sets;
    for (LoadedFile& file : readFolder([](const QString&) { return true; }))
        sets.append(std::move(file.set));
    return sets;
}

std::vector<WordListProvider::CatalogFile> WordListProvider::readCatalog(const QString& languageCode)
{
    // A set's language is known once it is decoded; its file name tells
    // which to decode whole.
    const QString prefix = languageCode + QLatin1Char('_');
    std::vector<CatalogFile> catalog;
    // For "en", "en_200.tvl" is decoded whole and "fr_200.tvl" as a header. The test for an empty
    // code is needed because the prefix would otherwise be a bare "_".
    const auto wholly = [&](const QString& name) { return !languageCode.isEmpty() && name.startsWith(prefix); };
    for (LoadedFile& file : readFolder(wholly)) {
        // The file name was a guess; the decoded language decides, so a file named for this
        // language but holding another loses its words here.
        if (file.set.languageCode != languageCode)
            file.set.words = QStringList();
        catalog.push_back({std::move(file.set), std::move(file.path)});
    }
    return catalog;
}

// The reading step captures the language code by value and does not touch the provider; the
// members are changed in the second step, which receives the finished catalog.
void WordListProvider::preloadCatalog(const QString& languageCode)
{
    // A newer read replaces one under way.
    jobs_.start(
        QStringLiteral("catalog"), {.priority = TaskPriority::utility},
        [languageCode] { return readCatalog(languageCode); },
        [this, languageCode](std::vector<CatalogFile> catalog) {
            auto next = std::make_shared<Snapshot>();
            QHash<QString, WordSet> words;
            for (CatalogFile& file : catalog) {
                // The identifier is taken and the copies are made before the set is moved into
                // `all`, which has to stay the last use of it.
                const QString id = file.set.id();
                if (file.set.languageCode == languageCode)
                    words.insert(id, file.set);
                next->byId.insert(id, withoutWords(file.set));
                next->files.insert(id, std::move(file.path));
                next->all.append(withoutWords(std::move(file.set)));
            }
            // Passing no replacement keeps words already held; those just read fill the gaps.
            install(std::move(next), std::nullopt, std::move(words));
            // The documents decoded on the pool are freed by now. The trim
            // takes every arena's lock in turn: not on the GUI thread, which
            // may be making the first frame.
            jobs_.start(
                QStringLiteral("release freed memory"), {.runner = JobRunner::shared()}, [] { releaseFreedMemory(); },
                [] {});
        });
}

std::shared_ptr<const WordListProvider::Snapshot> WordListProvider::snapshot() const
{
    // The lock covers copying the pointer. A caller that keeps the copy goes on reading the same
    // catalog after a swap.
    std::lock_guard lock(snapshotMutex_);
    return snapshot_;
}

QList<WordSet> WordListProvider::allWordSets() const
{
    return snapshot()->all;
}

void WordListProvider::setAllWordSets(QList<WordSet> sets)
{
    auto next = std::make_shared<Snapshot>();
    QHash<QString, WordSet> words;
    // This pass copies and the next one moves, so they cannot be merged without care. For a
    // repeated identifier the first set wins in the index and the words, while `all` keeps both
    // entries. `files` stays empty, since the words need no file.
    for (const WordSet& set : sets) {
        const QString id = set.id();
        if (next->byId.contains(id))
            continue;
        next->byId.insert(id, withoutWords(set));
        words.insert(id, set);
    }
    next->all.reserve(sets.size());
    for (WordSet& set : sets)
        next->all.append(withoutWords(std::move(set)));
    install(std::move(next), std::move(words));
}

void WordListProvider::install(std::shared_ptr<Snapshot> next, std::optional<QHash<QString, WordSet>> words,
                               const QHash<QString, WordSet>& read)
{
    // Null just for the first install, made by the constructor, which therefore emits nothing. The
    // comparison has to happen before `next` is moved into place.
    const auto current = snapshot();
    const bool changed = !current || current->all != next->all;
    {
        // The words and the catalog change together: a read that took the
        // old catalog finds another generation.
        std::lock_guard lock(wordsLock_);
        ++wordsGeneration_;
        if (words) {
            words_ = std::move(*words);
        } else {
            // Held words stay for the sets the new catalog still holds.
            for (auto it = words_.begin(); it != words_.end();)
                it = next->byId.contains(it.key()) ? std::next(it) : words_.erase(it);
            // Words already held win over those just read for the same identifier.
            for (auto it = read.cbegin(); it != read.cend(); ++it) {
                if (!words_.contains(it.key()))
                    words_.insert(it.key(), *it);
            }
        }
        // Taken inside wordsLock_, the same order as in wordSet(); the opposite order somewhere
        // else could deadlock.
        std::lock_guard swap(snapshotMutex_);
        snapshot_ = std::move(next);
    }
    // Emitted after both locks are released: the mutexes are not recursive, so a directly
    // connected slot that calls wordSet() would otherwise block on its own thread.
    if (current && changed)
        Q_EMIT allWordSetsChanged();
}

std::optional<WordSet> WordListProvider::wordSet(const QString& identifier) const
{
    QString path;
    quint64 generation = 0;
    {
        // Path and generation are read under one lock, so they belong to the same catalog.
        // snapshot() takes its own mutex inside this one.
        std::lock_guard lock(wordsLock_);
        if (const auto held = words_.constFind(identifier); held != words_.constEnd())
            return *held;
        const auto catalog = snapshot();
        path = catalog->files.value(identifier);
        generation = wordsGeneration_;
    }
    if (path.isEmpty())
        return std::nullopt;
    std::optional<WordSet> set = loadFile(path, true);
    // The file is judged by what it holds now: if it decodes to a set with another identifier, the
    // answer is none rather than the wrong words.
    if (!set || set->id() != identifier) {
        qCWarning(lcWordListProvider, "Word set %s could not be read", qUtf8Printable(identifier));
        return std::nullopt;
    }
    std::lock_guard lock(wordsLock_);
    // Example: the read began at generation 4 and a swap made it 5. Storing the set could bring
    // back words for an identifier the new catalog no longer holds.
    if (generation != wordsGeneration_)
        return set;  // answered, not kept: the catalog changed meanwhile
    // Another thread may have read it meanwhile: keep the first.
    return *words_.insert(identifier, words_.value(identifier, *set));
}

QStringList WordListProvider::loadedWordSetIds() const
{
    std::lock_guard lock(wordsLock_);
    QStringList ids = words_.keys();
    ids.sort();
    return ids;
}

std::optional<WordSet> WordListProvider::lookup(const QString& identifier) const
{
    // The local pointer keeps the snapshot alive while the iterator points into its hash.
    const auto current = snapshot();
    const auto it = current->byId.constFind(identifier);
    if (it == current->byId.constEnd())
        return std::nullopt;
    return *it;
}

bool WordListProvider::isQuotesWordSet(const QString& identifier) const
{
    const auto set = lookup(identifier);
    return set && isQuotesSet(*set);
}

bool WordListProvider::isMisspelledWordSet(const QString& identifier) const
{
    const auto set = lookup(identifier);
    return set && isMisspelledSet(*set);
}

bool WordListProvider::isQuotesSet(const WordSet& set)
{
    return set.type == QLatin1String("quotes");
}

bool WordListProvider::isMisspelledSet(const WordSet& set)
{
    return set.variant == QLatin1String("misspelled");
}

QList<WordSet> WordListProvider::wordSets(const QString& languageCode) const
{
    const auto current = snapshot();
    QList<WordSet> sets;
    for (const WordSet& set : current->all) {
        if (set.languageCode == languageCode)
            sets.append(set);
    }
    std::stable_sort(sets.begin(), sets.end(), [](const WordSet& a, const WordSet& b) {
        return WordSet::variantSortOrder(a.variant) < WordSet::variantSortOrder(b.variant);
    });
    return sets;
}

QString WordListProvider::defaultWordSetId(const QString& languageCode) const
{
    const QList<WordSet> sets = wordSets(languageCode);
    // The variant "200" wins wherever it stands in the sorted list; the first set is a second
    // choice. The identifier built at the end may name a set the catalog lacks, so callers must be
    // ready for wordSet() to give none.
    for (const WordSet& set : sets) {
        if (set.variant == QLatin1String("200"))
            return set.languageCode + QLatin1String("_200");
    }
    if (!sets.isEmpty())
        return sets.first().id();
    return languageCode + QLatin1String("_200");
}

QStringList WordListProvider::drawWords(const QString& identifier, qsizetype count, Random& random)
{
    // Called before bagsLock_ is taken, because it locks wordsLock_ and the two must not be held
    // together. It also runs when a bag exists, so a set that can no longer be found gives no
    // words in spite of its bag.
    const auto set = wordSet(identifier);
    if (!set || set->words.isEmpty())
        return {};
    std::lock_guard lock(bagsLock_);
    // Finding, making and drawing happen under one lock, so two threads cannot create separate
    // bags for a set. A bag keeps the words it was made from, even if the catalog changes later.
    auto bag = bags_.find(identifier);
    if (bag == bags_.end())
        bag = bags_.insert(identifier, ShuffleBag(bagItems(set->words, identifier)));
    return bag->draw(count, random);
}

QStringList WordListProvider::bagItems(const QStringList& words, const QString& identifier)
{
    // "en_10k" gives "en"; an identifier without "_" is taken whole as the language.
    const qsizetype cut = identifier.indexOf(QLatin1Char('_'));
    const QString language = cut < 0 ? identifier : identifier.left(cut);
    const QSet<QString>& excluded = LearnWordRules::excludedWords(language);
    if (excluded.isEmpty())
        return words;
    QStringList items;
    items.reserve(words.size());
    for (const QString& word : words) {
        // Lower case is used for the comparison alone. If all words are excluded the result is
        // empty, and the bag is then made from an empty list.
        if (!excluded.contains(word.toLower()))
            items.append(word);
    }
    return items;
}

}  // namespace tavlo
