// The texts that tell a newcomer what there is to type, held to the word
// sets the app ships: every size they name must ship, each language's
// smallest and largest set must be among them, and quotes or misspelled
// words may be promised only where such a set ships. English comes from the
// code's defaults, the other languages from their string tables, each read
// through the screen or card that shows it.
#include "model/BundleCrypto.h"
#include "onboarding/views/OnboardingPathScreen.h"
#include "onboarding/views/PracticeOnboardingCard.h"
#include "platform/ResourceLocator.h"
#include "settings/LocalizationManager.h"
#include "text/WordListProvider.h"
#include "window/ContentDropdownModel.h"

#include <QRegularExpression>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <set>

using namespace tavlo;

namespace {

// What ships for one typing language.
struct ShippedLanguage {
    std::set<qint64> sizes;  // the frequency sets: "200" is 200, "10k" 10,000
    bool quotes = false;
    bool misspelled = false;
};
using ShippedCatalog = std::map<QString, ShippedLanguage>;

// Sorts each set into one kind. Quotes are tested first, then misspelled words, and only what is
// left is read as a size. A set whose variant gives no positive size adds nothing, but its
// language still gets an entry.
ShippedCatalog shippedCatalogOf(const QList<WordSet>& sets)
{
    ShippedCatalog catalog;
    for (const WordSet& set : sets) {
        ShippedLanguage& language = catalog[set.languageCode];
        if (WordListProvider::isQuotesSet(set) || set.variant.endsWith(QLatin1String("quotes")))
            language.quotes = true;
        else if (WordListProvider::isMisspelledSet(set))
            language.misspelled = true;
        else if (const qint64 size = WordSet::variantSortOrder(set.variant); size > 0)
            language.sizes.insert(size);
    }
    return catalog;
}

// How each interface language speaks of quotes and of misspelled words.
struct ContentWords {
    // The code of the interface language, which need not be that of the typing language: Ukrainian
    // is "uk" here, while the word sets in the fixtures below use "ua".
    const char* code;
    const char* quotes;
    const char* misspelled;
};
// Patterns are matched anywhere in a text, so a stem such as "zitat" also finds "Zitate". The
// English and Spanish quote words need word boundaries: "quota" must not count as a quote, nor
// "solicita" as "cita".
constexpr ContentWords kContentWords[] = {
    {"en", R"(\bquot(e|es|ation|ations)\b)", "misspell"},
    {"de", "zitat", "falsch geschrieben|rechtschreib"},
    {"es", R"(\bcitas?\b)", "mal escrit"},
    {"ru", "цитат", "ошибк"},
    {"uk", "цитат", "помилк"},
};

// Gives null for a language without a row. Callers that take codes from the strings folder have to
// check, so that a new table fails with a clear question.
const ContentWords* contentWordsOf(const QString& interfaceCode)
{
    for (const ContentWords& words : kContentWords)
        if (interfaceCode == QLatin1String(words.code))
            return &words;
    return nullptr;
}

bool mentions(const QString& text, const char* pattern)
{
    // The patterns hold Cyrillic letters as UTF-8, hence the conversion. The Unicode option makes
    // word boundaries respect letters outside ASCII.
    const QRegularExpression expression(QString::fromUtf8(pattern),
                                        QRegularExpression::CaseInsensitiveOption
                                            | QRegularExpression::UseUnicodePropertiesOption);
    return expression.match(text).hasMatch();
}

// The numbers a text names, in any language's grouping ("10,000", "10.000",
// "10 000"), "5K" as 5,000; percentages are left out.
QList<qint64> namedNumbers(const QString& text)
{
    // Grouped digits are tried before plain ones, otherwise "10 000" would be read as 10 and 0.
    // The look-behind keeps a match from starting inside a longer number. K may be Latin or
    // Cyrillic and must not begin a word, so "200 keys" stays 200. The escapes for the two
    // no-break spaces are read by the regular expression, not by the compiler.
    static const QRegularExpression number(
        QStringLiteral(R"((?<![\d.,])(\d{1,3}(?:[,.\x{00A0}\x{202F} ]\d{3})+|\d+)(?:\s?([KkКк])(?!\p{L}))?(\s?%)?)"),
        QRegularExpression::UseUnicodePropertiesOption);
    QList<qint64> numbers;
    for (auto it = number.globalMatch(text); it.hasNext();) {
        const auto match = it.next();
        // The percent sign is part of the match so that the number before it can be dropped: "93%"
        // and "25 %" give nothing.
        if (!match.captured(3).isEmpty())
            continue;
        QString digits = match.captured(1);
        // Removes the grouping marks whatever they are, so "10,000", "10.000" and "10 000" all
        // become 10000 before the K is applied.
        digits.remove(QRegularExpression(QStringLiteral(R"(\D)")));
        numbers.append(digits.toLongLong() * (match.captured(2).isEmpty() ? 1 : 1000));
    }
    return numbers;
}

// What is untrue in `text` for the typing languages of `scope` (every
// language for a text shown whatever the typing language).
QStringList untrueClaims(const QString& text, const ContentWords& words, const QStringList& scope,
                         const ShippedCatalog& catalog)
{
    // Takes a pointer to the flag to look at, so one search serves both quotes and misspelled
    // words. One language in the scope that has such a set is enough; a code that the catalog
    // lacks counts as having none.
    const auto anyInScope = [&](bool ShippedLanguage::*kind) {
        return std::any_of(scope.begin(), scope.end(), [&](const QString& code) {
            const auto it = catalog.find(code);
            return it != catalog.end() && it->second.*kind;
        });
    };
    QStringList untrue;
    if (mentions(text, words.quotes) && !anyInScope(&ShippedLanguage::quotes))
        untrue << QStringLiteral("speaks of quotes, and no quotes set ships");
    if (mentions(text, words.misspelled) && !anyInScope(&ShippedLanguage::misspelled))
        untrue << QStringLiteral("speaks of misspelled words, and no such set ships");

    // Sizes are gathered over the whole catalog, not just the scope, so a card for one language
    // may name a size that only another has. Whether its own range is covered is checked further
    // down.
    std::set<qint64> allSizes;
    qint64 languages = 0;
    for (const auto& [code, language] : catalog) {
        allSizes.insert(language.sizes.begin(), language.sizes.end());
        // Counts only languages with at least one frequency set, so one that ships nothing but
        // quotes does not raise the number.
        languages += language.sizes.empty() ? 0 : 1;
    }
    std::set<qint64> namedSizes;
    // A number passes if it is a shipped size or the count of languages. In "from 200 to 50,000
    // words, plus quotes, in 4 languages" the 4 is accepted when four languages ship sizes, while
    // 50,000 is reported unless a set has it.
    for (const qint64 number : namedNumbers(text)) {
        if (allSizes.count(number))
            namedSizes.insert(number);
        else if (number != languages)
            untrue << QStringLiteral("names %1: no word set of that size ships, and %2 languages do")
                          .arg(number)
                          .arg(languages);
    }
    // A text that names no shipped size makes no promise about the range, so it need not mention
    // the smallest and largest sets.
    if (namedSizes.empty())
        return untrue;
    // Languages with the same range share one entry, so they yield one complaint. If only 200 is
    // named, three languages with 200 to 10,000 and one with 200 to 5,000 make two complaints, not
    // four.
    std::map<std::pair<qint64, qint64>, QStringList> unsaid;  // (smallest, largest) → languages
    for (const QString& code : scope) {
        // A language without sizes is passed over, which also keeps the reads of the first and
        // last element below off an empty set.
        const auto it = catalog.find(code);
        if (it == catalog.end() || it->second.sizes.empty())
            continue;
        // The set is ordered, so its first element is the smallest size and its last the largest.
        const std::set<qint64>& sizes = it->second.sizes;
        if (!namedSizes.count(*sizes.begin()) || !namedSizes.count(*sizes.rbegin()))
            unsaid[{*sizes.begin(), *sizes.rbegin()}].append(code);
    }
    // One language's text names none: the caller groups the languages.
    for (const auto& [range, codes] : unsaid)
        untrue << QStringLiteral("the sizes named miss the smallest or largest set (%1 to %2)%3")
                      .arg(range.first)
                      .arg(range.second)
                      .arg(scope.size() == 1 ? QString() : QStringLiteral(" of ") + codes.join(QLatin1Char(' ')));
    return untrue;
}

// Includes languages that have no frequency set, since quotes and misspelled words are judged for
// them too. The order is that of the map, so reports come out the same each time.
QStringList typingLanguagesOf(const ShippedCatalog& catalog)
{
    QStringList codes;
    for (const auto& [code, language] : catalog)
        codes.append(code);
    return codes;
}

QString joinedCard(const CardInfoContent& card, bool withVariants)
{
    // The parts are joined by line breaks, which are not among the grouping marks. A "200" ending
    // one part and a "500" starting the next therefore stay two numbers.
    QStringList parts{card.title, card.description};
    if (withVariants)
        for (const CardInfoContent::Variant& variant : card.variants)
            parts << variant.label << variant.description;
    return parts.join(QLatin1Char('\n'));
}

// A text that describes the content, as its screen or card builds it. One
// shown for a typing language gets that language's sets.
struct ContentPlace {
    const char* name;
    // When true, the text is built and judged once for each typing language, against that language
    // alone. When false, it is built once and judged against all of them together.
    bool perTypingLanguage;
    std::function<QString(const QList<WordSet>& languageSets)> text;
};

const QList<ContentPlace>& contentPlaces()
{
    // The list is built once, but each text is produced only when its function is called. It
    // therefore follows the interface language set at that moment, and no translated string is
    // kept here.
    static const QList<ContentPlace> places = {
        {"the practice introduction's content row", false,
         [](const QList<WordSet>&) {
             const IntroRow row = PracticeOnboardingCard::contentRow();
             return row.title + QLatin1Char('\n') + row.text;
         }},
        {"the tour's Practice path", false,
         [](const QList<WordSet>&) {
             const OnboardingPathCard::Face face = OnboardingPathScreen::practiceFace();
             return QStringList{face.badge, face.title, face.description}.join(QLatin1Char('\n'));
         }},
        {"the word-set card", true, [](const QList<WordSet>& sets) { return joinedCard(wordSetInfo(sets), true); }},
        // Its variants are examples of the marks and numbers mixed in.
        {"the add-to-the-lesson card", false,
         [](const QList<WordSet>&) { return joinedCard(addToLessonInfo(QStringLiteral("en")), false); }},
        {"the Smart Drill card", false, [](const QList<WordSet>&) { return joinedCard(smartDrillInfo(), false); }},
    };
    return places;
}

class TextsMatchWhatShips : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Installed before the word sets are loaded, so that the opener is in place for any sealed
        // resource the loading meets.
        ResourceLocator::shared().setSealedOpener(&BundleCrypto::openResource);
        sets = WordListProvider::loadAllWordSets();
        catalog = shippedCatalogOf(sets);
    }
    // The language lives in a shared manager that outlasts the test, so the choice is cleared even
    // when a test stops early.
    void TearDown() override { LocalizationManager::shared().setAppLanguage(std::nullopt); }

    // English and every language the strings folder holds a table for.
    static QStringList interfaceLanguages()
    {
        // English is added by hand because its texts are the defaults in the code and do not come
        // from a table in the folder.
        return QStringList{QStringLiteral("en")}
               + ResourceLocator::shared().list(QStringLiteral("strings"), QStringLiteral("json"));
    }

    QList<WordSet> sets;
    ShippedCatalog catalog;
};

}  // namespace

