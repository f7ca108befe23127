/*
 * Checks how a BigramMastery record is read from JSON and written back. Reading is lenient about
 * absent and null keys but refuses a present value of the wrong type, and writing refuses an
 * average that is not finite. Both report a refusal as an empty optional plus an error text.
 */
#include "model/BigramMastery.h"

#include <QJsonDocument>
#include <gtest/gtest.h>
#include <limits>

using namespace tavlo;

namespace {

std::optional<BigramMastery> read(const char* json, QString* error = nullptr)
{
    // Text that does not parse becomes an empty object here and reads as a zero record, so a
    // typing slip in a test's JSON does not show up as a read error.
    return BigramMastery::fromJson(QJsonDocument::fromJson(json).object(), error);
}

}  // namespace

TEST(BigramMastery, MissingOrNullKeysReadAsZero)
{
    EXPECT_EQ(read("{}"), (BigramMastery{0, 0, 0.0}));
    EXPECT_EQ(read(R"({"correct": 7})"), (BigramMastery{7, 0, 0.0}));
    EXPECT_EQ(read(R"({"correct": null, "total": 9, "avgTransitionMs": null, "other": "x"})"),
              (BigramMastery{0, 9, 0.0}));
    EXPECT_EQ(read(R"({"correct": 3.0, "total": 4, "avgTransitionMs": 120.5})"), (BigramMastery{3, 4, 120.5}));
}

TEST(BigramMastery, PresentValuesOfTheWrongTypeFail)
{
    // 3.5 is not whole, and 1e19 is whole but above the qint64 maximum of about 9.22e18.
    for (const char* json : {R"({"correct": "3"})", R"({"total": 3.5})", R"({"total": 1e19})",
                             R"({"avgTransitionMs": true})", R"({"avgTransitionMs": {}})"}) {
        QString error;
        EXPECT_FALSE(read(json, &error).has_value()) << json;
        EXPECT_FALSE(error.isEmpty()) << json;
    }
    EXPECT_FALSE(BigramMastery::fromJson(QJsonValue(3)).has_value());
}

TEST(BigramMastery, WritesAllThreeKeysAndRefusesNonFiniteAverages)
{
    const auto zero = BigramMastery{}.toJson();
    ASSERT_TRUE(zero.has_value());
    EXPECT_EQ(zero->keys(), (QStringList{"avgTransitionMs", "correct", "total"}));

    const BigramMastery big{std::numeric_limits<qint64>::max(), 12, 87.25};
    // The largest qint64 has no exact double, so this holds only if the count stays an integer in
    // both directions.
    EXPECT_EQ(BigramMastery::fromJson(*big.toJson()), big);

    QString error;
    EXPECT_FALSE((BigramMastery{1, 1, std::numeric_limits<double>::infinity()}.toJson(&error)).has_value());
    EXPECT_TRUE(error.contains(QStringLiteral("avgTransitionMs")));
}
