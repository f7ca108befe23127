/*
 * Checks two pure lookups of the layout definition: which key codes a set of texts needs,
 * modifiers included, and how a row's keys are stacked by column. The first uses a small
 * hand-written label table, the second bare keys with little more than a column, and a last loop
 * ties the free grouping function to the groups that the built-in definition stores.
 */
#include "keyboard/KeyboardLayoutDefinition.h"

#include <gtest/gtest.h>

using namespace tavlo;

namespace {

// Sets just the id, code and column. The remaining fields keep their defaults, as the grouping
// cases differ in nothing else.
KeyDefinition keyAt(const char* id, quint16 code, int col)
{
    KeyDefinition k;
    k.id = QString::fromUtf8(id);
    k.keyCode = code;
    k.col = col;
    return k;
}

QStringList ids(const QList<KeyDefinition>& stack)
{
    QStringList out;
    for (const KeyDefinition& k : stack)
        out << k.id;
    return out;
}

}  // namespace

// The layout is given labels but no rows, so the codes 56, 60 and 61 in the results come from the
// lookup itself and not from keys it found.
TEST(KeyCodesForTexts, TextsGiveTheirKeysAndTheModifiersTheyNeed)
{
    // a/A/å/Å, 1/!/¡/⁄, g/G/©, and "@" both shifted (2) and with AltGr (L).
    const KeyboardLayoutDefinition layout(QStringLiteral("t"), QStringLiteral("t"), PhysicalLayout::ansi, {},
                                          {{0, {"a", "A", "å", "Å"}},
                                           {18, {"1", "!", "¡", "⁄"}},
                                           {5, {"g", "G", "©", ""}},
                                           {19, {"2", "@", "™", ""}},
                                           {37, {"l", "L", "@", ""}}});
    struct Case {
        const char* name;
        QSet<QString> texts;
        QSet<quint16> codes;
    };
    // Shift stands for both its keys, 56 and 60, while the third level adds just 61. \"@\" is on
    // the second level of key 19 and the third of key 37, so both keys are returned without a
    // modifier. For \"a\" and \"G\" together the result is the union: 0, 5 and the two Shifts.
    const Case cases[] = {
        {"plain letter", {"a"}, {0}},
        {"capital needs Shift", {"A"}, {0, 56, 60}},
        {"shifted symbol", {"!"}, {18, 56, 60}},
        {"third level asks for AltGr alone", {"©"}, {5, 61}},
        {"fourth level asks for Shift and AltGr", {"Å"}, {0, 56, 60, 61}},
        // Reached two ways: neither modifier is singled out.
        {"shifted here, Option there", {"@"}, {19, 37}},
        {"one plain text keeps Shift off for it alone", {"a", "G"}, {0, 5, 56, 60}},
        {"a text no key types", {"ж"}, {}},
        {"nothing", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(layout.keyCodes(c.texts), c.codes);
    }
}

TEST(GroupedKeyRows, NeighboursOfOneColumnStackAndLaterEqualColumnsStayApart)
{
    // A key joins the stack before it when their columns match. Up and down both have column 8 and
    // follow each other, so four keys give three stacks.
    const QList<QList<KeyDefinition>> arrows =
        groupedKeyRows({keyAt("left", 123, 7), keyAt("up", 126, 8), keyAt("down", 125, 8), keyAt("right", 124, 9)});
    ASSERT_EQ(arrows.size(), 3);
    EXPECT_EQ(ids(arrows[0]), QStringList{"left"});
    EXPECT_EQ(ids(arrows[1]), (QStringList{"up", "down"}));
    EXPECT_EQ(ids(arrows[2]), QStringList{"right"});

    // Here a and c share column 1, but b stands between them, so c opens a stack of its own.
    const QList<QList<KeyDefinition>> apart = groupedKeyRows({keyAt("a", 0, 1), keyAt("b", 11, 2), keyAt("c", 8, 1)});
    ASSERT_EQ(apart.size(), 3);
    EXPECT_EQ(ids(apart[2]), QStringList{"c"});
    EXPECT_TRUE(groupedKeyRows({}).isEmpty());

    // The definition's own grouping is the same function.
    const KeyboardLayoutDefinition& board = KeyboardLayoutDefinition::builtInDefault();
    for (qsizetype row = 0; row < board.rows().size(); ++row)
        EXPECT_EQ(board.groupedRows()[row], groupedKeyRows(board.rows()[row]));
}
