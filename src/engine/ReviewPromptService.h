#pragma once

#include <QDateTime>
#include <QString>
#include <functional>
#include <limits>
#include <optional>

namespace tavlo {

class Clock;
class DiagnosticLogger;
class UserDefaults;

// What the review prompt is built with; each missing one is the app's own.
struct ReviewPromptServices {
    UserDefaults* defaults = nullptr;    // Setting::standardStore()
    DiagnosticLogger* logger = nullptr;  // DiagnosticLogger::shared()
    const Clock* clock = nullptr;        // Clock::system()
    // The version a request is remembered for; BundleInfo::shortVersion().
    std::function<QString()> shortVersion{};
};

// Decides when to ask the user for a rating: after a high point of a
// session, consumed when the user leaves the results, only for someone who
// has used the app for a while and keeps coming back, and rarely. It counts
// finished sessions per profile (the active profile of its store) and
// remembers when it last asked. What asking means is the installed action's
// business (the UI layer's own dialog); without one the counters are still
// kept.
//
// One per process (shared()), GUI thread only.
struct IntegerSetting;

class ReviewPromptService {
public:
    // The high points, in case order.
    enum class Peak { practiceHigh = 1, learnUnlock = 2, practicePB = 3, learnGraduation = 4 };
    static QString caseName(Peak peak);

    using Action = std::function<void()>;

    explicit ReviewPromptService(ReviewPromptServices services = {});
    ReviewPromptService(const ReviewPromptService&) = delete;
    ReviewPromptService& operator=(const ReviewPromptService&) = delete;

    // Made on first use and kept.
    static ReviewPromptService& shared();

    // Installed by the main window at its first show; may stay empty.
    const Action& reviewAction() const { return reviewAction_; }
    void setReviewAction(Action action) { reviewAction_ = std::move(action); }

    // The high point of the last finished session, until it is consumed.
    std::optional<Peak> pendingPeak() const { return pendingPeak_; }
    void setPendingPeak(std::optional<Peak> peak) { pendingPeak_ = peak; }
    // Hours between the last finished session and the one before it; the
    // largest finite double until this process has seen two.
    double hoursSincePreviousSession() const { return hoursSincePreviousSession_; }
    // A profile switch: the previous session counts as infinitely long ago.
    void resetHoursSincePreviousSession() { hoursSincePreviousSession_ = std::numeric_limits<double>::max(); }

    // Stores the first launch date unless one is stored.
    void recordFirstLaunch();
    // A session finished and was saved: the counters move, and its high
    // point replaces the armed one (none clears it).
    void recordFinishedSession(bool wasPoor, qint64 wpm, std::optional<Peak> peak);
    // The user left the results: the armed high point is consumed, and when
    // the tests pass the prompt is recorded and the action runs one
    // event-loop turn later.
    void requestReviewIfEligible();
    // The eight tests in order; the first failing one answers no. A missing
    // first-launch date is stored on the way.
    bool isEligible(Peak peak);
    // A profile was deleted: its three counters go; the application-wide
    // values stay.
    void removeProfileKeys(const QString& profileId);

private:
    qint64 oneMore(const IntegerSetting& count) const;
    double daysSince(const QDateTime& date) const;

    UserDefaults& defaults_;
    DiagnosticLogger& logger_;
    const Clock& clock_;
    std::function<QString()> shortVersion_;
    Action reviewAction_;
    std::optional<Peak> pendingPeak_;
    double hoursSincePreviousSession_ = std::numeric_limits<double>::max();
};

}  // namespace tavlo
