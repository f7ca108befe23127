#pragma once

#include <QByteArrayView>
#include <QString>

// Shared copies of the short texts that repeat across many stored rows (a
// payload map's letter keys, a language, a layout, a word set): rows holding
// the same text share one allocation instead of one each. Each thread keeps
// its own table (no lock), of at most kMaxEntries texts of at most kLongest
// UTF-8 bytes; other texts come back as copies of their own. The result is
// always equal to the text given. Any thread.
namespace tavlo::SharedText {

constexpr qsizetype kLongest = 32;
constexpr qsizetype kMaxEntries = 4096;

// `utf8` must be valid UTF-8.
QString fromUtf8(QByteArrayView utf8);
QString shared(const QString& text);

}  // namespace tavlo::SharedText
