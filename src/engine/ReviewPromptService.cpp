#include "engine/ReviewPromptService.h"
#include "model/ProfileId.h"

#include "diagnostics/DiagnosticLogger.h"
#include "platform/BundleInfo.h"
#include "platform/Clock.h"
#include "platform/UserDefaults.h"
#include "settings/AppSettings.h"

#include <QCoreApplication>
#include <algorithm>

namespace tavlo {
namespace {

constexpr double kSecondsPerDay = 86'400.0;

}  // namespace

ReviewPromptService::ReviewPromptService(ReviewPromptServices services)
    : defaults_(services.defaults ? *services.defaults : UserDefaults::standard()),
      logger_(services.logger ? *services.logger : DiagnosticLogger::shared()),
      clock_(services.clock ? *services.clock : Clock::system()),
      shortVersion_(services.shortVersion ? std::move(services.shortVersion)
                                          : std::function<QString()>([] { return BundleInfo::shortVersion(); }))
{
}

ReviewPromptService& ReviewPromptService::shared()
{
    static ReviewPromptService* const instance = new ReviewPromptService();
    return *instance;
}

QString ReviewPromptService::caseName(Peak peak)
{
    switch (peak) {
    case Peak::practiceHigh:
        return QStringLiteral("practiceHigh");
    case Peak::learnUnlock:
        return QStringLiteral("learnUnlock");
    case Peak::practicePB:
        return QStringLiteral("practicePB");
    case Peak::learnGraduation:
        return QStringLiteral("learnGraduation");
    }
    return {};
}

QString ReviewPromptService::profileKey(const QString& key, const QString& profileId)
{
    return key + QStringLiteral(".profile.") + profileId;
}

QString ReviewPromptService::profileId() const
{
    return AppSettings::activeProfileId(defaults_);
}

std::optional<QDateTime> ReviewPromptService::profileDate(const QString& key) const
{
    const QString id = profileId();
    if (std::optional<QDateTime> scoped = defaults_.date(profileKey(key, id)))
        return scoped;
    if (id == kDefaultProfileId)
        return defaults_.date(key);
    return std::nullopt;
}

qint64 ReviewPromptService::profileInteger(const QString& key) const
{
    const QString id = profileId();
    const QString scoped = profileKey(key, id);
    if (defaults_.contains(scoped))
        return defaults_.integer(scoped);
    return id == kDefaultProfileId ? defaults_.integer(key) : 0;
}

double ReviewPromptService::daysSince(const QDateTime& date) const
{
    return (clock_.now() - double(date.toMSecsSinceEpoch()) / 1000.0) / kSecondsPerDay;
}

void ReviewPromptService::recordFirstLaunch()
{
    if (!defaults_.contains(kFirstLaunchAtKey))
        defaults_.setDate(kFirstLaunchAtKey, clock_.nowDate());
}

void ReviewPromptService::recordFinishedSession(bool wasPoor, qint64 wpm, std::optional<Peak> peak)
{
    const QString id = profileId();
    const double now = clock_.now();
    if (const std::optional<QDateTime> last = profileDate(kLastSessionAtKey))
        hoursSincePreviousSession_ = (now - double(last->toMSecsSinceEpoch()) / 1000.0) / 3600.0;
    else
        hoursSincePreviousSession_ = std::numeric_limits<double>::max();
    defaults_.setDate(profileKey(kLastSessionAtKey, id), clock_.nowDate());
    defaults_.setInteger(profileKey(kLifetimeFinishedSessionsKey, id), profileInteger(kLifetimeFinishedSessionsKey) + 1);
    defaults_.setInteger(kBestWpmEverSeenKey, std::max(defaults_.integer(kBestWpmEverSeenKey), wpm));
    // A poor session breaks the run but still counts as finished.
    defaults_.setInteger(profileKey(kConsecutiveDecentSessionsKey, id),
                         wasPoor ? 0 : profileInteger(kConsecutiveDecentSessionsKey) + 1);

    pendingPeak_ = peak;
    if (peak)
        logger_.log(QStringLiteral("[REVIEW] peak armed: ") + caseName(*peak));
}

bool ReviewPromptService::isEligible(Peak peak)
{
    if (profileInteger(kLifetimeFinishedSessionsKey) < 3)
        return false;
    const std::optional<QDateTime> firstLaunch = defaults_.date(kFirstLaunchAtKey);
    if (!firstLaunch) {
        defaults_.setDate(kFirstLaunchAtKey, clock_.nowDate());
        return false;
    }
    if (daysSince(*firstLaunch) < 2.0)
        return false;
    if (defaults_.integer(kPromptCallCountKey) > 3)
        return false;
    if (const std::optional<QDateTime> lastPrompt = defaults_.date(kLastPromptAtKey); lastPrompt && daysSince(*lastPrompt) < 120.0)
        return false;
    // One request per version at most.
    if (const std::optional<QVariant> version = defaults_.object(kLastPromptVersionKey);
        version && version->typeId() == QMetaType::QString && version->toString() == shortVersion_())
        return false;
    // Graduation is worth asking about however long the user was away.
    if (peak != Peak::learnGraduation && hoursSincePreviousSession_ > 18.0)
        return false;
    return profileInteger(kLifetimeFinishedSessionsKey) > 7 || profileInteger(kConsecutiveDecentSessionsKey) >= 4;
}

void ReviewPromptService::requestReviewIfEligible()
{
    if (!pendingPeak_)
        return;
    const Peak peak = *std::exchange(pendingPeak_, std::nullopt);
    if (!isEligible(peak))
        return;
    defaults_.setDate(kLastPromptAtKey, clock_.nowDate());
    defaults_.setString(kLastPromptVersionKey, shortVersion_());
    defaults_.setInteger(kPromptCallCountKey, defaults_.integer(kPromptCallCountKey) + 1);
    logger_.log(QStringLiteral("[REVIEW] firing requestReview (peak=") + caseName(peak) + QLatin1Char(')'));
    // The bookkeeping is complete before the request starts.
    if (Action action = reviewAction_)
        QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(action), Qt::QueuedConnection);
}

void ReviewPromptService::removeProfileKeys(const QString& profileId)
{
    for (const QString& key : {kLastSessionAtKey, kLifetimeFinishedSessionsKey, kConsecutiveDecentSessionsKey})
        defaults_.remove(profileKey(key, profileId));
}

}  // namespace tavlo