TEST_F(TextsMatchWhatShips, EveryInterfaceLanguageNamesOnlyWhatShips)
{
    // With an empty catalog the loop over typing languages would not run, and the word-set card
    // would pass without being looked at.
    ASSERT_FALSE(catalog.empty());
    const QStringList typingLanguages = typingLanguagesOf(catalog);
    for (const QString& interface : interfaceLanguages()) {
        SCOPED_TRACE(interface.toStdString());
        const ContentWords* words = contentWordsOf(interface);
        // Stops the test before the words are used below. A strings table added without a row in
        // the list of content words ends up here.
        ASSERT_NE(words, nullptr) << "how does this language speak of quotes and misspelled words?";
        ASSERT_TRUE(LocalizationManager::supportedCodes().contains(interface));
        // Must come before any text is built, as the screens and cards take their wording from the
        // shared manager.
        LocalizationManager::shared().setAppLanguage(interface);
        for (const ContentPlace& place : contentPlaces()) {
            // Text → what is untrue in it, with the typing languages it is
            // untrue for when the place follows the typing language.
            std::map<QString, std::map<QString, QStringList>> untrue;
            if (!place.perTypingLanguage) {
                const QString text = place.text({});
                // The bare lookup is intended: it creates the claim with an empty list of codes,
                // which the report prints without naming typing languages.
                for (const QString& claim : untrueClaims(text, *words, typingLanguages, catalog))
                    untrue[text][claim];
            } else {
                for (const QString& code : typingLanguages) {
                    QList<WordSet> languageSets;
                    for (const WordSet& set : sets)
                        if (set.languageCode == code)
                            languageSets.append(set);
                    const QString text = place.text(languageSets);
                    // The scope is the one language the card was built for. Languages that get the
                    // same text and the same claim fall under one entry, and their codes are
                    // collected there.
                    for (const QString& claim : untrueClaims(text, *words, {code}, catalog))
                        untrue[text][claim].append(code);
                }
            }
            QString report;
            for (const auto& [text, claims] : untrue) {
                report += QStringLiteral("\n  \"%1\"").arg(text);
                for (const auto& [claim, codes] : claims)
                    report += QStringLiteral("\n    %1%2")
                                  .arg(claim, codes.isEmpty()
                                                  ? QString()
                                                  : QStringLiteral(" (typing %1)").arg(codes.join(QLatin1Char(' '))));
            }
            // Goes on after a failure, so one run lists the false claims of all places for this
            // language.
            EXPECT_TRUE(untrue.empty()) << place.name << ":" << report.toStdString();
        }
    }
}

