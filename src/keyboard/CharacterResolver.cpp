#include "keyboard/CharacterResolver.h"

#include "text/Unicode.h"

namespace tavlo {

namespace {

QString scalar(char32_t c)
{
    return QString::fromUcs4(&c, 1);
}

// Every table entry is a single scalar that NFC leaves alone, so an input
// needs normalizing only when it is not plain ASCII.
QString lookupKey(const QString& character)
{
    for (QChar c : character) {
        if (c.unicode() >= 0x80)
            return text::nfc(character);
    }
    return character;
}

}  // namespace

const QList<QSet<QString>>& CharacterResolver::equivalenceSets()
{
    static const QList<QSet<QString>> sets = {
        {scalar(0x2019), scalar(0x2018), scalar(0x02BC), scalar(0x0027)},
        {scalar(0x201C), scalar(0x201D), scalar(0x0022)},
        {scalar(0x2014), scalar(0x2013), scalar(0x002D)},
        {scalar(0x202F), scalar(0x00A0), scalar(0x0020)},
    };
    return sets;
}

const QHash<QString, QSet<QString>>& CharacterResolver::equivalenceMap()
{
    static const QHash<QString, QSet<QString>> map = [] {
        QHash<QString, QSet<QString>> m;
        for (const QSet<QString>& set : equivalenceSets()) {
            for (const QString& member : set)
                m.insert(member, set);
        }
        return m;
    }();
    return map;
}

const QSet<QString>* CharacterResolver::equivalenceSet(const QString& character)
{
    const auto& map = equivalenceMap();
    const auto it = map.constFind(lookupKey(character));
    return it == map.constEnd() ? nullptr : &it.value();
}

std::optional<QString> CharacterResolver::asciiEquivalent(const QString& character)
{
    static const QHash<QString, QString> table = {
        {scalar(0x2014), scalar(0x002D)}, {scalar(0x2013), scalar(0x002D)},
        {scalar(0x2018), scalar(0x0027)}, {scalar(0x2019), scalar(0x0027)},
        {scalar(0x201C), scalar(0x0022)}, {scalar(0x201D), scalar(0x0022)},
        {scalar(0x202F), scalar(0x0020)}, {scalar(0x00A0), scalar(0x0020)},
    };
    const auto it = table.constFind(lookupKey(character));
    if (it == table.constEnd())
        return std::nullopt;
    return it.value();
}

}  // namespace tavlo
