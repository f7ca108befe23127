#pragma once

#include "model/WordSet.h"
#include "platform/Random.h"
#include "text/ShuffleBag.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>
#include <mutex>
#include <optional>

namespace tavlo {

// Owner of the word sets shipped in the resource folder "WordSets" (one file
// per set, "<id>.tvl" sealed or "<id>.json" plain) and of one shuffle bag per
// set. One per process; lives on the GUI thread.
//
// The constructor reads at most two sets synchronously; preloadAllWordSets()
// then loads the whole folder in the background and replaces them once. The
// loaded sets and their index form one immutable snapshot that is swapped
// whole, so lookups and draws from any thread read a consistent pair.
class WordListProvider : public QObject {
    Q_OBJECT
    Q_PROPERTY(QList<tavlo::WordSet> allWordSets READ allWordSets NOTIFY allWordSetsChanged)
public:
    // Loads `wordSetId` and, when given and different, `secondaryWordSetId`.
    explicit WordListProvider(const QString& wordSetId,
                              const std::optional<QString>& secondaryWordSetId = std::nullopt,
                              QObject* parent = nullptr);

    // The set stored under `name`, sealed file first (a sealed file that
    // fails to open gives none; the plain file is then not read). Names that
    // are empty or hold "/", "\" or ".." give none. Any thread.
    static std::optional<WordSet> loadWordSet(const QString& name);
    // Every valid set of the folder in identifier order (plain text order,
    // so "en_10k" < "en_1k" < "en_200"); empty when the folder is missing or
    // cannot be listed. Files are decoded in parallel; a file that cannot be
    // read, opened or decoded, or whose document passes 10,000,000 bytes, is
    // passed over. Any thread.
    static QList<WordSet> loadAllWordSets();

    // Starts the full load; on the GUI thread its result replaces
    // allWordSets, unless the provider is gone by then.
    void preloadAllWordSets();

    // Any thread.
    QList<WordSet> allWordSets() const;
    // GUI thread. Rebuilds the index; the bags stay as they are. Emits only
    // when the list differs.
    void setAllWordSets(QList<WordSet> sets);

    // Lookups: any thread, false or empty for sets not loaded.
    bool isQuotesWordSet(const QString& identifier) const;
    bool isMisspelledWordSet(const QString& identifier) const;
    // The language's sets by size, then quotes, book quotes, misspelled
    // (a stable sort, so equal keys keep identifier order).
    QList<WordSet> wordSets(const QString& languageCode) const;
    // The "200" set of the language, else its first set, else code + "_200".
    QString defaultWordSetId(const QString& languageCode) const;

    // `count` words from the set's bag, made on the first draw; empty when
    // the set is not loaded, has no words or no word survives exclusion.
    // Any thread; takes bagsLock, which must be the innermost lock.
    QStringList drawWords(const QString& identifier, qsizetype count, Random& random = Random::system());

    // The words without the excluded words of the identifier's language (the
    // text before its first "_"), compared in lower case, spelled as given.
    static QStringList bagItems(const QStringList& words, const QString& identifier);

    // Lower-case German nouns (generated: GermanNouns.cpp).
    static const QSet<QString>& germanNouns();

Q_SIGNALS:
    void allWordSetsChanged();

private:
    struct Snapshot {
        QList<WordSet> all;
        QHash<QString, WordSet> byId;
    };
    std::shared_ptr<const Snapshot> snapshot() const;
    std::optional<WordSet> lookup(const QString& identifier) const;

    mutable std::mutex snapshotMutex_;  // guards only the pointer swap and copy
    std::shared_ptr<const Snapshot> snapshot_;

    std::mutex bagsLock_;
    QHash<QString, ShuffleBag> bags_;
};

}  // namespace tavlo
