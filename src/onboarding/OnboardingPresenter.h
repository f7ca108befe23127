#pragma once

#include <QObject>
#include <QPointer>

namespace tavlo {

// Presents the first-launch tour. Until the onboarding subsystem exists
// there is no tour, so `controller` stays empty. GUI thread.
class OnboardingPresenter final : public QObject {
    Q_OBJECT
public:
    // Created on first use, never released.
    static OnboardingPresenter& shared();

    // The tour's window while it exists; none otherwise.
    QObject* controller() const { return controller_; }

private:
    OnboardingPresenter() = default;
    QPointer<QObject> controller_;
};

}  // namespace tavlo
