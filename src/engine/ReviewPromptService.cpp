/*
 * Keeps the counters and dates behind the rating prompt and decides when it may appear.
 * recordFinishedSession updates the stored counters and arms or clears the pending peak;
 * requestReviewIfEligible later consumes that peak, runs isEligible on it and records the request
 * before queueing the action. Counters and dates live in the settings store and survive a restart,
 * while the armed peak and the hours since the previous session exist only in memory.
 */
#include "engine/ReviewPromptService.h"

#include "diagnostics/DiagnosticLogger.h"
#include "platform/BundleInfo.h"
#include "platform/Clock.h"
#include "settings/SettingDeclarations.h"

#include <QCoreApplication>
#include <algorithm>

namespace tavlo {
namespace {

constexpr double kSecondsPerDay = 86'400.0;

}  // namespace

// The default version source is a function, so the version is looked up at each use and not fixed
// here.
ReviewPromptService::ReviewPromptService(ReviewPromptServices services)
    : defaults_(services.defaults ? *services.defaults : Setting::standardStore()),
      logger_(services.logger ? *services.logger : DiagnosticLogger::shared()),
      clock_(services.clock ? *services.clock : Clock::system()),
      shortVersion_(services.shortVersion ? std::move(services.shortVersion)
                                          : std::function<QString()>([] { return BundleInfo::shortVersion(); }))
{
}

ReviewPromptService& ReviewPromptService::shared()
{
    // Allocated and never deleted, so the references it holds are not used by a destructor during
    // static teardown at exit.
    static ReviewPromptService* const instance = new ReviewPromptService();
    return *instance;
}

QString ReviewPromptService::caseName(Peak peak)
{
    // Without a default case, compilers can warn when a new peak has no name; the empty string
    // covers values outside the enumerators.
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

// One more of a count, held within its declaration.
qint64 ReviewPromptService::oneMore(const IntegerSetting& count) const
{
    // A count already at its maximum stays there.
    return std::min(Setting::value(count, defaults_) + 1, count.maximum);
}

double ReviewPromptService::daysSince(const QDateTime& date) const
{
    // Both sides are seconds since the epoch, and the result keeps its fraction: 36 hours give 1.5
    // days. A date ahead of the clock gives a negative number, which fails the minimum-age tests
    // below.
    return (clock_.now() - double(date.toMSecsSinceEpoch()) / 1000.0) / kSecondsPerDay;
}

void ReviewPromptService::recordFirstLaunch()
{
    // Later launches find a date and leave it alone, so the age of the installation keeps counting
    // from the first one.
    if (!Setting::value(Setting::reviewFirstLaunchAt, defaults_, clock_))
        Setting::set(Setting::reviewFirstLaunchAt, clock_.nowDate(), defaults_);
}

void ReviewPromptService::recordFinishedSession(bool wasPoor, qint64 wpm, std::optional<Peak> peak)
{
    const double now = clock_.now();
    // Read before the store below overwrites it, otherwise the gap would always be about zero. The
    // earlier time comes from the settings, so it may belong to a previous run of the app. A gap
    // of 5400 seconds gives 1.5 hours.
    if (const std::optional<QDateTime> last = Setting::value(Setting::reviewLastSessionAt, defaults_, clock_))
        hoursSincePreviousSession_ = (now - double(last->toMSecsSinceEpoch()) / 1000.0) / 3600.0;
    else
        hoursSincePreviousSession_ = std::numeric_limits<double>::max();
    Setting::set(Setting::reviewLastSessionAt, clock_.nowDate(), defaults_);
    Setting::set(Setting::reviewLifetimeFinishedSessions, oneMore(Setting::reviewLifetimeFinishedSessions), defaults_);
    // The best only rises, and the clamp keeps a negative or oversized speed within the setting's
    // range.
    Setting::set(Setting::reviewBestWpmEverSeen,
                 std::clamp(std::max(Setting::value(Setting::reviewBestWpmEverSeen, defaults_), wpm), qint64(0),
                            Setting::reviewBestWpmEverSeen.maximum),
                 defaults_);
    // A poor session breaks the run but still counts as finished.
    Setting::set(Setting::reviewConsecutiveDecentSessions,
                 wasPoor ? 0 : oneMore(Setting::reviewConsecutiveDecentSessions), defaults_);

    // Assigned even when empty, so a peak left over from an earlier session cannot trigger a
    // prompt after this one.
    pendingPeak_ = peak;
    if (peak)
        logger_.log(QStringLiteral("[REVIEW] peak armed: ") + caseName(*peak));
}

bool ReviewPromptService::isEligible(Peak peak)
{
    const qint64 finished = Setting::value(Setting::reviewLifetimeFinishedSessions, defaults_);
    if (finished < 3)
        return false;
    const std::optional<QDateTime> firstLaunch = Setting::value(Setting::reviewFirstLaunchAt, defaults_, clock_);
    if (!firstLaunch) {
        // The age starts counting now, so the next test holds the prompt back for two more days.
        Setting::set(Setting::reviewFirstLaunchAt, clock_.nowDate(), defaults_);
        return false;
    }
    if (daysSince(*firstLaunch) < 2.0)
        return false;
    // Stored counts of 0 to 3 pass and 4 does not.
    if (Setting::value(Setting::reviewPromptCallCount, defaults_) > 3)
        return false;
    // With no earlier prompt on record this test passes.
    if (const std::optional<QDateTime> lastPrompt = Setting::value(Setting::reviewLastPromptAt, defaults_, clock_);
        lastPrompt && daysSince(*lastPrompt) < 120.0)
        return false;
    // One request per version at most.
    if (Setting::stored(Setting::reviewLastPromptVersion, defaults_) == shortVersion_())
        return false;
    // Graduation is worth asking about however long the user was away.
    if (peak != Peak::learnGraduation && hoursSincePreviousSession_ > 18.0)
        return false;
    // More than seven finished sessions are enough by themselves. With three to seven, the latest
    // four must all have been decent: five sessions ending in a poor one fail, because the run is
    // back at 0.
    return finished > 7 || Setting::value(Setting::reviewConsecutiveDecentSessions, defaults_) >= 4;
}

void ReviewPromptService::requestReviewIfEligible()
{
    if (!pendingPeak_)
        return;
    // Cleared before the tests, so a peak that fails them is used up too and is not tried again on
    // the next exit.
    const Peak peak = *std::exchange(pendingPeak_, std::nullopt);
    if (!isEligible(peak))
        return;
    // Recorded even when no action is installed, so the waiting time and the version limit apply
    // from here in either case.
    Setting::set(Setting::reviewLastPromptAt, clock_.nowDate(), defaults_);
    Setting::set(Setting::reviewLastPromptVersion, shortVersion_(), defaults_);
    Setting::set(Setting::reviewPromptCallCount, oneMore(Setting::reviewPromptCallCount), defaults_);
    logger_.log(QStringLiteral("[REVIEW] firing requestReview (peak=") + caseName(peak) + QLatin1Char(')'));
    // The bookkeeping is complete before the request starts.
    if (Action action = reviewAction_)
        QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(action), Qt::QueuedConnection);
}

void ReviewPromptService::removeProfileKeys(const QString& profileId)
{
    // These are the values kept per profile. A new per-profile counter has to be added here, or it
    // outlives its profile.
    for (const SettingKey& key : {Setting::reviewLastSessionAt.key, Setting::reviewLifetimeFinishedSessions.key,
                                  Setting::reviewConsecutiveDecentSessions.key})
        Setting::remove(key, defaults_, profileId);
}

}  // namespace tavlo
