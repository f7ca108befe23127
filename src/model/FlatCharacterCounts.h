#pragma once

#include "model/SessionResult.h"

#include <QList>
#include <QString>
#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <utility>

namespace tavlo {

// CharacterCounts as one sorted array of (key, count), implicitly shared:
// the statistics hold two of these per row, and 50,000 rows' maps as QMap
// nodes cost about twice the memory. Reads as the map does (key order is
// QString's operator<, as the map's), so the statistics' walks over key()
// and value() need no change; writes are for building test rows, not a
// path anything hot takes. Any thread, as a QMap.
class FlatCharacterCounts {
public:
    using Entry = std::pair<QString, qint64>;
    using Entries = QList<Entry>;

    class const_iterator {
    public:
        using iterator_category = std::bidirectional_iterator_tag;
        using value_type = qint64;
        using difference_type = std::ptrdiff_t;
        using pointer = const qint64*;
        using reference = const qint64&;

        const_iterator() = default;
        const QString& key() const { return at_->first; }
        const qint64& value() const { return at_->second; }
        const qint64& operator*() const { return at_->second; }
        const qint64* operator->() const { return &at_->second; }
        const_iterator& operator++()
        {
            ++at_;
            return *this;
        }
        const_iterator operator++(int)
        {
            const_iterator before = *this;
            ++at_;
            return before;
        }
        const_iterator& operator--()
        {
            --at_;
            return *this;
        }
        const_iterator operator--(int)
        {
            const_iterator before = *this;
            --at_;
            return before;
        }
        friend bool operator==(const const_iterator&, const const_iterator&) = default;

    private:
        friend class FlatCharacterCounts;
        explicit const_iterator(Entries::const_iterator at) : at_(at) {}
        Entries::const_iterator at_{};
    };
    using iterator = const_iterator;

    FlatCharacterCounts() = default;
    // Implicit, so a map converts where a row is built from one.
    FlatCharacterCounts(const CharacterCounts& map);  // NOLINT(google-explicit-constructor)
    // As the map's: a key given twice keeps its last count.
    FlatCharacterCounts(std::initializer_list<Entry> entries);
    // `entries` in strictly increasing key order, as the payload reader
    // hands them (it refuses or sorts anything else).
    static FlatCharacterCounts fromSortedEntries(Entries entries);

    CharacterCounts toMap() const;
    const Entries& entries() const { return entries_; }

    qsizetype size() const { return entries_.size(); }
    qsizetype count() const { return entries_.size(); }
    bool isEmpty() const { return entries_.isEmpty(); }
    bool empty() const { return entries_.isEmpty(); }
    bool contains(const QString& key) const { return find(key) != end(); }
    qint64 value(const QString& key, qint64 defaultValue = 0) const
    {
        const const_iterator at = find(key);
        return at == end() ? defaultValue : at.value();
    }
    QList<QString> keys() const;

    const_iterator find(const QString& key) const;
    const_iterator constFind(const QString& key) const { return find(key); }
    const_iterator begin() const { return const_iterator(entries_.cbegin()); }
    const_iterator end() const { return const_iterator(entries_.cend()); }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }
    const_iterator constBegin() const { return begin(); }
    const_iterator constEnd() const { return end(); }

    // As QMap::insert: a present key takes the new count. Copies a shared
    // array first.
    void insert(const QString& key, qint64 value);
    void clear() { entries_.clear(); }
    bool isSharedWith(const FlatCharacterCounts& other) const { return entries_.isSharedWith(other.entries_); }

    friend bool operator==(const FlatCharacterCounts& a, const FlatCharacterCounts& b)
    {
        return a.entries_ == b.entries_;
    }

private:
    Entries entries_;
};

}  // namespace tavlo