// With no quotes set shipped, only the names of quotes sets, which show only
// beside such a set, may speak of quotes.
TEST_F(TextsMatchWhatShips, NoOtherTranslationPromisesQuotes)
{
    // Looks at the sets that really ship, not at a fixture. Once a single language has quotes,
    // this blanket rule no longer applies and the test is skipped.
    const bool quotesShip =
        std::any_of(catalog.begin(), catalog.end(), [](const auto& entry) { return entry.second.quotes; });
    if (quotesShip)
        GTEST_SKIP() << "a quotes set ships";
    // Keys, not texts: these entries may speak of quotes in every translation.
    const QSet<QString> quotesSetNames = {QStringLiteral("toolbar.info.wordSet.quotes.label"),
                                          QStringLiteral("toolbar.info.wordSet.quotes.description"),
                                          QStringLiteral("wordset.movieQuotes"), QStringLiteral("wordset.bookQuotes"),
                                          QStringLiteral("wordset.quotes.short")};
    for (const QString& interface : interfaceLanguages()) {
        if (interface == QLatin1String("en"))
            continue;
        const ContentWords* words = contentWordsOf(interface);
        ASSERT_NE(words, nullptr) << interface.toStdString();
        // The table is read directly instead of through a screen, so strings that no listed place
        // shows are covered too.
        const std::shared_ptr<const StringTable> table = languageTable(interface);
        ASSERT_TRUE(table) << interface.toStdString();
        for (auto it = table->begin(); it != table->end(); ++it)
            EXPECT_TRUE(quotesSetNames.contains(it.key()) || !mentions(it.value(), words->quotes))
                << interface.toStdString() << " " << it.key().toStdString() << ": " << it.value().toStdString();
    }
}

