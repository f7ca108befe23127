/*
 * Chooses the words for non-character keys from two fixed lists and pairs them with key codes,
 * next to the key-code sets used for tests. labels() builds a fresh map on each call, while the
 * lists and sets are function-local statics handed out by reference.
 */
#include "keyboard/KeycapLegends.h"

namespace tavlo::KeycapLegends {

const Words& englishWords()
{
    // Filled by position, so the order here must match the fields of Words.
    static const Words words{
        QStringLiteral("backspace"), QStringLiteral("tab"),  QStringLiteral("caps lock"), QStringLiteral("shift"),
        QStringLiteral("enter"),     QStringLiteral("ctrl"), QStringLiteral("alt"),       QStringLiteral("alt gr"),
        QStringLiteral("super"),     QStringLiteral("menu"),
    };
    return words;
}

const Words& spanishWords()
{
    static const Words words{
        QStringLiteral("retroceso"),  QStringLiteral("tab"),    QStringLiteral("bloq may\u00FAs"),
        QStringLiteral("may\u00FAs"), QStringLiteral("intro"),  QStringLiteral("control"),
        QStringLiteral("alt"),        QStringLiteral("alt gr"), QStringLiteral("super"),
        QStringLiteral("men\u00FA"),
    };
    return words;
}

KeyLabels labels(const QString& layoutId, bool hasAltGr)
{
    const Words& w = layoutId.endsWith(QLatin1String("_es")) ? spanishWords() : englishWords();
    // Pointers into the static lists, so no word is copied until its label is built. A word may
    // serve two codes: 56 and 60 both read "shift", and 61 reads like 58 unless hasAltGr is set.
    const std::pair<quint16, const QString*> entries[] = {
        {51, &w.backspace},      {48, &w.tab},   {57, &w.capsLock}, {56, &w.shift},
        {60, &w.shift},          {36, &w.enter}, {55, &w.ctrl},     {54, &w.ctrl},
        {59, &w.super},          {62, &w.super}, {58, &w.alt},      {kAltGrKeyCode, hasAltGr ? &w.altGr : &w.alt},
        {kMenuKeyCode, &w.menu},
    };
    KeyLabels result;
    result.reserve(std::size(entries));
    for (const auto& [keyCode, word] : entries)
        result.insert(keyCode, KeyLabel{*word, word->toUpper(), {}, {}});
    return result;
}

const QSet<quint16>& arrowKeyCodes()
{
    static const QSet<quint16> codes{123, 124, 125, 126};
    return codes;
}

const QSet<quint16>& modifierKeyCodes()
{
    static const QSet<quint16> codes{56, 60, 55, 54, 59, 62, 58, 61, 57, 63, kMenuKeyCode};
    return codes;
}

const QSet<quint16>& heldModifierKeyCodes()
{
    // Leaves out 57 and kMenuKeyCode, which modifierKeyCodes() has.
    static const QSet<quint16> codes{56, 60, 55, 54, 59, 62, 58, 61, 63};
    return codes;
}

}  // namespace tavlo::KeycapLegends
