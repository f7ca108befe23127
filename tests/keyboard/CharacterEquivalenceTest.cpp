/*
 * Pins down the tables that treat typographic variants of the apostrophe, double quote, dash and
 * space as one character. The tests check the sets themselves, the lookup from a member to its
 * set, and the separate, narrower mapping to an ASCII character.
 */
#include "keyboard/CharacterResolver.h"

#include <gtest/gtest.h>

using tavlo::CharacterResolver;

namespace {

QString scalar(char32_t c)
{
    // The length of 1 is required: c is a single value with no terminating zero, which the default
    // length would search for.
    return QString::fromUcs4(&c, 1);
}

}  // namespace

TEST(CharacterEquivalence, FourDisjointSetsMapEveryMemberToItsSet)
{
    const auto& sets = CharacterResolver::equivalenceSets();
    ASSERT_EQ(sets.size(), 4);
    EXPECT_EQ(sets.at(0), (QSet<QString>{scalar(0x2019), scalar(0x2018), scalar(0x02BC), "'"}));
    EXPECT_EQ(sets.at(1), (QSet<QString>{scalar(0x201C), scalar(0x201D), "\""}));
    EXPECT_EQ(sets.at(2), (QSet<QString>{scalar(0x2014), scalar(0x2013), "-"}));
    EXPECT_EQ(sets.at(3), (QSet<QString>{scalar(0x202F), scalar(0x00A0), " "}));

    // The sets hold 4 + 3 + 3 + 3 = 13 members. A character placed in two sets would leave fewer
    // keys in the map, so this also proves them disjoint.
    EXPECT_EQ(CharacterResolver::equivalenceMap().size(), 13);
    for (const QSet<QString>& set : sets) {
        for (const QString& member : set) {
            const QSet<QString>* found = CharacterResolver::equivalenceSet(member);
            ASSERT_NE(found, nullptr);
            EXPECT_EQ(*found, set);
        }
    }
    // The en dash and the hyphen-minus share one set.
    EXPECT_EQ(*CharacterResolver::equivalenceSet(scalar(0x2013)), *CharacterResolver::equivalenceSet("-"));
}

TEST(CharacterEquivalence, CharactersOutsideTheTablesHaveNoEntry)
{
    // Lookalikes stay out: the grave and acute accents are not apostrophes, and the minus sign
    // U+2212 is not in the dash set.
    for (char32_t c : {U'\u0060', U'\u00B4', U'a', U'\u00E9', U'\u2212'}) {
        SCOPED_TRACE(static_cast<unsigned>(c));
        EXPECT_EQ(CharacterResolver::equivalenceSet(scalar(c)), nullptr);
        EXPECT_FALSE(CharacterResolver::asciiEquivalent(scalar(c)));
    }
    EXPECT_EQ(CharacterResolver::equivalenceSet(QString()), nullptr);
}

TEST(CharacterEquivalence, AsciiEquivalents)
{
    struct Case {
        char32_t c;
        const char* ascii;
    };
    const Case cases[] = {
        {0x2014, "-"},  {0x2013, "-"},  {0x2018, "'"}, {0x2019, "'"},
        {0x201C, "\""}, {0x201D, "\""}, {0x202F, " "}, {0x00A0, " "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<unsigned>(c.c));
        EXPECT_EQ(CharacterResolver::asciiEquivalent(scalar(c.c)), QString::fromLatin1(c.ascii));
    }
    // In the apostrophe set, yet without an ASCII equivalent; ASCII itself has none.
    EXPECT_FALSE(CharacterResolver::asciiEquivalent(scalar(0x02BC)));
    EXPECT_FALSE(CharacterResolver::asciiEquivalent("'"));
    EXPECT_FALSE(CharacterResolver::asciiEquivalent("-"));
}
