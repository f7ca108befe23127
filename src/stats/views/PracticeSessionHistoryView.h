#pragma once

#include "settings/SpeedUnit.h"
#include "stats/views/OnViewSession.h"

#include <QPointer>
#include <QWidget>

namespace tavlo {

class ProfileViewModel;
class SessionStore;

// The practice tab's session history over the practice model's history
// store; it opens a row through `onViewSession`. It starts with nothing
// taken over from the store; the tab only creates it. For now an empty
// widget of no height. GUI thread.
class PracticeSessionHistoryView : public QWidget {
    Q_OBJECT
public:
    PracticeSessionHistoryView(ProfileViewModel& viewModel, SessionStore& sessionStore,
                               OnViewSession onViewSession, SpeedUnit speedUnit, QWidget* parent = nullptr);

    ProfileViewModel& viewModel() const { return viewModel_; }
    SessionStore* sessionStore() const { return sessionStore_; }
    const OnViewSession& onViewSession() const { return onViewSession_; }
    SpeedUnit speedUnit() const { return speedUnit_; }

private:
    ProfileViewModel& viewModel_;
    QPointer<SessionStore> sessionStore_;
    OnViewSession onViewSession_;
    SpeedUnit speedUnit_;
};

}  // namespace tavlo
