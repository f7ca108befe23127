#pragma once

#include "model/Curriculum.h"
#include "model/Unicode.h"

#include <QSet>
#include <QString>
#include <QStringList>

namespace tavlo::test {

// "w0" … "w<n-1>": n distinct words.
inline QStringList numbered(int n)
{
    QStringList words;
    for (int i = 0; i < n; ++i)
        words.append(QStringLiteral("w%1").arg(i));
    return words;
}

inline QSet<QString> asSet(const QStringList& list)
{
    return QSet<QString>(list.begin(), list.end());
}

// The language's letters (the union of its letter groups) and the
// characters of `extra`.
inline QSet<QString> lettersOf(const QString& code, const QString& extra = {})
{
    QSet<QString> letters;
    for (const QStringList& group : Curriculum::letterGroups(code))
        letters.unite(asSet(group));
    for (const QString& c : text::graphemes(extra))
        letters.insert(c);
    return letters;
}

}  // namespace tavlo::test
