#pragma once

#include "settings/SpeedUnit.h"
#include "stats/views/OnViewSession.h"

#include <QPointer>
#include <QWidget>

class QMenu;

namespace tavlo {

class FilterMenuButton;
class HistoryClearButton;
class PracticeHistoryStore;
class ProfileViewModel;
class SessionStore;
class SessionTablePanel;

// The practice tab's session history: "SESSION HISTORY" with the word-set
// filter (a menu of "All" and the sorted word sets, each choice a command
// that reloads) and its clear button, over the shared table panel with the
// practice columns. It reloads when it first comes on screen and takes the
// list over when the reload's version arrives; a change of the tab's
// language or layout filter reloads it too. Opens a row through
// `onViewSession`, deletes through the window model. The tab builds it anew
// on a unit change. GUI thread.
class PracticeSessionHistoryView : public QWidget {
    Q_OBJECT
public:
    PracticeSessionHistoryView(ProfileViewModel& viewModel, SessionStore& sessionStore, OnViewSession onViewSession,
                               SpeedUnit speedUnit, QWidget* parent = nullptr);

    ProfileViewModel& viewModel() const { return viewModel_; }
    SessionStore* sessionStore() const { return sessionStore_; }
    const OnViewSession& onViewSession() const { return onViewSession_; }
    SpeedUnit speedUnit() const { return speedUnit_; }

    SessionTablePanel* panel() const { return panel_; }
    FilterMenuButton* filterButton() const { return filterButton_; }
    HistoryClearButton* clearButton() const { return clear_; }
    QMenu* filterMenu() const { return menu_; }
    // "Word Set: All" or the short label of the chosen word set.
    QString filterLabel() const;

private:
    PracticeHistoryStore* store() const;
    void connectStore();
    void refreshBar();
    void rebuildMenu();
    void clearFilter();

    ProfileViewModel& viewModel_;
    QPointer<SessionStore> sessionStore_;
    OnViewSession onViewSession_;
    SpeedUnit speedUnit_;
    QMenu* menu_;
    FilterMenuButton* filterButton_;
    HistoryClearButton* clear_;
    SessionTablePanel* panel_;
    QList<QMetaObject::Connection> storeConnections_;
};

}  // namespace tavlo
