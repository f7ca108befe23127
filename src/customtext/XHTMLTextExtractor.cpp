/*
 * Reduces the markup of an XHTML document to plain text in two ways. strictParse walks the bytes
 * with a streaming XML reader and gives no value when the document fails its conditions;
 * regexStrip takes malformed markup too, cutting it by pattern and finishing in decodeEntities.
 * Both turn block boundaries into blank lines, though their element lists differ. decodeEntities
 * can also be used alone, and in its keep mode the output can still go to an XML parser. Calls
 * share nothing but constant tables and patterns built on first use.
 */
#include "customtext/XHTMLTextExtractor.h"

#include <QList>
#include <QRegularExpression>
#include <QSet>
#include <QXmlStreamReader>
#include <algorithm>
#include <utility>

namespace tavlo {

namespace {

// Lower-case, because strictParse lowers a name before the lookup. The reader reports an empty
// element as a start and an end, so a single br adds two breaks, four newlines in a row.
const QSet<QString>& blockElements()
{
    static const QSet<QString> names{
        QStringLiteral("p"),       QStringLiteral("div"),     QStringLiteral("br"),         QStringLiteral("h1"),
        QStringLiteral("h2"),      QStringLiteral("h3"),      QStringLiteral("h4"),         QStringLiteral("h5"),
        QStringLiteral("h6"),      QStringLiteral("li"),      QStringLiteral("blockquote"), QStringLiteral("tr"),
        QStringLiteral("section"), QStringLiteral("article"), QStringLiteral("figcaption"), QStringLiteral("hr"),
    };
    return names;
}

// Looked up before blockElements in strictParse, where these names move the skip depth and add no
// break of their own.
const QSet<QString>& skippedElements()
{
    static const QSet<QString> names{QStringLiteral("head"), QStringLiteral("script"), QStringLiteral("style"),
                                     QStringLiteral("svg")};
    return names;
}

// Matched with their case, one replace per row. The names XML itself predefines are absent, so
// &amp; passes through as written, which a later XML parser relies on.
const QList<std::pair<QString, QString>>& namedEntities()
{
    static const QList<std::pair<QString, QString>> table{
        {QStringLiteral("&nbsp;"), QStringLiteral("\u00A0")},   {QStringLiteral("&mdash;"), QStringLiteral("\u2014")},
        {QStringLiteral("&ndash;"), QStringLiteral("\u2013")},  {QStringLiteral("&ldquo;"), QStringLiteral("\u201C")},
        {QStringLiteral("&rdquo;"), QStringLiteral("\u201D")},  {QStringLiteral("&lsquo;"), QStringLiteral("\u2018")},
        {QStringLiteral("&rsquo;"), QStringLiteral("\u2019")},  {QStringLiteral("&hellip;"), QStringLiteral("\u2026")},
        {QStringLiteral("&shy;"), QStringLiteral("\u00AD")},    {QStringLiteral("&copy;"), QStringLiteral("\u00A9")},
        {QStringLiteral("&laquo;"), QStringLiteral("\u00AB")},  {QStringLiteral("&raquo;"), QStringLiteral("\u00BB")},
        {QStringLiteral("&eacute;"), QStringLiteral("\u00E9")}, {QStringLiteral("&egrave;"), QStringLiteral("\u00E8")},
    };
    return table;
}

// Decoded ahead of an XML parse, these would become markup: &#60; turned into a bare less-than
// sign would open a tag.
bool isXmlSpecial(uint value)
{
    return value == u'&' || value == u'<' || value == u'>' || value == u'"' || value == u'\'';
}

// The scalar a numeric reference names ("x41", "65"), or none when it names
// none.
std::optional<uint> referenceValue(QStringView digits)
{
    bool ok = false;
    uint value = 0;
    if (digits.startsWith(u'x') || digits.startsWith(u'X')) {
        // A lone "x" skips the conversion, leaves ok false and so names no scalar.
        const QStringView hex = digits.mid(1);
        value = hex.isEmpty() ? 0 : hex.toUInt(&ok, 16);
    } else {
        // The pattern in decodeEntities admits hex letters without an x, so "1F" can arrive here;
        // base 10 rejects it and ok turns false.
        value = digits.toUInt(&ok, 10);
    }
    // Six hex digits reach FFFFFF, well past the last scalar, and half a surrogate pair would
    // leave the UTF-16 text ill-formed.
    if (!ok || (value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF)
        return std::nullopt;
    return value;
}

// Everything from each "<tag" through the next ">" and the "</tag>" after
// it becomes one space, searching case-insensitively, as the lazy pattern
// "<tag[^>]*>[\s\S]*?</tag>" would. Searching by hand stays linear where
// that pattern is quadratic on many openings that are never closed.
QString withoutElement(const QString& html, const QString& tag)
{
    const QString opening = QLatin1Char('<') + tag;
    const QString closing = QStringLiteral("</") + tag + QLatin1Char('>');
    QString out;
    // Start of the part not yet copied. Still 0 after the loop, it means nothing was cut and the
    // input can be returned as it is.
    qsizetype from = 0;
    for (;;) {
        const qsizetype start = html.indexOf(opening, from, Qt::CaseInsensitive);
        if (start < 0)
            break;
        const qsizetype tagEnd = html.indexOf(QLatin1Char('>'), start + opening.size());
        if (tagEnd < 0)
            break;
        const qsizetype close = html.indexOf(closing, tagEnd + 1, Qt::CaseInsensitive);
        // A later opening would find no closing tag either, so stopping here misses no match and
        // keeps the search linear.
        if (close < 0)
            break;
        out += QStringView(html).mid(from, start - from);
        out += QLatin1Char(' ');
        from = close + closing.size();
    }
    if (from == 0)
        return html;
    out += QStringView(html).mid(from);
    return out;
}

}  // namespace

// Reads on to the end even when the budget is full, since an XML error further down must still
// give no value.
std::optional<QString> XHTMLTextExtractor::strictParse(const QByteArray& xhtml, qsizetype budget)
{
    QXmlStreamReader reader(xhtml);
    // With namespace processing on, an undeclared prefix would be an error and end the strict
    // read. Off, names arrive as written, prefix included.
    reader.setNamespaceProcessing(false);
    QString out;
    // Text held from the first character that trimming keeps; once past the
    // budget the text ends on a character trimming keeps too, so the
    // trimmed chapter is past the budget as well.
    bool started = false;
    bool full = false;
    qsizetype held = 0;
    // Leading whitespace is copied to the result but not counted; counting starts at the first
    // other character.
    const auto append = [&](QStringView text) {
        if (full)
            return;
        qsizetype from = 0;
        if (!started) {
            while (from < text.size() && text[from].isSpace())
                ++from;
            started = from < text.size();
        }
        if (started) {
            // With budget 5 and 3 held, the room is 2. For "abcd" the cut starts at 2, and "abc"
            // is kept: 6 units, one past the budget. The room is floored at 0 because trailing
            // whitespace, kept below without setting full, can carry held past the budget.
            const qsizetype room = std::max<qsizetype>(budget - held, 0);
            if (text.size() - from > room) {
                qsizetype cut = from + room;
                // Steps over whitespace, which trimming might remove, and over a high surrogate,
                // so that the cut rests on the low half and the pair stays whole.
                while (cut < text.size() && (text[cut].isSpace() || text[cut].isHighSurrogate()))
                    ++cut;
                if (cut < text.size()) {
                    out += text.left(cut + 1);
                    full = true;
                    return;
                }
            }
            held += text.size() - from;
        }
        out += text;
    };
    // A depth rather than a flag, so the end of an svg nested in another skipped element does not
    // let text through early.
    int skipDepth = 0;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement: {
            const QString name = reader.qualifiedName().toString().toLower();
            if (skippedElements().contains(name))
                ++skipDepth;
            else if (blockElements().contains(name))
                append(u"\n\n");
            break;
        }
        case QXmlStreamReader::EndElement: {
            const QString name = reader.qualifiedName().toString().toLower();
            if (skippedElements().contains(name))
                skipDepth = std::max(0, skipDepth - 1);
            else if (blockElements().contains(name))
                append(u"\n\n");
            break;
        }
        case QXmlStreamReader::Characters:
            if (skipDepth == 0 && !reader.isCDATA())
                append(reader.text());
            break;
        case QXmlStreamReader::EntityReference:
            // An entity the reader could not resolve (an undeclared one in a
            // document that names an external DTD).
            return std::nullopt;
        case QXmlStreamReader::DTD:
            // The reader would expand declared entities, and its limit stops
            // only nesting, not one entity used many times.
            if (!reader.entityDeclarations().isEmpty())
                return std::nullopt;
            break;
        default:
            break;
        }
    }
    // Input that ends too soon counts as an error as well. The text gathered so far is dropped
    // rather than passed off as the whole document.
    if (reader.hasError())
        return std::nullopt;
    return out;
}

