/*
 * Keeps the profile menu in step with the focused window's profiles and runs switching, creating,
 * renaming and deleting. refresh() condenses what the list shows into a signature and rebuilds the
 * items only when that changes. A chosen item looks up the focused service again, then asks
 * through the dialogs, whose event loops let rebuilds and even the service's destruction happen
 * meanwhile. The actions therefore guard the service across each question, and report failed
 * writes in one shared error box.
 */
#include "app/MenuRules.h"
#include "app/views/MenuCommands.h"
#include "app/views/ProfileDialogs.h"
#include "appmodel/ProfileService.h"
#include "db/SessionStore.h"
#include "platform/LocalizedFormat.h"
#include "settings/LocalizedText.h"

#include <QAction>
#include <QMenu>
#include <QPointer>
#include <algorithm>
#include <exception>
#include <iterator>

namespace tavlo {
namespace {

QString errorDescription(const std::exception& error)
{
    return QString::fromUtf8(error.what());
}

// The service of the focused main window.
ProfileService* focusedService()
{
    return FocusedValues::focused().profileService();
}

}  // namespace

// The dialogs are held by reference and have to outlive this group.
ProfileCommands::ProfileCommands(const MenuBarServices& services, std::function<void()> afterAction,
                                 ProfileDialogs& dialogs)
    : MenuCommands(services, std::move(afterAction)), dialogs_(dialogs)
{
}

void ProfileCommands::build()
{
    newProfile_ = addItem(
        menu_.get(), "newProfile",
        [this] {
            if (ProfileService* service = focusedService())
                createProfileFromMenu(*service);
        },
        QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N));
    // Both submenus are only created here; refresh() puts them into the menu after the profile
    // items, and leaves them out while there is no service.
    renameMenu_ = new QMenu(menu_.get());
    renameMenu_->setObjectName(QStringLiteral("renameMenu"));
    deleteMenu_ = new QMenu(menu_.get());
    deleteMenu_->setObjectName(QStringLiteral("deleteMenu"));
}

void ProfileCommands::refresh(const FocusedValues& values)
{
    // The fixed titles are set before the signature check, so a change of language reaches them
    // even when the profile list is the same.
    menu_->setTitle(MenuRules::tableTitle("menu.profiles.title"));
    newProfile_->setText(MenuRules::tableTitle("menu.profiles.new.menu"));
    renameMenu_->setTitle(MenuRules::tableTitle("menu.profiles.rename.menu"));
    deleteMenu_->setTitle(MenuRules::tableTitle("menu.profiles.delete.menu"));

    ProfileService* service = values.profileService();
    const SessionStore* store = values.sessionStore();
    const QString activeId = store ? store->profileId() : QString();
    const std::vector<Profile> profiles = service ? service->profiles() : std::vector<Profile>();
    const QSet<QString> deleting = service ? service->profilesBeingDeleted() : QSet<QString>();
    // A profile whose deletion runs is listed as such and offers nothing.
    std::vector<Profile> settled;
    std::copy_if(profiles.begin(), profiles.end(), std::back_inserter(settled),
                 [&deleting](const Profile& p) { return !deleting.contains(p.id); });
    // Picked from the settled profiles, so one already being deleted cannot be offered for
    // deletion again.
    const std::vector<Profile> deletable = MenuRules::deletableProfiles(settled, activeId);

    // Holds what the items depend on: whether there is a service, the active profile, and each
    // profile's id, name and deletion state. With "a" active and "b" named Bob, starting to delete
    // "b" appends a mark to its entry, so the comparison fails and the list is rebuilt. The
    // separator character keeps id "a1" with name "b" distinct from id "a" with name "1b". The
    // first refresh always builds, since signature_ starts empty and a signature has at least two
    // entries.
    QStringList signature{service ? QStringLiteral("service") : QStringLiteral("none"), activeId};
    for (const Profile& p : profiles)
        signature << p.id + u'\x1f' + p.displayName + (deleting.contains(p.id) ? QStringLiteral("\x1f-") : QString());
    newProfile_->setEnabled(service != nullptr);
    if (signature == signature_)
        return;
    signature_ = signature;

    // Rebuilt whole: the list, its checks and both submenus follow it.
    for (QAction* item : std::as_const(items_)) {
        item->deleteLater();
    }
    items_.clear();
    QMenu* m = menu_.get();
    // Only detaches: the New Profile item and the submenus' own actions survive this and are added
    // again below, in their new places.
    for (QAction* action : m->actions())
        m->removeAction(action);
    // The submenus' items are not recorded in items_, so they are found and freed through their
    // menus.
    for (QMenu* submenu : {renameMenu_, deleteMenu_}) {
        for (QAction* action : submenu->actions()) {
            submenu->removeAction(action);
            action->deleteLater();
        }
    }
    // Without a service the menu holds just the New Profile item, already disabled above.
    if (!service) {
        m->addAction(newProfile_);
        return;
    }
    for (const Profile& profile : profiles) {
        const QString id = profile.id;
        QAction* item = makeItem(m, QStringLiteral("profile.") + id, [id] {
            ProfileService* focused = focusedService();
            // A service without a session store gives no current profile to compare with, so the
            // switch goes ahead.
            const SessionStore* focusedStore = FocusedValues::focused().sessionStore();
            // The checked profile chosen again does nothing.
            if (focused && (!focusedStore || focusedStore->profileId() != id))
                focused->switchProfile(id, false);
        });
        // Such an item is not made checkable, so even the active profile shows no check mark while
        // it is being removed.
        if (deleting.contains(id)) {
            item->setText(localizedFormat(QStringLiteral("menu.profiles.removing"), QStringLiteral("%@ (Removing…)"),
                                          {profile.displayName}));
            item->setEnabled(false);
        } else {
            item->setText(profile.displayName);
            item->setCheckable(true);
            item->setChecked(id == activeId);
        }
        items_ << item;
    }
    // Recorded with the profile items because each rebuild makes a new separator and must free the
    // last one.
    items_ << m->addSeparator();
    m->addAction(newProfile_);
    // One item per profile, named and acting on that profile.
    using Action = void (ProfileCommands::*)(const QString&, const QString&, ProfileService&);
    // The prefix keeps object names apart where one profile has several items: id "p1" gives
    // "profile.p1", "rename.p1" and, if deletable, "delete.p1".
    const auto addProfileItems = [this](QMenu* menu, const QString& prefix, const std::vector<Profile>& list,
                                        Action action) {
        for (const Profile& profile : list) {
            const QString id = profile.id;
            const QString name = profile.displayName;
            QAction* item = makeItem(menu, prefix + id, [this, id, name, action] {
                // Copies: a rebuild while the action's dialog is open may free
                // this item with its captures.
                const QString profileId = id, current = name;
                if (ProfileService* focused = focusedService())
                    (this->*action)(profileId, current, *focused);
            });
            item->setText(name);
        }
    };
    addProfileItems(renameMenu_, QStringLiteral("rename."), settled, &ProfileCommands::renameProfileFromMenu);
    items_ << m->addMenu(renameMenu_);
    addProfileItems(deleteMenu_, QStringLiteral("delete."), deletable, &ProfileCommands::deleteProfileFromMenu);
    items_ << m->addMenu(deleteMenu_);
    deleteMenu_->setEnabled(!deletable.empty());
    // The submenus' own actions stay; only the list items and separator go.
    items_.removeAll(renameMenu_->menuAction());
    items_.removeAll(deleteMenu_->menuAction());
}

