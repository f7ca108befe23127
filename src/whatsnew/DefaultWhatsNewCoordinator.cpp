/*
 * Compares the running version and build with those stored by the previous launch and opens the
 * release notes when they rose. checkForUpdateOnLaunch() decides first, stores the running values
 * second and presents last; showManually() skips the decision. Both ways load the releases into
 * releasesToDisplay_ and pass them to the presenter, so a presenter must be set before either call
 * for a window to appear.
 */
#include "whatsnew/DefaultWhatsNewCoordinator.h"

#include "platform/BundleInfo.h"
#include "platform/Log.h"
#include "settings/SettingDeclarations.h"
#include "whatsnew/CompareVersions.h"

TAVLO_LOGGING_CATEGORY(lcWhatsNewCoordinator, "com.tavlo.WhatsNewCoordinator")

namespace tavlo {

namespace {

// For log lines only: a missing value prints as nil.
QString storedOrNil(const std::optional<QString>& value)
{
    return value.value_or(QStringLiteral("nil"));
}

}  // namespace

DefaultWhatsNewCoordinator::DefaultWhatsNewCoordinator(WhatsNewServiceProtocol& service, UserDefaults& defaults,
                                                       QString version, QString build, WhatsNewPresenter* presenter)
    : service_(service),
      defaults_(defaults),
      version_(std::move(version)),
      build_(std::move(build)),
      presenter_(presenter)
{
}

DefaultWhatsNewCoordinator& DefaultWhatsNewCoordinator::shared()
{
    // The service comes first because the coordinator keeps a reference to it. No presenter is
    // passed, so setPresenter() must follow before the notes can show.
    static auto* service = new DefaultWhatsNewService;
    static auto* instance = new DefaultWhatsNewCoordinator(*service, Setting::standardStore(),
                                                           BundleInfo::shortVersion(), BundleInfo::buildNumber());
    return *instance;
}

void DefaultWhatsNewCoordinator::checkForUpdateOnLaunch()
{
    qCInfo(lcWhatsNewCoordinator, "Checking for update: current=%s (%s), last=%s (%s)",
           qUtf8Printable(privatePayload(version_)), qUtf8Printable(privatePayload(build_)),
           qUtf8Printable(privatePayload(storedOrNil(Setting::stored(Setting::lastLaunchedVersion, defaults_)))),
           qUtf8Printable(privatePayload(storedOrNil(Setting::stored(Setting::lastLaunchedBuild, defaults_)))));
    // A first launch never shows the notes; its version is remembered so the
    // next launch of the same version shows nothing either.
    if (!Setting::value(Setting::hasSeenFirstLaunchOnboarding, defaults_)) {
        recordLaunchedVersion();
        qCInfo(lcWhatsNewCoordinator, "No update detected, skipping What's New");
        return;
    }
    // Decided before recording: afterwards the stored values equal the running ones and the answer
    // would be false.
    const bool show = shouldShowWhatsNew();
    recordLaunchedVersion();
    if (show) {
        // Remembered for the rest of the run, so that showManually() can present with afterUpdate
        // again.
        updatedThisLaunch_ = true;
        qCInfo(lcWhatsNewCoordinator, "Update detected, showing What's New");
        showAfterUpdate();
    } else {
        qCInfo(lcWhatsNewCoordinator, "No update detected, skipping What's New");
    }
}

bool DefaultWhatsNewCoordinator::shouldShowWhatsNew() const
{
    const std::optional<QString> lastVersion = Setting::stored(Setting::lastLaunchedVersion, defaults_);
    // Without a stored version the answer is true either way; hasUsedAppBefore() only adds log
    // lines.
    if (!lastVersion) {
        // The previous launch predates these keys.
        if (hasUsedAppBefore())
            qCInfo(lcWhatsNewCoordinator, "Update from a pre-What's-New version detected (no version key but app "
                                          "data exists)");
        return true;
    }
    // Same version: the builds decide. Stored 23 against running 27 gives true, 27 against 23
    // false; a missing or equal stored build, or one that signedInteger() can't read, gives false.
    if (*lastVersion == version_) {
        const std::optional<QString> lastBuild = Setting::stored(Setting::lastLaunchedBuild, defaults_);
        if (!lastBuild || *lastBuild == build_)
            return false;
        const auto previous = signedInteger(*lastBuild);
        const auto current = signedInteger(build_);
        return previous && current && *previous < *current;
    }
    // Only a strictly higher version counts: 1.1.5 over a stored 1.1.4 gives true.
    if (compareVersions(version_, *lastVersion) == 1)
        return true;
    qCInfo(lcWhatsNewCoordinator, "Version downgrade detected (%s -> %s) - not showing What's New",
           qUtf8Printable(privatePayload(*lastVersion)), qUtf8Printable(privatePayload(version_)));
    return false;
}

void DefaultWhatsNewCoordinator::recordLaunchedVersion()
{
    Setting::set(Setting::lastLaunchedVersion, version_, defaults_);
    Setting::set(Setting::lastLaunchedBuild, build_, defaults_);
}

bool DefaultWhatsNewCoordinator::hasUsedAppBefore() const
{
    const bool used = Setting::value(Setting::hasSeenFirstLaunchOnboarding, defaults_);
    if (used)
        qCInfo(lcWhatsNewCoordinator, "Onboarding was completed before — app was used before");
    return used;
}

void DefaultWhatsNewCoordinator::showAfterUpdate()
{
    isAutomaticPresentation_ = true;
    loadReleases();
    qCInfo(lcWhatsNewCoordinator, "Showing What's New after update with %lld releases",
           static_cast<long long>(releasesToDisplay_.size()));
    // Written on the automatic way only; a manual opening leaves it as it was.
    Setting::set(Setting::lastSeenVersion, version_, defaults_);
    presentWindow(WhatsNewOccasion::afterUpdate);
}

void DefaultWhatsNewCoordinator::showManually()
{
    isAutomaticPresentation_ = false;
    loadReleases();
    qCInfo(lcWhatsNewCoordinator, "Showing What's New manually with %lld releases",
           static_cast<long long>(releasesToDisplay_.size()));
    presentWindow(updatedThisLaunch_ ? WhatsNewOccasion::afterUpdate : WhatsNewOccasion::thisVersion);
}

void DefaultWhatsNewCoordinator::loadReleases()
{
    // A service without data leaves an empty list, which is still passed to the presenter.
    const std::optional<WhatsNewData> data = service_.loadWhatsNewData();
    releasesToDisplay_ = data ? data->releases : QList<Release>{};
}

void DefaultWhatsNewCoordinator::presentWindow(WhatsNewOccasion occasion)
{
    // With no presenter the flags and the list are already updated; just the window is left out.
    if (presenter_)
        presenter_->present(releasesToDisplay_, occasion);
}

}  // namespace tavlo
