#pragma once

#include "db/SessionStore.h"

#include <QList>
#include <compare>
#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <utility>

namespace tavlo {

// The statistics window's session rows (the loaded list, its practice and
// learn parts, the tabs' filtered lists). Each row is an immutable value
// that every list holding it shares, so a list made from others (a
// refresh's merged list, its split) copies one pointer a row, never the
// row with its texts and maps. Rows read together stay in the one buffer
// they were read into, which lives while any of its rows is held (a row
// that leaves is freed with the rest of its read). Reads like a QList of
// rows; copies of a list share it until one changes. A value: any thread,
// one writer at a time.
class StatsSessionList {
public:
    using StatsSession = SessionStore::StatsSession;
    using Row = std::shared_ptr<const StatsSession>;
    using value_type = StatsSession;
    using size_type = qsizetype;
    using difference_type = qsizetype;
    using reference = const StatsSession&;
    using const_reference = const StatsSession&;

    class const_iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using iterator_concept = std::random_access_iterator_tag;
        using value_type = StatsSession;
        using difference_type = qsizetype;
        using pointer = const StatsSession*;
        using reference = const StatsSession&;

        const_iterator() = default;
        explicit const_iterator(const Row* at) : at_(at) {}

        reference operator*() const { return **at_; }
        pointer operator->() const { return at_->get(); }
        reference operator[](difference_type n) const { return *at_[n]; }
        // The shared row itself, for a list that takes it over.
        const Row& row() const { return *at_; }

        const_iterator& operator++()
        {
            ++at_;
            return *this;
        }
        const_iterator operator++(int) { return const_iterator(at_++); }
        const_iterator& operator--()
        {
            --at_;
            return *this;
        }
        const_iterator operator--(int) { return const_iterator(at_--); }
        const_iterator& operator+=(difference_type n)
        {
            at_ += n;
            return *this;
        }
        const_iterator& operator-=(difference_type n)
        {
            at_ -= n;
            return *this;
        }
        friend const_iterator operator+(const_iterator it, difference_type n) { return it += n; }
        friend const_iterator operator+(difference_type n, const_iterator it) { return it += n; }
        friend const_iterator operator-(const_iterator it, difference_type n) { return it -= n; }
        friend difference_type operator-(const_iterator a, const_iterator b) { return a.at_ - b.at_; }
        friend bool operator==(const_iterator a, const_iterator b) { return a.at_ == b.at_; }
        friend std::strong_ordering operator<=>(const_iterator a, const_iterator b) { return a.at_ <=> b.at_; }

    private:
        const Row* at_ = nullptr;
    };
    using iterator = const_iterator;
    using const_reverse_iterator = std::reverse_iterator<const_iterator>;
    using reverse_iterator = const_reverse_iterator;

    StatsSessionList() = default;
    // Holds the rows where they are (the list's buffer, shared with the
    // caller's copy until either changes).
    StatsSessionList(QList<StatsSession> rows);  // NOLINT(google-explicit-constructor): reads as the rows
    StatsSessionList(std::initializer_list<StatsSession> rows);
    explicit StatsSessionList(QList<Row> rows) : rows_(std::move(rows)) {}

    qsizetype size() const { return rows_.size(); }
    qsizetype count() const { return rows_.size(); }
    bool isEmpty() const { return rows_.isEmpty(); }
    bool empty() const { return rows_.isEmpty(); }

    const StatsSession& at(qsizetype i) const { return *rows_.at(i); }
    const StatsSession& operator[](qsizetype i) const { return *rows_.at(i); }
    const StatsSession& first() const { return *rows_.first(); }
    const StatsSession& last() const { return *rows_.last(); }
    const StatsSession& constFirst() const { return *rows_.constFirst(); }
    const StatsSession& constLast() const { return *rows_.constLast(); }
    const StatsSession& front() const { return first(); }
    const StatsSession& back() const { return last(); }
    // A copy of row `i`, or an empty row when there is none.
    StatsSession value(qsizetype i) const;

    const_iterator begin() const { return const_iterator(rows_.constData()); }
    const_iterator end() const { return const_iterator(rows_.constData() + rows_.size()); }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }
    const_iterator constBegin() const { return begin(); }
    const_iterator constEnd() const { return end(); }
    const_reverse_iterator rbegin() const { return const_reverse_iterator(end()); }
    const_reverse_iterator rend() const { return const_reverse_iterator(begin()); }
    const_reverse_iterator crbegin() const { return rbegin(); }
    const_reverse_iterator crend() const { return rend(); }

    // The shared rows, for lists made from this one.
    const QList<Row>& rows() const { return rows_; }
    const Row& row(qsizetype i) const { return rows_.at(i); }

    void reserve(qsizetype size) { rows_.reserve(size); }
    void clear() { rows_.clear(); }
    // Shares the row.
    void append(const Row& row) { rows_.append(row); }
    void append(Row&& row) { rows_.append(std::move(row)); }
    // Copies (or moves) the row into a value of its own.
    void append(const StatsSession& row) { rows_.append(std::make_shared<const StatsSession>(row)); }
    void append(StatsSession&& row) { rows_.append(std::make_shared<const StatsSession>(std::move(row))); }
    void append(const StatsSessionList& more) { rows_.append(more.rows_); }
    StatsSessionList& operator+=(const StatsSessionList& more)
    {
        append(more);
        return *this;
    }
    friend StatsSessionList operator+(StatsSessionList a, const StatsSessionList& b) { return a += b; }
    void removeAt(qsizetype i) { rows_.removeAt(i); }
    // The rows leave once the walk is over: `pred` may hold a reference into
    // one of them (an id taken from this list), which must outlive it.
    template <typename Predicate>
    qsizetype removeIf(Predicate pred)
    {
        QList<Row> leaving;
        return rows_.removeIf([&pred, &leaving](const Row& row) {
            if (!pred(*row))
                return false;
            leaving.append(row);
            return true;
        });
    }
    // The rows that `keep` holds for, in order, shared.
    template <typename Predicate>
    StatsSessionList filtered(Predicate keep) const
    {
        QList<Row> kept;
        for (const Row& row : rows_) {
            if (keep(*row))
                kept.append(row);
        }
        return StatsSessionList(std::move(kept));
    }

    // Copies of the rows, for code that reads plain lists.
    QList<StatsSession> toList() const;

    bool isSharedWith(const StatsSessionList& other) const { return rows_.isSharedWith(other.rows_); }

    // Equal rows in the same order.
    friend bool operator==(const StatsSessionList& a, const StatsSessionList& b);

private:
    QList<Row> rows_;
};

}  // namespace tavlo
