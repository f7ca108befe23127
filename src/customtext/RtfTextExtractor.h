#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace tavlo {

// The plain text of an RTF document: paragraphs as blank lines, tabs and
// table cells as tabs, 8-bit text in the document's ANSI code page, Unicode
// escapes with their fallbacks skipped. Destinations that hold no body text
// (font, colour and style tables, document info, pictures, objects,
// headers, footers, "\*" groups) are passed over. Iterative: nesting is
// held in an explicit stack, never on the call stack. Pure; any thread.
namespace RtfTextExtractor {

inline constexpr int kMaxGroupDepth = 256;

// None when the data does not begin with "{\rtf", nests more than
// kMaxGroupDepth groups, holds a NUL byte, or has a "\binN" that is negative
// or runs past the data.
std::optional<QString> extract(const QByteArray& rtf);

}  // namespace RtfTextExtractor

}  // namespace tavlo
