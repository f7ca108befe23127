#pragma once

#include "appmodel/AppViewModel.h"
#include "appmodel/FocusedValues.h"
#include "settings/SettingsTab.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

class QAction;
class QMenu;
class QMenuBar;
class QWindow;

namespace tavlo {

class ProfileDialogs;

// Reports the identifier of a text that an import added.
using ImportedTextHandler = std::function<void(const QString& textId)>;

// What the menus reach outside themselves. The defaults are the app's own
// windows and services; tests replace what they watch.
struct MenuBarServices {
    // Application menu.
    std::function<void()> showAbout;
    std::function<void()> checkForUpdates;
    std::function<void()> showThirdPartyComponents;
    // No tab: an open window comes forward as it is, a new one on General.
    std::function<void(std::optional<SettingsTab>)> openSettings;
    std::function<bool()> settingsWindowOpen;
    std::function<void()> quit;
    // Windows by identifier ("main", "TavloCustomTextsWindow").
    std::function<void(const QString&)> openWindow;
    // The first-launch tour's window while it is up.
    std::function<QObject*()> onboardingController;
    std::function<QWindow*()> placementAnchor;
    // Library.
    std::function<void(const std::optional<QString>& textId, const std::optional<QString>& languageCode)>
        prepareSelection;
    std::function<void(ImportedTextHandler)> addFromFile;
    std::function<void(ImportedTextHandler)> pasteText;
    std::function<void(const QString&)> selectText;
    // Help.
    std::function<void()> showWhatsNew;
    QString websiteURL;
    std::function<void(const QUrl&)> openURL;
    std::function<void()> requestFeature;
    std::function<void()> contactSupport;
    // Profiles: the modal dialogs when none.
    ProfileDialogs* profileDialogs = nullptr;
    // After every rebuild (the delegate's tidyMenusIfChanged).
    std::function<void()> rebuilt;

    // The app's own, for everything left empty.
    static MenuBarServices standard();
    static MenuBarServices standard(MenuBarServices overrides);
};

class AppMenuCommands;
class ViewCommands;
class ProfileCommands;
class MyTextsCommands;
class MainWindowCommands;
class HelpCommands;

// Builds the menus Tavlo, View, Profiles, Library, Window and Help once and
// adds the same menus, and so the same actions, to every bar attached (the
// main and the library window): a shortcut works in every window of the app
// (Settings and the other windows without a bar too) and acts on the focused
// main window's objects, or is disabled. Titles, checks and enabled states
// are computed afresh at each rebuild, and every menu and item gets its
// access key (MenuAccessKeys) in the interface language in force; a rebuild
// follows, one event-loop turn later, every change the menus read and every
// change of the focused main window. GUI thread.
class MenuBarBuilder final : public QObject {
    Q_OBJECT
public:
    explicit MenuBarBuilder(MenuBarServices services = MenuBarServices::standard(), QObject* parent = nullptr);
    ~MenuBarBuilder() override;

    // Adds the six menus, in order, to `bar`.
    void attach(QMenuBar* bar);
    // Reads the focused values and refreshes every menu now.
    void rebuild();
    // Once, on the next event-loop turn.
    void scheduleRebuild();

    QList<QMenu*> menus() const;
    // Any of the builder's actions by its object name ("settings", "quit",
    // "increaseFontSize", …), submenus' items included.
    QAction* action(const QString& name) const;
    MyTextsCommands& myTexts() const { return *myTexts_; }
    int rebuildCount() const { return rebuildCount_; }

private:
    void observe(const FocusedValues& values);
    void focusMoved();

    MenuBarServices services_;
    std::unique_ptr<ProfileDialogs> ownDialogs_;
    std::unique_ptr<AppMenuCommands> app_;
    std::unique_ptr<ViewCommands> view_;
    std::unique_ptr<ProfileCommands> profiles_;
    std::unique_ptr<MyTextsCommands> myTexts_;
    std::unique_ptr<MainWindowCommands> window_;
    std::unique_ptr<HelpCommands> help_;
    QList<QMetaObject::Connection> observed_;
    QPointer<QWindow> focusedWindow_;
    bool rebuildQueued_ = false;
    int rebuildCount_ = 0;
};

}  // namespace tavlo
