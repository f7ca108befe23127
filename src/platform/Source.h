#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QtGlobal>
#include <functional>
#include <memory>

namespace tavlo {

namespace detail {
struct SourceState;
}

class Source;

// The revision of one source as something read it: current while the
// source has not moved since.
class Read {
public:
    Read() = default;
    bool isCurrent() const;
    quint64 revision() const { return revision_; }

private:
    friend class Source;
    Read(std::shared_ptr<const detail::SourceState> state, quint64 revision)
        : state_(std::move(state)), revision_(revision)
    {
    }
    std::shared_ptr<const detail::SourceState> state_;
    quint64 revision_ = 0;
};

// A source of truth's revision (the history, one text of the library, the
// results shown): it moves when a change arrives, and when a write starts
// and when it ends. Background work records the revisions it read
// (`read()`); its result counts only while they are current. A source with
// a write under way is not settled: a read that must see earlier writes
// waits for `whenSettled`.
//
// A handle: copies name the same source; a default-made one is a new
// source. The revision may be read and moved on any thread; writes and
// their waiters belong to the GUI thread.
class Source {
public:
    Source();

    quint64 revision() const;
    Read read() const;
    // A change arrived: every read taken before is outdated.
    void changed();

    // A write starts (the revision moves; the source is unsettled until the
    // matching endWrite) and ends (it moves again: its change is in). Jobs
    // does this for the sources a job states it writes. GUI thread.
    void beginWrite();
    void endWrite();
    // A write that moves nothing by itself: its change, if it comes, comes
    // with a `changed()` of its own (a job's result taken in on the GUI
    // thread). Unsettled from `unsettle` to the matching `settle`; what was
    // read meanwhile stays current. GUI thread.
    void unsettle();
    void settle();
    bool isSettled() const;
    // Runs `then` on the GUI thread once no write is under way: now when
    // none is, else right after the last one ends.
    void whenSettled(std::function<void()> then) const;

    friend bool operator==(const Source& a, const Source& b) { return a.state_ == b.state_; }

private:
    void settleOne();

    std::shared_ptr<detail::SourceState> state_;
};

// Whether every one of the reads is current.
bool allCurrent(const QList<Read>& reads);

// Sources by key, made on first use and kept (one per text of the library).
// GUI thread.
class SourceMap {
public:
    Source of(const QString& key);
    // Every source made so far moved (the whole library read again).
    void changedAll();

private:
    QHash<QString, Source> sources_;
};

}  // namespace tavlo
