#include "keyboard/NativeKeyMap.h"

#include <QHash>
#include <algorithm>

namespace tavlo::NativeKeyMap {
namespace {

const QHash<quint32, quint16>& byEvdev()
{
    static const QHash<quint32, quint16> map = [] {
        QHash<quint32, quint16> m;
        for (const KeyCodePair& pair : evdevTable())
            m.insert(pair.evdev, pair.keyCode);
        return m;
    }();
    return map;
}

const QHash<quint16, quint32>& byKeyCode()
{
    static const QHash<quint16, quint32> map = [] {
        QHash<quint16, quint32> m;
        for (const KeyCodePair& pair : evdevTable())
            m.insert(pair.keyCode, pair.evdev);
        return m;
    }();
    return map;
}

}  // namespace

const QList<KeyCodePair>& evdevTable()
{
    static const QList<KeyCodePair> table = [] {
        QList<KeyCodePair> t{
            {1, 53},    // escape
            {2, 18},  {3, 19},  {4, 20},  {5, 21},  {6, 23},  {7, 22},  {8, 26},  {9, 28},
            {10, 25}, {11, 29},  // 1 … 0
            {12, 27}, {13, 24},  // minus, equal
            {14, 51},            // backspace
            {15, 48},            // tab
            {16, 12}, {17, 13}, {18, 14}, {19, 15}, {20, 17}, {21, 16}, {22, 32}, {23, 34},
            {24, 31}, {25, 35},  // q … p
            {26, 33}, {27, 30},  // brackets
            {28, 36},            // enter
            {29, 55},            // left Ctrl: Command
            {30, 0},  {31, 1},  {32, 2},  {33, 3},  {34, 5},  {35, 4},  {36, 38}, {37, 40},
            {38, 37},            // a … l
            {39, 41}, {40, 39},  // semicolon, apostrophe
            {41, 50},            // grave
            {42, 56},            // left Shift
            {43, 42},            // backslash
            {44, 6},  {45, 7},  {46, 8},  {47, 9},  {48, 11}, {49, 45}, {50, 46},  // z … m
            {51, 43}, {52, 47}, {53, 44},  // comma, dot, slash
            {54, 60},            // right Shift
            {56, 58},            // left Alt: Option
            {57, 49},            // space
            {58, 57},            // caps lock
            {86, 10},            // the 102nd key, beside the left Shift
            {97, 54},            // right Ctrl: Command
            {100, 61},           // AltGr: right Option
            {103, 126}, {105, 123}, {106, 124}, {108, 125},  // up, left, right, down
            {125, 59}, {126, 62},  // Super: Control
        };
        std::sort(t.begin(), t.end(), [](const KeyCodePair& a, const KeyCodePair& b) { return a.evdev < b.evdev; });
        return t;
    }();
    return table;
}

std::optional<quint16> keyCodeForEvdev(quint32 evdev)
{
    const auto it = byEvdev().constFind(evdev);
    if (it == byEvdev().constEnd())
        return std::nullopt;
    return it.value();
}

std::optional<quint16> keyCodeForXkb(quint32 xkbKeycode)
{
    if (xkbKeycode < kXkbKeycodeOffset)
        return std::nullopt;
    return keyCodeForEvdev(xkbKeycode - kXkbKeycodeOffset);
}

std::optional<quint32> evdevForKeyCode(quint16 keyCode)
{
    const auto it = byKeyCode().constFind(keyCode);
    if (it == byKeyCode().constEnd())
        return std::nullopt;
    return it.value();
}

}  // namespace tavlo::NativeKeyMap
