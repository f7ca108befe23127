// The word sets compiled into the app, read through the product's own
// loaders and checked against the generator's README.
#include "support/SourcePaths.h"
#include "text/WordListProvider.h"

#include "model/BundleCrypto.h"
#include "model/Curriculum.h"
#include "model/Language.h"
#include "model/Unicode.h"
#include "platform/Files.h"
#include "platform/ResourceLocator.h"
#include "text/LearnWordRules.h"

#include "TextTestSupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace tavlo;
using tavlo::test::lettersOf;

namespace {

// One parsed row. The count is the size of a set that holds the whole list, and the variants are
// the suffixes that follow the language code in set ids.
struct CountsRow {
    qint64 survivors = 0;
    QStringList variants;
};

// The counts table the generator writes into its README: code → row, with
// "en" split into its generated row and the hand-written misspelled one.
QHash<QString, CountsRow> readmeCounts()
{
    const auto readme = Files::readCapped(test::sourcePath(QStringLiteral("tools/wordsets/README.md")), 1'000'000);
    // An unreadable file gives an empty hash, which the size check in the first test reports as a
    // failure.
    if (!readme)
        return {};
    const QString text = QString::fromUtf8(*readme);
    // Takes what stands after the begin marker, then cuts it at the end marker. If the begin
    // marker is absent the text is empty and no row matches.
    const QString table =
        text.section(QStringLiteral("<!-- counts:begin -->"), 1).section(QStringLiteral("<!-- counts:end -->"), 0, 0);
    // The heading and the dashes below it do not match, because the third column must be digits. A
    // row such as "| de | German | 9000 | 200, 1k |" captures "de", "9000" and "200, 1k". The
    // multiline option lets ^ and $ match at line ends within the table.
    static const QRegularExpression row(QStringLiteral(R"(^\| (\w+) \| \w+ \| (\d+) \| ([\w, ]+) \|$)"),
                                        QRegularExpression::MultilineOption);
    QHash<QString, CountsRow> rows;
    for (auto it = row.globalMatch(table); it.hasNext();) {
        const auto match = it.next();
        const QStringList variants = match.captured(3).split(QStringLiteral(", "));
        // English has two rows with the same code, and a second insert under "en" would replace
        // the first. The row whose sole variant is "misspelled" therefore goes under
        // "en_misspelled".
        const QString key = variants == QStringList{QStringLiteral("misspelled")}
                                ? match.captured(1) + QLatin1String("_misspelled")
                                : match.captured(1);
        rows.insert(key, {match.captured(2).toLongLong(), variants});
    }
    return rows;
}

// The number in the name fixes the size of the smaller sets, whatever the row's count is: "1k"
// with 9000 survivors gives 1000, while "10k" gives 9000.
qint64 expectedSize(const QString& variant, qint64 survivors)
{
    if (variant == QLatin1String("200"))
        return 200;
    if (variant == QLatin1String("1k"))
        return 1000;
    if (variant == QLatin1String("5k"))
        return 5000;
    return survivors;  // 10k and misspelled hold every word
}

class WordSetResources : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Set before the load, so the loaders already find the opener on the shared locator. It is
        // process-wide state, and no TearDown here puts it back.
        ResourceLocator::shared().setSealedOpener(&BundleCrypto::openResource);
        sets = WordListProvider::loadAllWordSets();
    }
    QList<WordSet> sets;
};

}  // namespace

