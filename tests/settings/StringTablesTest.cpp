// Checks the interface-language tables against the code: every key the code
// looks up has a translation in every table, every table key is used, a key
// has one English default, and translations keep their default's
// placeholders. Keys are found as literal pairs at the call sites
// (localizedText("key", "Default"), the other localized… lookups, and
// LocalizedKey{"key", "Default"}).
#include "support/SourceFiles.h"
#include "support/SourcePaths.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

// Each code doubles as the base name of a JSON file under resources/strings. The test opens only
// the tables named here, so a new language goes unchecked until its code is added.
const QStringList kTableNames = {QStringLiteral("de"), QStringLiteral("es"), QStringLiteral("ru"),
                                 QStringLiteral("uk")};

// One lookup found in the sources. The test keeps the first Use of each key, so its place and
// default are what later uses and the tables are compared with.
struct Use {
    QString key;
    QString defaultValue;
    QString where;  // file:line
};

// Removes // and /* */ comments, keeping string and character literals and
// line breaks (so line numbers stay right).
QString stripComments(const QString& source)
{
    QString out;
    out.reserve(source.size());
    for (qsizetype i = 0; i < source.size(); ++i) {
        const QChar c = source[i];
        const QChar next = i + 1 < source.size() ? source[i + 1] : QChar();
        if (c == u'"' || c == u'\'') {
            out += c;
            for (++i; i < source.size(); ++i) {
                out += source[i];
                // A backslash takes the next character with it, so the escaped quote in "a\"b"
                // does not end the literal. A line break does end it, which keeps a stray quote
                // from swallowing the following lines.
                if (source[i] == u'\\' && i + 1 < source.size())
                    out += source[++i];
                else if (source[i] == c || source[i] == u'\n')
                    break;
            }
        } else if (c == u'/' && next == u'/') {
            // This loop stops on the line break and the outer ++i then steps over it, so the break
            // is added back by hand. At the end of the input there is none to add.
            while (i < source.size() && source[i] != u'\n')
                ++i;
            if (i < source.size())
                out += u'\n';
        } else if (c == u'/' && next == u'*') {
            for (i += 2; i < source.size() && !(source[i] == u'*' && i + 1 < source.size() && source[i + 1] == u'/');
                 ++i) {
                if (source[i] == u'\n')
                    out += u'\n';
            }
            // The loop ends on the closing star. This step moves to the slash, and the outer ++i
            // moves past it.
            ++i;
        } else {
            out += c;
        }
    }
    return out;
}

// A cursor over source text that reads one call's arguments. A successful read leaves the cursor
// behind what was read, so calls chain in source order: key, comma, default. A failed take() or
// takeWord() skips white space only, and a failed literalArgument() puts the cursor back where it
// began.
class Parser {
public:
    Parser(const QString& text, qsizetype pos) : s_(text), i_(pos) {}

    void skipSpace()
    {
        while (i_ < s_.size() && s_[i_].isSpace())
            ++i_;
    }
    bool take(QChar c)
    {
        skipSpace();
        if (i_ < s_.size() && s_[i_] == c) {
            ++i_;
            return true;
        }
        return false;
    }
    bool takeWord(const QString& word)
    {
        skipSpace();
        if (s_.mid(i_, word.size()) == word) {
            i_ += word.size();
            return true;
        }
        return false;
    }

    // A string argument written as one or more adjacent literals, bare or
    // inside QStringLiteral(…) / QLatin1String(…) / QString::fromUtf8(…).
    std::optional<QString> literalArgument()
    {
        // Kept so that a failure after the wrapper's name or its parenthesis was consumed can
        // still be undone completely.
        const qsizetype start = i_;
        bool wrapped = false;
        for (const char* wrapper : {"QStringLiteral", "QLatin1String", "QString::fromUtf8", "QLatin1StringView"}) {
            if (takeWord(QString::fromLatin1(wrapper))) {
                if (!take(u'(')) {
                    i_ = start;
                    return std::nullopt;
                }
                wrapped = true;
                break;
            }
        }
        std::optional<QString> value;
        // Joins adjacent literals as the compiler does: "Split " "default" becomes "Split
        // default". An empty literal still sets the value, so "" counts as a literal argument,
        // while nullopt means that there was none.
        while (auto part = literal())
            value = value.value_or(QString()) + *part;
        // A wrapper must hold nothing but literals: in QStringLiteral("a") the closing parenthesis
        // has to follow directly. With a variable as the argument no part is read, and the cursor
        // goes back to the start.
        if (!value || (wrapped && !take(u')'))) {
            i_ = start;
            return std::nullopt;
        }
        return value;
    }

private:
    std::optional<QString> literal()
    {
        skipSpace();
        qsizetype j = i_;
        // The prefix u8 is tested before u, since u alone would leave the 8 in front of the quote.
        // An identifier that begins with u fails the quote test below, and because only j has
        // moved, i_ still stands at its first letter.
        if (s_.mid(j, 2) == QLatin1String("u8"))
            j += 2;
        else if (j < s_.size() && s_[j] == u'u')
            j += 1;
        if (j >= s_.size() || s_[j] != u'"')
            return std::nullopt;
        QString value;
        for (++j; j < s_.size() && s_[j] != u'"'; ++j) {
            if (s_[j] != u'\\') {
                value += s_[j];
                continue;
            }
            const QChar e = ++j < s_.size() ? s_[j] : QChar();
            switch (e.unicode()) {
            case 'n':
                value += u'\n';
                break;
            case 't':
                value += u'\t';
                break;
            default:
                value += e;
                break;
            }
        }
        // The loop leaves j on the closing quote, so the cursor goes one further, ready for an
        // adjacent literal.
        i_ = j + 1;
        return value;
    }

