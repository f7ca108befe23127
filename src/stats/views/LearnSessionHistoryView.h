#pragma once

#include "settings/SpeedUnit.h"
#include "stats/views/OnViewSession.h"

#include <QPointer>
#include <QWidget>

class QMenu;

namespace tavlo {

class FilterMenuButton;
class HistoryClearButton;
class LearnHistoryStore;
class ProfileViewModel;
class SessionStore;
class SessionTablePanel;

// The learn tab's session history: "SESSION HISTORY" with the stage filter
// (a menu of "All" and the offered stages, each choice a command that
// reloads) and its clear button, over the shared table panel with the learn
// columns (no mode). It reloads when it first comes on screen and takes the
// list over when the reload's version arrives; a change of the tab's
// language or layout filter reloads it too. Opens a row through
// `onViewSession`, deletes through the window model's learn deletion. GUI
// thread.
class LearnSessionHistoryView : public QWidget {
    Q_OBJECT
public:
    LearnSessionHistoryView(ProfileViewModel& viewModel, SessionStore& sessionStore, OnViewSession onViewSession,
                            SpeedUnit speedUnit, QWidget* parent = nullptr);

    SpeedUnit speedUnit() const { return speedUnit_; }
    void setSpeedUnit(SpeedUnit unit);

    SessionTablePanel* panel() const { return panel_; }
    FilterMenuButton* filterButton() const { return filterButton_; }
    HistoryClearButton* clearButton() const { return clear_; }
    QMenu* filterMenu() const { return menu_; }
    // "Stage: All" or the chosen stage in the filter's language.
    QString filterLabel() const;

private:
    LearnHistoryStore* store() const;
    // The language the stage labels name letters of: the filter's, else "en".
    QString stageLanguage() const;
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