// The order matters. Elements without text go first, while their tags can still be found; block
// tags go before the general pattern would make them spaces; entities come last, so a decoded
// less-than sign is not taken for a tag.
QString XHTMLTextExtractor::regexStrip(const QString& html)
{
    QString text = html;
    for (const char* tag : {"script", "style", "head"})
        text = withoutElement(text, QLatin1String(tag));
    static const QRegularExpression blockTag(
        QStringLiteral("<(/?)(p|div|br|h[1-6]|li|blockquote|tr|section|article)[^>]*>"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression anyTag(QStringLiteral("<[^>]+>"));
    text.replace(blockTag, QStringLiteral("\n\n"));
    text.replace(anyTag, QStringLiteral(" "));
    return decodeEntities(text);
}

// Numeric references are replaced in one pass over the named result, so what a reference yields is
// not read again: &#38;#65; gives &#65; and not A.
QString XHTMLTextExtractor::decodeEntities(const QString& text, XmlSpecials specials)
{
    if (!text.contains(QLatin1Char('&')))
        return text;
    QString named = text;
    for (const auto& [entity, character] : namedEntities())
        named.replace(entity, character);
    if (!named.contains(QLatin1String("&#")))
        return named;

    // Longer digit runs do not match and stay as written, leading zeros included.
    static const QRegularExpression reference(QStringLiteral("&#x?[0-9a-fA-F]{1,6};"));
    if (!reference.isValid())
        return named;
    QString out;
    out.reserve(named.size());
    qsizetype copied = 0;
    QRegularExpressionMatchIterator matches = reference.globalMatch(named);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        const qsizetype start = match.capturedStart();
        const qsizetype length = match.capturedLength();
        out += QStringView(named).mid(copied, start - copied);
        copied = start + length;
        // Drops the "&#" in front and the ";" behind. For &#x41; the length is 6, so 3 characters
        // from start + 2 give "x41".
        const auto value = referenceValue(QStringView(named).mid(start + 2, length - 3));
        if (!value) {
            out += QLatin1Char(' ');
        } else if (specials == XmlSpecials::keep && isXmlSpecial(*value)) {
            out += QStringView(named).mid(start, length);
        } else {
            const char32_t scalar = *value;
            // A scalar above U+FFFF becomes two UTF-16 units here, still shorter than its
            // reference.
            out += QString::fromUcs4(&scalar, 1);
        }
    }
    out += QStringView(named).mid(copied);
    return out;
}

}  // namespace tavlo
