#pragma once

#include "settings/SpeedUnit.h"
#include "stats/views/OnViewSession.h"

#include <QPointer>
#include <QWidget>

namespace tavlo {

class HistoryFilterBar;
class ProfileViewModel;
class SessionStore;
class SessionTablePanel;

// The SESSION HISTORY block of the All history tab: the title and the
// filter bar on a line at least 24 high, 8 above the table panel over the
// window model's filter store. It pages, sorts and filters through the
// model, opens a row through `onViewSession` and deletes through the window
// model. It takes the store's list over when it first comes on screen; the
// tab only creates it and hands it the speed unit. GUI thread.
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

    HistoryFilterBar* filterBar() const { return filterBar_; }
    SessionTablePanel* panel() const { return panel_; }

private:
    ProfileViewModel& viewModel_;
    QPointer<SessionStore> sessionStore_;
    OnViewSession onViewSession_;
    SpeedUnit speedUnit_;
    HistoryFilterBar* filterBar_;
    SessionTablePanel* panel_;
};

}  // namespace tavlo
