/*
 * Masks user names, e-mail addresses and web addresses by running patterns one after another over
 * a copy of the text. redactValue applies the fixed patterns with maskOwnHome between them, and
 * both do their replacing through replaceAll. A plain substring test stands before each pattern,
 * so text without the marker never reaches the regular expression.
 */
#include "diagnostics/Redaction.h"

#include <QRegularExpression>

namespace tavlo::diagnostics {
namespace {

// thread_local: field values are redacted on every recording thread, and a
// pattern object is only reentrant.
QString replaceAll(QString text, const QString& pattern, const QString& replacement)
{
    // Each pattern is compiled once per thread and then reused.
    thread_local QHash<QString, QRegularExpression> compiled;
    auto it = compiled.find(pattern);
    if (it == compiled.end())
        it = compiled.insert(pattern, QRegularExpression(pattern));
    return text.replace(*it, replacement);
}

}  // namespace

QString maskOwnHome(const QString& text, const QString& homePath)
{
    QString home = homePath;
    while (home.size() > 1 && home.endsWith(QLatin1Char('/')))
        home.chop(1);
    const qsizetype slash = home.lastIndexOf(QLatin1Char('/'));
    // Covers an empty home (slash is -1) and "/" (slash is the last character), which have no name
    // to hide.
    if (slash < 0 || slash == home.size() - 1 || !text.contains(home))
        return text;
    const QString masked = home.left(slash + 1) + QStringLiteral("~user");
    // "/data/ann/" is trimmed to "/data/ann" and masked as "/data/~user"; the lookahead leaves
    // "/data/anna" alone. The home is escaped because a folder name may hold characters such as
    // "." or "+".
    return replaceAll(text, QRegularExpression::escape(home) + QStringLiteral("(?=/| |$)"), masked);
}

QString redactValue(const QString& value, const QString& homePath)
{
    QString out = value;
    if (out.contains(QLatin1String("/Users/")))
        out = replaceAll(out, QStringLiteral("/Users/[^/ ]+"), QStringLiteral("/Users/~user"));
    if (out.contains(QLatin1String("/home/")))
        out = replaceAll(out, QStringLiteral("/home/[^/ ]+"), QStringLiteral("/home/~user"));
    // Root's home only where a path begins ("/root/x", "file:///root/x"),
    // not a folder of that name deeper down ("/srv/root").
    if (out.contains(QLatin1String("/root")))
        out = replaceAll(out, QStringLiteral("(?<![\\w.~-])/root(?=/| |$)"), QStringLiteral("/~user"));
    out = maskOwnHome(out, homePath);
    if (out.contains(QLatin1Char('@')))
        out = replaceAll(out, QStringLiteral("[A-Za-z0-9._%+\\-]+@[A-Za-z0-9.\\-]+\\.[A-Za-z]{2,}"),
                         QStringLiteral("<email>"));
    if (out.contains(QLatin1String("://")))
        out = replaceAll(out, QStringLiteral("https?://[^\\s]+"), QStringLiteral("<url>"));
    return out;
}

}  // namespace tavlo::diagnostics
