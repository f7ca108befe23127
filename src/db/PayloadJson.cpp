#include "db/PayloadJson.h"

#include "db/SharedText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>

namespace tavlo::PayloadJson {
namespace {

bool isContinuation(unsigned char c)
{
    return (c & 0xC0) == 0x80;
}

// The length of the strict UTF-8 sequence at `p` (at most `left` bytes), or
// 0. Stricter than a JSON reader needs (noncharacters are refused too): a
// refusal only sends the text down the general path.
qsizetype utf8Length(const unsigned char* p, qsizetype left)
{
    const unsigned char c = p[0];
    if (c >= 0x20 && c < 0x80)
        return 1;
    if (c >= 0xC2 && c <= 0xDF)
        return left >= 2 && isContinuation(p[1]) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
        if (left < 3 || !isContinuation(p[1]) || !isContinuation(p[2]))
            return 0;
        if ((c == 0xE0 && p[1] < 0xA0) || (c == 0xED && p[1] >= 0xA0))
            return 0;  // overlong, surrogate
        if (c == 0xEF && ((p[1] == 0xBF && p[2] >= 0xBE) || (p[1] == 0xB7 && p[2] >= 0x90 && p[2] <= 0xAF)))
            return 0;  // noncharacters
        return 3;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        if (left < 4 || !isContinuation(p[1]) || !isContinuation(p[2]) || !isContinuation(p[3]))
            return 0;
        if ((c == 0xF0 && p[1] < 0x90) || (c == 0xF4 && p[1] >= 0x90))
            return 0;  // overlong, past U+10FFFF
        if ((p[1] & 0x0F) == 0x0F && p[2] == 0xBF && p[3] >= 0xBE)
            return 0;  // a plane's last two code points
        return 4;
    }
    return 0;
}

class Cursor {
public:
    explicit Cursor(QByteArrayView json)
        : p_(reinterpret_cast<const unsigned char*>(json.data())), end_(p_ + json.size())
    {
    }

    bool take(char c)
    {
        if (p_ == end_ || *p_ != static_cast<unsigned char>(c))
            return false;
        ++p_;
        return true;
    }
    bool atEnd() const { return p_ == end_; }

    // A quoted text without escapes or control characters.
    std::optional<QString> text()
    {
        const std::optional<QByteArrayView> utf8 = textBytes();
        if (!utf8)
            return std::nullopt;
        // Keys and letters repeat across rows: one shared copy of each.
        return SharedText::fromUtf8(*utf8);
    }

    // The same text as its strict UTF-8 bytes, a view into the JSON.
    std::optional<QByteArrayView> textBytes()
    {
        if (!take('"'))
            return std::nullopt;
        const unsigned char* start = p_;
        while (p_ != end_ && *p_ != '"') {
            const qsizetype n = *p_ == '\\' ? 0 : utf8Length(p_, end_ - p_);
            if (n == 0)
                return std::nullopt;  // an escape, a control character or not strict UTF-8
            p_ += n;
        }
        if (p_ == end_)
            return std::nullopt;
        const auto* from = reinterpret_cast<const char*>(start);
        const auto size = static_cast<qsizetype>(p_ - start);
        ++p_;
        return QByteArrayView(from, size);
    }

    // A plain integer of at most 15 digits (exact as a double too): 0, or an
    // optional minus and no leading zero.
    std::optional<qint64> integer()
    {
        const bool negative = take('-');
        const unsigned char* start = p_;
        qint64 value = 0;
        while (p_ != end_ && *p_ >= '0' && *p_ <= '9') {
            value = value * 10 + (*p_ - '0');
            ++p_;
            if (p_ - start > 15)
                return std::nullopt;
        }
        const qsizetype digits = p_ - start;
        if (digits == 0 || (digits > 1 && *start == '0') || (negative && value == 0))
            return std::nullopt;
        return negative ? -value : value;
    }

    // A finite JSON number: an optional minus, no leading zero, an optional
    // fraction and exponent; read correctly rounded, as the JSON reader does.
    std::optional<double> real()
    {
        const unsigned char* start = p_;
        take('-');
        const unsigned char* digits = p_;
        skipDigits();
        if (p_ == digits || (p_ - digits > 1 && *digits == '0'))
            return std::nullopt;
        if (take('.')) {
            const unsigned char* fraction = p_;
            skipDigits();
            if (p_ == fraction)
                return std::nullopt;
        }
        if (take('e') || take('E')) {
            if (!take('+'))
                take('-');
            const unsigned char* exponent = p_;
            skipDigits();
            if (p_ == exponent)
                return std::nullopt;
        }
        double value = 0;
        const auto* first = reinterpret_cast<const char*>(start);
        const auto* last = reinterpret_cast<const char*>(p_);
        const auto [end, error] = std::from_chars(first, last, value);
        if (error != std::errc() || end != last || !std::isfinite(value))
            return std::nullopt;
        return value;
    }

private:
    void skipDigits()
    {
        while (p_ != end_ && *p_ >= '0' && *p_ <= '9')
            ++p_;
    }

