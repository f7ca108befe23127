/*
 * Builds two real windows, one menu builder and a set of recording services, so that a test can
 * run a menu item and read back what it asked for. The constructor publishes the model for the
 * main window, attaches the builder to both bars and ends with a rebuild and an empty log. A test
 * then changes the model or the focus, runs an item and compares `calls`. The services capture
 * `this` and read `tour`, `anchor` and `settingsOpen` at each call, so a test may change those at
 * any time.
 */
#pragma once

#include "app/MenuAccessKeys.h"
#include "app/views/MenuBarBuilder.h"
#include "appmodel/AppViewModel.h"
#include "appmodel/FocusedValues.h"
#include "platform/SystemLocale.h"
#include "platform/UserDefaults.h"
#include "support/WindowFocus.h"

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>
#include <memory>

namespace tavlo::test {

inline const SystemLocale::Values kMenuLocale{{QStringLiteral("en-US")}, QStringLiteral("US")};

// A main window publishing a settings model, a library window publishing
// nothing, and the builder on both bars. The services record what the
// menus ask of the rest of the app.
struct MenuFixture {
    // Declared first, so the fixed locale is in force before the members below are built and until
    // they are gone.
    ScopedSystemLocale system{kMenuLocale};
    UserDefaults defaults;
    AppViewModel model{defaults};
    QMainWindow main;
    QMainWindow library;
    QStringList calls;
    QObject* tour = nullptr;
    QWindow* anchor = nullptr;
    bool settingsOpen = false;
    ImportedTextHandler lastImport;
    // Declared last and so destroyed first, while the windows and the log its services use still
    // exist.
    std::unique_ptr<MenuBarBuilder> builder;

    explicit MenuFixture(std::function<void(MenuBarServices&)> adjust = {})
    {
        main.setObjectName(QStringLiteral("main"));
        library.setObjectName(QStringLiteral("TavloCustomTextsWindow"));
        main.resize(400, 300);
        library.resize(300, 200);
        // windowHandle() is null until the native window exists, so show() comes before publish().
        main.show();
        library.show();
        FocusedValues values;
        values.appViewModel = &model;
        FocusedValues::publish(main.windowHandle(), values);

        MenuBarServices s;
        // Keeps only the pointer to the name, so it must be given string literals.
        const auto note = [this](const char* name) { return [this, name] { calls << QString::fromLatin1(name); }; };
        s.showAbout = note("about");
        s.checkForUpdates = note("checkForUpdates");
        s.showThirdPartyComponents = note("thirdPartyComponents");
        s.openSettings = [this](std::optional<SettingsTab> tab) {
            calls << (tab ? QStringLiteral("settings(%1)").arg(tab->rawValue()) : QStringLiteral("settings"));
        };
        s.settingsWindowOpen = [this] { return settingsOpen; };
        s.quit = note("quit");
        s.openWindow = [this](const QString& id) { calls << QStringLiteral("open(%1)").arg(id); };
        s.onboardingController = [this] { return tour; };
        s.placementAnchor = [this] { return anchor; };
        s.prepareSelection = [this](const std::optional<QString>& id, const std::optional<QString>& language) {
            calls << QStringLiteral("prepare(%1,%2)")
                         .arg(id.value_or(QStringLiteral("none")), language.value_or(QStringLiteral("none")));
        };
        // Stores the handler without calling it, like an import still under way; a test finishes
        // it through lastImport.
        s.addFromFile = [this](ImportedTextHandler done) {
            calls << QStringLiteral("addFromFile");
            lastImport = std::move(done);
        };
        s.pasteText = [this](ImportedTextHandler done) {
            calls << QStringLiteral("pasteText");
            lastImport = std::move(done);
        };
        s.selectText = [this](const QString& id) { calls << QStringLiteral("select(%1)").arg(id); };
        s.showWhatsNew = note("whatsNew");
        s.websiteURL = QStringLiteral("https://tavlo.example/");
        s.openURL = [this](const QUrl& url) { calls << QStringLiteral("url(%1)").arg(url.toString()); };
        s.requestFeature = note("requestFeature");
        s.contactSupport = note("contactSupport");
        s.rebuilt = [this] { calls << QStringLiteral("rebuilt"); };
        // Runs last, so it can replace any service above, and before the services are moved into
        // the builder.
        if (adjust)
            adjust(s);
        builder = std::make_unique<MenuBarBuilder>(std::move(s));
        builder->attach(main.menuBar());
        builder->attach(library.menuBar());
        // Focus comes first, because the rebuild takes its model from the focused window; clearing
        // the log last hides the setup's own entries.
        focusWindow(main);
        builder->rebuild();
        calls.clear();
    }

    QAction* action(const char* name) const
    {
        QAction* found = builder->action(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    QMenu* submenu(const char* name) const
    {
        for (QMenu* menu : builder->menus()) {
            if (auto* found = menu->findChild<QMenu*>(QString::fromLatin1(name)))
                return found;
        }
        ADD_FAILURE() << name;
        return nullptr;
    }
    // Runs an item as a menu choice does, then the rebuild it asks for.
    void choose(const char* name)
    {
        action(name)->trigger();
        QCoreApplication::processEvents();
    }
    // Rebuilds directly, so the menus show the state without a model before the event loop runs.
    void focusLibrary()
    {
        focusWindow(library);
        builder->rebuild();
    }
};

}  // namespace tavlo::test
