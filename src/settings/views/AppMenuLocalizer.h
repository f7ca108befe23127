#pragma once

#include <QObject>
#include <QPointer>

class QMenu;
class QMenuBar;

namespace tavlo {

class LocalizationManager;

// Gives the main menu bar's items the titles of the interface language in
// force. An item whose title is a known menu title in any interface
// language (MenuTitleTable) is re-titled; every other item is left alone.
// It walks the whole bar at start and after each language change, and
// re-titles the direct items of a watched top-level menu each time that menu
// is about to show, so titles its owner set since in an older language are
// caught. GUI thread.
class AppMenuLocalizer : public QObject {
    Q_OBJECT
public:
    explicit AppMenuLocalizer(LocalizationManager& localization, QObject* parent = nullptr);

    // The process's localizer, following LocalizationManager::shared().
    static AppMenuLocalizer& shared();

    // Re-titles and watches `menuBar` now and after every language change.
    // A second call moves the localizer to the given bar.
    void start(QMenuBar* menuBar);

private Q_SLOTS:
    void menuAboutToShow();

private:
    void relocalizeMainMenu();
    void installMenuWatches();

    LocalizationManager& localization_;
    QPointer<QMenuBar> menuBar_;
    QMetaObject::Connection observer_;
};

}  // namespace tavlo
