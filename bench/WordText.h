// A text of common words, for the benchmarks that type through one.
#pragma once

#include <QString>
#include <QStringList>

namespace tavlo::bench {

// Words separated by single spaces, cut to exactly `length` characters.
inline QString wordText(qsizetype length)
{
    static const QStringList words = {
        QStringLiteral("the"),    QStringLiteral("quick"),  QStringLiteral("brown"),    QStringLiteral("fox"),
        QStringLiteral("jumps"),  QStringLiteral("over"),   QStringLiteral("lazy"),     QStringLiteral("keyboard"),
        QStringLiteral("typing"), QStringLiteral("rhythm"), QStringLiteral("practice"), QStringLiteral("a"),
    };
    QString text;
    text.reserve(length + 16);
    for (qsizetype i = 0; text.size() < length; ++i) {
        if (!text.isEmpty())
            text += u' ';
        text += words.at(i % words.size());
    }
    text.truncate(length);
    return text;
}

}  // namespace tavlo::bench