TEST_F(WordSetResources, EveryLanguageHasTheSetsAndCountsTheGeneratorRecorded)
{
    const auto counts = readmeCounts();
    // One row for each language, plus the misspelled English one. This also stops the test when
    // the README gave no rows, since the loop below would then check nothing.
    ASSERT_EQ(counts.size(), Language::allCases().size() + 1);

    QHash<QString, WordSet> byId;
    for (const WordSet& set : sets)
        byId.insert(set.id(), set);
    QStringList expectedIds;
    for (auto it = counts.begin(); it != counts.end(); ++it) {
        // Cuts the key back to the language code: "en_misspelled" gives "en", and "de" stays as it
        // is. Adding the variant then gives "en_misspelled", not a doubled suffix.
        const QString code = it.key().section(QLatin1Char('_'), 0, 0);
        for (const QString& variant : it->variants) {
            const QString id = code + QLatin1Char('_') + variant;
            expectedIds.append(id);
            SCOPED_TRACE(id.toStdString());
            // Must stop here, because QHash::value returns an empty set for an absent id and the
            // size check would then give a misleading message.
            ASSERT_TRUE(byId.contains(id));
            EXPECT_EQ(byId.value(id).words.size(), expectedSize(variant, it->survivors));
        }
    }
    // Nothing in the folder that the generator did not write.
    expectedIds.sort();
    QStringList loadedIds;
    for (const WordSet& set : sets)
        loadedIds.append(set.id());
    // The loaded ids are deliberately compared as they come, so the loader must return them in
    // string order, where "en_10k" stands before "en_1k". A set loaded twice, which the hash above
    // would hide, fails here too.
    EXPECT_EQ(loadedIds, expectedIds);
    // These two sizes are required whatever the README says; larger sets are checked just where a
    // row lists them.
    for (const Language language : Language::allCases()) {
        SCOPED_TRACE(language.rawValue().toStdString());
        EXPECT_TRUE(byId.contains(language.rawValue() + QLatin1String("_200")));
        EXPECT_TRUE(byId.contains(language.rawValue() + QLatin1String("_1k")));
    }
}

TEST_F(WordSetResources, IdentifiersEqualFileNames)
{
    const QStringList files = QDir(ResourceLocator::shared().folder(QStringLiteral("WordSets"))).entryList(QDir::Files);
    // Equal counts mean that no file was passed over when the whole folder was loaded.
    EXPECT_EQ(files.size(), sets.size());
    for (const QString& file : files) {
        // Drops the last suffix and keeps earlier dots, so "a.b.c" would give "a.b".
        const QString name = QFileInfo(file).completeBaseName();
        const auto set = WordListProvider::loadWordSet(name);
        ASSERT_TRUE(set) << file.toStdString();
        EXPECT_EQ(set->id(), name);
    }
}

TEST_F(WordSetResources, WordsAreCleanForTheirLanguage)
{
    // With no sets the loop would pass without checking a word.
    ASSERT_FALSE(sets.isEmpty());
    for (const WordSet& set : sets) {
        SCOPED_TRACE(set.id().toStdString());
        ASSERT_TRUE(Language::fromRawValue(set.languageCode));
        const QSet<QString> letters = lettersOf(set.languageCode);
        const QStringList& oneLetterWords = LearnWordRules::oneLetterWords(set.languageCode);
        // Holds lower-case forms, so "Haus" and "haus" in one set count as a repeat.
        QSet<QString> seen;
        for (const QString& word : set.words) {
            const QString lower = word.toLower();
            ASSERT_FALSE(word.isEmpty());
            EXPECT_EQ(word, text::nfc(word));
            EXPECT_FALSE(seen.contains(lower)) << "repeated " << word.toStdString();
            seen.insert(lower);
            // Split into graphemes, not QChars, so a letter made of several code units is looked
            // up whole.
            const QStringList characters = text::graphemes(lower);
            for (const QString& character : characters)
                EXPECT_TRUE(letters.contains(character)) << word.toStdString();
            // The lookup takes the word as spelled, not its lower-case form, so case counts: "I"
            // passes if the list holds "I", but not if it holds just "i".
            if (characters.size() == 1) {
                EXPECT_TRUE(oneLetterWords.contains(word)) << word.toStdString();
            }
        }
    }
}

TEST(WordSetResourcesProvider, MisspelledSetLoadsAndIsRecognised)
{
    // This test does not use the fixture, so it installs the opener itself and does not depend on
    // another test having run first.
    ResourceLocator::shared().setSealedOpener(&BundleCrypto::openResource);
    const WordListProvider provider(QStringLiteral("en_misspelled"), QStringLiteral("en_200"));
    ASSERT_EQ(provider.allWordSets().size(), 2);
    EXPECT_TRUE(provider.isMisspelledWordSet(QStringLiteral("en_misspelled")));
    EXPECT_FALSE(provider.isQuotesWordSet(QStringLiteral("en_misspelled")));
    // The default comes from the second constructor argument, not from the misspelled set named
    // first.
    EXPECT_EQ(provider.defaultWordSetId(QStringLiteral("en")), QStringLiteral("en_200"));
}