    // Held by reference, so the text must outlive the parser. In scanSources() both live in the
    // same loop over one file.
    const QString& s_;
    qsizetype i_;
};

// The outcome of a scan: a matched call with a literal key adds to exactly one of the two lists,
// and a match without a literal key adds to neither.
struct Scan {
    QList<Use> uses;
    QStringList problems;  // a literal key without a literal default
};

Scan scanSources(const QString& root)
{
    // The match runs up to and including the opening bracket, so its end is where the first
    // argument starts. The word boundary keeps names that merely contain "localized", such as
    // relocalized(, from matching.
    static const QRegularExpression call(QStringLiteral(R"(\b(localized\w*)\s*\(|\bLocalizedKey\s*\{)"));
    Scan scan;
    tavlo::test::forEachSourceFile(root, [&](const QString& path, const QByteArray& bytes) {
        const QString source = stripComments(QString::fromUtf8(bytes));
        for (auto match = call.globalMatch(source); match.hasNext();) {
            const auto m = match.next();
            Parser parser(source, m.capturedEnd());
            const QString where = QDir(root).relativeFilePath(path) + QLatin1Char(':')
                                  + QString::number(source.left(m.capturedStart()).count(u'\n') + 1);
            const std::optional<QString> key = parser.literalArgument();
            if (!key)
                continue;  // a forwarder or a declaration, not a use
            std::optional<QString> defaultValue;
            // Without a comma the default stays unset, so a call with only a key is reported just
            // like one whose default is a variable.
            if (parser.take(u','))
                defaultValue = parser.literalArgument();
            if (!defaultValue) {
                scan.problems << QStringLiteral("%1: key \"%2\" without a literal English default").arg(where, *key);
                continue;
            }
            scan.uses.append({*key, *defaultValue, where});
        }
    });
    return scan;
}

// The placeholders in argument order, each as its conversion ("@", "lld"):
// a positional one ("%2$@") stands at its number, the others count up in
// the order they appear, as the formatter fills them.
QStringList placeholders(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral(R"(%(?:(\d+)\$)?(@|lld|ld|lu|llu|d|i|u|\.\d+f|f|s))"));
    // The map sorts by argument number, so the result does not depend on the order in the text:
    // "IN %2$@: %1$lld" stores 2 as "@" and 1 as "lld" and yields lld, @. An argument used twice
    // takes one entry, with the later conversion.
    QMap<int, QString> byArgument;
    int next = 1;
    for (auto it = pattern.globalMatch(text); it.hasNext();) {
        const auto match = it.next();
        // Only a placeholder without a number advances the counter; a positional one leaves it
        // alone.
        const int argument = match.captured(1).isEmpty() ? next++ : match.captured(1).toInt();
        byArgument.insert(argument, match.captured(2));
    }
    return byArgument.values();
}

QString listed(const QStringList& items)
{
    return items.isEmpty() ? QStringLiteral("(none)") : items.join(u' ');
}

// Writes the text as a JSON string, quotes and escapes included. The text is wrapped in an object,
// so hi gives {"x":"hi"}; dropping the first five characters and the last one leaves "hi".
QString quoted(const QString& text)
{
    return QString::fromUtf8(QJsonDocument(QJsonObject{{QStringLiteral("x"), text}}).toJson(QJsonDocument::Compact))
        .mid(5)
        .chopped(1);
}

}  // namespace

