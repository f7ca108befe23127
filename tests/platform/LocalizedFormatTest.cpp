/*
 * Checks that placeholders in a text are filled from typed arguments, first with the format passed
 * in directly, then through a lookup that can replace the format before the same arguments go in.
 */
#include "platform/LocalizedFormat.h"

#include <gtest/gtest.h>

using namespace tavlo;

TEST(LocalizedFormat, FillsArguments)
{
    struct Case {
        const char* format;
        std::initializer_list<FormatArgument> args;
        const char* expected;
    };
    // A numbered placeholder picks its argument by position from 1, so "%2$@ – %1$@" with a, b
    // gives "b – a". The placeholder decides how a number is shown: 3.9 under %d gives 3, 7 under
    // %.1f gives 7.0. One with no argument left, or of an unknown kind, stays as written.
    const Case cases[] = {
        {"Top %@", {QStringLiteral("1K")}, "Top 1K"},
        {"%lld of %ld", {3, 10L}, "3 of 10"},
        {"%d%% done", {95}, "95% done"},
        {"%ld words", {1234567}, "1234567 words"},  // no grouping
        {"%lld", {qint64(-9223372036854775807LL - 1)}, "-9223372036854775808"},
        {"%.1f s", {2.44}, "2.4 s"},
        {"%.1f", {7}, "7.0"},
        {"%f", {0.5}, "0.500000"},
        {"%2$@ – %1$@", {"a", "b"}, "b – a"},
        {"%2$lld × %1$.1f", {1.5, 3}, "3 × 1.5"},
        {"%@ and %@", {"x", 42}, "x and 42"},
        {"%d", {3.9}, "3"},
        {"100%", {}, "100%"},
        {"%@ %@", {"only"}, "only %@"},
        {"%3$@", {"a", "b"}, "%3$@"},
        {"%s %x %", {"a"}, "%s %x %"},
        {"ünï %@", {"ç"}, "ünï ç"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatLocalizedText(QString::fromUtf8(c.format), c.args), QString::fromUtf8(c.expected)) << c.format;
}

TEST(LocalizedFormat, UsesTheInstalledTranslation)
{
    EXPECT_EQ(localizedFormat(QStringLiteral("test.count"), QStringLiteral("%lld of %lld"), {1, 2}),
              QStringLiteral("1 of 2"));
    // Ignores both parameters and swaps the order, so 1, 2 must come out as "2: 1".
    setLocalizedLookup([](const QString&, const QString&) { return QStringLiteral("%2$lld: %1$lld"); });
    EXPECT_EQ(localizedFormat(QStringLiteral("test.count"), QStringLiteral("%lld of %lld"), {1, 2}),
              QStringLiteral("2: 1"));
    // The lookup outlives this test, so it is cleared to keep it from later tests in the same
    // process.
    setLocalizedLookup(nullptr);
}
