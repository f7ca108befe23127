// The names the docs and the folders' READMEs give in backticks, held to the
// tree: every one that looks like code (a type, a member, a call, a constant,
// a source path, a make target) is found in the code, so the map names only
// what exists. Names of other programs, keys and texts of files, and paths
// the app writes are not code; the docs write them in quotes or plain words.
#include "support/SourcePaths.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

namespace {
namespace docnames {

// Where a name is looked for: the code and what builds, runs and tests it.
const QStringList kCodeFolders{QStringLiteral("src"),  QStringLiteral("tests"), QStringLiteral("bench"),
                               QStringLiteral("fuzz"), QStringLiteral("tools"), QStringLiteral("scripts"),
                               QStringLiteral("cmake")};
const QStringList kCodeFiles{QStringLiteral("Makefile"), QStringLiteral("CMakeLists.txt")};
// Where a path may also lead: the docs and the bundled data.
const QStringList kOtherFolders{QStringLiteral("docs"), QStringLiteral("resources")};
// This file's literals name missing things on purpose: they prove nothing.
const QString kThisFile = QStringLiteral("tests/layers/DocsNamesTest.cpp");

// The extensions of files the code is made of, and of other files: a name
// ending in one of them is a file name, not a member.
const QSet<QString> kSourceExtensions{QStringLiteral("h"),   QStringLiteral("cpp"),  QStringLiteral("cmake"),
                                      QStringLiteral("py"),  QStringLiteral("sh"),   QStringLiteral("in"),
                                      QStringLiteral("qrc"), QStringLiteral("supp"), QStringLiteral("mjs")};
const QSet<QString> kDataExtensions{
    QStringLiteral("json"),  QStringLiteral("jsonl"), QStringLiteral("svg"),   QStringLiteral("tvl"),
    QStringLiteral("txt"),   QStringLiteral("md"),    QStringLiteral("png"),   QStringLiteral("caf"),
    QStringLiteral("wav"),   QStringLiteral("ttf"),   QStringLiteral("otf"),   QStringLiteral("woff"),
    QStringLiteral("woff2"), QStringLiteral("db"),    QStringLiteral("log"),   QStringLiteral("xml"),
    QStringLiteral("xhtml"), QStringLiteral("html"),  QStringLiteral("epub"),  QStringLiteral("rtf"),
    QStringLiteral("csv"),   QStringLiteral("conf"),  QStringLiteral("state"), QStringLiteral("desktop")};
const QSet<QString> kBuildFiles{QStringLiteral("Makefile"), QStringLiteral("CMakeLists.txt")};

const char* const kHowToMend =
    "Each line is a document, the line of the name, the name and why it is not found.\n"
    "Mend the document: write the name the code uses now, or drop what is gone. A name that is "
    "not the code's (another program's, a key or text in a file, a file the app writes) goes in "
    "quotes or plain words.";

struct Span {
    int line = 0;  // where it opens, from 1
    QString text;  // a wrapped span with one space where its line broke
};

// The lines of a Markdown text with its code blocks blanked: fenced ones,
// and indented ones (four columns past the prose before them, after a blank
// line), which show examples rather than name things.
QStringList proseLines(const QString& markdown)
{
    QStringList lines = markdown.split(QLatin1Char('\n'));
    bool fenced = false;
    bool afterBlank = true;
    int proseIndent = 0;
    int blockIndent = -1;  // the indented block's columns while in one
    const auto indentOf = [](const QString& line) {
        int n = 0;
        while (n < line.size() && line[n] == QLatin1Char(' '))
            ++n;
        return n;
    };
    for (QString& line : lines) {
        const bool blank = line.trimmed().isEmpty();
        if (line.trimmed().startsWith(QLatin1String("```"))) {
            fenced = !fenced;
            line.clear();
            continue;
        }
        if (fenced) {
            line.clear();
            continue;
        }
        if (blockIndent >= 0 && (blank || indentOf(line) >= blockIndent)) {
            line.clear();
            continue;
        }
        blockIndent = -1;
        if (!blank && afterBlank && indentOf(line) >= proseIndent + 4) {
            blockIndent = proseIndent + 4;
            line.clear();
            continue;
        }
        if (!blank)
            proseIndent = indentOf(line);
        afterBlank = blank;
    }
    return lines;
}

// The inline code spans of a Markdown text. A span ends at the next run of
// as many backticks and never crosses a blank line; "\`" outside one is a
// plain backtick.
QList<Span> codeSpans(const QString& markdown)
{
    const QStringList lines = proseLines(markdown);
    QList<Span> spans;
    qsizetype first = 0;
    while (first < lines.size()) {
        if (lines[first].trimmed().isEmpty()) {
            ++first;
            continue;
        }
        qsizetype end = first;
        while (end < lines.size() && !lines[end].trimmed().isEmpty())
            ++end;
        const QString text = lines.mid(first, end - first).join(QLatin1Char('\n'));
        const auto runEnd = [&](qsizetype at) {
            while (at < text.size() && text[at] == QLatin1Char('`'))
                ++at;
            return at;
        };
        qsizetype i = 0;
        while (i < text.size()) {
            if (text[i] == QLatin1Char('\\')) {
                i += 2;
                continue;
            }
            if (text[i] != QLatin1Char('`')) {
                ++i;
                continue;
            }
            const qsizetype open = runEnd(i);
            const qsizetype ticks = open - i;
            qsizetype close = open;
            while (close < text.size()) {
                if (text[close] == QLatin1Char('`') && runEnd(close) - close == ticks)
                    break;
                close = text[close] == QLatin1Char('`') ? runEnd(close) : close + 1;
            }
            if (close >= text.size()) {  // unclosed: plain backticks
                i = open;
                continue;
            }
            const int line = int(first) + 1 + int(text.left(i).count(QLatin1Char('\n')));
            spans.append({line, text.mid(open, close - open).simplified()});
            i = close + ticks;
        }
        first = end;
    }
    return spans;
}

// A name a span gives, when it looks like code.
struct Name {
    enum Kind { Identifier, Path, FileName, MakeTarget };
    Kind kind;
    QString text;  // "Jobs::start", "platform/Jobs.h", "test"
};

QString kindText(Name::Kind kind)
{
    switch (kind) {
    case Name::Identifier:
        return QStringLiteral("code");
    case Name::Path:
        return QStringLiteral("path");
    case Name::FileName:
        return QStringLiteral("file");
    case Name::MakeTarget:
        return QStringLiteral("make");
    }
    return {};
}

// "a/{b,c}.h" as "a/b.h" and "a/c.h"; one group at most.
QStringList expandBraces(const QString& text)
{
    static const QRegularExpression group(QStringLiteral(R"(\{([^{}\s]*,[^{}\s]*)\})"));
    const auto match = group.match(text);
    if (!match.hasMatch())
        return {text};
    QStringList out;
    for (const QString& choice : match.captured(1).split(QLatin1Char(',')))
        out << text.left(match.capturedStart()) + choice + text.mid(match.capturedEnd());
    return out;
}

// A path is code when it starts at a folder of the tree ("src/…",
// "platform/Jobs.h", "views/KeyCapView"); one with a placeholder, one of
// the home or the system, or one under a folder the app writes is not.
QList<Name> pathNames(const QString& head, const QSet<QString>& folders)
{
    QList<Name> names;
    for (QString path : expandBraces(head)) {
        static const QRegularExpression placeholder(QStringLiteral(R"([<>{}*…$:~\[\]|]|\.\.)"));
        if (path.startsWith(QLatin1String("./")))
            path = path.mid(2);
        if (path.startsWith(QLatin1Char('/')) || placeholder.match(path).hasMatch())
            return {};
        if (!folders.contains(path.section(QLatin1Char('/'), 0, 0)))
            return {};
        names.append({Name::Path, path});
    }
    return names;
}

// The span with its argument lists, initialisers and template arguments
// left out; empty when a bracket is left open.
QString withoutBrackets(const QString& text)
{
    QString out;
    QList<QChar> closers;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        const bool afterName = i > 0 && (text[i - 1].isLetterOrNumber() || text[i - 1] == QLatin1Char('_'));
        if (c == QLatin1Char('(') || c == QLatin1Char('{') || c == QLatin1Char('[')
            || (c == QLatin1Char('<') && afterName)) {
            closers.append(c == QLatin1Char('(')   ? QLatin1Char(')')
                           : c == QLatin1Char('{') ? QLatin1Char('}')
                           : c == QLatin1Char('[') ? QLatin1Char(']')
                                                   : QLatin1Char('>'));
            continue;
        }
        if (!closers.isEmpty()) {
            if (c == closers.last())
                closers.removeLast();
            continue;
        }
        out.append(c);
    }
    return closers.isEmpty() ? out : QString();
}

// The rules of "looks like code". A span is not code when it is quoted (a
// key, a text), an option, a command line or prose (a space outside its
// brackets), a pattern or placeholder (`*`, `…`, `<id>`), a single word
// without a capital or an underscore ("reads", "settings", "libxkbcommon0":
// prose, packages, values), a data file's name ("defaults.json"), or a path
// outside the tree's folders. It is code when it is a name of C++ or of the
// build ("TAVLO_HOME", "kMaxOwed", "bench_startup", "Suite.Case"), a
// qualified or called name ("Jobs::start", "start()", "jobs_.start(slot)"),
// a source file's name, a path in the tree or a make target.
QList<Name> codeNamesIn(QString span, const QSet<QString>& folders)
{
    static const QRegularExpression wrappedQualifier(QStringLiteral(R"(\s*(::|->)\s*)"));
    span.replace(wrappedQualifier, QStringLiteral("\\1"));
    if (span.isEmpty() || span.startsWith(QLatin1Char('"')) || span.startsWith(QLatin1Char('\''))
        || span.startsWith(QLatin1Char('-')))
        return {};
    static const QRegularExpression make(QStringLiteral(R"(^make ([a-z][\w-]*)(\s|$))"));
    if (const auto m = make.match(span); m.hasMatch())
        return {{Name::MakeTarget, m.captured(1)}};
    // Our own environment variables, set for a run; another program's are
    // not our names.
    static const QRegularExpression variable(QStringLiteral(R"(^(TAVLO_\w+)=\S*$)"));
    if (const auto m = variable.match(span); m.hasMatch())
        return {{Name::Identifier, m.captured(1)}};
    const QString head = span.section(QLatin1Char(' '), 0, 0);
    if (head.contains(QLatin1Char('/')) && !head.contains(QLatin1Char('(')))
        return pathNames(head, folders);
    if (const QStringList each = expandBraces(span); each.size() > 1 && !span.contains(QLatin1Char('('))) {
        // "X.{h,cpp}": every one a source file's name.
        QList<Name> files;
        for (const QString& one : each) {
            const QList<Name> names = codeNamesIn(one, folders);
            if (names.size() != 1 || names.first().kind != Name::FileName)
                return {};
            files << names;
        }
        return files;
    }

    static const QRegularExpression literal(QStringLiteral(R"("(?:[^"\\]|\\.)*")"));
    QString code = span;
    code.replace(literal, QStringLiteral("\"\""));
    const bool called = code.contains(QLatin1Char('('));
    code = withoutBrackets(code).trimmed();
    if (code.startsWith(QLatin1String("const ")))
        code = code.mid(6);
    while (code.endsWith(QLatin1Char('&')))
        code.chop(1);
    static const QRegularExpression chain(QStringLiteral(R"(^~?[A-Za-z_]\w*(?:(?:::|\.|->)~?[A-Za-z_]\w*)*$)"));
    if (!chain.match(code).hasMatch())
        return {};
    if (kBuildFiles.contains(code))
        return {{Name::FileName, code}};
    const QString extension = code.section(QLatin1Char('.'), -1);
    if (code.contains(QLatin1Char('.')) && !called && kSourceExtensions.contains(extension))
        return {{Name::FileName, code}};
    if (code.contains(QLatin1Char('.')) && !called && kDataExtensions.contains(extension))
        return {};
    static const QRegularExpression word(QStringLiteral("^[a-z0-9]+$"));
    if (!called && word.match(code).hasMatch())
        return {};
    return {{Name::Identifier, code}};
}

// Blanks the comments of a C++ text in place, keeping its lines. String and
// character literals stay (the names of tests, variables and keys live in
// them) unless `literalsToo`.
void blankComments(QByteArray& bytes, bool literalsToo = false)
{
    char* text = bytes.data();
    const qsizetype n = bytes.size();
    const auto isWordChar = [&](qsizetype at) {
        return at >= 0 && at < n && (std::isalnum(static_cast<unsigned char>(text[at])) || text[at] == '_');
    };
    const auto blank = [&](qsizetype from, qsizetype to) {
        for (qsizetype at = from; at < to; ++at) {
            if (text[at] != '\n')
                text[at] = ' ';
        }
    };
    qsizetype i = 0;
    while (i < n) {
        const char c = text[i];
        if (c == '/' && i + 1 < n && text[i + 1] == '/') {
            const qsizetype end = bytes.indexOf('\n', i);
            blank(i, end < 0 ? n : end);
            i = end < 0 ? n : end;
            continue;
        }
        if (c == '/' && i + 1 < n && text[i + 1] == '*') {
            const qsizetype end = bytes.indexOf("*/", i + 2);
            const qsizetype stop = end < 0 ? n : end + 2;
            blank(i, stop);
            i = stop;
            continue;
        }
        if (c == 'R' && i + 1 < n && text[i + 1] == '"') {
            // A raw string, with or without an encoding prefix.
            qsizetype prefix = i;
            while (isWordChar(prefix - 1))
                --prefix;
            const QByteArrayView before(text + prefix, i - prefix);
            if (before.isEmpty() || before == "u8" || before == "u" || before == "U" || before == "L") {
                const qsizetype open = bytes.indexOf('(', i + 2);
                if (open >= 0) {
                    const QByteArray closing = ')' + bytes.mid(i + 2, open - i - 2) + '"';
                    const qsizetype end = bytes.indexOf(closing, open);
                    const qsizetype stop = end < 0 ? n : end + closing.size();
                    if (literalsToo)
                        blank(i, stop);
                    i = stop;
                    continue;
                }
            }
        }
        // A quote after a digit separates digits (1'000); otherwise it opens
        // a literal that ends at its match or at the line's end.
        if (c == '"' || (c == '\'' && !isWordChar(i - 1))) {
            qsizetype j = i + 1;
            while (j < n && text[j] != c && text[j] != '\n')
                j += text[j] == '\\' ? 2 : 1;
            const qsizetype stop = std::min(j + 1, n);
            if (literalsToo)
                blank(i, stop);
            i = stop;
            continue;
        }
        ++i;
    }
}

// The names of a tree, as the check looks them up.
class SourceTree {
public:
    explicit SourceTree(const QString& root)
    {
        const QDir rootDir(root);
        for (const QString& folder : kCodeFolders + kOtherFolders) {
            folders_.insert(folder);
            if (rootDir.exists(folder))
                addPath(folder);
            QDirIterator it(rootDir.filePath(folder), QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot,
                            QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString path = it.next();
                const QString relative = rootDir.relativeFilePath(path);
                addPath(relative);
                if (it.fileInfo().isDir()) {
                    // Every folder of src/ starts a path; of the others, those
                    // just inside them.
                    if (relative.startsWith(QLatin1String("src/")) || relative.count(QLatin1Char('/')) == 1)
                        folders_.insert(it.fileName());
                } else if (kCodeFolders.contains(folder)) {
                    readCode(relative, path);
                }
            }
        }
        for (const QString& file : rootDir.entryList(QDir::Files)) {
            addPath(file);
            if (kCodeFiles.contains(file))
                readCode(file, rootDir.filePath(file));
        }
        QFile makefile(rootDir.filePath(QStringLiteral("Makefile")));
        if (makefile.open(QIODevice::ReadOnly)) {
            static const QRegularExpression rule(QStringLiteral(R"(^([a-z][\w-]*)\s*:(?!=))"),
                                                 QRegularExpression::MultilineOption);
            for (auto it = rule.globalMatch(QString::fromUtf8(makefile.readAll())); it.hasNext();)
                makeTargets_.insert(it.next().captured(1));
        }
    }

    const QSet<QString>& folders() const { return folders_; }
    qsizetype codeFiles() const { return fileCount_; }

    // Why `name` is not found; empty when it is.
    QString whyMissing(const Name& name) const
    {
        switch (name.kind) {
        case Name::MakeTarget:
            return makeTargets_.contains(name.text) ? QString() : QStringLiteral("the Makefile has no such target");
        case Name::FileName:
            // A header the build writes is found by its template ("X.h.in").
            return fileNames_.contains(name.text) || fileNames_.contains(name.text + QStringLiteral(".in"))
                       ? QString()
                       : QStringLiteral("no file of the tree has this name");
        case Name::Path: {
            QString path = name.text;
            while (path.endsWith(QLatin1Char('/')))
                path.chop(1);
            // A class may be named by its path without the extension.
            for (const QString& candidate : {path, path + QStringLiteral(".h"), path + QStringLiteral(".cpp")}) {
                if (pathTails_.contains(candidate))
                    return {};
            }
            return QStringLiteral("no file or folder of the tree has this path");
        }
        case Name::Identifier:
            return whyIdentifierMissing(name.text);
        }
        return {};
    }

private:
    void addPath(const QString& relative)
    {
        // Every tail of the path: "src/platform/Jobs.h", "platform/Jobs.h", "Jobs.h".
        qsizetype at = 0;
        while (true) {
            pathTails_.insert(relative.mid(at));
            const qsizetype slash = relative.indexOf(QLatin1Char('/'), at);
            if (slash < 0)
                break;
            at = slash + 1;
        }
        const QString fileName = relative.section(QLatin1Char('/'), -1);
        fileNames_.insert(fileName);
        stems_.insert(fileName.section(QLatin1Char('.'), 0, 0));
    }

    void readCode(const QString& relative, const QString& path)
    {
        if (relative.endsWith(QLatin1String(".md")))
            return;
        QFile file(path);
        if (file.size() > 4 * 1024 * 1024 || !file.open(QIODevice::ReadOnly))
            return;
        QByteArray text = file.readAll();
        if (text.left(8192).contains('\0'))
            return;  // not text
        if (relative.endsWith(QLatin1String(".h")) || relative.endsWith(QLatin1String(".cpp")))
            blankComments(text, relative == kThisFile);
        const int index = int(fileCount_++);
        texts_.append(text);  // the words below are views into it
        const char* data = texts_.last().constData();
        const qsizetype n = texts_.last().size();

        // The words in order: where each starts and ends.
        QList<std::pair<qsizetype, qsizetype>> words;
        const auto isWordChar = [&](qsizetype at) {
            return std::isalnum(static_cast<unsigned char>(data[at])) || data[at] == '_';
        };
        for (qsizetype i = 0; i < n;) {
            if (!isWordChar(i)) {
                ++i;
                continue;
            }
            qsizetype end = i;
            while (end < n && isWordChar(end))
                ++end;
            if (!std::isdigit(static_cast<unsigned char>(data[i])))
                words.append({i, end});
            i = end;
        }
        const auto wordAt = [&](qsizetype w) {
            return QByteArrayView(data + words[w].first, words[w].second - words[w].first);
        };
        // The first character after a word that is not blank.
        const auto after = [&](qsizetype w) {
            qsizetype at = words[w].second;
            while (at < n && std::isspace(static_cast<unsigned char>(data[at])))
                ++at;
            return at < n ? data[at] : '\0';
        };
        // Two words written "A::B".
        const auto joined = [&](qsizetype w) {
            return words[w + 1].first - words[w].second == 2 && data[words[w].second] == ':'
                   && data[words[w].second + 1] == ':';
        };

        for (qsizetype w = 0; w < words.size(); ++w) {
            const QByteArrayView word = wordAt(w);
            QList<int>& files = filesOfWord_[word];
            if (files.isEmpty() || files.last() != index)
                files.append(index);
            if (w + 1 >= words.size())
                continue;
            if (joined(w))
                qualified_.insert(QByteArrayView(data + words[w].first, words[w + 1].second - words[w].first));
            // The types and namespaces this file declares; a forward
            // declaration ("class Jobs;") declares nothing here.
            qsizetype declared = -1;
            if (word == "class" || word == "struct" || word == "union" || word == "enum") {
                declared = w + 1;
                if (word == "enum" && (wordAt(declared) == "class" || wordAt(declared) == "struct"))
                    ++declared;
                if (declared < words.size() && after(declared) == ';')
                    declared = -1;
            } else if (word == "using" && after(w + 1) == '=') {
                declared = w + 1;
            } else if (word == "namespace") {
                // "namespace tavlo::test {" declares both.
                for (qsizetype part = w + 1; part < words.size(); ++part) {
                    declaringFiles_[wordAt(part)].insert(index);
                    if (part + 1 >= words.size() || !joined(part))
                        break;
                }
            }
            if (declared >= 0 && declared < words.size())
                declaringFiles_[wordAt(declared)].insert(index);
        }
    }

    bool hasWord(const QString& word) const { return filesOfWord_.contains(word.toLatin1()); }

    QString whyIdentifierMissing(const QString& text) const
    {
        static const QRegularExpression member(QStringLiteral(R"(\.|->)"));
        for (const QString& segment : text.split(member)) {
            QStringList parts = segment.split(QStringLiteral("::"));
            for (QString& part : parts) {
                if (part.startsWith(QLatin1Char('~')))
                    part = part.mid(1);
            }
            // A program or test of the build is named by its source file.
            if (parts.size() == 1 && stems_.contains(parts.first()))
                continue;
            for (const QString& part : parts) {
                if (!hasWord(part))
                    return QStringLiteral("`%1` is in no file of the code").arg(part);
            }
            for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
                const QString& outer = parts[i];
                const QString& inner = parts[i + 1];
                if (qualified_.contains((outer + QStringLiteral("::") + inner).toLatin1()))
                    continue;
                const auto declared = declaringFiles_.constFind(outer.toLatin1());
                if (declared == declaringFiles_.cend())
                    continue;  // Qt's or the standard library's: their members are not ours to list
                const QList<int> holding = filesOfWord_.value(inner.toLatin1());
                if (std::any_of(holding.cbegin(), holding.cend(), [&](int file) { return declared->contains(file); }))
                    continue;
                return QStringLiteral("`%1` is in no file that declares `%2`, and `%2::%1` is written nowhere")
                    .arg(inner, outer);
            }
        }
        return {};
    }

    QSet<QString> folders_;
    QSet<QString> pathTails_;
    QSet<QString> fileNames_;
    QSet<QString> stems_;
    QSet<QString> makeTargets_;
    // Views into texts_, which is never changed once read.
    QList<QByteArray> texts_;
    QSet<QByteArrayView> qualified_;
    QHash<QByteArrayView, QList<int>> filesOfWord_;
    QHash<QByteArrayView, QSet<int>> declaringFiles_;
    qsizetype fileCount_ = 0;
};

// The documents whose names are held to the tree: docs/ and every README.
QStringList documents(const QString& root)
{
    const QDir rootDir(root);
    QStringList out;
    for (const QString& doc : QDir(rootDir.filePath(QStringLiteral("docs"))).entryList({QStringLiteral("*.md")}))
        out << QStringLiteral("docs/") + doc;
    if (rootDir.exists(QStringLiteral("README.md")))
        out << QStringLiteral("README.md");
    for (const QString& folder : kCodeFolders + QStringList{QStringLiteral("resources")}) {
        QDirIterator it(rootDir.filePath(folder), {QStringLiteral("README.md")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            out << rootDir.relativeFilePath(it.next());
    }
    out.sort();
    return out;
}

struct Findings {
    QStringList missing;  // "docs/MAP.md:3: `name`: why"
    int checked = 0;
};

Findings checkDocuments(const QString& root)
{
    const SourceTree tree(root);
    Findings findings;
    for (const QString& doc : documents(root)) {
        QFile file(QDir(root).filePath(doc));
        if (!file.open(QIODevice::ReadOnly)) {
            findings.missing << doc + QStringLiteral(": not readable");
            continue;
        }
        for (const Span& span : codeSpans(QString::fromUtf8(file.readAll()))) {
            for (const Name& name : codeNamesIn(span.text, tree.folders())) {
                ++findings.checked;
                const QString why = tree.whyMissing(name);
                if (!why.isEmpty())
                    findings.missing << QStringLiteral("%1:%2: `%3`: %4").arg(doc).arg(span.line).arg(span.text, why);
            }
        }
    }
    return findings;
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(path.section(QLatin1Char('/'), 0, -2));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

}  // namespace docnames
}  // namespace

TEST(DocsNamesReal, EveryCodeNameInTheDocsIsInTheTree)
{
    const docnames::Findings findings = docnames::checkDocuments(tavlo::test::sourcePath(QString()));
    // A reader that found next to nothing would pass whatever the docs say.
    EXPECT_GT(findings.checked, 2000);
    EXPECT_TRUE(findings.missing.isEmpty()) << findings.missing.join(QLatin1Char('\n')).toStdString() << "\n\n"
                                            << docnames::kHowToMend;
}

TEST(DocsNamesReal, WhatLooksLikeCode)
{
    const QSet<QString> folders{QStringLiteral("src"),      QStringLiteral("tests"), QStringLiteral("scripts"),
                                QStringLiteral("platform"), QStringLiteral("views"), QStringLiteral("resources")};
    struct Case {
        const char* span;
        const char* names;  // "kind:name" joined by ", "; empty when not code
    };
    const Case cases[] = {
        // Names of the code, called, qualified, chained, typed.
        {"Jobs::start", "code:Jobs::start"},
        {"finishAllForQuit()", "code:finishAllForQuit"},
        {"charactersChanged(range)", "code:charactersChanged"},
        {"searchItems(query, items, isCancelled)", "code:searchItems"},
        {"jobs_.start(slot, JobSpec{…}, work, done)", "code:jobs_.start"},
        {"SerialQueue::named(\"com.tavlo.…\")", "code:SerialQueue::named"},
        {"ResourceLocator::shared().load(\"Sounds\", id, \"caf\")", "code:ResourceLocator::shared.load"},
        {"QFuture<CloudResult<…>>", "code:QFuture"},
        {"const JobStop&", "code:JobStop"},
        {"~Jobs()", "code:~Jobs"},
        {"CustomTextMerge:: stageCustomTexts", "code:CustomTextMerge::stageCustomTexts"},
        {"LayoutResources.GeneratorReproducesTheCommittedFiles",
         "code:LayoutResources.GeneratorReproducesTheCommittedFiles"},
        {"kQuitWaitMilliseconds", "code:kQuitWaitMilliseconds"},
        {"TAVLO_HOME", "code:TAVLO_HOME"},
        {"TAVLO_LOG_PRIVATE=1", "code:TAVLO_LOG_PRIVATE"},
        {"bench_startup", "code:bench_startup"},
        {"AE01", "code:AE01"},
        {"Calendar", "code:Calendar"},
        // Files and paths of the tree, make targets.
        {"platform/Jobs.h", "path:platform/Jobs.h"},
        {"src/sync/", "path:src/sync/"},
        {"./views/KeyCapView", "path:views/KeyCapView"},
        {"scripts/build-time --cores 2", "path:scripts/build-time"},
        {"resources/strings/{de,uk}.json", "path:resources/strings/de.json, path:resources/strings/uk.json"},
        {"CustomTextSyncService.{h,cpp}", "file:CustomTextSyncService.h, file:CustomTextSyncService.cpp"},
        {"SessionStoreWritePath.cpp", "file:SessionStoreWritePath.cpp"},
        {"AppConfig.h", "file:AppConfig.h"},
        {"CMakeLists.txt", "file:CMakeLists.txt"},
        {"make test", "make:test"},
        {"make bench BENCH=bench_startup", "make:bench"},
        // Keys, texts, data files, paths the app writes, the system's paths.
        {"\"generation\"", ""},
        {"\"profile.<id>.<name>\"", ""},
        {"<UUID>.tvl", ""},
        {"defaults.json", ""},
        {"CloudSync/own-files.json", ""},
        {"~/.config/Tavlo", ""},
        {"/etc/default/keyboard", ""},
        {":/Layouts/…", ""},
        {"../QV7/sessions", ""},
        {"src/<folder>/views/", ""},
        {"build/tools/tavlo-shot keyboard [--shape ansi|iso]", ""},
        // Words, packages, options, commands, patterns, other programs'
        // variables, prose.
        {"reads", ""},
        {"settings", ""},
        {"libxkbcommon0", ""},
        {"qt6-base-dev", ""},
        {"--layout", ""},
        {"-Wall -Wextra", ""},
        {"tavlo-textgen practice --set <id>", ""},
        {"SDL_AUDIODRIVER=dummy", ""},
        {"XKB_DEFAULT_*", ""},
        {"bench_*.cpp", ""},
        {"…Boot.cpp", ""},
        {"com.tavlo.<Type>", ""},
        {"#include \"…\"", ""},
        {"2 × kStatsReadChunkRows", ""},
        {"[begin, end)", ""},
        {"%lld", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.span);
        QStringList names;
        for (const docnames::Name& name : docnames::codeNamesIn(QString::fromUtf8(c.span), folders))
            names << docnames::kindText(name.kind) + QLatin1Char(':') + name.text;
        EXPECT_EQ(names.join(QStringLiteral(", ")), QString::fromUtf8(c.names));
    }
}

// A small tree and a map of it: the check names each false name with its
// document and line, and nothing else.
TEST(DocsNamesReal, NamesEachNameTheTreeLacks)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString root = dir.path();
    docnames::writeFile(root + QStringLiteral("/src/platform/Jobs.h"),
                        "// onResultSaved, Jobs::cancel: a comment names nothing.\n"
                        "class Jobs {\n"
                        "public:\n"
                        "    void start(); /* Jobs::stop */\n"
                        "};\n"
                        "namespace tavlo::test {\n"
                        "class FakeDesktop {};\n"
                        "}\n");
    docnames::writeFile(root + QStringLiteral("/src/platform/Jobs.cpp"), "void Jobs::finish() {}\n");
    // A forward declaration declares nothing: Engine's members are not Jobs'.
    const char* engine = "class Jobs;\n"
                         "class Engine {\n"
                         "    void stop();\n"
                         "    void cancel();\n"
                         "    const char* home = \"TAVLO_HOME\";\n"
                         "};\n";
    docnames::writeFile(root + QStringLiteral("/src/engine/Engine.h"), engine);
    docnames::writeFile(root + QStringLiteral("/src/platform/README.md"), "The jobs: `Jobs::cancel`.\n");
    docnames::writeFile(root + QStringLiteral("/Makefile"), "test: build\n\tctest\nformat := off\n");
    docnames::writeFile(root + QStringLiteral("/docs/MAP.md"),
                        "The jobs (`Jobs::start`, `Jobs::finish()`, `Jobs::stop`) live in\n"
                        "`platform/Jobs.h`, not `platform/Gone.h`; `onResultSaved` is gone,\n"
                        "`make test` runs them, `make format` does not. A wrapped `Jobs::\n"
                        "start` reads as one, and `test::FakeDesktop`, `TAVLO_HOME` and `Engine.h` are here.\n"
                        "\n"
                        "    `InAnIndentedBlock` is an example\n"
                        "\n"
                        "```sh\n"
                        "`InAFencedBlock`\n"
                        "```\n"
                        "\n"
                        "Not code: `\"Jobs.gone\"`, `<UUID>.tvl`, `settings`, `CloudSync/state.json`.\n"
                        "A plain \\` and `Jobs.sto\n"
                        "\n"
                        "p are no span.\n"
                        "\n"
                        "`Gone` is one.\n");

    const docnames::Findings findings = docnames::checkDocuments(root);
    const QStringList expected{
        QStringLiteral("docs/MAP.md:1: `Jobs::stop`: `stop` is in no file that declares `Jobs`, and `Jobs::stop` "
                       "is written nowhere"),
        QStringLiteral("docs/MAP.md:2: `platform/Gone.h`: no file or folder of the tree has this path"),
        QStringLiteral("docs/MAP.md:2: `onResultSaved`: `onResultSaved` is in no file of the code"),
        QStringLiteral("docs/MAP.md:3: `make format`: the Makefile has no such target"),
        QStringLiteral("docs/MAP.md:17: `Gone`: `Gone` is in no file of the code"),
        QStringLiteral("src/platform/README.md:1: `Jobs::cancel`: `cancel` is in no file that declares `Jobs`, and "
                       "`Jobs::cancel` is written nowhere"),
    };
    EXPECT_EQ(findings.missing, expected) << findings.missing.join(QLatin1Char('\n')).toStdString();
    // The thirteen code names of the map and the README's one were looked up.
    EXPECT_EQ(findings.checked, 14);
}
