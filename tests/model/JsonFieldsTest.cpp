/*
 * Checks that both integer readers accept and refuse the same JSON values. One table drives them:
 * a value with an expected number must come back from both, and any other must give none from
 * integerIf and a DecodeError from requireInteger.
 */
#include "model/JsonFields.h"
#include "model/JsonCoding.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>
#include <limits>

using namespace tavlo;

// The two integer readers share one judgement and differ only in how they
// refuse: integerIf gives none, requireInteger throws naming the place.
TEST(JsonFields, RequireIntegerThrowsWhereIntegerIfGivesNone)
{
    // -7.0 counts as an integer because its value is whole. 9.3e18 is whole too, but exceeds the
    // qint64 maximum of about 9.22e18.
    const std::pair<const char*, std::optional<qint64>> cases[] = {
        {"42", 42},
        {"-7.0", -7},
        {"9223372036854775807", std::numeric_limits<qint64>::max()},
        {"2.5", std::nullopt},
        {"\"42\"", std::nullopt},
        {"null", std::nullopt},
        {"9.3e18", std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        // QJsonDocument takes an object or array at the top level, so the bare value is wrapped in
        // an array and taken out again.
        const QJsonValue value = QJsonDocument::fromJson(QByteArray("[") + text + "]").array().at(0);
        EXPECT_EQ(json::integerIf(value), expected);
        if (expected) {
            EXPECT_EQ(json::requireInteger(value, QStringLiteral("a.b")), *expected);
            continue;
        }
        try {
            json::requireInteger(value, QStringLiteral("a.b"));
            // Reached only when nothing was thrown; without it a silent success would pass.
            ADD_FAILURE() << "no DecodeError";
        } catch (const json::DecodeError& e) {
            EXPECT_EQ(e.message, QStringLiteral("Type mismatch at 'a.b': expected an integer"));
        }
    }
}