    const unsigned char* p_;
    const unsigned char* end_;
};

// Reads a plain object, handing each entry to `add` (false: refused); the
// keys as texts, or as what `readKey` makes of them.
template <typename Value, typename ReadValue, typename Add, typename ReadKey>
bool readPlainObject(QByteArrayView json, ReadValue readValue, Add add, ReadKey readKey)
{
    Cursor in(json);
    if (!in.take('{'))
        return false;
    if (!in.take('}')) {
        do {
            auto key = readKey(in);
            if (!key || !in.take(':'))
                return false;
            const std::optional<Value> value = readValue(in);
            if (!value || !add(std::move(*key), *value))
                return false;
        } while (in.take(','));
        if (!in.take('}'))
            return false;
    }
    return in.atEnd();
}

template <typename Value, typename ReadValue, typename Add>
bool readPlainObject(QByteArrayView json, ReadValue readValue, Add add)
{
    return readPlainObject<Value>(json, readValue, add, [](Cursor& in) { return in.text(); });
}

template <typename Value, typename ReadValue>
std::optional<QMap<QString, Value>> readObject(QByteArrayView json, ReadValue readValue)
{
    std::map<QString, Value> map;
    const bool read = readPlainObject<Value>(json, readValue, [&](QString&& key, Value value) {
        // The writer's keys come in order; the hint makes each insert constant.
        const auto size = map.size();
        if (map.empty() || std::prev(map.end())->first < key)
            map.emplace_hint(map.end(), std::move(key), value);
        else
            map.emplace(std::move(key), value);
        return map.size() != size;  // a duplicate key: the general path decides which one counts
    });
    if (!read)
        return std::nullopt;
    return QMap<QString, Value>(std::move(map));
}

// The object's entries in the map's key order, or none where readObject
// gives none.
template <typename Value, typename ReadValue>
std::optional<QList<std::pair<QString, Value>>> readEntries(QByteArrayView json, ReadValue readValue)
{
    QList<std::pair<QString, Value>> entries;
    // One allocation: every entry has a colon (keys may hold more).
    entries.reserve(std::count(json.begin(), json.end(), ':'));
    bool ordered = true;
    const bool read = readPlainObject<Value>(json, readValue, [&](QString&& key, Value value) {
        if (!entries.isEmpty() && !(entries.constLast().first < key))
            ordered = false;
        entries.emplaceBack(std::move(key), value);
        return true;
    });
    if (!read)
        return std::nullopt;
    if (!ordered) {
        std::stable_sort(entries.begin(), entries.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        const auto same = std::adjacent_find(entries.cbegin(), entries.cend(),
                                             [](const auto& a, const auto& b) { return a.first == b.first; });
        if (same != entries.cend())
            return std::nullopt;
    }
    return entries;
}

// The object's entries with their keys as bytes, where readEntries would
// give entries: the same keys (a byte-equal key is an equal text) and values.
template <typename Value, typename ReadValue>
bool readEntryBytes(QByteArrayView json, QList<std::pair<QByteArrayView, Value>>& entries, ReadValue readValue)
{
    entries.clear();
    bool ordered = true;
    const bool read = readPlainObject<Value>(
        json, readValue,
        [&](QByteArrayView key, Value value) {
            if (!entries.isEmpty() && !(entries.constLast().first < key))
                ordered = false;
            entries.emplaceBack(key, value);
            return true;
        },
        [](Cursor& in) { return in.textBytes(); });
    if (!read)
        return false;
    if (ordered)
        return true;
    std::vector<QByteArrayView> keys;
    keys.reserve(static_cast<size_t>(entries.size()));
    for (const auto& entry : entries)
        keys.push_back(entry.first);
    std::sort(keys.begin(), keys.end());
    return std::adjacent_find(keys.cbegin(), keys.cend()) == keys.cend();
}

}  // namespace

bool readCountEntryBytes(QByteArrayView json, QList<std::pair<QByteArrayView, qint64>>& entries)
{
    return readEntryBytes<qint64>(json, entries, [](Cursor& in) { return in.integer(); });
}

bool readTimeEntryBytes(QByteArrayView json, QList<std::pair<QByteArrayView, double>>& entries)
{
    return readEntryBytes<double>(json, entries, [](Cursor& in) { return in.real(); });
}

std::optional<QMap<QString, qint64>> readCountsObject(QByteArrayView json)
{
    return readObject<qint64>(json, [](Cursor& in) { return in.integer(); });
}

std::optional<QMap<QString, double>> readTimesObject(QByteArrayView json)
{
    return readObject<double>(json, [](Cursor& in) { return in.real(); });
}

std::optional<QList<std::pair<QString, qint64>>> readCountEntries(QByteArrayView json)
{
    return readEntries<qint64>(json, [](Cursor& in) { return in.integer(); });
}

std::optional<QList<std::pair<QString, double>>> readTimeEntries(QByteArrayView json)
{
    return readEntries<double>(json, [](Cursor& in) { return in.real(); });
}

std::optional<QStringList> readTextArray(QByteArrayView json)
{
    Cursor in(json);
    if (!in.take('['))
        return std::nullopt;
    QStringList list;
    if (!in.take(']')) {
        do {
            auto text = in.text();
            if (!text)
                return std::nullopt;
            list.append(std::move(*text));
        } while (in.take(','));
        if (!in.take(']'))
            return std::nullopt;
    }
    if (!in.atEnd())
        return std::nullopt;
    return list;
}

}  // namespace tavlo::PayloadJson
