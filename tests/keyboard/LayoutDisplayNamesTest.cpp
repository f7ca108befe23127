/*
 * Checks that registering layout names merges them into what is there, with the latest name for an
 * identifier winning.
 */
#include "keyboard/LayoutDisplayNames.h"

#include <gtest/gtest.h>

using namespace tavlo;

TEST(LayoutDisplayNames, EntriesAreAddedAndReplacedNeverRemoved)
{
    // The names are static state, so this needs a process in which nothing has registered
    // qwerty_en before.
    EXPECT_FALSE(LayoutDisplayNames::contains("qwerty_en"));
    EXPECT_EQ(LayoutDisplayNames::name("qwerty_en"), QString());

    LayoutDisplayNames::registerName("qwerty_en", "QWERTY");
    LayoutDisplayNames::registerNames({{"qwerty_en", "QWERTY (US)"}, {"dvorak_en", "Dvorak"}});
    // A later list that lacks an entry keeps it.
    LayoutDisplayNames::registerNames({{"colemak_en", "Colemak"}});

    EXPECT_EQ(LayoutDisplayNames::name("qwerty_en"), "QWERTY (US)");
    EXPECT_EQ(LayoutDisplayNames::name("dvorak_en"), "Dvorak");
    EXPECT_EQ(LayoutDisplayNames::name("colemak_en"), "Colemak");
}
