/*
 * Translates evdev and XKB key numbers to the platform's key codes and back, and works out the
 * modifier-flag word of a key event. One table feeds two hashes, one per direction, and each is
 * built on first use and then only read. An event's scan code goes through the XKB offset and the
 * evdev hash to a platform code, which is what ModifierKeyState::flagsAfter expects. That class
 * holds the one piece of changing state, so its results depend on seeing the events in order.
 */
#include "keyboard/NativeKeyMap.h"

#include <QHash>
#include <QKeyEvent>
#include <algorithm>

namespace tavlo::NativeKeyMap {
namespace {

const QHash<quint32, quint16>& byEvdev()
{
    // The language runs a function-local static's initializer once even if several threads arrive
    // together, and later calls just read the finished hash.
    static const QHash<quint32, quint16> map = [] {
        QHash<quint32, quint16> m;
        // A repeated evdev code would silently overwrite the earlier entry here, and a repeated
        // key code would do so in byKeyCode(). Both columns must stay unique for the two lookups
        // to remain inverse to each other.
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
            {1, 53},  // escape
            {2, 18},    {3, 19},    {4, 20},    {5, 21},    {6, 23},  {7, 22},  {8, 26},  {9, 28},  {10, 25},
            {11, 29},              // 1 … 0
            {12, 27},   {13, 24},  // minus, equal
            {14, 51},              // backspace
            {15, 48},              // tab
            {16, 12},   {17, 13},   {18, 14},   {19, 15},   {20, 17}, {21, 16}, {22, 32}, {23, 34}, {24, 31},
            {25, 35},              // q … p
            {26, 33},   {27, 30},  // brackets
            {28, 36},              // enter
            {29, 55},              // left Ctrl
            {30, 0},    {31, 1},    {32, 2},    {33, 3},    {34, 5},  {35, 4},  {36, 38}, {37, 40}, {38, 37},  // a … l
            {39, 41},   {40, 39},                                                          // semicolon, apostrophe
            {41, 50},                                                                      // grave
            {42, 56},                                                                      // left Shift
            {43, 42},                                                                      // backslash
            {44, 6},    {45, 7},    {46, 8},    {47, 9},    {48, 11}, {49, 45}, {50, 46},  // z … m
            {51, 43},   {52, 47},   {53, 44},                                              // comma, dot, slash
            {54, 60},                                                                      // right Shift
            {56, 58},                                                                      // left Alt
            {57, 49},                                                                      // space
            {58, 57},                                                                      // caps lock
            {86, 10},                                        // the 102nd key, beside the left Shift
            {97, 54},                                        // right Ctrl
            {100, 61},                                       // AltGr (right Alt)
            {103, 126}, {105, 123}, {106, 124}, {108, 125},  // up, left, right, down
            {125, 59},  {126, 62},                           // left and right Super
            {127, 110},                                      // Menu (compose)
        };
        // Keeps the promised evdev order even when an entry is added out of place. The lookups go
        // through the hashes and don't depend on it.
        std::sort(t.begin(), t.end(), [](const KeyCodePair& a, const KeyCodePair& b) { return a.evdev < b.evdev; });
        return t;
    }();
    return table;
}

std::optional<quint16> keyCodeForEvdev(quint32 evdev)
{
    // A miss needs its own value because 0 is a real key code: evdev 30, the A key, maps to 0.
    // Callers must test the optional, not the number.
    const auto it = byEvdev().constFind(evdev);
    if (it == byEvdev().constEnd())
        return std::nullopt;
    return it.value();
}

std::optional<quint16> keyCodeForXkb(quint32 xkbKeycode)
{
    // The subtraction is unsigned, so 0 to 7 would wrap to huge numbers without this test. Keycode
    // 38 gives evdev 30 and so key code 0; keycode 0, from an event without a scan code, gives
    // none.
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

// --- Key events --------------------------------------------------------------

namespace tavlo::NativeKeyMap {
namespace {

// The nine codes from 54 to 62 are contiguous, so code minus 54 is a bit position from 0 to 8 and
// fits the 16-bit held_ mask.
constexpr quint16 kFirstModifierKey = 54;
constexpr quint16 kLastModifierKey = 62;

// The flag a modifier key sets, and the other key of its pair (Caps Lock has
// none).
struct ModifierKey {
    quint64 flag;
    std::optional<quint16> twin;
};

// Expects a code that passed isModifierKey(). A flag of 0 makes both setting and clearing it in
// flagsAfter() change nothing, which leaves Caps Lock to the native lock bit.
ModifierKey modifierKey(quint16 keyCode)
{
    switch (keyCode) {
    case 54:
        return {ModifierFlag::command, 55};
    case 55:
        return {ModifierFlag::command, 54};
    case 56:
        return {ModifierFlag::shift, 60};
    case 60:
        return {ModifierFlag::shift, 56};
    case 58:
        return {ModifierFlag::option, 61};
    case 61:
        return {ModifierFlag::option, 58};
    case 59:
        return {ModifierFlag::control, 62};
    case 62:
        return {ModifierFlag::control, 59};
    default:
        return {0, std::nullopt};  // Caps Lock: its state is the lock bit
    }
}

}  // namespace

std::optional<quint16> keyCodeForEvent(const QKeyEvent& event)
{
    return keyCodeForXkb(event.nativeScanCode());
}

bool isModifierKey(quint16 keyCode)
{
    return keyCode >= kFirstModifierKey && keyCode <= kLastModifierKey;
}

// The left and right key of a pair share one flag. Shift and Ctrl together give 0x20000 | 0x100000
// = 0x120000.
quint64 flagsFor(Qt::KeyboardModifiers modifiers, quint32 nativeModifiers)
{
    quint64 flags = 0;
    if (modifiers & Qt::ShiftModifier)
        flags |= ModifierFlag::shift;
    if (modifiers & Qt::ControlModifier)
        flags |= ModifierFlag::command;
    if (modifiers & Qt::AltModifier)
        flags |= ModifierFlag::option;
    if (modifiers & Qt::MetaModifier)
        flags |= ModifierFlag::control;
    if (nativeModifiers & kNativeLockMask)
        flags |= ModifierFlag::capsLock;
    return flags;
}

bool ModifierKeyState::isHeld(quint16 keyCode) const
{
    // The range test has to come first: for code 40 the shift count would be -14, which is
    // undefined.
    return isModifierKey(keyCode) && (held_ & (1u << (keyCode - kFirstModifierKey)));
}

// Starts from the state Qt reports, records the key in held_, then corrects that key's own flag.
// Pressing the left Shift (56) arrives without Qt's Shift, sets bit 2 and adds the flag.
quint64 ModifierKeyState::flagsAfter(const QKeyEvent& event, quint16 keyCode)
{
    // Whatever is not a KeyPress counts as a release, so other event types must not be passed in.
    const bool press = event.type() == QEvent::KeyPress;
    quint64 flags = flagsFor(event.modifiers(), event.nativeModifiers());
    if (isModifierKey(keyCode)) {
        const quint16 bit = quint16(1u << (keyCode - kFirstModifierKey));
        // Updated before the tests below, which read held_. Setting a set bit again changes
        // nothing, so auto-repeated presses do no harm.
        held_ = press ? quint16(held_ | bit) : quint16(held_ & ~bit);
        const ModifierKey key = modifierKey(keyCode);
        // Releasing the left Shift while the right one (60) is down keeps the flag; it goes only
        // with the last key of the pair.
        if (press)
            flags |= key.flag;
        else if (!key.twin || !isHeld(*key.twin))
            flags &= ~key.flag;
    }
    // AltGr may not show as Alt at all.
    if (isHeld(58) || isHeld(61))
        flags |= ModifierFlag::option;
    return flags;
}

}  // namespace tavlo::NativeKeyMap
