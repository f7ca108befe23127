#pragma once

#include <QObject>
#include <cstddef>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace tavlo {

// Runs a handler when an observed value changed, the way a change observer
// of a redraw does: once after the whole action, not at every assignment.
// watch() keeps the value at registration (no call for it). A NOTIFY signal
// only marks its entry and queues one flush for the next turn of the event
// loop; the flush walks the entries in registration order and calls a
// marked one's handler only when its value differs from the one last
// handled. So A → B → A within one turn calls nothing, and a coarse signal is
// enough. A change a handler makes is handled in the following turn.
//
// GUI thread only. Getters and handlers must stay valid while their
// senders can still notify.
class ChangeDispatcher final : public QObject {
    Q_OBJECT
public:
    using Entry = std::size_t;

    explicit ChangeDispatcher(QObject* parent = nullptr);
    ~ChangeDispatcher() override;

    // `getter()` gives a value comparable with ==; `handler` receives the
    // new value.
    template <typename Getter, typename Handler>
    Entry watch(Getter getter, Handler handler)
    {
        using Value = std::decay_t<std::invoke_result_t<Getter&>>;
        entries_.push_back(std::make_unique<Watch<Value, Getter, Handler>>(std::move(getter), std::move(handler)));
        return entries_.size() - 1;
    }

    // Marks `entry` on every `signal` of `sender` (its arguments are ignored)
    // while both live.
    template <typename Sender, typename Signal>
    void notifyOn(Entry entry, const Sender* sender, Signal signal)
    {
        connect(sender, signal, this, [this, entry] { notify(entry); });
    }

    // The value of `entry` may have changed: checked at the next flush.
    void notify(Entry entry);
    // Runs the pending flush now (tests, in place of an event-loop turn).
    void flushNow();

private:
    struct EntryBase {
        virtual ~EntryBase() = default;
        virtual void check() = 0;
        bool marked = false;       // checked by the coming flush
        bool markedLater = false;  // marked while a flush ran: the next one
    };
    template <typename Value, typename Getter, typename Handler>
    struct Watch final : EntryBase {
        Watch(Getter g, Handler h) : getter(std::move(g)), handler(std::move(h)), last(getter()) {}
        void check() override
        {
            Value now = getter();
            if (now == last)
                return;
            last = now;
            handler(now);
        }
        Getter getter;
        Handler handler;
        Value last;
    };

    void schedule();

    std::vector<std::unique_ptr<EntryBase>> entries_;
    bool scheduled_ = false;
    bool flushing_ = false;
};

}  // namespace tavlo
