#pragma once

#include <QObject>
#include <atomic>

namespace tavlo {

// Whether this process may no longer keep what the user types: a restore
// replaced the data files under it, every write to them is suspended, and
// only the next launch opens the restored ones. No session starts while it
// holds, and the typing area says why. Set and read from any thread; the
// signal is delivered on the GUI thread, where the object lives.
class RelaunchRequired : public QObject {
    Q_OBJECT
public:
    // The process instance, created on first use and never released.
    static RelaunchRequired& shared();

    bool isRequired() const { return required_.load(); }
    // From the moment a restore suspends the writes.
    void require();
    // A restore that gave up and resumed the writes.
    void release();

Q_SIGNALS:
    void requiredChanged();

private:
    RelaunchRequired() = default;
    void set(bool required);

    std::atomic<bool> required_{false};
};

}  // namespace tavlo
