/*
 * Checks that a layout identifier alone picks Spanish or English words for the keycaps, and that
 * each word key carries a lower-case and a capital form.
 */
#include "keyboard/KeycapLegends.h"

#include <gtest/gtest.h>

using namespace tavlo;

// The suffix must match in case and stand at the very end: "_es" alone is enough, while "es" lacks
// the underscore and "qwerty_es_x" goes on after it.
TEST(KeycapLegends, SpanishOnlyForAnExactUnderscoreEsSuffix)
{
    struct Case { const char* layoutId; bool spanish; };
    const Case cases[] = {
        {"qwerty_iso_es", true}, {"qwerty_latam_es", true}, {"_es", true},
        {"qwerty_en", false},    {"es", false},             {"qwerty_ES", false}, {"qwerty_es_x", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layoutId);
        const KeyLabels labels = KeycapLegends::labels(QString::fromLatin1(c.layoutId));
        const KeycapLegends::Words& words = c.spanish ? KeycapLegends::spanishWords() : KeycapLegends::englishWords();
        // Twelve in either language: Caps Lock (57), checked here, and the eleven keys listed in
        // the next test.
        EXPECT_EQ(labels.size(), 12);
        EXPECT_EQ(labels.value(51).normal, words.deleteKey);
        EXPECT_EQ(labels.value(36).normal, words.returnKey);
        EXPECT_EQ(labels.value(57).shifted, c.spanish ? QStringLiteral("BLOQ MAY\u00DAS") : QStringLiteral("CAPS LOCK"));
        // The space bar and the arrows have no legend: they keep their special labels.
        EXPECT_FALSE(labels.contains(49));
        EXPECT_FALSE(labels.contains(123));
    }
}

TEST(KeycapLegends, EveryWordKeyWithItsCapitals)
{
    const KeyLabels labels = KeycapLegends::labels(QStringLiteral("qwerty_es"));
    const struct { quint16 code; const char* normal; const char* shifted; } cases[] = {
        {51, "supr", "SUPR"},      {48, "tab", "TAB"},         {56, "may\u00FAs", "MAY\u00DAS"},
        {60, "may\u00FAs", "MAY\u00DAS"}, {36, "intro", "INTRO"}, {63, "fn", "FN"},
        {59, "control", "CONTROL"}, {58, "opci\u00F3n", "OPCI\u00D3N"}, {61, "opci\u00F3n", "OPCI\u00D3N"},
        {55, "comando", "COMANDO"}, {54, "comando", "COMANDO"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        // Compares whole labels, so the last two fields must be empty as well.
        EXPECT_EQ(labels.value(c.code), (KeyLabel{QString::fromUtf8(c.normal), QString::fromUtf8(c.shifted), {}, {}}));
    }
}
