/*
 * These tests check the table that pairs evdev codes with the program's key codes. The first
 * proves that it is one-to-one and covers the drawn keys of both physical shapes except fn; the
 * second fixes chosen pairs and the XKB variant of the lookup.
 */
#include "keyboard/NativeKeyMap.h"
#include "keyboard/PhysicalKeySet.h"

#include <QSet>
#include <gtest/gtest.h>

using namespace tavlo;

TEST(NativeKeyMap, EveryKeyOfBothShapesHasOneEvdevCode)
{
    QSet<quint32> evdevCodes;
    QSet<quint16> keyCodes;
    // Duplicates are refused on both sides because the table is looked up in both directions, and
    // a repeated code would make one of them ambiguous.
    for (const auto& pair : NativeKeyMap::evdevTable()) {
        EXPECT_FALSE(evdevCodes.contains(pair.evdev)) << pair.evdev;
        EXPECT_FALSE(keyCodes.contains(pair.keyCode)) << pair.keyCode;
        evdevCodes.insert(pair.evdev);
        keyCodes.insert(pair.keyCode);
    }

    QSet<quint16> drawn;
    for (PhysicalLayout shape : {PhysicalLayout::ansi, PhysicalLayout::iso}) {
        for (const auto& row : physicalKeySet(shape).rows) {
            for (const KeyDefinition& key : row) {
                // Inserted before the fn check, which does no harm: the final difference lists
                // only table codes that no shape draws, and fn is not in the table.
                drawn.insert(key.keyCode);
                SCOPED_TRACE(key.id.toStdString());
                if (key.keyCode == 63) {  // fn never reaches the program
                    EXPECT_EQ(NativeKeyMap::evdevForKeyCode(63), std::nullopt);
                    continue;
                }
                // Going to evdev and back must return the same key code.
                const auto evdev = NativeKeyMap::evdevForKeyCode(key.keyCode);
                ASSERT_TRUE(evdev.has_value());
                EXPECT_EQ(NativeKeyMap::keyCodeForEvdev(*evdev), key.keyCode);
            }
        }
    }
    // Beyond the rows: Escape.
    EXPECT_EQ(keyCodes - drawn, (QSet<quint16>{53}));
}

TEST(NativeKeyMap, ConventionsOfTheTable)
{
    struct Case {
        quint32 evdev;
        std::optional<quint16> keyCode;
    };
    // Left and right keys of a pair keep separate codes, such as 55 and 54 for Ctrl. Codes outside
    // the table give nothing.
    const Case cases[] = {
        {41, 50},                      // grave, left of 1, on both shapes
        {86, 10},                      // the key beside the left Shift
        {16, 12},                      // q
        {30, 0},                       // a
        {29, 55},                      // left Ctrl
        {97, 54},          {56, 58},   // left Alt
        {100, 61},                     // AltGr
        {125, 59},         {126, 62},  // both Supers
        {127, 110},                    // Menu
        {14, 51},                      // backspace is Delete
        {28, 36},          {103, 126},         {108, 125},
        {0, std::nullopt}, {59, std::nullopt}, {96, std::nullopt},  // reserved, F1, keypad Enter
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.evdev);
        EXPECT_EQ(NativeKeyMap::keyCodeForEvdev(c.evdev), c.keyCode);
        // The XKB code is 8 higher, so q is evdev 16 and XKB 24, and both give 12.
        EXPECT_EQ(NativeKeyMap::keyCodeForXkb(c.evdev + 8), c.keyCode);
    }
    // XKB codes below 8 match no evdev code; in unsigned arithmetic 3 - 8 would wrap to a huge
    // number, and the result must still be none.
    EXPECT_EQ(NativeKeyMap::keyCodeForXkb(3), std::nullopt);
}
