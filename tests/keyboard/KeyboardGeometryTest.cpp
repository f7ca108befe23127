/*
 * Pins down the physical key tables for the ANSI and ISO shapes and the values a layout definition
 * derives from them: the flat key list, column groups, pixel width and finger per key code. Tests
 * either compare the two tables directly or pass one through a definition. Small hand-made rows
 * cover cases the real tables do not have, such as a column that returns later in a row or one
 * code on two keys. Changing a table therefore means updating the expected numbers here as well.
 */
#include "keyboard/KeyboardLayoutDefinition.h"
#include "keyboard/PhysicalKeySet.h"

#include <QStringList>
#include <gtest/gtest.h>

using namespace tavlo;

namespace tavlo {
// GoogleTest finds this through the argument's namespace, so it has to stay in tavlo. Without it,
// a failed comparison would not print the fields in this readable form.
void PrintTo(const KeyDefinition& k, std::ostream* out)
{
    *out << k.id.toStdString() << " code " << k.keyCode << " at " << k.row << "/" << k.col << " width " << k.width
         << " " << k.finger.rawValue().toStdString() << (k.isPrimary ? " primary" : "")
         << (k.isHalfHeight ? " half" : "") << (k.isHidden ? " hidden" : "");
}
void PrintTo(const KeyLabel& l, std::ostream* out)
{
    *out << "[" << l.normal.toStdString() << "|" << l.shifted.toStdString() << "|" << l.option.toStdString() << "|"
         << l.optionShift.toStdString() << "]";
}
}  // namespace tavlo

namespace {

// Feeds the rows and labels of one shape into a definition, so the derived values are tested on
// the same tables that the direct comparisons read.
KeyboardLayoutDefinition definitionOf(PhysicalLayout physical)
{
    const PhysicalKeySet& set = physicalKeySet(physical);
    return KeyboardLayoutDefinition(QStringLiteral("t"), QStringLiteral("T"), physical, set.rows, set.labels);
}

QStringList idsKeyboardGeometry(const QList<KeyDefinition>& keys)
{
    QStringList out;
    for (const KeyDefinition& key : keys)
        out << key.id;
    return out;
}

// Half height is fixed to false, so this cannot describe the arrow keys. The values are given by
// position and must follow the order of KeyDefinition's fields.
KeyDefinition geometryKey(const char* id, quint16 code, int row, int col, double width, Finger finger, bool primary,
                          bool hidden = false)
{
    return KeyDefinition{QString::fromLatin1(id), code, row, col, width, finger, primary, false, hidden};
}

}  // namespace

TEST(KeyboardGeometry, BothShapesCountTheirKeysAndMeasure781)
{
    const auto ansi = definitionOf(PhysicalLayout::ansi);
    const auto iso = definitionOf(PhysicalLayout::iso);
    EXPECT_EQ(ansi.allKeys().size(), 65);
    EXPECT_EQ(iso.allKeys().size(), 67);
    // The row with caps lock shows where 781 comes from: 91.5 for caps lock, eleven keys of 50 and
    // 91.5 for Return make 733, and twelve gaps of 4 add 48.
    EXPECT_EQ(ansi.rowPixelWidth(), 781);
    EXPECT_EQ(iso.rowPixelWidth(), 781);

    const KeyboardLayoutDefinition empty(QStringLiteral("e"), QStringLiteral("E"), PhysicalLayout::ansi, {}, {});
    EXPECT_TRUE(empty.allKeys().isEmpty());
    EXPECT_TRUE(empty.fingerByKeyCode().isEmpty());
    EXPECT_TRUE(empty.groupedRows().isEmpty());
    // With no rows to measure, the width is a fixed 776 instead of 0.
    EXPECT_EQ(empty.rowPixelWidth(), 776);
}

