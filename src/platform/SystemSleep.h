#pragma once

#include <QObject>

namespace tavlo {

// Tells when the machine is about to sleep. The shared instance listens to
// logind's PrepareForSleep signal on the system bus; without a system bus
// (containers, CI) it stays silent. Any other instance reports only what
// prepareForSleep() is given (tests). GUI thread.
class SystemSleep final : public QObject {
    Q_OBJECT
public:
    explicit SystemSleep(QObject* parent = nullptr);

    // Created on first use on the GUI thread; a child of the application
    // object.
    static SystemSleep& shared();

public Q_SLOTS:
    // logind's signal: true before sleeping, false after waking.
    void prepareForSleep(bool sleeping);

Q_SIGNALS:
    void willSleep();
};

}  // namespace tavlo