// Sizes and quotes are judged against the catalog, so a text stays allowed
// once what it names ships, and fails once a size it names is gone.
TEST_F(TextsMatchWhatShips, TheJudgementFollowsTheCatalog)
{
    // One word is enough, because the judgement reads only the language code, the variant and the
    // type. The variant decides what the set counts as.
    const auto fixtureSet = [](const QString& code, const QString& variant, std::optional<QString> type = {}) {
        return WordSet{code, code, variant, {QStringLiteral("word")}, std::move(type)};
    };
    // English, German and Russian run from 200 to 10,000, Ukrainian only to 5,000. That gives four
    // languages with two different ranges, and English alone has misspelled words.
    QList<WordSet> base;
    for (const QString& code : {QStringLiteral("en"), QStringLiteral("de"), QStringLiteral("ru")})
        for (const QString& variant :
             {QStringLiteral("200"), QStringLiteral("1k"), QStringLiteral("5k"), QStringLiteral("10k")})
            base << fixtureSet(code, variant);
    base << fixtureSet(QStringLiteral("ua"), QStringLiteral("200"))
         << fixtureSet(QStringLiteral("ua"), QStringLiteral("1k"))
         << fixtureSet(QStringLiteral("ua"), QStringLiteral("5k"))
         << fixtureSet(QStringLiteral("en"), QStringLiteral("misspelled"));
    QList<WordSet> withQuotesAnd50k = base;
    // The 50k sets go to all four languages, so 50,000 becomes the largest size everywhere and
    // naming 200 and 50,000 covers each range.
    withQuotesAnd50k << fixtureSet(QStringLiteral("en"), QStringLiteral("quotes"), QStringLiteral("quotes"));
    for (const QString& code : {QStringLiteral("en"), QStringLiteral("de"), QStringLiteral("ru"), QStringLiteral("ua")})
        withQuotesAnd50k << fixtureSet(code, QStringLiteral("50k"));
    // Returns the base without the sets the condition picks, leaving the base itself unchanged for
    // the other cases.
    const auto without = [&](const std::function<bool(const WordSet&)>& drop) {
        QList<WordSet> kept;
        for (const WordSet& set : base)
            if (!drop(set))
                kept << set;
        return kept;
    };
    const QList<WordSet> without10k = without([](const WordSet& set) { return set.variant == QLatin1String("10k"); });
    // Takes the set from Ukrainian alone. 5,000 still ships elsewhere, so naming it stays true,
    // but Ukrainian's largest is now 1,000, which the text does not name: one claim.
    const QList<WordSet> uaWithout5k = without([](const WordSet& set) { return set.id() == QLatin1String("ua_5k"); });
    const QList<WordSet> withoutMisspelled = without(WordListProvider::isMisspelledSet);

    const QString promises = QStringLiteral("from 200 to 50,000 words, plus quotes, in 4 languages");
    const QString newEnglish = QStringLiteral("from the 200 to the 10,000 most common words (5,000 in some languages)");
    const struct {
        const char* what;
        const char* interface;
        QString text;
        // Refers to one of the lists above, all of which live until the end of the test.
        const QList<WordSet>& sets;
        // The number of separate claims expected, not of wrong words. With 10,000 gone the new
        // English text gets 1: that size ships nowhere, while 200 and 5,000 still cover each
        // language's range.
        int untrue;
    } cases[] = {
        // Quotes, 50,000, and the largest sets unsaid (10,000 and Ukrainian's 5,000).
        {"50,000 and quotes, none shipped", "en", promises, base, 4},
        {"50,000 and quotes, both shipped", "en", promises, withQuotesAnd50k, 0},
        {"the sizes that ship", "en", newEnglish, base, 0},
        {"10,000 gone", "en", newEnglish, without10k, 1},
        {"Ukrainian stops at 1,000", "en", newEnglish, uaWithout5k, 1},
        {"German grouping and quotes", "de", QStringLiteral("von 200 bis 50.000 Wörtern, dazu Zitate"), base, 4},
        {"Russian grouping", "ru", QStringLiteral("от 200 до 10 000 слов (в некоторых языках до 5000)"), base, 0},
        {"thousands as K", "de", QStringLiteral("Top 200–5K/10K"), base, 0},
        {"percentages are no sizes", "en", QStringLiteral("below 93% accuracy, about 25 % of words"), base, 0},
        {"misspelled, not shipped", "en", QStringLiteral("turned off for Misspelled"), withoutMisspelled, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Scope and catalog both come from the case's own sets, so the result does not depend on
        // what the app ships.
        const ShippedCatalog fixture = shippedCatalogOf(c.sets);
        const QStringList untrue = untrueClaims(c.text, *contentWordsOf(QString::fromLatin1(c.interface)),
                                                typingLanguagesOf(fixture), fixture);
        EXPECT_EQ(untrue.size(), c.untrue) << untrue.join(QStringLiteral("; ")).toStdString();
    }
}