// What a tutor should not serve: the generator leaves out the reviewed words
// of each language (tools/wordsets/unfit-words.json; the rude ones there
// and here by a hash, so they are not spelled), and the words reported in
// the sets are gone from every one of them.
class WordSetFilters : public WordSetResources {
protected:
    // The first 16 hex digits, that is 8 bytes, of the SHA-256 of the UTF-8 text. The caller must
    // pass the lower-case word, since another case gives another digest.
    static QString digest(const QString& lower)
    {
        return QString::fromLatin1(
            QCryptographicHash::hash(lower.toUtf8(), QCryptographicHash::Sha256).toHex().left(16));
    }
};

TEST_F(WordSetFilters, NoSetHoldsAWordItsLanguageLeavesOut)
{
    const auto file = Files::readCapped(test::sourcePath(QStringLiteral("tools/wordsets/unfit-words.json")), 1'000'000);
    ASSERT_TRUE(file) << "tools/wordsets/unfit-words.json";
    const QJsonObject languages = QJsonDocument::fromJson(*file).object().value(QStringLiteral("languages")).toObject();
    // Malformed JSON or an absent "languages" key yields an empty object, which fails here instead
    // of letting the word checks pass with nothing to compare.
    ASSERT_EQ(languages.size(), Language::allCases().size());
    for (const WordSet& set : sets) {
        SCOPED_TRACE(set.id().toStdString());
        const QJsonObject unfit = languages.value(set.languageCode).toObject();
        QSet<QString> spelled;
        for (const char* list : {"names", "notWords"}) {
            for (const QJsonValue& word : unfit.value(QLatin1String(list)).toArray())
                spelled.insert(word.toString());
        }
        QSet<QString> rude;
        // These two lists hold digests, so they are matched through digest() and kept apart from
        // the plain words above.
        for (const char* list : {"rude", "unspelled"}) {
            for (const QJsonValue& hash : unfit.value(QLatin1String(list)).toArray())
                rude.insert(hash.toString());
        }
        for (const QString& word : set.words) {
            const QString lower = text::nfc(word.toLower());
            EXPECT_FALSE(spelled.contains(lower)) << word.toStdString();
            // Reports the position in place of the word, so that a failure does not print it.
            EXPECT_FALSE(rude.contains(digest(lower))) << "a rude word at " << set.words.indexOf(word);
        }
    }
}

TEST_F(WordSetFilters, TheReportedWordsAreInNoSet)
{
    struct Reported {
        const char* language;
        QStringList spelled;
        QStringList hashes;  // of the lower-case word
    };
    const Reported reported[] = {
        // Three German oaths and a personal name.
        {"de", {"harry"}, {"c359cddae24cfea9", "e9f7ea7722a6ad53", "2fae550726ea4562"}},
        // Web-crawl tokens.
        {"en", {"pm", "re", "de", "copyright"}, {"98d44e13f455d916"}},
        // The last of those, spelled the English way in the Polish list.
        {"pl", {}, {"98d44e13f455d916"}},
    };
    // Goes through the sets of each listed language, whatever their size, so a word dropped from
    // one set but left in another is still found.
    for (const Reported& r : reported) {
        SCOPED_TRACE(r.language);
        for (const WordSet& set : sets) {
            if (set.languageCode != QLatin1String(r.language))
                continue;
            for (const QString& word : set.words) {
                const QString lower = text::nfc(word.toLower());
                EXPECT_FALSE(r.spelled.contains(lower)) << set.id().toStdString() << " " << word.toStdString();
                EXPECT_FALSE(r.hashes.contains(digest(lower)))
                    << set.id().toStdString() << " at " << set.words.indexOf(word);
            }
        }
    }
}
