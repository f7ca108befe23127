/*
 * Looks a short text up in the calling thread's table and hands back the stored QString, whose
 * implicit sharing spares a new allocation. fromUtf8 picks a lookup by byte length: an array for
 * one ASCII byte, a packed number up to 7 bytes, a string map up to kLongest. shared() has a map
 * of its own, so the two functions do not find each other's entries. Nothing is evicted: once the
 * table is full, known texts are still found and new ones are returned without being stored.
 */
#include "db/SharedText.h"

#include <QHash>
#include <string>
#include <string_view>
#include <unordered_map>

namespace tavlo::SharedText {
namespace {

struct Utf8Hash {
    using is_transparent = void;
    // With is_transparent and std::equal_to<>, find accepts a string_view, so a lookup builds no
    // std::string.
    size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

// Texts of up to 7 bytes (letters, pairs of letters) packed with their
// length into one number: a lookup without hashing or comparing bytes.
constexpr qsizetype kPackedLongest = 7;

// Takes at most 7 bytes, since the top byte holds the length: "ab" gives 0x0200000000006261. The
// length keeps texts apart that differ only in trailing zero bytes.
quint64 packed(QByteArrayView utf8)
{
    quint64 key = quint64(utf8.size()) << 56;
    for (qsizetype i = 0; i < utf8.size(); ++i)
        key |= quint64(static_cast<unsigned char>(utf8[i])) << (8 * i);
    return key;
}

// Lives as long as its thread; the pool's threads live as long as the app.
struct SharedTextTable {
    QString ascii[128];  // one-byte texts, most map keys
    QHash<quint64, QString> shortTexts;
    std::unordered_map<std::string, QString, Utf8Hash, std::equal_to<>> byUtf8;
    QHash<QString, QString> byText;
    // Counts the three maps together against kMaxEntries; the ascii slots are not counted.
    qsizetype entries = 0;
};

SharedTextTable& sharedTextTable()
{
    thread_local SharedTextTable t;
    return t;
}

}  // namespace

QString fromUtf8(QByteArrayView utf8)
{
    if (utf8.size() == 1 && static_cast<unsigned char>(utf8[0]) < 0x80) {
        QString& slot = sharedTextTable().ascii[static_cast<unsigned char>(utf8[0])];
        // A null string marks a slot not filled yet; a one-character string is never null.
        if (slot.isNull())
            slot = QString(QLatin1Char(utf8[0]));
        return slot;
    }
    if (utf8.size() > kLongest)
        return QString::fromUtf8(utf8);
    SharedTextTable& table = sharedTextTable();
    if (utf8.size() <= kPackedLongest) {
        const quint64 key = packed(utf8);
        if (const auto it = table.shortTexts.constFind(key); it != table.shortTexts.constEnd())
            return *it;
        QString text = QString::fromUtf8(utf8);
        if (table.entries < kMaxEntries) {
            table.shortTexts.insert(key, text);
            ++table.entries;
        }
        return text;
    }
    const std::string_view key(utf8.data(), static_cast<size_t>(utf8.size()));
    if (const auto it = table.byUtf8.find(key); it != table.byUtf8.end())
        return it->second;
    QString text = QString::fromUtf8(utf8);
    if (table.entries < kMaxEntries) {
        // The key is copied here because the view points into the caller's bytes, which the map
        // may outlive.
        table.byUtf8.emplace(std::string(key), text);
        ++table.entries;
    }
    return text;
}

QString shared(const QString& text)
{
    if (text.size() > kLongest)
        return text;
    SharedTextTable& table = sharedTextTable();
    if (const auto it = table.byText.constFind(text); it != table.byText.constEnd())
        return *it;
    if (table.entries < kMaxEntries) {
        table.byText.insert(text, text);
        ++table.entries;
    }
    return text;
}

}  // namespace tavlo::SharedText
