/*
 * Builds the six menus once and keeps their titles, states and access keys in step with the
 * focused window and the language. The constructor lets each command group build its items and
 * then runs the first rebuild(). Later changes of focus, language, model or profiles, and each
 * finished item action, go through scheduleRebuild(), which folds them into one queued pass. A
 * pass re-reads the focused values, moves the signal connections to them, refreshes the groups,
 * assigns access keys and finally calls the rebuilt hook.
 */
#include "app/views/MenuBarBuilder.h"

#include "AppConfig.h"
#include "app/AboutConfig.h"
#include "app/AppUpdater.h"
#include "app/MenuAccessKeys.h"
#include "app/MenuRules.h"
#include "app/PlacementAnchor.h"
#include "app/SupportMail.h"
#include "app/views/AboutWindow.h"
#include "app/views/ContactSupportAlert.h"
#include "app/views/MenuCommands.h"
#include "app/views/OpenWindow.h"
#include "app/views/ProfileDialogs.h"
#include "app/views/ThirdPartyComponentsWindow.h"
#include "appmodel/AppViewModel.h"
#include "appmodel/ProfileService.h"
#include "customtext/CustomTextActions.h"
#include "customtext/CustomTextManagerState.h"
#include "db/SessionStore.h"
#include "kit/SymbolIcons.h"
#include "onboarding/views/OnboardingPresenter.h"
#include "platform/BundleInfo.h"
#include "platform/LocalizedFormat.h"
#include "settings/LocalizationManager.h"
#include "settings/LocalizedText.h"
#include "settings/views/SettingsWindowController.h"
#include "whatsnew/DefaultWhatsNewCoordinator.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPalette>
#include <QWindow>

