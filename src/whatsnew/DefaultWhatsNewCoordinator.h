#pragma once

#include "whatsnew/DefaultWhatsNewService.h"
#include "whatsnew/WhatsNewPresenter.h"

#include <QString>

namespace tavlo {

class UserDefaults;

class WhatsNewCoordinatorProtocol {
public:
    virtual ~WhatsNewCoordinatorProtocol() = default;
    virtual void checkForUpdateOnLaunch() = 0;
    virtual void showManually() = 0;
    // What the last showing handed to the window.
    virtual const QList<Release>& releasesToDisplay() const = 0;
};

// Decides once per launch whether the release notes are shown (after an
// update yes; on a first launch or after a downgrade no), records every
// launch's version and build, and opens the notes on request. GUI thread.
class DefaultWhatsNewCoordinator final : public WhatsNewCoordinatorProtocol {
public:
    // `version` and `build` of the running app ("—" when missing).
    DefaultWhatsNewCoordinator(WhatsNewServiceProtocol& service, UserDefaults& defaults, QString version, QString build,
                               WhatsNewPresenter* presenter = nullptr);

    // Over the built-in notes, the standard defaults and the bundle's
    // version; created on first use, never released.
    static DefaultWhatsNewCoordinator& shared();

    // The window that shows the notes (the app installs it at start); none
    // shows nothing.
    void setPresenter(WhatsNewPresenter* presenter) { presenter_ = presenter; }

    void checkForUpdateOnLaunch() override;
    void showManually() override;
    const QList<Release>& releasesToDisplay() const override { return releasesToDisplay_; }
    // True when the notes were last opened after an update.
    bool isAutomaticPresentation() const { return isAutomaticPresentation_; }

    // The decision on the values the previous launch stored.
    bool shouldShowWhatsNew() const;

private:
    void recordLaunchedVersion();
    bool hasUsedAppBefore() const;
    void showAfterUpdate();
    void loadReleases();
    void presentWindow(WhatsNewOccasion occasion);

    WhatsNewServiceProtocol& service_;
    UserDefaults& defaults_;
    QString version_;
    QString build_;
    WhatsNewPresenter* presenter_ = nullptr;
    bool isAutomaticPresentation_ = false;
    // This run's launch check found an update: a later opening from the
    // menu may still say so.
    bool updatedThisLaunch_ = false;
    QList<Release> releasesToDisplay_;
};

}  // namespace tavlo
