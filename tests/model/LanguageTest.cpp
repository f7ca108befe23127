/*
 * Checks the fixed data behind Language: its codes, names, flags, region groups and bigram tables,
 * and two German word tables. Most tests walk all languages and check rules that hold for each
 * table, backed by a few spot checks of single entries. availableBigrams is tested on top of those
 * tables, as a filter by a set of characters. The helpers at the top build sets and lists from
 * UTF-8 literals.
 */
#include "model/Language.h"
#include "model/Unicode.h"
#include "platform/Localized.h"

#include <QSet>
#include <gtest/gtest.h>

using namespace tavlo;

namespace tavlo {
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Language. It makes a failed comparison show the pair and its weight.
void PrintTo(const Language::BigramWeight& entry, std::ostream* os)
{
    *os << entry.bigram.toStdString() << ' ' << entry.weight;
}
}  // namespace tavlo

namespace {

using Entries = QList<Language::BigramWeight>;

QSet<QString> chars(std::initializer_list<const char*> list)
{
    QSet<QString> set;
    for (const char* c : list)
        set.insert(QString::fromUtf8(c));
    return set;
}

Entries entries(std::initializer_list<std::pair<const char*, int>> list)
{
    Entries out;
    for (const auto& [bigram, weight] : list)
        out.append({QString::fromUtf8(bigram), weight});
    return out;
}

// Wraps the key and ignores the second argument, so a result in angle brackets proves that the
// name went through the lookup, and with which key.
QString pseudoTranslation(const QString& key, const QString&)
{
    return QStringLiteral("<") + key + QStringLiteral(">");
}

}  // namespace

TEST(Language, RawValuesAreExact)
{
    const auto& all = Language::allCases();
    ASSERT_EQ(all.size(), 21);
    EXPECT_EQ(all.first(), Language::en);
    EXPECT_EQ(all.last(), Language::ru);
    for (int i = 0; i < all.size(); ++i) {
        // The position in allCases must equal the enum's number, so a new language has to be added
        // at the same place in both.
        EXPECT_EQ(static_cast<int>(static_cast<Language::Case>(all[i])), i);
        EXPECT_EQ(Language::fromRawValue(all[i].rawValue()), all[i]);
        EXPECT_EQ(all[i].rawValue().size(), 2);
    }
    EXPECT_EQ(Language(Language::gr).rawValue(), QStringLiteral("gr"));
    EXPECT_EQ(Language(Language::ua).rawValue(), QStringLiteral("ua"));
    // Codes match exactly, with no folding of case or trimming of spaces. Greek and Ukrainian are
    // "gr" and "ua" here, so "el" and "uk" are unknown.
    for (const char* other : {"el", "uk", "EN", " en", "en ", ""})
        EXPECT_EQ(Language::fromRawValue(QString::fromLatin1(other)), std::nullopt) << other;
}

TEST(Language, NamesAndFlags)
{
    EXPECT_EQ(Language(Language::en).flag(), QString::fromUtf8("\U0001F1FA\U0001F1F8"));
    // A flag is two regional indicator characters of 4 bytes each in UTF-8.
    EXPECT_EQ(Language(Language::en).flag().toUtf8().size(), 8);
    EXPECT_EQ(Language(Language::pt).flag(), QString::fromUtf8("\U0001F1E7\U0001F1F7"));
    EXPECT_EQ(Language(Language::gr).flag(), QString::fromUtf8("\U0001F1EC\U0001F1F7"));
    EXPECT_EQ(Language(Language::sv).flag(), QString::fromUtf8("\U0001F1F8\U0001F1EA"));
    EXPECT_EQ(Language(Language::cs).flag(), QString::fromUtf8("\U0001F1E8\U0001F1FF"));
    EXPECT_EQ(Language(Language::en).displayName(), QStringLiteral("English"));
    EXPECT_EQ(Language(Language::ua).displayName(), QStringLiteral("Ukrainian"));
    EXPECT_EQ(Language::regionGroups().first().name, QStringLiteral("AMERICAS"));

    setLocalizedLookup(&pseudoTranslation);
    EXPECT_EQ(Language(Language::gr).displayName(), QStringLiteral("<language.name.gr>"));
    EXPECT_EQ(Language::regionGroups().last().name, QStringLiteral("<language.group.centralEurope>"));
    // The lookup is global, so it is reset for later tests. The check after it shows that names
    // are looked up on each call and not kept.
    setLocalizedLookup(nullptr);
    EXPECT_EQ(Language(Language::gr).displayName(), QStringLiteral("Greek"));
}

TEST(Language, RegionGroupsHoldEveryLanguageOnce)
{
    const auto groups = Language::regionGroups();
    ASSERT_EQ(groups.size(), 6);
    EXPECT_EQ(groups[1].languages, (QList<Language>{Language::it, Language::gr, Language::tr, Language::ro}));
    QList<Language> seen;
    for (const auto& group : groups)
        seen += group.languages;
    EXPECT_EQ(seen.size(), 21);
    // 21 entries in the list and 21 in the set mean that no language is repeated, and with 21
    // languages in total none is left out.
    EXPECT_EQ(QSet<Language>(seen.begin(), seen.end()).size(), 21);
}

