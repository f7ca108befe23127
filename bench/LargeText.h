// A text at the custom text import's size limit (5 MiB of UTF-8), for the
// benchmarks that import, clean or read one.
#pragma once

#include "customtext/CustomTextStore.h"

#include <QString>

namespace tavlo::bench {

// Prose with curly quotes, dashes, ligatures, no-break spaces, soft hyphens,
// CR LF line ends, indented lines, blank-line paragraphs, accented Latin and
// Cyrillic words.
inline QString largeText()
{
    static const QString text = [] {
        const QString paragraph =
            QStringLiteral("\u201CIt was the best of times,\u201D she said \u2014 and the \uFB01re burned "
                           "on\u2026\r\n"
                           "  The old\u00A0keeper climbed the stairs, trimmed the wick and watched the "
                           "ships\u00AD pass.\r\n"
                           "\u00C9t\u00E9 \u00E0 Paris: caf\u00E9, na\u00EFve, "
                           "\u0434\u043E\u0431\u0440\u044B\u0439 \u0434\u0435\u043D\u044C.\t Done.\r\n"
                           "\r\n");
        QString out;
        while (out.toUtf8().size() + paragraph.toUtf8().size() <= CustomTextStore::kMaxTextBytes)
            out += paragraph.repeated(256);
        return out;
    }();
    return text;
}

}  // namespace tavlo::bench
