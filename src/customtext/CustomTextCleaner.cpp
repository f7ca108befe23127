#include "customtext/CustomTextCleaner.h"

#include "model/Unicode.h"

#include <QRegularExpression>
#include <QSet>
#include <QTextBoundaryFinder>
#include <initializer_list>
#include <utility>

// compact_lang_det.h uses FILE without including its header: <cstdio> has a
// block of its own before it, which sorting the includes keeps.
#include <cstdio>

#include <cld2/public/compact_lang_det.h>

namespace tavlo::CustomTextCleaner {

namespace {

// Inclusive and counted in grapheme clusters: a trimmed line of 60 can still be a heading, one of
// 61 can't.
constexpr qsizetype kHeadingMaxCharacters = 60;
constexpr qsizetype kLanguageSampleCharacters = 2000;

using Rows = std::initializer_list<std::pair<const char*, const char*>>;

// Every character (grapheme cluster) of each row's left side maps to its
// right side.
void addRows(QHash<QString, QString>& map, Rows rows)
{
    for (const auto& [characters, replacement] : rows) {
        const QString value = QString::fromUtf8(replacement);
        // A later row overwrites an earlier one for the same character. The whole right side is
        // the value, so one character can become several, as æ becomes "ae".
        for (const QString& c : text::graphemes(QString::fromUtf8(characters)))
            map.insert(c, value);
    }
}

const QSet<char32_t>& invisibleScalars()
{
    static const QSet<char32_t> table{0x200B, 0x200C, 0x200D, 0x2060, 0xFEFF, 0x00AD, 0xFFFD};
    return table;
}

QHash<QString, QString> typographyMap()
{
    QHash<QString, QString> map;
    // The en and em quads (U+2000, U+2001) need no entry: NFC, which runs first, turns them into
    // U+2002 and U+2003. Bullets become spaces, so one that opens a line is trimmed away with the
    // space after it.
    addRows(map, {
                     {"\u2018\u2019\u201A\u02BC", "'"},
                     {"\u201C\u201D\u201E\u00AB\u00BB", "\""},
                     {"\u2014\u2013\u2015", "-"},
                     {"\u2026", "..."},
                     {"\u00A0\u202F\u2009\u2007\u2002\u2003\u2004\u2005\u2006\u2008\u200A\u205F", " "},
                     {"\u2032", "'"},
                     {"\u2033", "\""},
                     {"\u2022\u25E6\u25AA\u2023\u25CF", " "},
                 });
    return map;
}

// NFC leaves these ligatures whole, since their decomposition is only a compatibility one, so they
// have to be spelled out here.
QHash<QString, QString> ligatureMap()
{
    QHash<QString, QString> map;
    addRows(map, {
                     {"\uFB00", "ff"},
                     {"\uFB01", "fi"},
                     {"\uFB02", "fl"},
                     {"\uFB03", "ffi"},
                     {"\uFB04", "ffl"},
                     {"\uFB05", "st"},
                     {"\uFB06", "st"},
                 });
    return map;
}

// Both maps replace whole characters with plain ASCII, so one pass over the
// text with their union gives what two passes would.
const QHash<QString, QString>& plainCharacterMap()
{
    static const QHash<QString, QString> map = [] {
        QHash<QString, QString> merged = typographyMap();
        merged.insert(ligatureMap());
        return merged;
    }();
    return map;
}

// The whitespace of trimming: the Unicode space separators and the tab (line
// and paragraph separators, vertical tab and form feed are not).
bool isTrimSpace(QChar c)
{
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

// The result is a view into the caller's characters and must not outlive them. Input of nothing
// but spaces gives an empty view.
QStringView trimmed(QStringView s)
{
    qsizetype begin = 0;
    qsizetype end = s.size();
    while (begin < end && isTrimSpace(s[begin]))
        ++begin;
    while (end > begin && isTrimSpace(s[end - 1]))
        --end;
    return s.sliced(begin, end - begin);
}

QString withoutInvisibles(const QString& text)
{
    const QSet<char32_t>& invisible = invisibleScalars();
    QString out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        // A surrogate pair is looked up as one code point and kept or dropped whole; the extra
        // step of i passes its second half. A surrogate without its partner is looked up by its
        // own value and stays.
        if (c.isHighSurrogate() && i + 1 < n && text[i + 1].isLowSurrogate()) {
            if (!invisible.contains(QChar::surrogateToUcs4(c, text[i + 1])))
                out.append(c).append(text[i + 1]);
            ++i;
        } else if (!invisible.contains(c.unicode())) {
            out.append(c);
        }
    }
    return out;
}

// Works by grapheme cluster, so a quote mark carrying a combining accent is two units long and
// stays untouched. Invisible characters must already be gone: a zero-width joiner after a quote
// would belong to its cluster and hide it from the map.
QString withPlainCharacters(const QString& text)
{
    const QHash<QString, QString>& map = plainCharacterMap();
    QString out;
    out.reserve(text.size());
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    while (finder.toNextBoundary() != -1) {
        const qsizetype end = finder.position();
        const QStringView cluster = QStringView(text).sliced(start, end - start);
        start = end;
        // Every key is one character below the surrogates and above U+00A0.
        if (cluster.size() == 1 && cluster[0].unicode() >= 0xA0) {
            const auto it = map.constFind(cluster.toString());
            if (it != map.constEnd()) {
                out.append(*it);
                continue;
            }
        }
        out.append(cluster);
    }
    return out;
}

// Runs of spaces and tabs become one space; the ends are trimmed.
QString collapsedSpaces(QStringView paragraph)
{
    QString out;
    out.reserve(paragraph.size());
    bool inRun = false;
    for (QChar c : paragraph) {
        if (c == u' ' || c == u'\t') {
            if (!inRun)
                out.append(u' ');
            inRun = true;
        } else {
            out.append(c);
            inRun = false;
        }
    }
    // The copy is needed because the trimmed view points into the local string.
    return trimmed(out).toString();
}

// A text within the limit comes back unchanged, while a cut one is rebuilt with single spaces
// between its words. The comparison is made in 64 bits before the cast, so the cast only sees a
// number below the list's size.
QString firstWords(const QString& text, qint64 maxWords)
{
    const QStringList words = tokenize(text);
    if (maxWords >= words.size())
        return text;
    return words.first(static_cast<qsizetype>(maxWords)).join(u' ');
}

}  // namespace

QString clean(const QString& input, const CustomTextCleanupOptions& options)
{
    QString text = withPlainCharacters(withoutInvisibles(text::nfc(input)));
    // Pairs go first: replacing the lone carriage return first would make two line ends of each
    // pair, and the empty line between them would end the paragraph.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');

    QString out;
    out.reserve(text.size());
    QString paragraph;
    // Adds the separator only before a paragraph that follows another, so the output neither
    // starts nor ends with one. Paragraphs that collapse to nothing leave no trace.
    const auto closeParagraph = [&] {
        if (paragraph.isEmpty())
            return;
        const QString collapsed = collapsedSpaces(paragraph);
        paragraph.clear();
        if (collapsed.isEmpty())
            return;
        if (!out.isEmpty())
            out.append(paragraphSeparator);
        out.append(collapsed);
    };

    const QStringView all(text);
    qsizetype start = 0;
    // The bound includes the size itself, so empty text, or text ending in a line break, yields
    // one last empty line. The step past the end then stops the loop.
    while (start <= all.size()) {
        qsizetype end = all.indexOf(u'\n', start);
        if (end < 0)
            end = all.size();
        const QStringView line = all.sliced(start, end - start);
        start = end + 1;
        // A dropped heading doesn't close the open paragraph: with no blank lines around it, the
        // lines before and after it are joined.
        if (options.removeHeadings && isHeadingLine(line.toString()))
            continue;
        const QStringView content = trimmed(line);
        if (content.isEmpty()) {
            closeParagraph();
            continue;
        }
        if (!paragraph.isEmpty())
            paragraph.append(u' ');
        paragraph.append(content);
    }
    closeParagraph();

    // A limit of zero or less counts as no limit.
    if (options.maxWords && *options.maxWords > 0)
        return firstWords(out, *options.maxWords);
    return out;
}

bool isHeadingLine(const QString& line)
{
    // The word boundary lets "Part 2" match but not "Partly". Unicode properties are needed for
    // that boundary to be found after the Cyrillic words.
    static const QRegularExpression chapterWord(
        QStringLiteral("^(chapter|part|book|prologue|epilogue|глава|часть|пролог|эпилог)\\b"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    static const QRegularExpression romanNumeral(QStringLiteral("^[IVXLCDM]+$"));
    static const QRegularExpression number(QStringLiteral("^\\d+\\.?$"),
                                           QRegularExpression::UseUnicodePropertiesOption);

    const QString s = trimmed(line).toString();
    // Blank lines are never headings, so in clean they still reach the test that ends a paragraph.
    // This also ensures there is a last character to look at below.
    if (s.isEmpty() || text::graphemeCount(s) > kHeadingMaxCharacters)
        return false;
    const QStringList characters = text::graphemes(s);
    static const QStringList finalPunctuation{QStringLiteral("."),     QStringLiteral("?"), QStringLiteral("!"),
                                              QStringLiteral(","),     QStringLiteral(";"), QStringLiteral(":"),
                                              QStringLiteral("\u2026")};
    if (finalPunctuation.contains(characters.last()))
        return false;
    if (chapterWord.match(s).hasMatch() || romanNumeral.match(s).hasMatch() || number.match(s).hasMatch())
        return true;
    // Without a pattern match, capitals decide: a single lowercase letter rules the line out, and
    // digits and signs don't count. "THE END" has six letters and passes; "A 1" has one and
    // doesn't.
    qsizetype letters = 0;
    for (const QString& c : characters) {
        if (!text::isLetter(c))
            continue;
        if (text::isLowercase(c))
            return false;
        ++letters;
    }
    return letters >= 2;
}

std::optional<QString> detectLanguage(const QString& text)
{
    // Cutting by characters before encoding keeps the sample from ending inside a UTF-8 sequence.
    const QByteArray sample = text::graphemePrefix(text, kLanguageSampleCharacters).toUtf8();
    if (sample.isEmpty())
        return std::nullopt;
    bool reliable = false;
    const CLD2::Language language =
        CLD2::DetectLanguage(sample.constData(), static_cast<int>(sample.size()), true, &reliable);
    const QString code = QString::fromLatin1(CLD2::LanguageCode(language));
    if (language == CLD2::UNKNOWN_LANGUAGE || code.isEmpty() || code == QLatin1String("un"))
        return std::nullopt;
    // From here the detector's codes are changed to the ones callers receive: Greek is "gr",
    // Ukrainian "ua", and the Norwegian variants share "no".
    if (code == QLatin1String("el"))
        return QStringLiteral("gr");
    if (code == QLatin1String("uk"))
        return QStringLiteral("ua");
    if (code == QLatin1String("nb") || code == QLatin1String("nn") || code == QLatin1String("no"))
        return QStringLiteral("no");
    return code;
}

// Only U+0020 separates words, and runs of it give no empty ones. CustomTextBounds::countWords
// follows the same rule, so a change here must be made there too, or stored counts and positions
// stop matching the words.
QStringList tokenize(const QString& cleaned)
{
    return cleaned.split(u' ', Qt::SkipEmptyParts);
}

// Keys are lowercase only; transliteration derives the capitals. Cyrillic and Greek letters map
// within their own script, so ё gives the Cyrillic е.
const QHash<QString, QString>& transliterationMap()
{
    static const QHash<QString, QString> map = [] {
        QHash<QString, QString> m;
        addRows(m, {
                       {"áàâäåãąāăǎ", "a"}, {"éèêëẽęēėě", "e"}, {"íìîïĩįīıǐ", "i"}, {"óòôöøõōǫőǒ", "o"},
                       {"úùûüŭũūůűǔ", "u"}, {"ýÿỹŷ", "y"},      {"ñńň", "n"},       {"çĉčć", "c"},
                       {"řŕ", "r"},         {"ďđ", "d"},        {"ťțţ", "t"},       {"ĝğ", "g"},
                       {"ĥ", "h"},          {"ĵ", "j"},         {"śŝšșş", "s"},     {"żźž", "z"},
                       {"łľĺ", "l"},        {"ẅŵ", "w"},        {"æ", "ae"},        {"œ", "oe"},
                       {"ß", "ss"},         {"ё", "е"},         {"ά", "α"},         {"έ", "ε"},
                       {"ί", "ι"},          {"ό", "ο"},         {"ύ", "υ"},         {"ή", "η"},
                       {"ώ", "ω"},
                   });
        return m;
    }();
    return map;
}

std::optional<QString> transliteration(const QString& character)
{
    const QHash<QString, QString>& map = transliterationMap();
    // Composing first lets a letter followed by a separate combining accent find its
    // single-character key.
    const QString c = text::nfc(character);
    if (const auto it = map.constFind(c); it != map.constEnd())
        return *it;
    if (!text::isUppercase(c))
        return std::nullopt;
    const auto it = map.constFind(c.toLower());
    if (it == map.constEnd())
        return std::nullopt;
    const QString& plain = *it;
    if (text::graphemeCount(plain) == 1)
        return plain.toUpper();
    // A capital with a longer replacement keeps only its first letter large: Æ is looked up as æ,
    // gives "ae" and returns "Ae", while É simply returns "E".
    const QString first = text::graphemePrefix(plain, 1);
    return first.toUpper() + plain.mid(first.size()).toLower();
}

}  // namespace tavlo::CustomTextCleaner
