#pragma once

#include <QString>
#include <optional>

namespace tavlo {

class DiagnosticLogger;
class UserDefaults;

// What the review prompt is built with; each missing one is the app's own.
struct ReviewPromptServices {
    UserDefaults* defaults = nullptr;    // UserDefaults::standard()
    DiagnosticLogger* logger = nullptr;  // DiagnosticLogger::shared()
};

// Decides when to ask the desktop for a rating: after a high point of a
// session, consumed when the user leaves the results. So far it keeps the
// armed high point and removes a deleted profile's counters; the counters,
// the eligibility tests and the request itself come later.
//
// One per process (shared()), GUI thread only.
class ReviewPromptService {
public:
    // The high points, in case order.
    enum class Peak { practiceHigh = 1, learnUnlock = 2, practicePB = 3, learnGraduation = 4 };
    static QString caseName(Peak peak);

    // The per-profile counters, stored under the key, ".profile." and the id.
    static inline const QString kLastSessionAtKey = QStringLiteral("review.lastSessionAt");
    static inline const QString kLifetimeFinishedSessionsKey = QStringLiteral("review.lifetimeFinishedSessions");
    static inline const QString kConsecutiveDecentSessionsKey = QStringLiteral("review.consecutiveDecentSessions");

    explicit ReviewPromptService(ReviewPromptServices services = {});
    ReviewPromptService(const ReviewPromptService&) = delete;
    ReviewPromptService& operator=(const ReviewPromptService&) = delete;

    // Made on first use and kept.
    static ReviewPromptService& shared();

    // The high point of the last finished session, until it is consumed.
    std::optional<Peak> pendingPeak() const { return pendingPeak_; }
    void setPendingPeak(std::optional<Peak> peak) { pendingPeak_ = peak; }

    // A session finished and was saved: its high point replaces the armed
    // one (none clears it), logged when there is one.
    void recordFinishedSession(bool wasPoor, qint64 wpm, std::optional<Peak> peak);
    // The user left the results: the armed high point is consumed.
    void requestReviewIfEligible();
    // A profile was deleted: its three counters go; the application-wide
    // values stay.
    void removeProfileKeys(const QString& profileId);

    static QString profileKey(const QString& key, const QString& profileId);

private:
    UserDefaults& defaults_;
    DiagnosticLogger& logger_;
    std::optional<Peak> pendingPeak_;
};

}  // namespace tavlo
