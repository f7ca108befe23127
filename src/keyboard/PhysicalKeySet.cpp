/*
 * Builds the ANSI and ISO key geometry from constant tables and supplies the labels of the special
 * keys. Each row is a list of parts that makeRow() joins into key definitions, so the stretches
 * common to both shapes are written once and only the keys that differ have tables of their own.
 * The finished sets are function-local statics; the ISO set takes its first and last rows from the
 * ANSI one.
 */
#include "keyboard/PhysicalKeySet.h"

#include <span>

namespace tavlo {
namespace {

// `stacked`: the key shares the column of the key before it (down under up).
enum Flags { none = 0, primary = 1, halfHeight = 2, hidden = 4, stacked = 8 };

// One key as written in the tables, without row or column, which makeRow() derives from its place.
// The key codes are the platform codes that NativeKeyMap translates to, so a change here has to be
// matched there.
struct KeyEntry {
    // Read as Latin-1 by makeRow(), so ids must stay within that character set.
    const char* id;
    quint16 keyCode;
    double width;
    Finger::Case finger;
    int flags;
};

using F = Finger;
using Part = std::span<const KeyEntry>;

// Joins the parts into one row, columns counted from 0 in order.
QList<KeyDefinition> makeRow(int row, std::initializer_list<Part> parts)
{
    QList<KeyDefinition> keys;
    // Starts one below the first column because the counter goes up before a key is added. It runs
    // on from part to part, so a part's keys are numbered by where the part lands in the row.
    int col = -1;
    for (const Part& part : parts) {
        for (const KeyEntry& entry : part) {
            // In the bottom row "up" takes column 9, "down" stays on 9 and "right" gets 10. A
            // stacked key must therefore follow another key; at the start of a row it would get
            // column -1.
            if (!(entry.flags & stacked))
                ++col;
            // Primary, halfHeight and hidden become separate booleans. Stacked is not handed on
            // and shows only in the repeated column number.
            keys.append(KeyDefinition{QString::fromLatin1(entry.id), entry.keyCode, row, col, entry.width,
                                      Finger(entry.finger), (entry.flags & primary) != 0,
                                      (entry.flags & halfHeight) != 0, (entry.flags & hidden) != 0});
        }
    }
    return keys;
}

// Row widths are balanced against the number of keys: 14 keys add up to 729 here, the 13 of the
// ANSI home row to 733 and the 12 of the ANSI Shift row to 737. Each key fewer, and so each gap
// fewer, is made up by 4 units, which any change of a width must respect.
constexpr KeyEntry kNumberRow[] = {
    {"grave", 50, 50, F::leftPinky, primary},  {"1", 18, 50, F::leftPinky, primary},
    {"2", 19, 50, F::leftRing, primary},       {"3", 20, 50, F::leftMiddle, primary},
    {"4", 21, 50, F::leftIndex, primary},      {"5", 23, 50, F::leftIndex, primary},
    {"6", 22, 50, F::rightIndex, primary},     {"7", 26, 50, F::rightIndex, primary},
    {"8", 28, 50, F::rightMiddle, primary},    {"9", 25, 50, F::rightRing, primary},
    {"0", 29, 50, F::rightPinky, primary},     {"minus", 27, 50, F::rightPinky, primary},
    {"equal", 24, 50, F::rightPinky, primary}, {"delete", 51, 79, F::rightPinky, none},
};

// Tab to the right bracket; the shapes differ in the key after it.
constexpr KeyEntry kTabRow[] = {
    {"tab", 48, 79, F::leftPinky, none},          {"q", 12, 50, F::leftPinky, primary},
    {"w", 13, 50, F::leftRing, primary},          {"e", 14, 50, F::leftMiddle, primary},
    {"r", 15, 50, F::leftIndex, primary},         {"t", 17, 50, F::leftIndex, primary},
    {"y", 16, 50, F::rightIndex, primary},        {"u", 32, 50, F::rightIndex, primary},
    {"i", 34, 50, F::rightMiddle, primary},       {"o", 31, 50, F::rightRing, primary},
    {"p", 35, 50, F::rightPinky, primary},        {"lbracket", 33, 50, F::rightPinky, primary},
    {"rbracket", 30, 50, F::rightPinky, primary},
};

// Caps Lock to the quote.
constexpr KeyEntry kHomeRow[] = {
    {"caps", 57, 91.5, F::leftPinky, none},
    {"a", 0, 50, F::leftPinky, primary},
    {"s", 1, 50, F::leftRing, primary},
    {"d", 2, 50, F::leftMiddle, primary},
    {"f", 3, 50, F::leftIndex, primary},
    {"g", 5, 50, F::leftIndex, primary},
    {"h", 4, 50, F::rightIndex, primary},
    {"j", 38, 50, F::rightIndex, primary},
    {"k", 40, 50, F::rightMiddle, primary},
    {"l", 37, 50, F::rightRing, primary},
    {"semicolon", 41, 50, F::rightPinky, primary},
    {"quote", 39, 50, F::rightPinky, primary},
};

// Z to the right Shift, without the left Shift.
constexpr KeyEntry kShiftRow[] = {
    {"z", 6, 50, F::leftPinky, primary},        {"x", 7, 50, F::leftRing, primary},
    {"c", 8, 50, F::leftMiddle, primary},       {"v", 9, 50, F::leftIndex, primary},
    {"b", 11, 50, F::leftIndex, primary},       {"n", 45, 50, F::rightIndex, primary},
    {"m", 46, 50, F::rightIndex, primary},      {"comma", 43, 50, F::rightMiddle, primary},
    {"period", 47, 50, F::rightRing, primary},  {"slash", 44, 50, F::rightPinky, primary},
    {"rshift", 60, 118.5, F::rightPinky, none},
};

// A PC board's bottom row (1.25 : 6.25 units) scaled so that it is as wide
// as the rows above with the arrows beside it. Super is struck with the
// left pinky, like Ctrl; the Alt keys with the thumbs.
constexpr KeyEntry kSpaceRow[] = {
    {"lctrl", 55, 48, F::leftPinky, none},
    {"lsuper", 59, 48, F::leftPinky, none},
    {"lalt", 58, 48, F::leftThumb, none},
    {"space", 49, 255, F::leftThumb, primary},
    {"ralt", 61, 48, F::rightThumb, none},
    {"rsuper", 62, 48, F::rightPinky, none},
    {"menu", 110, 48, F::rightPinky, none},
    {"rctrl", 54, 48, F::rightPinky, none},
    {"left", 123, 50, F::rightPinky, halfHeight},
    {"up", 126, 50, F::rightPinky, halfHeight},
    {"down", 125, 50, F::rightPinky, halfHeight | stacked},
    {"right", 124, 50, F::rightPinky, halfHeight},
};

// Brings the Tab row to 14 keys and 79 + 13 × 50 = 729, the same as the number row.
constexpr KeyEntry kAnsiBackslash[] = {{"backslash", 42, 50, F::rightPinky, primary}};
constexpr KeyEntry kAnsiReturn[] = {{"return", 36, 91.5, F::rightPinky, none}};
constexpr KeyEntry kAnsiLeftShift[] = {{"lshift", 56, 118.5, F::leftPinky, none}};

// ISO: Return in two hidden parts drawn as one tall key, the backslash on the
// home row, a narrower left Shift with the extra key beside it.
constexpr KeyEntry kIsoReturnTop[] = {{"return_top", 36, 50, F::rightPinky, hidden}};
// Together 87.5 wide, 4 less than the ANSI Return's 91.5, because the row gains a key. Return's
// code 36 also belongs to "return_top", so in the ISO set a key code doesn't identify a single
// entry, while the ids differ.
constexpr KeyEntry kIsoBackslashAndReturn[] = {
    {"backslash", 42, 50, F::rightPinky, primary},
    {"return", 36, 37.5, F::rightPinky, hidden},
};
// 64.5 + 50 = 114.5, again 4 less than the single ANSI left Shift of 118.5, to allow for the extra
// key.
constexpr KeyEntry kIsoLeftShiftAndExtra[] = {
    {"lshift", 56, 64.5, F::leftPinky, none},
    {"iso_extra", 10, 50, F::leftPinky, primary},
};

}  // namespace

const PhysicalKeySet& ansiKeyRows()
{
    // Parts are given left to right; their order alone decides the columns. The row number passed
    // to makeRow() must equal the row's index in this list.
    static const PhysicalKeySet set{
        {
            makeRow(0, {kNumberRow}),
            makeRow(1, {kTabRow, kAnsiBackslash}),
            makeRow(2, {kHomeRow, kAnsiReturn}),
            makeRow(3, {kAnsiLeftShift, kShiftRow}),
            makeRow(4, {kSpaceRow}),
        },
        specialKeyLabels(),
    };
    return set;
}

const PhysicalKeySet& isoKeyRows()
{
    // Its initializer calls ansiKeyRows(), so asking for ISO first also builds the ANSI set. The
    // reverse call must not be added, since a static that re-enters its own initialization is
    // undefined behaviour.
    static const PhysicalKeySet set{
        {
            ansiKeyRows().rows[0],
            makeRow(1, {kTabRow, kIsoReturnTop}),
            makeRow(2, {kHomeRow, kIsoBackslashAndReturn}),
            makeRow(3, {kIsoLeftShiftAndExtra, kShiftRow}),
            ansiKeyRows().rows[4],
        },
        specialKeyLabels(),
    };
    return set;
}

const PhysicalKeySet& physicalKeySet(PhysicalLayout layout)
{
    return layout == PhysicalLayout::iso ? isoKeyRows() : ansiKeyRows();
}

const KeyLabels& specialKeyLabels()
{
    static const KeyLabels labels = [] {
        // Labels are found by key code, so both keys of a pair need an entry even though they show
        // the same word.
        const struct {
            quint16 keyCode;
            const char16_t* word;
        } words[] = {
            {51, u"backspace"}, {48, u"tab"},  {57, u"caps lock"}, {56, u"shift"},   {60, u"shift"},   {36, u"enter"},
            {55, u"ctrl"},      {54, u"ctrl"}, {59, u"super"},     {62, u"super"},   {58, u"alt"},     {61, u"alt"},
            {110, u"menu"},     {49, u""},     {123, u"\u25C0"},   {126, u"\u25B2"}, {125, u"\u25BC"}, {124, u"\u25B6"},
        };
        KeyLabels map;
        for (const auto& entry : words) {
            const QString word = QString::fromUtf16(entry.word);
            // QString::toUpper() ignores the system locale, so "shift" becomes "SHIFT" under
            // Turkish settings too. The arrow glyphs have no case and are the same on both faces.
            map.insert(entry.keyCode, KeyLabel{word, word.toUpper(), {}, {}});
        }
        return map;
    }();
    return labels;
}

}  // namespace tavlo
