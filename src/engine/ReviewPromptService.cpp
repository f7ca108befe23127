#include "engine/ReviewPromptService.h"

#include "diagnostics/DiagnosticLogger.h"
#include "platform/UserDefaults.h"

namespace tavlo {

ReviewPromptService::ReviewPromptService(ReviewPromptServices services)
    : defaults_(services.defaults ? *services.defaults : UserDefaults::standard()),
      logger_(services.logger ? *services.logger : DiagnosticLogger::shared())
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

void ReviewPromptService::recordFinishedSession(bool wasPoor, qint64 wpm, std::optional<Peak> peak)
{
    // The counters that decide eligibility read these two later.
    Q_UNUSED(wasPoor);
    Q_UNUSED(wpm);
    pendingPeak_ = peak;
    if (peak)
        logger_.log(QStringLiteral("[REVIEW] peak armed: ") + caseName(*peak));
}

void ReviewPromptService::requestReviewIfEligible()
{
    pendingPeak_.reset();
}

void ReviewPromptService::removeProfileKeys(const QString& profileId)
{
    for (const QString& key : {kLastSessionAtKey, kLifetimeFinishedSessionsKey, kConsecutiveDecentSessionsKey})
        defaults_.remove(profileKey(key, profileId));
}

}  // namespace tavlo
