#include "keyboard/KeycapLegends.h"

namespace tavlo::KeycapLegends {

const Words& englishWords()
{
    static const Words words{
        QStringLiteral("delete"), QStringLiteral("tab"),     QStringLiteral("caps lock"),
        QStringLiteral("shift"),  QStringLiteral("return"),  QStringLiteral("fn"),
        QStringLiteral("control"), QStringLiteral("option"), QStringLiteral("command"),
    };
    return words;
}

const Words& spanishWords()
{
    static const Words words{
        QStringLiteral("supr"),  QStringLiteral("tab"),         QStringLiteral("bloq may\u00FAs"),
        QStringLiteral("may\u00FAs"), QStringLiteral("intro"),  QStringLiteral("fn"),
        QStringLiteral("control"), QStringLiteral("opci\u00F3n"), QStringLiteral("comando"),
    };
    return words;
}

KeyLabels labels(const QString& layoutId)
{
    const Words& w = layoutId.endsWith(QLatin1String("_es")) ? spanishWords() : englishWords();
    const std::pair<quint16, const QString*> entries[] = {
        {51, &w.deleteKey}, {48, &w.tab},     {57, &w.capsLock}, {56, &w.shift},
        {60, &w.shift},   {36, &w.returnKey}, {63, &w.fn},     {59, &w.control},
        {58, &w.option},  {61, &w.option},  {55, &w.command},  {54, &w.command},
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

const QSet<quint16>& symbolModifierKeyCodes()
{
    static const QSet<quint16> codes{59, 58, 61, 55, 54};
    return codes;
}

const QSet<quint16>& modifierKeyCodes()
{
    static const QSet<quint16> codes{56, 60, 59, 58, 61, 55, 54, 57, 63};
    return codes;
}

const QSet<quint16>& heldModifierKeyCodes()
{
    static const QSet<quint16> codes{56, 60, 59, 58, 61, 55, 54, 63};
    return codes;
}

}  // namespace tavlo::KeycapLegends
