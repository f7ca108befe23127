/*
 * Counts the moves of a source so that work can tell whether what it read is outdated, and holds
 * callbacks back while writes are open. Copies of a Source share one state, and a Read keeps that
 * state with the revision it saw. Each beginWrite or unsettle needs its own endWrite or settle, as
 * waiters run when the count of open writes returns to zero.
 */
#include "platform/Source.h"

#include "platform/Log.h"

#include <atomic>
#include <cstddef>
#include <utility>
#include <vector>

TAVLO_LOGGING_CATEGORY(lcSource, "com.tavlo.Source")

namespace tavlo {

namespace detail {

struct SourceState {
    std::atomic<quint64> revision{0};
    // GUI thread only.
    int writes = 0;
    std::vector<std::function<void()>> waiting;
};

}  // namespace detail

bool Read::isCurrent() const
{
    // A default-made Read has no state to compare with and counts as current.
    return !state_ || state_->revision.load() == revision_;
}

Source::Source() : state_(std::make_shared<detail::SourceState>()) {}

quint64 Source::revision() const
{
    return state_->revision.load();
}

Read Source::read() const
{
    return Read(state_, state_->revision.load());
}

void Source::changed()
{
    ++state_->revision;
}

void Source::beginWrite()
{
    ++state_->writes;
    ++state_->revision;
}

void Source::endWrite()
{
    if (state_->writes <= 0) {
        qCWarning(lcSource) << "a write ended that never began";
        return;
    }
    // Moves before the waiters run, so a read() taken in a waiter sees the finished write. From
    // revision 4, beginWrite gives 5 and this gives 6, which outdates reads taken before and
    // during the write.
    ++state_->revision;
    settleOne();
}

void Source::unsettle()
{
    ++state_->writes;
}

void Source::settle()
{
    if (state_->writes <= 0) {
        qCWarning(lcSource) << "a write ended that never began";
        return;
    }
    settleOne();
}

void Source::settleOne()
{
    if (--state_->writes > 0)
        return;
    // A waiter may begin a write of its own: those after it wait again.
    auto waiting = std::exchange(state_->waiting, {});
    // With waiters A, B and C, if A begins a write the loop stops at i = 1 and puts B and C back
    // for the end of that write.
    for (std::size_t i = 0; i < waiting.size(); ++i) {
        if (state_->writes > 0) {
            state_->waiting.insert(state_->waiting.end(),
                                   std::make_move_iterator(waiting.begin() + static_cast<std::ptrdiff_t>(i)),
                                   std::make_move_iterator(waiting.end()));
            return;
        }
        waiting[i]();
    }
}

bool Source::isSettled() const
{
    return state_->writes == 0;
}

void Source::whenSettled(std::function<void()> then) const
{
    if (state_->writes == 0)
        then();
    else
        state_->waiting.push_back(std::move(then));
}

bool allCurrent(const QList<Read>& reads)
{
    for (const Read& read : reads) {
        if (!read.isCurrent())
            return false;
    }
    return true;
}

Source SourceMap::of(const QString& key)
{
    auto it = sources_.find(key);
    if (it == sources_.end())
        it = sources_.insert(key, Source());
    return *it;
}

void SourceMap::changedAll()
{
    for (Source& source : sources_)
        source.changed();
}

}  // namespace tavlo