TEST(KeyboardGeometry, IsoDiffersFromAnsiOnlyAroundReturnAndLeftShift)
{
    const KeyRows& ansi = ansiKeyRows().rows;
    const KeyRows& iso = isoKeyRows().rows;
    ASSERT_EQ(iso.size(), 5);
    EXPECT_EQ(iso[0], ansi[0]);
    EXPECT_EQ(iso[4], ansi[4]);

    // Row 1: the backslash's place holds the top half of Return.
    EXPECT_EQ(iso[1].mid(0, 13), ansi[1].mid(0, 13));
    EXPECT_EQ(ansi[1].last(), geometryKey("backslash", 42, 1, 13, 50, Finger::rightPinky, true));
    // This placeholder has Return's code 36, is not primary and is hidden, so the row keeps its
    // width while the tall key is drawn as one shape.
    EXPECT_EQ(iso[1].last(), geometryKey("return_top", 36, 1, 13, 50, Finger::rightPinky, false, true));

    // Row 2: the backslash moves down beside the narrow lower half of Return.
    EXPECT_EQ(iso[2].mid(0, 12), ansi[2].mid(0, 12));
    EXPECT_EQ(ansi[2].last(), geometryKey("return", 36, 2, 12, 91.5, Finger::rightPinky, false));
    ASSERT_EQ(iso[2].size(), 14);
    EXPECT_EQ(iso[2][12], geometryKey("backslash", 42, 2, 12, 50, Finger::rightPinky, true));
    // The backslash, a gap and this half fill the place of the wide Return: 50 + 4 + 37.5 = 91.5.
    EXPECT_EQ(iso[2][13], geometryKey("return", 36, 2, 13, 37.5, Finger::rightPinky, false, true));

    // Row 3: a narrower left Shift and the extra key; the rest moves right by one.
    EXPECT_EQ(ansi[3][0], geometryKey("lshift", 56, 3, 0, 118.5, Finger::leftPinky, false));
    // The narrow Shift, a gap and the extra key add up to the wide Shift: 64.5 + 4 + 50 = 118.5.
    // The row's total width and the keys to its right therefore stay in place.
    EXPECT_EQ(iso[3][0], geometryKey("lshift", 56, 3, 0, 64.5, Finger::leftPinky, false));
    EXPECT_EQ(iso[3][1], geometryKey("iso_extra", 10, 3, 1, 50, Finger::leftPinky, true));
    // Fatal, since the loop below reads one index further in the ISO row than in the ANSI row.
    ASSERT_EQ(iso[3].size(), ansi[3].size() + 1);
    for (qsizetype i = 1; i < ansi[3].size(); ++i) {
        // Only the column is changed in the copy, so the comparison also demands equal widths,
        // fingers and flags.
        KeyDefinition moved = ansi[3][i];
        moved.col += 1;
        EXPECT_EQ(iso[3][i + 1], moved) << ansi[3][i].id.toStdString();
    }
}

