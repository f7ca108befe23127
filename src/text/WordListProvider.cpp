#include "text/WordListProvider.h"

#include "model/BundleCrypto.h"
#include "platform/Background.h"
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

struct LoadedFile {
    qsizetype listingIndex = 0;
    bool sealed = false;
    QString fileName;
    WordSet set;
};

std::optional<WordSet> loadFile(const QString& path, bool sealed)
{
    const auto read = Files::readCapped(path, sealed ? ResourceLocator::kMaxResourceBytes : kMaxDocumentBytes);
    if (!read)
        return std::nullopt;
    if (!sealed)
        return WordSet::fromJson(*read);
    QString error;
    const auto opened = BundleCrypto::openResource(path, *read, &error);
    if (!opened || opened->size() > kMaxDocumentBytes)
        return std::nullopt;
    return WordSet::fromJson(*opened);
}

// One set per identifier: the sealed file's when both forms exist, else the
// first in listing order, so the result does not depend on which parallel
// iteration finished first.
QList<WordSet> keepOnePerIdentifier(std::vector<LoadedFile> files)
{
    std::sort(files.begin(), files.end(), [](const LoadedFile& a, const LoadedFile& b) {
        const QString idA = a.set.id();
        const QString idB = b.set.id();
        return std::tuple(idA, !a.sealed, a.listingIndex) < std::tuple(idB, !b.sealed, b.listingIndex);
    });
    QList<WordSet> sets;
    sets.reserve(qsizetype(files.size()));
    const LoadedFile* kept = nullptr;
    for (const LoadedFile& file : files) {
        if (kept && kept->set.id() == file.set.id()) {
            qCWarning(lcWordListProvider, "Duplicate word set %s: kept %s, passed over %s",
                      qUtf8Printable(file.set.id()), qUtf8Printable(kept->fileName),
                      qUtf8Printable(file.fileName));
            continue;
        }
        kept = &file;
        sets.append(file.set);
    }
    return sets;
}

}  // namespace

WordListProvider::WordListProvider(const QString& wordSetId, const std::optional<QString>& secondaryWordSetId,
                                   QObject* parent)
    : QObject(parent)
{
    QList<WordSet> sets;
    if (auto set = loadWordSet(wordSetId))
        sets.append(std::move(*set));
    if (secondaryWordSetId && *secondaryWordSetId != wordSetId) {
        if (auto set = loadWordSet(*secondaryWordSetId))
            sets.append(std::move(*set));
    }
    setAllWordSets(std::move(sets));
}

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
    forEachInParallel(candidates, [&](const Candidate& candidate) {
        auto set = loadFile(candidate.path, candidate.sealed);
        if (!set)
            return;
        std::lock_guard lock(resultMutex);
        loaded.push_back({candidate.listingIndex, candidate.sealed, candidate.fileName, std::move(*set)});
    });

    QList<WordSet> sets = [&] {
        std::lock_guard lock(resultMutex);
        return keepOnePerIdentifier(std::move(loaded));
    }();
    qCInfo(lcWordListProvider, "Loaded %ld word sets", static_cast<long>(sets.size()));
    return sets;
}

void WordListProvider::preloadAllWordSets()
{
    runInBackgroundThen(
        this, [] { return loadAllWordSets(); },
        [this](QList<WordSet> sets) {
            setAllWordSets(std::move(sets));
            // The documents decoded on the pool are freed by now.
            releaseFreedMemory();
        },
        QueueOrder::back);
}

std::shared_ptr<const WordListProvider::Snapshot> WordListProvider::snapshot() const
{
    std::lock_guard lock(snapshotMutex_);
    return snapshot_;
}

QList<WordSet> WordListProvider::allWordSets() const
{
    return snapshot()->all;
}

void WordListProvider::setAllWordSets(QList<WordSet> sets)
{
    const auto current = snapshot();
    if (current && current->all == sets)
        return;
    auto next = std::make_shared<Snapshot>();
    for (const WordSet& set : sets) {
        const QString id = set.id();
        if (!next->byId.contains(id))
            next->byId.insert(id, set);
    }
    next->all = std::move(sets);
    {
        std::lock_guard lock(snapshotMutex_);
        snapshot_ = std::move(next);
    }
    if (current)
        Q_EMIT allWordSetsChanged();
}

std::optional<WordSet> WordListProvider::lookup(const QString& identifier) const
{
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
    const auto set = lookup(identifier);
    if (!set || set->words.isEmpty())
        return {};
    std::lock_guard lock(bagsLock_);
    auto bag = bags_.find(identifier);
    if (bag == bags_.end())
        bag = bags_.insert(identifier, ShuffleBag(bagItems(set->words, identifier)));
    return bag->draw(count, random);
}

QStringList WordListProvider::bagItems(const QStringList& words, const QString& identifier)
{
    const qsizetype cut = identifier.indexOf(QLatin1Char('_'));
    const QString language = cut < 0 ? identifier : identifier.left(cut);
    const QSet<QString>& excluded = LearnWordRules::excludedWords(language);
    if (excluded.isEmpty())
        return words;
    QStringList items;
    items.reserve(words.size());
    for (const QString& word : words) {
        if (!excluded.contains(word.toLower()))
            items.append(word);
    }
    return items;
}

}  // namespace tavlo