std::optional<QString> ProfileCommands::promptForProfileName(const QString& title, const QString& message,
                                                             const QString& initialText)
{
    const std::optional<QString> entered = dialogs_.askName(title, message, initialText);
    if (!entered)
        return std::nullopt;
    // "  Ann " becomes "Ann", while a field of spaces gives none, so callers have a single
    // cancelled case to test.
    const QString name = entered->trimmed();
    if (name.isEmpty())
        return std::nullopt;
    return name;
}

void ProfileCommands::showProfileWriteError(const QString& description)
{
    // The description is appended directly, which is why the fallback message ends in a space.
    dialogs_.showWriteError(
        localizedText(QStringLiteral("menu.profiles.writeError.title"), QStringLiteral("Couldn’t save profile change")),
        localizedText(QStringLiteral("menu.profiles.writeError.message"),
                      QStringLiteral("The change couldn’t be written to disk and was not applied. "))
            + description);
}

bool ProfileCommands::confirmProfileDeletion(const QString& displayName)
{
    return dialogs_.confirmDeletion(
        localizedFormat(QStringLiteral("menu.profiles.delete.confirm.title"), QStringLiteral("Delete “%@”?"),
                        {displayName}),
        localizedText(
            QStringLiteral("menu.profiles.delete.confirm.message"),
            QStringLiteral(
                "This permanently deletes this profile's stats and learning progress. This cannot be undone.")));
}

void ProfileCommands::createProfileFromMenu(ProfileService& service)
{
    // The prompt runs an event loop in which the service may be destroyed. The guard then turns
    // null, and the reference is not used again.
    QPointer<ProfileService> guard(&service);
    const std::optional<QString> name = promptForProfileName(
        localizedText(QStringLiteral("menu.profiles.new"), QStringLiteral("New Profile")),
        localizedText(QStringLiteral("menu.profiles.new.prompt"), QStringLiteral("Name for the new profile:")),
        QString());
    if (!name || !guard)
        return;
    // Declared outside the try block so that only the creation is covered by the error box. A
    // failed creation returns before the switch, leaving the current profile active.
    Profile created;
    try {
        created = service.createProfile(*name, std::nullopt, std::nullopt);
    } catch (const std::exception& error) {
        showProfileWriteError(errorDescription(error));
        return;
    }
    service.switchProfile(created.id, false);
}

void ProfileCommands::renameProfileFromMenu(const QString& id, const QString& displayName, ProfileService& service)
{
    QPointer<ProfileService> guard(&service);
    const std::optional<QString> name = promptForProfileName(
        localizedText(QStringLiteral("menu.profiles.rename"), QStringLiteral("Rename Profile")),
        localizedText(QStringLiteral("menu.profiles.rename.prompt"), QStringLiteral("New name:")), displayName);
    if (!name || !guard)
        return;
    // Normalises, writes (an unchanged name too) and reads the list again.
    try {
        service.renameProfile(id, *name);
    } catch (const std::exception& error) {
        // The service is not touched after this box, so its event loop calls for no second look at
        // the guard.
        showProfileWriteError(errorDescription(error));
    }
}

void ProfileCommands::deleteProfileFromMenu(const QString& id, const QString& displayName, ProfileService& service)
{
    QPointer<ProfileService> guard(&service);
    // The order matters: the guard is tested after the confirmation has closed, since the service
    // can vanish while the box is open.
    if (!confirmProfileDeletion(displayName) || !guard)
        return;
    // The deletion ends later; the menu outlives any service it reaches.
    const QPointer<QMenu> menu(menu_.get());
    service.deleteProfile(id, [this, menu](const std::optional<QString>& error) {
        if (error && menu)
            showProfileWriteError(*error);
    });
}

}  // namespace tavlo
