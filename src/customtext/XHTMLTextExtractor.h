#pragma once

#include <QByteArray>
#include <QString>
#include <limits>
#include <optional>

namespace tavlo {

// Plain text of one XHTML content document: a strict XML read first, and a
// regular-expression strip for documents that are not well-formed. Block
// elements become blank lines; head, script, style (and, strictly, svg)
// give no text. Pure; any thread.
class XHTMLTextExtractor {
public:
    // The text of a well-formed document, or none. Fails on any XML error,
    // on an entity the reader cannot resolve, and on a DTD that declares
    // entities (the reader would expand them without bound). Stops
    // collecting once the text, leading whitespace aside, is longer than
    // `budget` UTF-16 units (ending on a character trimming keeps), so the
    // caller's limit on its UTF-8 size bounds the result.
    static std::optional<QString> strictParse(const QByteArray& xhtml,
                                              qsizetype budget = std::numeric_limits<qsizetype>::max());

    // Drops head, script and style with their content, turns the common
    // block tags into blank lines and every other tag into a space, then
    // decodes entities. Never expands anything: the result is no longer
    // than the input.
    static QString regexStrip(const QString& html);

    // What decodeEntities does with a numeric reference to one of the five
    // characters XML itself escapes (& < > " ').
    enum class XmlSpecials {
        decode,
        keep,  // left for the XML parser, so the document stays well-formed
    };

    // The fourteen named entities of the table, then decimal and
    // hexadecimal references of one to six digits; an invalid value, a
    // surrogate or a value past U+10FFFF becomes a space.
    static QString decodeEntities(const QString& text, XmlSpecials specials = XmlSpecials::decode);
};

}  // namespace tavlo