TEST(KeyboardGeometry, RowsListTheirKeysInOrder)
{
    const KeyRows& ansi = ansiKeyRows().rows;
    EXPECT_EQ(idsKeyboardGeometry(ansi[0]).join(' '), "grave 1 2 3 4 5 6 7 8 9 0 minus equal delete");
    EXPECT_EQ(idsKeyboardGeometry(ansi[1]).join(' '), "tab q w e r t y u i o p lbracket rbracket backslash");
    EXPECT_EQ(idsKeyboardGeometry(ansi[2]).join(' '), "caps a s d f g h j k l semicolon quote return");
    EXPECT_EQ(idsKeyboardGeometry(ansi[3]).join(' '), "lshift z x c v b n m comma period slash rshift");
    // Up has to come directly before down: they share a column, and grouping stacks neighbours
    // only.
    EXPECT_EQ(idsKeyboardGeometry(ansi[4]).join(' '),
              "lctrl lsuper lalt space ralt rsuper menu rctrl left up down right");

    // Spot checks of codes, widths and fingers that are easy to mistype.
    const auto def = definitionOf(PhysicalLayout::ansi);
    struct Case {
        const char* id;
        quint16 code;
        double width;
        Finger finger;
        bool primary;
        bool half;
    };
    const Case cases[] = {
        {"grave", 50, 50, Finger::leftPinky, true, false},   {"5", 23, 50, Finger::leftIndex, true, false},
        {"6", 22, 50, Finger::rightIndex, true, false},      {"t", 17, 50, Finger::leftIndex, true, false},
        {"y", 16, 50, Finger::rightIndex, true, false},      {"g", 5, 50, Finger::leftIndex, true, false},
        {"h", 4, 50, Finger::rightIndex, true, false},       {"caps", 57, 91.5, Finger::leftPinky, false, false},
        {"lctrl", 55, 48, Finger::leftPinky, false, false},  {"lalt", 58, 48, Finger::leftThumb, false, false},
        {"space", 49, 255, Finger::leftThumb, true, false},  {"ralt", 61, 48, Finger::rightThumb, false, false},
        {"menu", 110, 48, Finger::rightPinky, false, false}, {"down", 125, 50, Finger::rightPinky, false, true},
        {"right", 124, 50, Finger::rightPinky, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const auto it = std::find_if(def.allKeys().begin(), def.allKeys().end(),
                                     [&](const KeyDefinition& k) { return k.id == QLatin1String(c.id); });
        // Ends the whole test at the first missing id, because the iterator is dereferenced next.
        ASSERT_NE(it, def.allKeys().end());
        EXPECT_EQ(it->keyCode, c.code);
        EXPECT_EQ(it->width, c.width);
        EXPECT_EQ(it->finger, c.finger);
        EXPECT_EQ(it->isPrimary, c.primary);
        EXPECT_EQ(it->isHalfHeight, c.half);
        EXPECT_FALSE(it->isHidden);
    }
}

TEST(KeyboardGeometry, GroupsOnlyNeighboursOfOneColumn)
{
    const auto ansi = definitionOf(PhysicalLayout::ansi);
    const auto& row4 = ansi.groupedRows()[4];
    // The row has twelve keys but eleven groups, as up and down share the one at index 9.
    ASSERT_EQ(row4.size(), 11);
    for (qsizetype i = 0; i < row4.size(); ++i)
        EXPECT_EQ(row4[i].size(), i == 9 ? 2 : 1);
    EXPECT_EQ(idsKeyboardGeometry(row4[9]), (QStringList{"up", "down"}));
    EXPECT_EQ(ansi.groupedRows()[0].size(), 14);

    // Same column, not adjacent: two groups, the width counted once.
    const KeyRows rows{{
        geometryKey("a", 0, 0, 0, 50, Finger::leftPinky, true),
        geometryKey("b", 11, 0, 1, 60, Finger::leftIndex, true),
        geometryKey("c", 8, 0, 0, 70, Finger::leftMiddle, true),
    }};
    const KeyboardLayoutDefinition odd(QStringLiteral("o"), QStringLiteral("O"), PhysicalLayout::ansi, rows, {});
    ASSERT_EQ(odd.groupedRows()[0].size(), 3);
    // Column 0 counts with its first key, a: 50 + 60 and one gap of 4 make 114. The 70 of c is
    // left out although c forms its own group.
    EXPECT_EQ(odd.rowPixelWidth(), 50 + 60 + 4);
}

TEST(KeyboardGeometry, FingersByKeyCode)
{
    const auto iso = definitionOf(PhysicalLayout::iso);
    const auto ansi = definitionOf(PhysicalLayout::ansi);
    EXPECT_EQ(iso.finger(36), Finger::rightPinky);
    EXPECT_EQ(iso.finger(10), Finger::leftPinky);
    // Code 10 is the extra key that only the ISO rows contain, so on ANSI the lookup gives no
    // finger instead of a default one.
    EXPECT_EQ(ansi.finger(10), std::nullopt);
    EXPECT_FALSE(ansi.fingerByKeyCode().contains(10));
    EXPECT_EQ(ansi.finger(49), Finger::leftThumb);

    // A later key with the same code replaces the earlier finger.
    const KeyRows rows{{geometryKey("a", 7, 0, 0, 50, Finger::leftPinky, true)},
                       {geometryKey("b", 7, 1, 0, 50, Finger::rightRing, true)}};
    const KeyboardLayoutDefinition dup(QStringLiteral("d"), QStringLiteral("D"), PhysicalLayout::ansi, rows, {});
    EXPECT_EQ(dup.finger(7), Finger::rightRing);
}

TEST(KeyboardGeometry, SpecialKeyLabels)
{
    const KeyLabels& labels = specialKeyLabels();
    EXPECT_EQ(labels.size(), 18);
    EXPECT_EQ(labels.value(57), (KeyLabel{"caps lock", "CAPS LOCK", {}, {}}));
    EXPECT_EQ(labels.value(49), KeyLabel::empty());
    // value() returns a default label for a missing code too, so this line is what proves that the
    // space bar has an entry, if an empty one.
    EXPECT_TRUE(labels.contains(49));
    EXPECT_EQ(labels.value(126).normal, QStringLiteral("\u25B2"));
    EXPECT_EQ(ansiKeyRows().labels, labels);
    EXPECT_EQ(isoKeyRows().labels, labels);
}

TEST(KeyboardGeometry, RawValuesAndLabels)
{
    EXPECT_EQ(Finger::fromRawValue("leftThumb"), Finger::leftThumb);
    EXPECT_EQ(Finger::fromRawValue("LeftThumb"), std::nullopt);
    EXPECT_EQ(Finger::allCases().size(), 10);
    for (const Finger finger : Finger::allCases()) {
        EXPECT_EQ(Finger::fromRawValue(finger.rawValue()), finger);
        // The order of allCases carries meaning: indexes 0 to 4 are the left hand, 5 to 9 the
        // right.
        EXPECT_EQ(finger.isRightHand(), Finger::allCases().indexOf(finger) > 4);
    }
    // The enumerator is wrapped in a Finger first because the bare enum value has no methods.
    EXPECT_EQ(Finger(Finger::rightPinky).rawValue(), "rightPinky");
    EXPECT_EQ(Finger(Finger::leftRing).displayName(), "Left Ring");

    EXPECT_EQ(PhysicalLayouts::fromRawValue("iso"), PhysicalLayout::iso);
    // Raw values match by exact case, so neither these spellings nor the capitals used in the menu
    // labels are accepted as input.
    EXPECT_EQ(PhysicalLayouts::fromRawValue("ISO"), std::nullopt);
    EXPECT_EQ(PhysicalLayouts::fromRawValue("ANSI"), std::nullopt);
    EXPECT_EQ(PhysicalLayouts::allCases(), (QList<PhysicalLayout>{PhysicalLayout::ansi, PhysicalLayout::iso}));
    EXPECT_EQ(PhysicalLayouts::menuLabel(PhysicalLayout::ansi), "ANSI (Wide Return)");
    EXPECT_EQ(PhysicalLayouts::menuLabel(PhysicalLayout::iso), "ISO (Tall Return)");
}
