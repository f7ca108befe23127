/*
 * Gives menu titles distinct access keys, marked with "&" as Qt menus expect, and reads such
 * marked texts back into a plain title or a key.
 */
#include "app/MenuAccessKeys.h"

#include <QSet>

namespace tavlo::MenuAccessKeys {
namespace {

QString folded(QChar c)
{
    return QString(c).toCaseFolded();
}

bool canBeKey(QChar c)
{
    return c.isLetterOrNumber();
}

// The positions a title offers, best first: the first letter of each word,
// then every other letter or digit.
QList<qsizetype> candidates(const QString& title)
{
    QList<qsizetype> initials;
    QList<qsizetype> others;
    bool wordStart = true;
    for (qsizetype i = 0; i < title.size(); ++i) {
        const QChar c = title.at(i);
        if (canBeKey(c))
            (wordStart ? initials : others) << i;
        // An apostrophe doesn't end a word, so the t of "Don't" is no initial.
        wordStart = !c.isLetterOrNumber() && c != u'\'';
    }
    return initials + others;
}

// A literal "&" is doubled: "R&D" at 0 gives "&R&&D". With -1 nothing is marked, but doubling
// still happens.
QString withKeyAt(const QString& title, qsizetype at)
{
    QString out;
    out.reserve(title.size() + 2);
    for (qsizetype i = 0; i < title.size(); ++i) {
        if (i == at)
            out += u'&';
        out += title.at(i);
        if (title.at(i) == u'&')
            out += u'&';
    }
    return out;
}

}  // namespace

// Earlier titles choose first: "Copy", "Cut" become "&Copy", "C&ut". A title whose candidates are
// all held gets no key.
QStringList assign(const QStringList& titles)
{
    QSet<QString> held;
    QStringList out;
    out.reserve(titles.size());
    for (const QString& title : titles) {
        qsizetype chosen = -1;
        for (const qsizetype at : candidates(title)) {
            if (!held.contains(folded(title.at(at)))) {
                chosen = at;
                break;
            }
        }
        if (chosen >= 0)
            held.insert(folded(title.at(chosen)));
        out << withKeyAt(title, chosen);
    }
    return out;
}

QString plainTitle(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // "&R&&D" gives "R&D"; a lone "&" at the end is kept.
        if (text.at(i) == u'&' && i + 1 < text.size()) {
            ++i;
            out += text.at(i);
            continue;
        }
        out += text.at(i);
    }
    return out;
}

QString accessKey(const QString& text)
{
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text.at(i) != u'&')
            continue;
        if (text.at(i + 1) != u'&')
            return folded(text.at(i + 1));
        // Skips the pair's second half, so "&&a&b" yields "b", not "a".
        ++i;
    }
    return {};
}

}  // namespace tavlo::MenuAccessKeys