namespace tavlo {
namespace {

// What the last pass of access keys read and wrote on an action: a title
// set since (a rebuild, a new language) is taken as the plain one.
constexpr const char* kPlainTitle = "tavloPlainTitle";
constexpr const char* kShownTitle = "tavloShownTitle";

// Gives the title without the access key of an earlier pass. If "View" was shown as "&View", the
// text still equals the stored shown title and "View" comes back; once refresh() has set a new
// title, the two differ and the new text itself is the plain one. Without this a second pass would
// mark an already marked title.
QString plainTitleOf(const QAction* action)
{
    const QString text = action->text();
    if (text == action->property(kShownTitle).toString())
        return action->property(kPlainTitle).toString();
    return text;
}

// Access keys for the shown items of one menu, then of its submenus.
void giveAccessKeys(const QList<QAction*>& actions)
{
    QList<QAction*> items;
    QStringList plain;
    for (QAction* action : actions) {
        // Separators and hidden items are left out so they use up no key; an item that becomes
        // visible gets its key at the next pass.
        if (action->isSeparator() || !action->isVisible())
            continue;
        items << action;
        plain << plainTitleOf(action);
    }
    // One call for the whole menu, so its titles can be weighed against each other. The result is
    // read by index and must have one entry for each plain title, in the same order.
    const QStringList shown = MenuAccessKeys::assign(plain);
    for (qsizetype i = 0; i < items.size(); ++i) {
        QAction* action = items.at(i);
        // Both properties are stored with the text, since plainTitleOf() needs the pair to
        // recognise its own marks next time.
        action->setProperty(kPlainTitle, plain.at(i));
        action->setProperty(kShownTitle, shown.at(i));
        action->setText(shown.at(i));
        if (QMenu* submenu = action->menu())
            giveAccessKeys(submenu->actions());
    }
}

}  // namespace

MenuBarServices MenuBarServices::standard()
{
    return standard(MenuBarServices());
}

MenuBarServices MenuBarServices::standard(MenuBarServices s)
{
    // Writes only into an empty slot, so whatever the caller has set wins over the default.
    const auto fill = [](auto& slot, auto value) {
        if (!slot)
            slot = std::move(value);
    };
    fill(s.showAbout, [] { AboutWindowController::shared().show(AboutConfig()); });
    fill(s.checkForUpdates, [] { AppUpdater::shared().checkForUpdates(); });
    fill(s.showThirdPartyComponents, [] { ThirdPartyComponentsWindow::show(); });
    fill(s.openSettings, [](std::optional<SettingsTab> tab) { SettingsWindowController::show(tab); });
    // The window may not have been made yet, and one that exists may be hidden; both count as not
    // open.
    fill(s.settingsWindowOpen, [] {
        const SettingsWindow* window = SettingsWindowController::window();
        return window && window->isVisible();
    });
    fill(s.quit, [] { QCoreApplication::quit(); });
    fill(s.openWindow, [](const QString& identifier) { tavlo::openWindow(identifier); });
    fill(s.onboardingController, [] { return OnboardingPresenter::shared().controller(); });
    fill(s.placementAnchor, [] { return tavlo::placementAnchor(); });
    fill(s.prepareSelection, [](const std::optional<QString>& id, const std::optional<QString>& language) {
        // A missing language stays missing: "" would match no text's.
        CustomTextManagerState::shared().prepareSelection(id, language);
    });
    // These two defaults do nothing and never call the handler, so a menu bar that should import
    // texts has to be given its own functions.
    fill(s.addFromFile, [](ImportedTextHandler) {});
    fill(s.pasteText, [](ImportedTextHandler) {});
    fill(s.selectText, [](const QString& id) { CustomTextActions::selectText(id); });
    fill(s.showWhatsNew, [] { DefaultWhatsNewCoordinator::shared().showManually(); });
    // A plain string, not a function, so emptiness is the test. If it is still empty afterwards,
    // the Help menu leaves the website item out.
    if (s.websiteURL.isEmpty())
        s.websiteURL = QString::fromUtf8(AppConfig::websiteURL);
    fill(s.openURL, [](const QUrl& url) { QDesktopServices::openUrl(url); });
    fill(s.requestFeature, [] { openFeatureRequestMail(); });
    fill(s.contactSupport, [] { showContactSupportAlert(); });
    // Two slots are not filled here: rebuilt may stay empty and is tested before each call, and
    // profileDialogs gets its default in the builder's constructor.
    return s;
}

// MenuCommands

MenuCommands::MenuCommands(const MenuBarServices& services, std::function<void()> afterAction)
    : services_(services), afterAction_(std::move(afterAction)), menu_(std::make_unique<QMenu>())
{
}

MenuCommands::~MenuCommands() = default;

// Makes the item as a child of the menu, so it is deleted with the menu at the latest. A trigger
// runs the item's own work first and the after-action second, which lets the following rebuild
// read the state the work left behind.
QAction* MenuCommands::makeItem(QMenu* menu, const QString& name, std::function<void()> run)
{
    auto* action = new QAction(menu);
    action->setObjectName(name);
    // The application's keys work from every window (Settings, the
    // library, the export…), not only from those with the bar; each item
    // acts on the focused main window's objects or is disabled.
    action->setShortcutContext(Qt::ApplicationShortcut);
    // The action as context: a menu drops every connection to itself from an
    // action taken out of it.
    QObject::connect(action, &QAction::triggered, action, [run = std::move(run), after = afterAction_] {
        // Copies: a rebuild during a modal dialog of the action may delete
        // the action, and this slot with it.
        const std::function<void()> work = run;
        const std::function<void()> then = after;
        work();
        // A check mark Qt flipped on its own, or a state read nowhere else.
        if (then)
            then();
    });
    menu->addAction(action);
    return action;
}

QAction* MenuCommands::addItem(QMenu* menu, const char* name, std::function<void()> run, const QKeySequence& keys,
                               const QString& symbolName)
{
    QAction* action = makeItem(menu, QString::fromLatin1(name), std::move(run));
    if (!keys.isEmpty())
        action->setShortcut(keys);
    if (!symbolName.isEmpty())
        setSymbol(action, symbolName);
    return action;
}

void MenuCommands::setSymbol(QAction* action, const QString& symbolName)
{
    // The colour is read from the palette at this moment; a later palette needs another call to be
    // picked up.
    const QColor color = QApplication::palette().color(QPalette::WindowText);
    action->setIcon(SymbolIcons::icon(symbolName, SymbolWeight::regular, color));
    // Set on the action itself, which takes precedence over an application-wide setting that hides
    // menu icons.
    action->setIconVisibleInMenu(true);
}

// Application menu

void AppMenuCommands::build()
{
    QMenu* m = menu_.get();
    // A fresh default configuration at every click.
    about_ = addItem(
        m, "about", [this] { services_.showAbout(); }, {}, symbol("info.circle"));
    updates_ = addItem(
        m, "checkForUpdates", [this] { services_.checkForUpdates(); }, {}, symbol("arrow.triangle.2.circlepath"));
    m->addSeparator();
    components_ = addItem(
        m, "thirdPartyComponents", [this] { services_.showThirdPartyComponents(); }, {}, symbol("shippingbox"));
    m->addSeparator();
    // No tab is named here, so the choice of tab is left to the settings window.
    settings_ = addItem(
        m, "settings", [this] { services_.openSettings(std::nullopt); }, QKeySequence(Qt::CTRL | Qt::Key_Comma));
    // Linux gives the application menu no Quit of its own.
    m->addSeparator();
    quit_ = addItem(
        m, "quit", [this] { services_.quit(); }, QKeySequence(Qt::CTRL | Qt::Key_Q));
    quit_->setMenuRole(QAction::NoRole);
    // Keeps every item where it was added: by default Qt may, on macOS, relocate items whose text
    // looks like About, Settings or Quit.
    for (QAction* action : m->actions())
        action->setMenuRole(QAction::NoRole);
}

void AppMenuCommands::refresh(const FocusedValues&)
{
    // The name is put into the translated pattern: with the name "Tavlo" the fallback "About %@"
    // becomes "About Tavlo". Nothing here depends on the focused window, so the values are
    // ignored.
    const QString name = BundleInfo::appName();
    menu_->setTitle(name);
    about_->setText(localizedFormat(QStringLiteral("menu.app.about"), QStringLiteral("About %@"), {name}));
    updates_->setText(localizedText(QStringLiteral("menu.app.checkForUpdates"), QStringLiteral("Check for Updates…")));
    components_->setText(MenuRules::tableTitle("menu.app.thirdPartyComponents"));
    settings_->setText(MenuRules::tableTitle("menu.app.settings"));
    quit_->setText(localizedFormat(QStringLiteral("menu.app.quit"), QStringLiteral("Quit %@"), {name}));
}

// Window menu

void MainWindowCommands::build()
{
    // Has to stay the first item of this menu, because refresh() finds it by position and not by
    // name.
    addItem(menu_.get(), "showMainWindow", [this] { showMainWindow(); });
}

void MainWindowCommands::refresh(const FocusedValues&)
{
    menu_->setTitle(localizedText(QStringLiteral("menu.window.title"), QStringLiteral("Window")));
    // The application's name, never translated.
    menu_->actions().constFirst()->setText(BundleInfo::appName());
}

void MainWindowCommands::showMainWindow()
{
    // The main window stays hidden behind the first-launch tour.
    if (services_.onboardingController())
        return;
    services_.openWindow(QStringLiteral("main"));
}

// The builder

MenuBarBuilder::MenuBarBuilder(MenuBarServices services, QObject* parent)
    : QObject(parent), services_(std::move(services))
{
    // Must be settled before the command groups are made, as ProfileCommands takes the dialogs by
    // dereferencing this pointer. Dialogs passed in by the caller remain the caller's; only the
    // default ones are owned here.
    if (!services_.profileDialogs) {
        ownDialogs_ = std::make_unique<ModalProfileDialogs>();
        services_.profileDialogs = ownDialogs_.get();
    }
    // Schedules instead of rebuilding at once, so the items are not replaced while the triggered
    // signal of one of them is still running.
    const auto after = [this] { scheduleRebuild(); };
    app_ = std::make_unique<AppMenuCommands>(services_, after);
    view_ = std::make_unique<ViewCommands>(services_, after);
    profiles_ = std::make_unique<ProfileCommands>(services_, after, *services_.profileDialogs);
    myTexts_ = std::make_unique<MyTextsCommands>(services_, after);
    window_ = std::make_unique<MainWindowCommands>(services_, after);
    help_ = std::make_unique<HelpCommands>(services_, after);
    app_->build();
    view_->build();
    profiles_->build();
    myTexts_->build();
    window_->build();
    help_->build();

    if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        connect(gui, &QGuiApplication::focusWindowChanged, this, &MenuBarBuilder::focusMoved);
    // The focused window's own set changed (its set-up published the profiles).
    connect(&FocusedValuesChanges::shared(), &FocusedValuesChanges::changed, this, [this](QWindow* window) {
        // A change in another window is ignored, since its values are read anyway when the focus
        // moves there.
        if (window && window == FocusedValues::focusedWindow())
            scheduleRebuild();
    });
    connect(&LocalizationManager::shared(), &LocalizationManager::localizationDidChange, this,
            &MenuBarBuilder::scheduleRebuild);
    // Run directly, not queued, so the menus have their titles by the time the constructor returns
    // and attach() can be called.
    rebuild();
}

MenuBarBuilder::~MenuBarBuilder()
{
    // QObject would drop these connections too, but only after the members are gone; a signal in
    // between would reach a half-destroyed builder.
    for (const auto& connection : std::as_const(observed_))
        disconnect(connection);
}

QList<QMenu*> MenuBarBuilder::menus() const
{
    // This order is the order on the bar, from left to right.
    return {app_->menu(), view_->menu(), profiles_->menu(), myTexts_->menu(), window_->menu(), help_->menu()};
}

QAction* MenuBarBuilder::action(const QString& name) const
{
    // Items replaced at a rebuild linger until deleted: only those in a menu.
    for (QMenu* menu : menus()) {
        // The search also covers the submenus' items as far as they are descendants of the menu.
        // An item taken out of its menu has no associated objects and is passed over, so a name
        // used again after a rebuild leads to the new item.
        for (QAction* found : menu->findChildren<QAction*>(name)) {
            if (!found->associatedObjects().isEmpty())
                return found;
        }
    }
    return nullptr;
}

void MenuBarBuilder::attach(QMenuBar* bar)
{
    if (!bar)
        return;
    // A bar does not take ownership of an added menu, so the same six menus can sit on several
    // bars, and one rebuild updates them all.
    for (QMenu* menu : menus())
        bar->addMenu(menu);
    // The new bar was not there at the last pass, so the hook is called for it here.
    if (services_.rebuilt)
        services_.rebuilt();
}

void MenuBarBuilder::scheduleRebuild()
{
    if (rebuildQueued_)
        return;
    // Stays set until the pass begins. Three model signals in one handler thus queue a single
    // call, and rebuildCount_ goes up by one, not three.
    rebuildQueued_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // A direct rebuild() in the meantime has cleared the flag and done the work, so the
            // queued call has nothing left to do.
            if (rebuildQueued_)
                rebuild();
        },
        Qt::QueuedConnection);
}

