// The rule that gives a menu its access keys: the first free initial of a
// word, else any free letter or digit, none twice; the title's own "&"
// shown as written.
#include "app/MenuAccessKeys.h"

#include <gtest/gtest.h>

using namespace tavlo;

TEST(KeyboardReachesAllKeys, TheFirstFreeInitialThenAnyFreeLetterNoneTwice)
{
    struct Case {
        const char* what;
        QStringList titles;
        QStringList expected;
    };
    const Case cases[] = {
        {"the bar",
         {"Tavlo", "View", "Profiles", "Library", "Window", "Help"},
         {"&Tavlo", "&View", "&Profiles", "&Library", "&Window", "&Help"}},
        {"a later word's initial", {"Show Keyboard", "Show Hints"}, {"&Show Keyboard", "Show &Hints"}},
        {"then any letter", {"Show Keyboard", "Statistics"}, {"&Show Keyboard", "S&tatistics"}},
        {"case-folded", {"about", "About Tavlo"}, {"&about", "About &Tavlo"}},
        {"a literal ampersand", {"R&D", "Rock & Roll"}, {"&R&&D", "R&ock && Roll"}},
        {"every letter held", {"ab", "ba", "a"}, {"&ab", "&ba", "a"}},
        {"digits and dividers", {"", "12", "21"}, {"", "&12", "&21"}},
        {"Cyrillic", {"Вид", "Выход"}, {"&Вид", "В&ыход"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QStringList shown = MenuAccessKeys::assign(c.titles);
        EXPECT_EQ(shown, c.expected);
        for (qsizetype i = 0; i < shown.size(); ++i)
            EXPECT_EQ(MenuAccessKeys::plainTitle(shown.at(i)), c.titles.at(i));
    }
}
