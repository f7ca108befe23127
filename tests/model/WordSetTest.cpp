/*
 * Checks how a word set's identifier becomes a language, a variant, a sort order and a display
 * name, and how a set is read from and written to JSON. An identifier splits into language and
 * variant, and the variant decides both the order and the name. Bad input is answered with a
 * value, not an error: 0 for an order, an empty optional for a split or a parse. The display names
 * also pass through a replaceable localization lookup, which outlives the test that sets it.
 */
#include "model/WordSet.h"
#include "platform/Localized.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

using namespace tavlo;

TEST(WordSet, SortOrderOfIdentifiers)
{
    // The largest 64-bit value passes and one more gives 0. With a "k" the product must fit too:
    // 9223372036854775 × 1000 ends in 775000 and fits, while 9223372036854776 × 1000 ends in
    // 776000, above the limit's 775807.
    const std::pair<const char*, qint64> cases[] = {
        {"en_200", 200},
        {"en_1k", 1'000},
        {"de_10K", 10'000},
        {"en_book_quotes", 999'998},
        {"fr_quotes", 999'997},
        {"en_misspelled", 999'999},
        {"custom_", 9'999'999},
        {"custom_3F2A", 9'999'999},
        {"learn", 0},
        {"en_top", 0},
        {"_200", 0},  // one piece: the whole identifier is no number
        {"200", 200},
        {"en_", 0},
        {"_en_200", 200},
        {"__en_200", 200},
        {"en_k_2", 0},
        {"en__200", 0},  // the variant is "_200"
        {"en_9223372036854775807", 9'223'372'036'854'775'807},
        {"en_9223372036854775808", 0},
        {"en_9223372036854775k", 9'223'372'036'854'775'000},
        {"en_9223372036854776k", 0},  // its thousands overflow
        {"", 0},
    };
    for (const auto& [id, order] : cases)
        EXPECT_EQ(WordSet::sortOrderForId(QString::fromLatin1(id)), order) << id;
}

TEST(WordSet, SortOrderOfVariants)
{
    // A sign is read with the digits, so "-2k" is -2 × 1000, but "+k" has no digits and gives 0.
    // The named variants are matched by case: "misspelled" has its order, "Misspelled" none.
    const std::pair<const char*, qint64> cases[] = {
        {"10K", 10'000}, {"k", 0},  {"-5", -5},  {"+5", 5},       {"Misspelled", 0}, {"misspelled", 999'999},
        {"Quotes", 0},   {"+k", 0}, {"1.5k", 0}, {"-2k", -2'000}, {"12a", 0},        {" 12", 0},
        {"", 0},
    };
    for (const auto& [variant, order] : cases)
        EXPECT_EQ(WordSet::variantSortOrder(QString::fromLatin1(variant)), order) << variant;
}

TEST(WordSet, SplitsAnIdentifierOnce)
{
    using Pieces = std::optional<std::pair<QString, QString>>;
    EXPECT_EQ(splitWordSetId(QStringLiteral("de_book_quotes")),
              Pieces({QStringLiteral("de"), QStringLiteral("book_quotes")}));
    EXPECT_EQ(splitWordSetId(QStringLiteral("_en_200")), Pieces({QStringLiteral("en"), QStringLiteral("200")}));
    // The cut falls at the first underscore after the language, and the rest stays whole, so a
    // second underscore belongs to the variant.
    EXPECT_EQ(splitWordSetId(QStringLiteral("en__200")), Pieces({QStringLiteral("en"), QStringLiteral("_200")}));
    for (const char* single : {"learn", "_200", "en_", "___", ""})
        EXPECT_EQ(splitWordSetId(QString::fromLatin1(single)), std::nullopt) << single;
}

TEST(WordSet, DisplayNames)
{
    auto named = [](const char* variant) {
        WordSet set;
        set.variant = QString::fromLatin1(variant);
        return set.displayName();
    };
    EXPECT_EQ(named("200"), QStringLiteral("Top 200"));
    EXPECT_EQ(named("1k"), QStringLiteral("Top 1K"));
    EXPECT_EQ(named("Quotes"), QStringLiteral("Top QUOTES"));
    EXPECT_EQ(named("quotes"), QStringLiteral("Movie Quotes"));
    EXPECT_EQ(named("book_quotes"), QStringLiteral("Book Quotes"));
    EXPECT_EQ(named("misspelled"), QStringLiteral("Misspelled"));

    setLocalizedLookup([](const QString& key, const QString& fallback) {
        return key == QLatin1String("wordset.topTier") ? QStringLiteral("Топ-%1$@") : fallback;
    });
    EXPECT_EQ(named("1k"), QStringLiteral("Топ-1K"));
    // The lookup is shared by the process; left in place, it would change the names later tests
    // read.
    setLocalizedLookup(nullptr);
}

TEST(WordSet, Json)
{
    const QByteArray withoutType =
        R"({"language":"English","languageCode":"en","variant":"quotes","words":["a b","c"]})";
    const auto set = WordSet::fromJson(withoutType);
    ASSERT_TRUE(set);
    EXPECT_EQ(set->id(), QStringLiteral("en_quotes"));
    EXPECT_EQ(set->words, (QStringList{QStringLiteral("a b"), QStringLiteral("c")}));
    EXPECT_EQ(set->type, std::nullopt);
    // An absent type must stay absent when written, not become a null, or the objects would
    // differ.
    EXPECT_EQ(set->toJson(), QJsonDocument::fromJson(withoutType).object());

    WordSet typed = *set;
    typed.type = QStringLiteral("quotes");
    EXPECT_EQ(WordSet::fromJson(QJsonDocument(typed.toJson()).toJson()), typed);

    for (const char* bad : {
             R"({"language":"English","languageCode":"en","variant":"200"})",
             R"({"language":"English","languageCode":"en","variant":"200","words":["a",1]})",
             R"({"language":"English","languageCode":"en","variant":200,"words":[]})",
             R"({"language":"English","languageCode":null,"variant":"200","words":[]})",
             R"({"language":"English","languageCode":"en","variant":"200","words":[],"type":3})",
             R"(["not an object"])",
             "{",
         })
        EXPECT_EQ(WordSet::fromJson(QByteArray(bad)), std::nullopt) << bad;
}