void MenuBarBuilder::focusMoved()
{
    // An open menu or a tool tip taking the focus changes nothing.
    if (FocusedValues::focusedWindow() != focusedWindow_)
        scheduleRebuild();
}

void MenuBarBuilder::rebuild()
{
    // Cleared first, so a change reported while this pass is running queues another one and is not
    // lost.
    rebuildQueued_ = false;
    ++rebuildCount_;
    // Remembered for focusMoved(), which compares against the window this pass was made for.
    focusedWindow_ = FocusedValues::focusedWindow();
    const FocusedValues values = FocusedValues::focused();
    // Done before the groups refresh, so a change signalled while they read the values is already
    // heard.
    observe(values);
    app_->refresh(values);
    view_->refresh(values);
    profiles_->refresh(values);
    myTexts_->refresh(values);
    window_->refresh(values);
    help_->refresh(values);
    // Every menu and item an access key, in the interface language in force.
    QList<QAction*> titles;
    // The menus' own titles form a group for their access keys; from each title giveAccessKeys()
    // goes down into the menu's items. It has to follow the refreshes, which set the plain titles
    // again.
    for (QMenu* menu : menus())
        titles << menu->menuAction();
    giveAccessKeys(titles);
    if (services_.rebuilt)
        services_.rebuilt();
}

