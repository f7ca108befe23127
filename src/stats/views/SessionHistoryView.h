#pragma once

#include "settings/SpeedUnit.h"
#include "stats/views/OnViewSession.h"

#include <QPointer>
#include <QWidget>

namespace tavlo {

class ProfileViewModel;
class SessionStore;

// The SESSION HISTORY table of the All history tab over the window model's
// filter store: it pages, sorts and filters through the model, opens a row
// through `onViewSession` and deletes through the window model. It starts
// with nothing taken over from the store; the tab only creates it and hands
// it the speed unit. For now an empty widget of no height. GUI thread.
class SessionHistoryView : public QWidget {
    Q_OBJECT
public:
    SessionHistoryView(ProfileViewModel& viewModel, SessionStore& sessionStore, OnViewSession onViewSession,
                       SpeedUnit speedUnit, QWidget* parent = nullptr);

    ProfileViewModel& viewModel() const { return viewModel_; }
    SessionStore* sessionStore() const { return sessionStore_; }
    const OnViewSession& onViewSession() const { return onViewSession_; }
    SpeedUnit speedUnit() const { return speedUnit_; }
    void setSpeedUnit(SpeedUnit unit);

private:
    ProfileViewModel& viewModel_;
    QPointer<SessionStore> sessionStore_;
    OnViewSession onViewSession_;
    SpeedUnit speedUnit_;
};

}  // namespace tavlo