// Every finding goes into one list that is checked at the very end, so a single run reports all
// tables and keys instead of stopping at the first mistake.
TEST(StringTables, EveryKeyTranslatedUsedAndConsistent)
{
    const QString sourceRoot = tavlo::test::sourcePath(QStringLiteral("src"));
    const QString tableRoot = tavlo::test::sourcePath(QStringLiteral("resources/strings"));
    const Scan scan = scanSources(sourceRoot);
    // Stops here when the scan found nothing, because every key in every table would then be
    // reported as unused.
    ASSERT_FALSE(scan.uses.isEmpty()) << "no localized texts found under " << sourceRoot.toStdString();
    QStringList problems = scan.problems;

    // One English default per key.
    QMap<QString, Use> defaults;
    // The first use of a key sets its default, and each later use is compared with that one. If
    // three uses have defaults A, B and C, two problems are reported, both against A.
    for (const Use& use : scan.uses) {
        auto it = defaults.constFind(use.key);
        if (it == defaults.constEnd())
            defaults.insert(use.key, use);
        else if (it->defaultValue != use.defaultValue)
            problems << QStringLiteral("\"%1\" has two English defaults: %2 (%3) and %4 (%5)")
                            .arg(use.key, quoted(it->defaultValue), it->where, quoted(use.defaultValue), use.where);
    }

    for (const QString& code : kTableNames) {
        const QString path = tableRoot + QLatin1Char('/') + code + QStringLiteral(".json");
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            problems << QStringLiteral("%1 is missing").arg(path);
            continue;
        }
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
        if (error.error != QJsonParseError::NoError || !document.isObject()) {
            problems << QStringLiteral("%1.json is not a JSON object: %2").arg(code, error.errorString());
            continue;
        }
        const QJsonObject table = document.object();

        // Missing keys are collected as ready JSON members with the English default as the value,
        // so the message can be pasted into the table and translated there.
        QStringList missing;
        for (const Use& use : std::as_const(defaults)) {
            if (!table.contains(use.key))
                missing << QStringLiteral("  \"%1\": %2,").arg(use.key, quoted(use.defaultValue));
        }
        // The joined list is filled in last. Its defaults may hold marks such as %1$@, which a
        // further arg() call would take for its own.
        if (!missing.isEmpty())
            problems << QStringLiteral("%1.json lacks %2 key(s) (English defaults shown):\n%3")
                            .arg(code)
                            .arg(missing.size())
                            .arg(missing.join(u'\n'));

        // The opposite direction: walks the table to find entries that no code looks up. An entry
        // that is not a string, or is unused, skips the placeholder check, which needs both a text
        // and a default.
        for (auto it = table.begin(); it != table.end(); ++it) {
            if (!it.value().isString()) {
                problems << QStringLiteral("%1.json: \"%2\" is not a string").arg(code, it.key());
                continue;
            }
            const auto use = defaults.constFind(it.key());
            if (use == defaults.constEnd()) {
                problems << QStringLiteral("%1.json: \"%2\" is used by no code").arg(code, it.key());
                continue;
            }
            if (placeholders(it.value().toString()) != placeholders(use->defaultValue))
                problems << QStringLiteral("%1.json: \"%2\" has placeholders %3, its default %4")
                                .arg(code, it.key(), listed(placeholders(it.value().toString())),
                                     listed(placeholders(use->defaultValue)));
        }
    }
    EXPECT_TRUE(problems.isEmpty()) << problems.join(u'\n').toStdString();
}

// The checker itself: it must see through wrappers, comments and split
// literals, and skip forwarders.
TEST(StringTables, ScannerFindsLiteralPairsOnly)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile file(dir.filePath(QStringLiteral("a.cpp")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"(
QString f(const QString& key, const QString& d) { return localizedText(key, d); }
// localizedText("comment.key", "Not used")
auto a = localizedText("plain.key", "Plain");
auto b = localized(QStringLiteral("wrapped.key"),
                   QStringLiteral("Split "
                                  "default"));
auto c = LocalizedKey{"table.key", "Top %@ \"quoted\""};
auto d = localizedFormat("format.key", "%1$@ of %2$lld", x, y); /* localizedText("x", "y") */
auto e = localizedText("no.default", someVariable);
)");
    // Closing writes out the buffered text, which has to be on disk before scanSources() reads the
    // file.
    file.close();
    const Scan scan = scanSources(dir.path());
    QStringList found;
    for (const Use& use : scan.uses)
        found << use.key + QLatin1Char('=') + use.defaultValue;
    // Sorted so that the comparison does not depend on the order of the calls in the sample.
    found.sort();
    EXPECT_EQ(found, (QStringList{QStringLiteral("format.key=%1$@ of %2$lld"), QStringLiteral("plain.key=Plain"),
                                  QStringLiteral("table.key=Top %@ \"quoted\""),
                                  QStringLiteral("wrapped.key=Split default")}));
    // Exactly one: neither the forwarder nor the commented-out calls may count as a problem. It is
    // an ASSERT because first() below needs an element.
    ASSERT_EQ(scan.problems.size(), 1);
    EXPECT_TRUE(scan.problems.first().contains(QStringLiteral("no.default")));
    // Placeholders compare in argument order: a reordered translation
    // matches only through positional forms.
    EXPECT_EQ(placeholders(QStringLiteral("%.1f %% %d")), (QStringList{QStringLiteral(".1f"), QStringLiteral("d")}));
    // Both sides give lld, @: the numbers put the translation's placeholders back in argument
    // order.
    EXPECT_EQ(placeholders(QStringLiteral("IN %2$@: %1$lld")), placeholders(QStringLiteral("%lld IN %@")));
    // Without numbers the left side gives @, lld, which would hand each argument to the wrong
    // conversion.
    EXPECT_NE(placeholders(QStringLiteral("IN %@: %lld")), placeholders(QStringLiteral("%lld IN %@")));
}