// Moves the connections to the objects of the focused window. The old ones go first: otherwise a
// window that lost the focus would keep causing rebuilds, and a window that stays focused would
// gain a second set at each pass.
void MenuBarBuilder::observe(const FocusedValues& values)
{
    for (const auto& connection : std::as_const(observed_))
        disconnect(connection);
    observed_.clear();
    // A missing object is skipped, which is why the calls for the profile service and the session
    // store below need no test of their own.
    const auto on = [this](const auto* sender, auto signal) {
        if (sender)
            observed_ << connect(sender, signal, this, &MenuBarBuilder::scheduleRebuild);
    };
    if (const AppViewModel* model = values.appViewModel) {
        on(model, &AppViewModel::showProfileChanged);
        on(model, &AppViewModel::hasAnySessionsChanged);
        on(model, &AppViewModel::showKeyboardChanged);
        on(model, &AppViewModel::showKeyboardHintsChanged);
        on(model, &AppViewModel::showFingerHintsChanged);
        on(model, &AppViewModel::speedUnitChanged);
        on(model, &AppViewModel::selectedFontChanged);
        on(model, &AppViewModel::wordEmphasisChanged);
        on(model, &AppViewModel::previewWordEmphasisChanged);
        on(model, &AppViewModel::fontStepChanged);
        on(model, &AppViewModel::languageChanged);
        // A model that goes away also triggers a pass, so the menus are refreshed from whatever is
        // in focus afterwards.
        on(model, &AppViewModel::destroyed);
    }
    on(values.profileService(), &ProfileService::profilesChanged);
    on(values.profileService(), &ProfileService::profilesBeingDeletedChanged);
    on(values.sessionStore(), &SessionStore::profileIdChanged);
}

}  // namespace tavlo
