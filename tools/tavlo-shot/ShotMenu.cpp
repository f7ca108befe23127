// menu: one menu of the bar opened over a small main window, with a focused
// settings model and profiles, or (--no-main-window) with none.
#include "ShotRegistry.h"
#include "app/views/MenuBarBuilder.h"
#include "db/DatabaseManager.h"
#include "db/DatabasePool.h"
#include "db/SessionStore.h"
#include "engine/ProfileCoordinator.h"
#include "model/LearnProgress.h"
#include "platform/Clock.h"
#include "platform/UserDefaults.h"
#include "settings/AppViewModel.h"
#include "settings/FocusedValues.h"
#include "settings/ProfileService.h"
#include "settings/ThemeManager.h"

#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QWindow>

namespace tavlo::shot {
namespace {

// The history's profile is the store's; nothing else is switched.
class StoreCoordinator final : public ProfileCoordinator {
public:
    explicit StoreCoordinator(SessionStore& store) : store_(store) {}
    QString historyProfileId() const override { return store_.profileId(); }
    void setHistoryProfileId(const QString& id) override { store_.setProfileId(id); }
    void cancelSession() override {}
    void resetReviewPromptPeak() override {}
    void clearHistoricalResultAndPendingUnlock() override {}
    void setCustomTextProfileId(const QString&) override {}
    void setSwitchingProfile(bool) override {}
    void reloadTypingSoundForActiveProfile() override {}
    void reloadTimerSoundFromProfile() override {}
    void saveOutgoingLearnProgress() override {}
    LearnProgress loadLearnProgress(const QString& id) override { return LearnProgress::defaultProgress(id); }
    void applyLearnProfile(const LearnProgress&, const QString&, const QString&) override {}
    bool currentTrackHasLetterStats() const override { return true; }
    void syncLearnFromDatabase(bool, const QString&, const QString&) override {}
    void applySelectedLayout() override {}
    void ensureSampleText(const QString&) override {}
    void pruneBuiltInTexts(const QString&) override {}
    void seedBuiltInTexts(const QString&) override {}
    void resetTypingArea() override {}
    void bumpHistoryReloadToken() override {}
    void setStatisticsLoaded(bool) override {}
    void refreshHasAnySessions() override {}
    void handleProfileOpen(bool) override {}
    ProfileDataDeletion deleteProfileData(const QString&) override { return {}; }
    void queueCloudSessionDelete(const QUuid&) override {}
    void removeReviewPromptProfileKeys(const QString&) override {}

private:
    SessionStore& store_;
};

// The window owns the model, the profiles and the menus it shows.
class MenuShotWindow final : public QMainWindow {
public:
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
            ProfileStore store([this] { return database_; }, clock_);
            Profile anna;
            anna.id = QStringLiteral("anna");
            anna.displayName = QStringLiteral("Anna");
            anna.sortOrder = 1;
            anna.createdAt = clock_.nowDate();
            store.insert(anna);
            service_ = std::make_unique<ProfileService>(coordinator_, std::move(store), *model_, themes_);
            service_->loadProfiles();
        }
        builder_ = std::make_unique<MenuBarBuilder>(MenuBarServices::standard({.websiteURL = QStringLiteral("https://example.org/tavlo")}));
        builder_->attach(menuBar());
    }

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
        menuBar()->setActiveAction(menuBar()->actions().at(index));
    }

private:
    UserDefaults defaults_;
    SystemClock clock_;
    std::shared_ptr<InMemoryDatabase> database_ = [this] {
        auto database = std::make_shared<InMemoryDatabase>(DatabaseManager::configuration());
        DatabaseManager::makeMigrator(clock_).migrate(*database);
        return database;
    }();
    ThemeManager themes_{defaults_};
    SessionStore sessions_;
    StoreCoordinator coordinator_{sessions_};
    std::unique_ptr<AppViewModel> model_;
    std::unique_ptr<ProfileService> service_;
    std::unique_ptr<MenuBarBuilder> builder_;
};

const QStringList kMenus{"tavlo", "view", "profiles", "library", "window", "help"};

const Registrar registrar({
    QStringLiteral("menu"),
    QStringLiteral("<tavlo|view|profiles|library|window|help> [--no-main-window]"),
    [](const ShotRequest& request, QString* error) {
        const int index = request.options.isEmpty() ? -1 : int(kMenus.indexOf(request.options.first()));
        if (index < 0) {
            *error = QStringLiteral("menu takes one of ") + kMenus.join(u'|');
            return ShotView{};
        }
        auto window = std::make_unique<MenuShotWindow>(!hasFlag(request.options, QStringLiteral("--no-main-window")));
        MenuShotWindow* shown = window.get();
        ShotView view{std::move(window), QSize(560, 420)};
        view.afterShow = [shown, index] { shown->open(index); };
        return view;
    },
});

}  // namespace
}  // namespace tavlo::shot
