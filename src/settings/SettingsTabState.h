#pragma once

#include "settings/SettingsTab.h"

#include <QObject>

namespace tavlo {

// The settings window's selected tab. One per window; the toolbar writes it,
// the content and the window follow it. GUI thread.
class SettingsTabState : public QObject {
    Q_OBJECT
    Q_PROPERTY(tavlo::SettingsTab selectedTab READ selectedTab WRITE setSelectedTab NOTIFY selectedTabChanged)
public:
    explicit SettingsTabState(QObject* parent = nullptr) : QObject(parent) {}

    SettingsTab selectedTab() const { return selectedTab_; }
    // Announces every assignment, an equal one included: a click on the
    // item already shown applies the tab once more. The one exception here
    // to emitting only on a real change.
    void setSelectedTab(SettingsTab tab)
    {
        selectedTab_ = tab;
        Q_EMIT selectedTabChanged();
    }

Q_SIGNALS:
    void selectedTabChanged();

private:
    SettingsTab selectedTab_ = SettingsTab::general;
};

}  // namespace tavlo
