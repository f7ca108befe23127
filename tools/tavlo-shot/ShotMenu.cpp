// menu: one menu of the bar opened over a small main window, with a focused
// settings model and profiles, or (--no-main-window) with none.
#include "ShotRegistry.h"
#include "app/views/MenuBarBuilder.h"
#include "appmodel/AppViewModel.h"
#include "appmodel/FocusedValues.h"
#include "appmodel/ProfileService.h"
#include "db/DatabaseManager.h"
#include "db/DatabasePool.h"
#include "db/SessionStore.h"
#include "engine/StoreProfileCoordinator.h"
#include "model/LearnProgress.h"
#include "platform/Clock.h"
#include "platform/UserDefaults.h"
#include "settings/ThemeManager.h"

#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QWindow>

namespace tavlo::shot {
namespace {

// The window owns the model, the profiles and the menus it shows.
class MenuShotWindow final : public QMainWindow {
public:
    // Makes the view model first, then the service that takes it, and the menus last. With
    // withModel false, model_ and service_ stay null and no profile is inserted; open() tests
    // model_ for this.
    explicit MenuShotWindow(bool withModel)
    {
        setObjectName(QStringLiteral("main"));
        auto* centre = new QWidget(this);
        centre->setAutoFillBackground(true);
        setCentralWidget(centre);
        if (withModel) {
            model_ = std::make_unique<AppViewModel>(defaults_);
            model_->setSelectedFont(TypingFont::jetBrainsMono);
            model_->setFontStep(5);
            model_->setShowFingerHints(false);
            sessions_.setProfileId(QStringLiteral("default"));
            // The lambda reads database_ through this, and the store that holds it moves into the
            // service below. It must not run once database_ is gone, which the order of the
            // members ensures.
            ProfileStore store([this] { return database_; }, clock_);
            Profile anna;
            anna.id = QStringLiteral("anna");
            anna.displayName = QStringLiteral("Anna");
            anna.sortOrder = 1;
            anna.createdAt = clock_.nowDate();
            // Inserted before loadProfiles() so that the load can find it, and before the store is
            // moved from, after which it must not be used.
            store.insert(anna);
            service_ = std::make_unique<ProfileService>(coordinator_, std::move(store), *model_, themes_);
            service_->loadProfiles();
        }
        MenuBarServices overrides;
        overrides.websiteURL = QStringLiteral("https://example.org/tavlo");
        builder_ = std::make_unique<MenuBarBuilder>(MenuBarServices::standard(overrides));
        // menuBar() creates the bar on its first call. The bar is a child of the window, so it is
        // deleted after builder_, which goes with the members.
        builder_->attach(menuBar());
    }

    // Needs the window on screen, as windowHandle() is null until a native window exists; hence
    // the call from afterShow. The values are published before the rebuild, and the action is
    // looked up only after it, so that it belongs to the rebuilt bar.
    void open(int index)
    {
        activateWindow();
        if (model_) {
            FocusedValues values;
            values.appViewModel = model_.get();
            values.profileServiceObject = service_.get();
            values.sessionStoreObject = &sessions_;
            FocusedValues::publish(windowHandle(), values);
        }
        builder_->rebuild();
        // Picks by position: the bar must hold more than index actions, in the order of kMenus.
        // Making an action active also pops up its menu.
        menuBar()->setActiveAction(menuBar()->actions().at(index));
    }

private:
    // The order of these members matters: later ones are built from earlier ones and destroyed
    // before them. So the builder goes first, then the service, then the model, and the stores and
    // defaults they were given last.
    UserDefaults defaults_;
    SystemClock clock_;
    // The lambda runs at once, while the members are being initialised, and uses clock_, which
    // must therefore stay above. The tables are migrated before the constructor's body inserts a
    // profile.
    std::shared_ptr<InMemoryDatabase> database_ = [this] {
        auto database = std::make_shared<InMemoryDatabase>(DatabaseManager::configuration());
        DatabaseManager::makeMigrator(clock_).migrate(*database);
        return database;
    }();
    ThemeManager themes_{defaults_};
    SessionStore sessions_;
    StoreProfileCoordinator coordinator_{sessions_};
    std::unique_ptr<AppViewModel> model_;
    std::unique_ptr<ProfileService> service_;
    std::unique_ptr<MenuBarBuilder> builder_;
};

// A name's place here is the index that open() uses: "profiles" is 2, the third action of the bar.
// A menu added or moved in the bar needs the same change here.
const QStringList kMenus{"tavlo", "view", "profiles", "library", "window", "help"};

const Registrar registrar({
    QStringLiteral("menu"),
    QStringLiteral("<tavlo|view|profiles|library|window|help> [--no-main-window]"),
    [](const ShotRequest& request, QString* error) {
        // The menu must be the first option. With "--no-main-window view" the first is the flag,
        // which is no menu name, so the index is -1 and the request is refused, just as with no
        // options.
        const int index = request.options.isEmpty() ? -1 : int(kMenus.indexOf(request.options.first()));
        if (index < 0) {
            *error = QStringLiteral("menu takes one of ") + kMenus.join(u'|');
            return ShotView{};
        }
        auto window = std::make_unique<MenuShotWindow>(!hasFlag(request.options, QStringLiteral("--no-main-window")));
        // Taken before the window moves into the view. The move hands over ownership but leaves
        // the widget where it is, so the pointer holds for as long as the view keeps its widget.
        MenuShotWindow* shown = window.get();
        ShotView view{std::move(window), QSize(560, 420)};
        view.afterShow = [shown, index] { shown->open(index); };
        return view;
    },
});

}  // namespace
}  // namespace tavlo::shot
