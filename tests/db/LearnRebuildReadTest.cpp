#include "db/PayloadJson.h"

#include <QByteArray>
#include <QList>
#include <algorithm>
#include <gtest/gtest.h>

using namespace tavlo;

namespace {

// The byte entries as texts in key order, to hold against readCountEntries'.
template <typename Value>
QList<std::pair<QString, Value>> asTexts(const QList<std::pair<QByteArrayView, Value>>& bytes)
{
    QList<std::pair<QString, Value>> entries;
    for (const auto& [key, value] : bytes)
        entries.append({QString::fromUtf8(key), value});
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return entries;
}

}  // namespace

// The learn rebuild's reader gives a payload's keys as bytes: it must take
// exactly the texts the entries reader takes, with the same entries, and
// leave the rest to the map.
TEST(LearnRebuildRead, TheBytesReaderTakesWhatTheEntriesReaderTakes)
{
    const QByteArray counts[] = {
        R"({"a":3,"b":0,"c":-12})",
        "{}",
        R"({"z":1,"a":2})",
        // In text order (a surrogate pair sorts below U+FF21), not in bytes'.
        "{\"\xF0\x9F\x98\x80\":1,\"\xEF\xBC\xA1\":2}",
        "{\"\xC3\xBC\":2,\"u\":1}",
        R"({"a":1,"a":2})",
        R"({"b":1,"a":2,"b":3})",
        R"({"\u00fc":2})",
        R"({"a":3.0})",
        R"({ "a": 1 })",
        R"({"a":1,})",
        R"({"a":1)",
        R"({"a":1}x)",
        "{\"\xC3\x28\":1}",
        "{\"\xED\xA0\x80\":1}",
        "",
    };
    QList<std::pair<QByteArrayView, qint64>> bytes = {{"stale", 1}};
    for (const QByteArray& text : counts) {
        SCOPED_TRACE(text.toStdString());
        const auto entries = PayloadJson::readCountEntries(text);
        const bool taken = PayloadJson::readCountEntryBytes(text, bytes);
        EXPECT_EQ(taken, entries.has_value());
        if (taken && entries) {
            EXPECT_EQ(asTexts(bytes), *entries);
        }
    }

    const QByteArray times[] = {
        R"({"b":12.5,"a":3,"c":-0.25e1})", R"({"a":1e400})", R"({"a":.5})", R"({"a":1.5,"a":2.5})", R"({"a":"1"})",
    };
    QList<std::pair<QByteArrayView, double>> timeBytes;
    for (const QByteArray& text : times) {
        SCOPED_TRACE(text.toStdString());
        const auto entries = PayloadJson::readTimeEntries(text);
        EXPECT_EQ(PayloadJson::readTimeEntryBytes(text, timeBytes), entries.has_value());
        if (entries) {
            EXPECT_EQ(asTexts(timeBytes), *entries);
        }
    }
}
