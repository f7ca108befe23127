#pragma once

#include "app/views/MenuBarBuilder.h"

#include <QKeySequence>
#include <QStringList>
#include <memory>

class QMenu;

namespace tavlo {

class ProfileService;

// One top-level menu of the bar: its QMenu and actions, made once and owned
// here; refresh() sets titles, checks and enabled states from the focused
// values. Actions read the focused values again when they run.
class MenuCommands {
public:
    MenuCommands(const MenuBarServices& services, std::function<void()> afterAction);
    virtual ~MenuCommands();
    QMenu* menu() const { return menu_.get(); }
    virtual void refresh(const FocusedValues& values) = 0;

protected:
    // An item of `menu` named `name` (for tests and the shot tool); runs
    // `run` and then asks for a rebuild.
    QAction* addItem(QMenu* menu, const char* name, std::function<void()> run, const QKeySequence& keys = {},
                     const QString& symbolName = {});
    QAction* makeItem(QMenu* menu, const QString& name, std::function<void()> run);
    void setSymbol(QAction* action, const QString& symbolName);

    const MenuBarServices& services_;
    std::function<void()> afterAction_;
    std::unique_ptr<QMenu> menu_;
};

// "Tavlo": About, Check for Updates…, Third-Party Components, Settings… and
// Quit, always enabled.
class AppMenuCommands final : public MenuCommands {
public:
    using MenuCommands::MenuCommands;
    void build();
    void refresh(const FocusedValues& values) override;

private:
    QAction* about_ = nullptr;
    QAction* updates_ = nullptr;
    QAction* components_ = nullptr;
    QAction* settings_ = nullptr;
    QAction* quit_ = nullptr;
};

class ViewCommands final : public MenuCommands {
public:
    using MenuCommands::MenuCommands;
    void build();
    void refresh(const FocusedValues& values) override;
    // Resizes the anchor window's content to the main window's default size
    // and centres it on its screen; nothing during the tour.
    void resetWindowSize();

private:
    QAction* statistics_ = nullptr;
    QAction* keyboard_ = nullptr;
    QAction* keyColorHints_ = nullptr;
    QAction* handOverlay_ = nullptr;
    QMenu* speedUnitMenu_ = nullptr;
    QAction* wpm_ = nullptr;
    QAction* cpm_ = nullptr;
    QAction* changeTheme_ = nullptr;
    QAction* resetWindowSize_ = nullptr;
    QMenu* fontMenu_ = nullptr;
    QList<QAction*> fontItems_;
    QStringList fontSignature_;
    QAction* fontDivider_ = nullptr;
    QAction* wordEmphasis_ = nullptr;
    QAction* increase_ = nullptr;
    QAction* decrease_ = nullptr;
};

class ProfileCommands final : public MenuCommands {
public:
    ProfileCommands(const MenuBarServices& services, std::function<void()> afterAction, ProfileDialogs& dialogs);
    void build();
    void refresh(const FocusedValues& values) override;

    // The three actions, and the prompt's rule: the entered text trimmed of
    // white space and line breaks, a blank one counting as cancelled.
    void createProfileFromMenu(ProfileService& service);
    void renameProfileFromMenu(const QString& id, const QString& displayName, ProfileService& service);
    void deleteProfileFromMenu(const QString& id, const QString& displayName, ProfileService& service);
    std::optional<QString> promptForProfileName(const QString& title, const QString& message,
                                                const QString& initialText);
    void showProfileWriteError(const QString& description);
    bool confirmProfileDeletion(const QString& displayName);

private:
    ProfileDialogs& dialogs_;
    QAction* newProfile_ = nullptr;
    QMenu* renameMenu_ = nullptr;
    QMenu* deleteMenu_ = nullptr;
    QList<QAction*> items_;
    QStringList signature_;
};

// "Library": the user's own texts.
class MyTextsCommands final : public MenuCommands {
public:
    using MenuCommands::MenuCommands;
    void build();
    void refresh(const FocusedValues& values) override;

    void openLibrary();
    void addFromFile();
    void pasteText();
    // After a successful import: the main window practises the text, the
    // library selects it and comes forward.
    void showImportedText(const QString& textId);

private:
    ImportedTextHandler importedHandler();
};

// "Window": the item that brings back the main window.
class MainWindowCommands final : public MenuCommands {
public:
    using MenuCommands::MenuCommands;
    void build();
    void refresh(const FocusedValues& values) override;
    void showMainWindow();
};

class HelpCommands final : public MenuCommands {
public:
    using MenuCommands::MenuCommands;
    void build();
    void refresh(const FocusedValues& values) override;

private:
    QAction* whatsNew_ = nullptr;
    QAction* website_ = nullptr;
    QAction* learnIntro_ = nullptr;
    QAction* practiceIntro_ = nullptr;
    QAction* requestFeature_ = nullptr;
    QAction* contactSupport_ = nullptr;
};

}  // namespace tavlo
