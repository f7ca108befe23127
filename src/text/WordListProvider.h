#pragma once

#include "model/WordSet.h"
#include "platform/Jobs.h"
#include "platform/Random.h"
#include "text/ShuffleBag.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

namespace tavlo {

// Owner of the word sets shipped in the resource folder "WordSets" (one file
// per set, "<id>.tvl" sealed or "<id>.json" plain) and of one shuffle bag per
// set. One per process; lives on the GUI thread.
//
// Two things are kept apart: the catalog (every set's identifier, language,
// variant and type, without its words), which the pickers, the badge and the
// statistics read, and the words, read from a set's file the first time a
// caller asks for them (wordSet) and kept from then on. Most users practise
// one language; holding the words of all of them cost 17.5 MiB.
//
// The constructor reads at most two sets synchronously, words included;
// preloadCatalog() then reads the whole folder in the background and
// replaces the catalog once. The catalog and its index form one immutable
// snapshot that is swapped whole, so lookups from any thread read a
// consistent pair.
class WordListProvider : public QObject {
    Q_OBJECT
    Q_PROPERTY(QList<tavlo::WordSet> allWordSets READ allWordSets NOTIFY allWordSetsChanged)
public:
    // Loads `wordSetId` and, when given and different, `secondaryWordSetId`.
    explicit WordListProvider(const QString& wordSetId, const std::optional<QString>& secondaryWordSetId = std::nullopt,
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

    // Starts reading the catalog; on the GUI thread its result replaces
    // allWordSets, unless the provider is gone by then. The same files as
    // loadAllWordSets, decoded and checked the same way, keeping the words
    // only of the sets of `languageCode` (the language in use, whose texts
    // then never wait for a file).
    void preloadCatalog(const QString& languageCode = {});
    // Where preloadCatalog reads; the shared pool, at the back of its queue,
    // until set.
    void setBackgroundRunner(WorkRunner runner) { jobs_.setRunner(JobRunner::of(std::move(runner))); }

    // The catalog: every set known, without words. Any thread.
    QList<WordSet> allWordSets() const;
    // GUI thread. Sets given with their words (tests and tools): the catalog
    // becomes their list and the words are kept as given; the bags stay as
    // they are. Emits only when the catalog differs.
    void setAllWordSets(QList<WordSet> sets);

    // The catalog's set with its words, read from its file on the first ask
    // and kept; none for a set the catalog does not hold or whose file can
    // no longer be read (tried again on the next ask). Any thread: the file
    // is read outside every lock, so two threads may read the same set, and
    // a read that a catalog swap overtook is not kept.
    std::optional<WordSet> wordSet(const QString& identifier) const;
    // Identifiers whose words are held now (tests, diagnostics).
    QStringList loadedWordSetIds() const;

    // Lookups of the catalog: any thread, false or empty for sets it does
    // not hold.
    bool isQuotesWordSet(const QString& identifier) const;
    bool isMisspelledWordSet(const QString& identifier) const;
    // The same judgements of a set already looked up: type "quotes", and
    // variant "misspelled".
    static bool isQuotesSet(const WordSet& set);
    static bool isMisspelledSet(const WordSet& set);
    // The language's sets by size, then quotes, book quotes, misspelled
    // (a stable sort, so equal keys keep identifier order).
    QList<WordSet> wordSets(const QString& languageCode) const;
    // The "200" set of the language, else its first set, else code + "_200".
    QString defaultWordSetId(const QString& languageCode) const;

    // `count` words from the set's bag, made on the first draw from
    // wordSet(); empty when the set is unknown, has no words or no word
    // survives exclusion.
    // Any thread; takes bagsLock, which must be the innermost lock.
    QStringList drawWords(const QString& identifier, qsizetype count, Random& random = Random::system());

    // The words without the excluded words of the identifier's language (the
    // text before its first "_"), compared in lower case, spelled as given.
    static QStringList bagItems(const QStringList& words, const QString& identifier);

    // ---- Practice text -------------------------------------------------
    // Stateless operations that shape a drawn list of words before the caller
    // joins it with single spaces. They change the caller's list in place,
    // may shorten it (joins) but never lengthen it, keep every entry one word
    // without spaces, and leave an empty list alone. Any thread: they read
    // only the caller's list and tables built once on first use.

    // Numbers (PracticeNumbers.cpp).
    // Puts number words in the place of some words: the first position is
    // drawn from 1 … interval, each next one interval or interval + 1 further,
    // where interval = max(2, 1/rate rounded half away from zero). Index 0 is
    // never replaced. Nothing happens for a rate ≤ 0, or one whose 1/rate is
    // not finite or does not fit in 64 bits.
    static void insertNumbers(QStringList& words, double rate, Random& random = Random::system());
    // 2 … 9999 in decimal, never one of excludedNumbers() unless ten draws in
    // a row were refused (then 2 … 99 unchecked).
    static QString randomNumberWord(Random& random = Random::system());
    static const QSet<int>& excludedNumbers();

    // Capitals (PracticeCapitals.cpp).
    // The word with its first character upper-cased (Turkish rules for "tr").
    static QString capitalizeFirst(const QString& word, const QString& languageCode);
    // Capitalises at a steady, not random, rate: an accumulator gains `rate`
    // per word and each time it reaches 1 that word's turn comes. A word of
    // number characters only (or an empty one) uses up its turn unchanged.
    static void capitalizeAtRate(QStringList& words, const QString& languageCode, double rate);
    // capitalizeGermanWord on every non-empty word, isFirst at index 0.
    static void capitalizeGermanNouns(QStringList& words);
    // German capitals of one word; punctuation around the letters is kept.
    // Abbreviations take their fixed form, then the first word and listed
    // nouns are capitalised, then words of 6 or more characters with a noun
    // ending (save the exceptions). Capitalising only raises the first letter.
    static QString capitalizeGermanWord(const QString& word, bool isFirst);
    // Lower-case German nouns (generated: GermanNouns.cpp).
    static const QSet<QString>& germanNouns();
    // Noun endings, scanned in order.
    static std::span<const QStringView> germanNounSuffixes();

    // Punctuation, quotation marks and apostrophes (PracticePunctuation.cpp).
    // Cuts the list into sentences of minimumLength … maximumLength words
    // (the last may be shorter), capitalises sentence starts while
    // `capitalize` holds, gives a sentence of 5 or more words at most one
    // mark inside it and every sentence at most one end mark. Before that it
    // adds the language's apostrophes ("en", "fr", "it") and a few hyphenated
    // compounds. A mark is used only when `typeable` is absent or holds its
    // characters. Lengths below 1 or out of order are raised to fit.
    static void addPunctuation(QStringList& words, const QString& languageCode, bool capitalize,
                               const std::optional<QSet<QString>>& typeable, int minimumLength, int maximumLength,
                               Random& random = Random::system());
    // Joins neighbours as "first-second" with the given chance per pair, from
    // the end, when neither holds "-" and the result is under 17 characters.
    static void joinHyphenCompounds(QStringList& words, double probability, Random& random = Random::system());
    // Contracts English words (chance 0.85 each), then more of them in a
    // shuffled order until at least `minimumCount` are contracted or none is
    // left. The contraction is the table's lower-case form.
    static void applyEnglishContractions(QStringList& words, int minimumCount, Random& random = Random::system());
    // Elides an elidable word into a following vowel-initial word with the
    // given chance ("le ami" → "l'ami"); when fewer than `minimumCount` joins
    // happened, gives vowel-initial words after the first an elided prefix
    // ("qu'", "l'") until the count is reached or the candidates run out.
    static void applyElision(QStringList& words, const QSet<QString>& elidableWords, const QSet<QString>& vowels,
                             const QStringList& prefixes, int minimumCount, double probability,
                             Random& random = Random::system());
    // English word (lower case) → its contractions (lower case).
    static const QHash<QString, QStringList>& englishContractions();
    static const QSet<QString>& frenchElidableWords();
    static const QSet<QString>& italianElidableWords();
    // Characters (one grapheme each, lower case).
    static const QSet<QString>& frenchElisionVowels();
    static const QSet<QString>& italianElisionVowels();
    static const QStringList& frenchElisionPrefixes();
    static const QStringList& italianElisionPrefixes();

    // ---- Practice texts (PracticeText.cpp) ------------------------------
    struct PracticeExtras {
        bool numbers = false;
        bool punctuation = false;
        bool capitals = false;
    };
    // Shapes drawn words in the practice order: numbers at the rate 0.3;
    // punctuation in sentences of 4 to 10 words, whose starts are
    // capitalised while `extras.capitals` holds; then capitals: German nouns
    // for "de", for other languages (only while punctuation is off) the
    // steady rate 0.15 and the first word.
    static void shapePracticeWords(QStringList& words, const QString& languageCode, PracticeExtras extras,
                                   const std::optional<QSet<QString>>& typeable, Random& random = Random::system());
    // The practice text of a set before any filter: shapedSetText with
    // shapePracticeWords. Any thread.
    QString practiceText(const QString& identifier, const QString& languageCode, PracticeExtras extras,
                         const std::optional<QSet<QString>>& typeable, Random& random = Random::system());
    // The frame of every text drawn from one set: ten quotations joined by
    // U+200B and a space for a quotes set, else 100 drawn words put through
    // `shape` and joined by single spaces; the fallback sentence, logged as
    // an error ("Word set %s not found, using fallback"), when the set is
    // not loaded or has no words. Any thread.
    QString shapedSetText(const QString& identifier, const std::function<void(QStringList&)>& shape,
                          Random& random = Random::system());

    // ---- Learn phase texts and symbol drills ----------------------------
    // Texts of the learn course's final test and advanced phases
    // (LearnPhaseText.cpp), from the set language + "_1k": ten quotations
    // joined by U+200B and a space when that set is of type "quotes", else
    // 100 drawn words shaped for the stage and joined by single spaces; the
    // fallback sentence (logged as an error) when the set is missing or
    // empty. With a typeable set the text goes through
    // CharacterResolver::filterTypeableWords. Any thread.
    QString finalTestText(const QString& languageCode, const std::optional<QSet<QString>>& typeable,
                          Random& random = Random::system());
    // Stage 11 capitals, 12 basic punctuation, 13 quotes, 14 extra symbols,
    // 15 numbers; any other index gets the words unshaped.
    QString phaseText(const QString& languageCode, const std::optional<QSet<QString>>& typeable, qint64 groupIndex,
                      Random& random = Random::system());
    // 124 characters, lower case, no punctuation: stands in for a missing
    // set, in learn and practice texts alike.
    static const QString& learnFallbackSentence();

    // Symbol drills of the advanced stages (SymbolDrills.cpp). Like the
    // practice text operations they work in place, never lengthen the list,
    // leave an empty list alone and add no capitals. The basic and advanced
    // drills cut the list into sentences of 2 or 3 words (the last may have
    // one).
    struct QuoteDrillShares {
        int apostrophes = 0;  // per cent of the words; single quotation marks in "es"
        int doubleQuotes = 0;
        int hyphenPairs = 0;
        friend bool operator==(const QuoteDrillShares&, const QuoteDrillShares&) = default;
    };
    // Ends every sentence with the next mark of a bag of five ".", two "!"
    // and two "?" (shuffled again when used up); a 3-word sentence gets ","
    // after its first word with chance 0.7. Spanish opens "!" and "?"
    // sentences with "¡" and "¿" when `typeable` is absent or holds them.
    static void addBasicPunctuationDrill(QStringList& words, const QString& languageCode,
                                         const std::optional<QSet<QString>>& typeable,
                                         Random& random = Random::system());
    // Apostrophes (English contractions, French and Italian elisions,
    // Spanish single quotation marks), hyphen pairs and double quotation
    // marks by quoteDrillShares() of the word count before any join.
    static void addQuoteDrill(QStringList& words, const QString& languageCode, Random& random = Random::system());
    // Hyphen pairs in hyphenDrillLanguages() (one per 12 words, at least one),
    // then per sentence: ":" after the first of 3 words (chance 0.5), one word
    // in parentheses (chance 0.3), ";" at the end.
    static void addAdvancedSymbolDrill(QStringList& words, const QString& languageCode,
                                       Random& random = Random::system());
    static QuoteDrillShares quoteDrillShares(const QString& languageCode);
    // "en", "fr", "it", "es".
    static const QSet<QString>& hyphenDrillLanguages();
    // Contracts English words (chance 0.85 each); then, while fewer than
    // `target` are contracted, puts a contraction of the whole table in the
    // place of words without "'", in a shuffled order.
    static void fillEnglishApostrophes(QStringList& words, int target, Random& random = Random::system());
    // Joins every elidable word with a following vowel-initial word; then,
    // while fewer than `target`, gives vowel-initial words after the first
    // an elided prefix, and last any word without "'" (the first included).
    static void fillElisions(QStringList& words, const QSet<QString>& elidableWords, const QSet<QString>& vowels,
                             const QStringList& prefixes, int target, Random& random = Random::system());
    // Wraps up to `count` words, in a shuffled order, as opening + word +
    // closing; words holding either character, U+0022 or "'", or longer
    // than 14 characters, are passed over.
    static void wrapWords(QStringList& words, const QString& opening, const QString& closing, int count,
                          Random& random = Random::system());
    // Joins up to `count` non-overlapping neighbour pairs, chosen in a
    // shuffled order, as "first-second" when that has at most 16 characters.
    // Words that already hold "-" or "'" may be joined.
    static void joinHyphenPairs(QStringList& words, int count, Random& random = Random::system());

    // The catalog and its index, as one immutable value (its sets carry no
    // words: ask wordSet). Take it once and read both from it: the provider
    // may swap in another meanwhile.
    struct Snapshot {
        QList<WordSet> all;
        QHash<QString, WordSet> byId;
        // The file each set's words are read from; none for sets whose words
        // came with them.
        QHash<QString, QString> files;
    };
    // Any thread.
    std::shared_ptr<const Snapshot> snapshot() const;

Q_SIGNALS:
    void allWordSetsChanged();

private:
    struct CatalogFile {
        WordSet set;  // words only for the language asked for
        QString path;
    };
    static std::vector<CatalogFile> readCatalog(const QString& languageCode);
    std::optional<WordSet> lookup(const QString& identifier) const;
    // Swaps in `next`; `words` replaces the held words when given, else the
    // held words of the sets the new catalog still holds stay and `read`
    // adds the sets not held.
    void install(std::shared_ptr<Snapshot> next, std::optional<QHash<QString, WordSet>> words,
                 const QHash<QString, WordSet>& read = {});

    mutable std::mutex snapshotMutex_;  // guards only the pointer swap and copy
    std::shared_ptr<const Snapshot> snapshot_;

    // The words held, by identifier; the generation moves with each catalog
    // swap so a read begun before it is dropped. Taken before snapshotMutex_
    // when both are held; never with bagsLock_.
    mutable std::mutex wordsLock_;
    mutable QHash<QString, WordSet> words_;
    quint64 wordsGeneration_ = 0;

    std::mutex bagsLock_;
    QHash<QString, ShuffleBag> bags_;

    Jobs jobs_;
};

}  // namespace tavlo
