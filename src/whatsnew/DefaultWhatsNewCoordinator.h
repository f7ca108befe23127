#pragma once

#include <QObject>

namespace tavlo {

// Decides when the release notes are shown. Until the What's New subsystem
// exists there are no notes to show: both calls do nothing. GUI thread.
class DefaultWhatsNewCoordinator final : public QObject {
    Q_OBJECT
public:
    // Created on first use, never released.
    static DefaultWhatsNewCoordinator& shared();

    // Compares the running version with the last launched one.
    void checkForUpdateOnLaunch();
    // Opens the release notes on request.
    void showManually();

private:
    DefaultWhatsNewCoordinator() = default;
};

}  // namespace tavlo