TEST(Language, EveryBigramTableIsWellFormed)
{
    for (Language language : Language::allCases()) {
        const auto& list = Language::commonBigrams(language.rawValue());
        SCOPED_TRACE(language.rawValue().toStdString());
        // Stops the test on a wrong size, because the spot checks below index into the lists up to
        // 49.
        ASSERT_EQ(list.size(), 50);
        EXPECT_EQ(list.first().weight, 100);
        QSet<QString> pairs;
        for (int i = 0; i < list.size(); ++i) {
            const auto& e = list[i];
            EXPECT_GE(e.weight, 1);
            if (i > 0) {
                // Equal weights may follow each other, but a weight must not rise.
                EXPECT_LE(e.weight, list[i - 1].weight) << e.bigram.toStdString();
            }
            EXPECT_EQ(text::graphemeCount(e.bigram), 2) << e.bigram.toStdString();
            // availableBigrams compares whole characters in NFC, so the tables are kept in that
            // form as well.
            EXPECT_EQ(text::nfc(e.bigram), e.bigram);
            EXPECT_EQ(e.bigram.toLower(), e.bigram);
            pairs.insert(e.bigram);
        }
        EXPECT_EQ(pairs.size(), 50);
    }
    // Spot checks against slips in the data.
    EXPECT_EQ(Language::commonBigrams(QStringLiteral("gr")).first(), entries({{"ου", 100}}).first());
    EXPECT_EQ(Language::commonBigrams(QStringLiteral("ru")).last(), entries({{"тр", 17}}).first());
    EXPECT_EQ(Language::commonBigrams(QStringLiteral("es"))[24], entries({{"ía", 20}}).first());
    EXPECT_EQ(Language::commonBigrams(QStringLiteral("hu"))[49], entries({{"ll", 23}}).first());
}

TEST(Language, UnknownCodesGetTheEnglishPairs)
{
    const auto& en = Language::commonBigrams(QStringLiteral("en"));
    // "EN" is unknown because of its case, and the empty code is treated like any other unknown
    // one.
    for (const char* code : {"xx", "", "EN", "el"})
        EXPECT_EQ(Language::commonBigrams(QString::fromLatin1(code)), en) << code;
    EXPECT_EQ(Language::commonBigrams(QStringLiteral("ua")).first(), entries({{"ти", 100}}).first());
}

TEST(Language, AvailableBigramsKeepPairsMadeOfTheGivenCharacters)
{
    const QString en = QStringLiteral("en");
    EXPECT_EQ(Language::availableBigrams(chars({"a", "n"}), en), entries({{"an", 100}}));
    EXPECT_EQ(Language::availableBigrams(chars({"e", "n", "r"}), QStringLiteral("de")),
              entries({{"en", 100}, {"er", 86}, {"re", 33}, {"ne", 16}}));
    // A pair may use one character twice, so "ss" qualifies. Results run from the highest weight
    // down, here with a tie at 43.
    EXPECT_EQ(Language::availableBigrams(chars({"a", "s", "t"}), en),
              entries({{"at", 57}, {"as", 43}, {"st", 43}, {"ss", 23}}));
    for (Language language : Language::allCases())
        EXPECT_TRUE(Language::availableBigrams({}, language.rawValue()).isEmpty());

    // Whole characters in NFC: "a" does not admit "ä", a decomposed "ä" does.
    const QString fi = QStringLiteral("fi");
    EXPECT_EQ(Language::availableBigrams(chars({"t", "a"}), fi),
              entries({{"ta", 100}, {"aa", 61}, {"tt", 61}, {"at", 38}}));
    // "a" followed by U+0308 is composed to "ä" before the comparison. The set then holds "t" and
    // "ä" but no plain "a", which is why "ta", "aa" and "at" from the result above are gone.
    EXPECT_EQ(Language::availableBigrams(chars({"t", "a\xCC\x88"}), fi), entries({{"tt", 61}, {"tä", 40}, {"ää", 26}}));
}

TEST(Language, GermanWordTables)
{
    // Keys are in lower case and the values carry the proper capitals, which are not always all
    // capitals, as "AfD" and "GmbH" show.
    const auto& abbreviations = germanAbbreviations();
    EXPECT_EQ(abbreviations.size(), 25);
    EXPECT_EQ(abbreviations.value(QStringLiteral("afd")), QStringLiteral("AfD"));
    EXPECT_EQ(abbreviations.value(QStringLiteral("gmbh")), QStringLiteral("GmbH"));
    EXPECT_EQ(abbreviations.value(QStringLiteral("dgb")), QStringLiteral("DGB"));
    EXPECT_EQ(germanSuffixExceptions(), (QSet<QString>{QStringLiteral("jungen"), QStringLiteral("ganzen")}));
}
