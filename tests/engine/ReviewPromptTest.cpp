/*
 * Drives ReviewPromptService over an in-memory settings store and checks when it asks the user for
 * a review. A finished session updates counters kept per profile and arms or clears a pending
 * peak; a later request consumes that peak, weighs it against the stored counters and dates, and
 * if it passes records the prompt before the action runs. State therefore lives in two places: the
 * store, which survives a new service object, and the peak and action, which belong to the object.
 * The fixture in the middle moves a manual clock, so gaps between sessions are exact.
 */
#include "engine/ReviewPromptService.h"
#include "learn/LearnEngineTestSupport.h"
#include "platform/Clock.h"
#include "platform/UserDefaults.h"

#include <QCoreApplication>
#include <limits>
#include <memory>

#include <gtest/gtest.h>

using namespace tavlo;
using namespace tavlo::test;

namespace {

using Peak = ReviewPromptService::Peak;

TEST(ReviewPrompt, TheLastSessionsPeakIsArmedUntilConsumed)
{
    ManualClock clock;
    TestLiveLog log(clock);
    log.start();
    UserDefaults defaults;
    ReviewPromptService review({.defaults = &defaults, .logger = &log.logger});

    review.recordFinishedSession(false, 40, Peak::learnUnlock);
    review.recordFinishedSession(false, 45, Peak::practiceHigh);
    EXPECT_EQ(review.pendingPeak(), Peak::practiceHigh) << "the later session's peak";
    // This service has too few sessions behind it to ask, yet the request still uses up the peak.
    // A refused request is not retried until another session arms a new one.
    review.requestReviewIfEligible();
    EXPECT_FALSE(review.pendingPeak());
    review.recordFinishedSession(false, 45, Peak::learnGraduation);
    review.recordFinishedSession(true, 5, std::nullopt);
    EXPECT_FALSE(review.pendingPeak()) << "a session without one clears it";
    // The comparison covers the whole log, so it also proves that the refused request and the
    // clearing session write no line.
    EXPECT_EQ(log.lines(), (QStringList{QStringLiteral("[REVIEW] peak armed: learnUnlock"),
                                        QStringLiteral("[REVIEW] peak armed: practiceHigh"),
                                        QStringLiteral("[REVIEW] peak armed: learnGraduation")}));
}

TEST(ReviewPrompt, DeletingAProfileRemovesOnlyItsThreeCounters)
{
    UserDefaults defaults;
    const QStringList keys{QStringLiteral("review.lastSessionAt"), QStringLiteral("review.lifetimeFinishedSessions"),
                           QStringLiteral("review.consecutiveDecentSessions")};
    for (const QString& key : keys) {
        // A profile's counter is its base key followed by ".profile." and the profile id. Giving
        // bo the same three keys shows that removal goes by the id and not by the base key.
        defaults.setInteger(key + QStringLiteral(".profile.anna"), 1);
        defaults.setInteger(key + QStringLiteral(".profile.bo"), 2);
    }
    // The best speed has no profile suffix: it is shared between profiles and must outlive the
    // deletion of one.
    defaults.setInteger(QStringLiteral("review.bestWpmEverSeen"), 80);
    ReviewPromptService review({.defaults = &defaults});

    review.removeProfileKeys(QStringLiteral("anna"));
    for (const QString& key : keys) {
        EXPECT_FALSE(defaults.object(key + QStringLiteral(".profile.anna"))) << key.toStdString();
        EXPECT_TRUE(defaults.object(key + QStringLiteral(".profile.bo"))) << key.toStdString();
    }
    EXPECT_TRUE(defaults.object(QStringLiteral("review.bestWpmEverSeen")));
}

}  // namespace

namespace {

constexpr double kHour = 3600.0;
constexpr double kDay = 86'400.0;

// A service on a manual clock and an in-memory store, first launched two
// days ago, whose action counts its runs.
struct ReviewFixture {
    // Declaration order matters: the log takes the clock, and the service declared further down
    // points at the clock, log and store, so it is destroyed before them.
    ManualClock clock;
    TestLiveLog log{clock};
    UserDefaults defaults;
    QString version = QStringLiteral("2.1");
    std::unique_ptr<ReviewPromptService> review;
    int asked = 0;

    ReviewFixture()
    {
        log.start();
        relaunch();
        review->recordFirstLaunch();
        // The two days pass after the first launch is stored, so the tests below start with an
        // install that already has some age.
        clock.advance(2 * kDay);
    }
    // A new process over the same store.
    void relaunch()
    {
        // The version is read through the lambda when the service needs it, so a test can change
        // `version` without a relaunch. The lambda captures `this`, which ties the service to this
        // fixture object: it must not be copied or moved.
        review = std::make_unique<ReviewPromptService>(ReviewPromptServices{
            .defaults = &defaults, .logger = &log.logger, .clock = &clock, .shortVersion = [this] { return version; }});
        // The action is held by the service object and not by the store, so it has to be installed
        // again after every relaunch.
        review->setReviewAction([this] { ++asked; });
    }
    void session(double hoursLater, bool poor = false, std::optional<Peak> peak = Peak::practiceHigh)
    {
        // The clock moves before the session is recorded, so `hoursLater` is exactly the gap the
        // service sees to the session before it.
        clock.advance(hoursLater * kHour);
        review->recordFinishedSession(poor, 50, peak);
    }
    // Whether the action ran for this request.
    bool request()
    {
        // The action runs from the event loop, not inside the request, so events are processed
        // before the count is compared. Comparing with the earlier count lets one fixture make
        // several requests.
        const int before = asked;
        review->requestReviewIfEligible();
        QCoreApplication::processEvents();
        return asked > before;
    }
};

// Counters a settings file holds past any typist's (damaged, edited) read as
// none: a finished session counts one, where adding to the largest integer
// overflowed.
TEST(SettingsWithinRangeReview, CountersPastAnyTypistsStartAgain)
{
    // One value would overflow when a session is added, the other is negative. Both read as 0, so
    // after one session the two counts are 0 + 1 = 1, and the best speed is 40 because the stored
    // maximum no longer beats it.
    for (const qint64 stored : {std::numeric_limits<qint64>::max(), qint64(-5)}) {
        SCOPED_TRACE(stored);
        UserDefaults defaults;
        // With no active profile id stored, the service works on the profile named "default".
        defaults.setInteger(QStringLiteral("review.lifetimeFinishedSessions.profile.default"), stored);
        defaults.setInteger(QStringLiteral("review.consecutiveDecentSessions.profile.default"), stored);
        defaults.setInteger(QStringLiteral("review.bestWpmEverSeen"), stored);
        ReviewPromptService review({.defaults = &defaults});
        review.recordFinishedSession(false, 40, std::nullopt);
        EXPECT_EQ(defaults.integer(QStringLiteral("review.lifetimeFinishedSessions.profile.default")), 1);
        EXPECT_EQ(defaults.integer(QStringLiteral("review.consecutiveDecentSessions.profile.default")), 1);
        EXPECT_EQ(defaults.integer(QStringLiteral("review.bestWpmEverSeen")), 40);
    }
}

TEST(ReviewPrompt, EligibilityTable)
{
    struct Case {
        const char* name;
        int before;         // decent sessions an hour apart, each with a peak
        bool relaunch;      // a new process before the last session
        double hoursLater;  // the last session, after the ones before
        bool poor;
        Peak peak;
        bool asks;
    };
    // The last session counts too: three before it make four in all and a run of four. That passes
    // at a gap of up to and including 18 hours, and a graduation passes at 30. A poor last session
    // makes the run 0, so four in all fail, while nine pass by the total alone.
    const Case cases[] = {
        {"third session, three decent in a row", 2, false, 1, false, Peak::practiceHigh, false},
        {"fourth decent session within 18 hours", 3, false, 1, false, Peak::learnUnlock, true},
        {"fourth decent session after 18.5 hours", 3, false, 18.5, false, Peak::practicePB, false},
        {"exactly 18 hours", 3, false, 18, false, Peak::practiceHigh, true},
        {"graduation after 30 hours", 3, false, 30, false, Peak::learnGraduation, true},
        {"a poor fourth session: four in all, none decent in a row", 3, false, 1, true, Peak::practiceHigh, false},
        {"a poor ninth session: more than seven", 8, false, 1, true, Peak::practiceHigh, true},
        {"the first session ever, however good", 0, false, 1, false, Peak::learnGraduation, false},
        {"first session of a new process: the hours come from the store", 3, true, 1, false, Peak::practiceHigh, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new fixture per case, because a granted request leaves a version, date and count
        // behind that would refuse the next one.
        ReviewFixture f;
        for (int i = 0; i < c.before; ++i)
            f.session(1);
        if (c.relaunch)
            f.relaunch();
        f.session(c.hoursLater, c.poor, c.peak);
        EXPECT_EQ(f.request(), c.asks);
        EXPECT_FALSE(f.review->pendingPeak()) << "consumed either way";
    }
}

TEST(ReviewPrompt, PoorSessionResetsTheRunButCounts)
{
    ReviewFixture f;
    f.session(1);
    f.session(1);
    f.session(1, true, std::nullopt);
    f.session(1);
    // The run goes 1, 2, 0, 1 while the total goes 1, 2, 3, 4. The gap of 1.0 shows that the poor
    // session also moved the last session date; measured from the second session it would be 2.0.
    EXPECT_EQ(f.defaults.integer(QStringLiteral("review.lifetimeFinishedSessions.profile.default")), 4);
    EXPECT_EQ(f.defaults.integer(QStringLiteral("review.consecutiveDecentSessions.profile.default")), 1);
    EXPECT_DOUBLE_EQ(f.review->hoursSincePreviousSession(), 1.0);
}

TEST(ReviewPrompt, AfterARequestNoneForTheSameVersionNorWithin120DaysNorAfterTheFourth)
{
    ReviewFixture f;
    // Eight sessions put the total above seven, so the session counts no longer stand in the way
    // and the refusals below come from the prompt history.
    for (int i = 0; i < 8; ++i)
        f.session(1);
    EXPECT_TRUE(f.request());
    EXPECT_EQ(f.defaults.string(QStringLiteral("review.lastPromptVersion")), QStringLiteral("2.1"));
    EXPECT_EQ(f.defaults.integer(QStringLiteral("review.promptCallCount")), 1);

    f.version = QStringLiteral("2.2");
    f.session(1);
    EXPECT_FALSE(f.request()) << "within 120 days";
    f.clock.advance(120 * kDay);
    f.version = QStringLiteral("2.1");
    // Two sessions follow the long pause: the first has a gap of 120 days, the second brings it
    // back to one hour. Otherwise the 18 hour rule could refuse the request and hide the version
    // rule under test.
    f.session(1);
    f.session(1);
    EXPECT_FALSE(f.request()) << "the version already asked in";
    // Each round brings a new version and another 120 days, so just the number of prompts can
    // refuse. Rounds 3, 4 and 5 make the second, third and fourth prompt; round 6 finds four made
    // and is refused.
    for (int n = 3; n <= 6; ++n) {
        f.clock.advance(120 * kDay);
        f.version = QString::number(n);
        f.session(1);
        f.session(1);
        EXPECT_EQ(f.request(), n <= 5) << "asked " << n - 2 << " times before";
    }
    EXPECT_EQ(f.defaults.integer(QStringLiteral("review.promptCallCount")), 4);
}

TEST(ReviewPrompt, TheActionRunsOneTurnAfterTheCountersAndOnlyWhenInstalled)
{
    ReviewFixture f;
    for (int i = 0; i < 8; ++i)
        f.session(1);
    f.review->requestReviewIfEligible();
    // The counters are written inside the request and the action waits for the event loop, so the
    // prompt is on record before the action starts.
    EXPECT_EQ(f.asked, 0) << "not inside the request";
    EXPECT_EQ(f.defaults.integer(QStringLiteral("review.promptCallCount")), 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(f.asked, 1);
    EXPECT_EQ(f.log.lines().last(), QStringLiteral("[REVIEW] firing requestReview (peak=practiceHigh)"));

    // Without an action (no review page configured) the request is still
    // recorded.
    ReviewFixture bare;
    bare.review->setReviewAction({});
    for (int i = 0; i < 8; ++i)
        bare.session(1);
    // The empty action replaced the counting one, so `asked` could not rise here anyway. The
    // stored count and date below carry the proof.
    EXPECT_FALSE(bare.request());
    EXPECT_EQ(bare.defaults.integer(QStringLiteral("review.promptCallCount")), 1);
    EXPECT_TRUE(bare.defaults.date(QStringLiteral("review.lastPromptAt")));
}

TEST(ReviewPrompt, AMissingFirstLaunchIsStoredAndAnswersNo)
{
    ReviewFixture f;
    for (int i = 0; i < 8; ++i)
        f.session(1);
    // A string under a date key is no date.
    f.defaults.setString(QStringLiteral("review.firstLaunchAt"), QStringLiteral("2020-01-01"));
    // These sessions would pass with a valid first launch, as in the tests above. The unreadable
    // date is replaced by the present moment, so the age of the install is counted from here.
    EXPECT_FALSE(f.request());
    EXPECT_EQ(f.defaults.date(QStringLiteral("review.firstLaunchAt")), f.clock.nowDate());
    EXPECT_EQ(f.defaults.integer(QStringLiteral("review.promptCallCount")), 0);
}

TEST(ReviewPrompt, UnscopedCountersServeOnlyTheDefaultProfileUntilTheScopedKeyIsWritten)
{
    ReviewFixture f;
    const QString lifetime = QStringLiteral("review.lifetimeFinishedSessions");
    const QString lastAt = QStringLiteral("review.lastSessionAt");
    // The fixture has recorded no session yet, so no scoped counter exists and the service falls
    // back to this one: 7 + 1 = 8 goes to the scoped key.
    f.defaults.setInteger(lifetime, 7);
    f.defaults.setDate(lastAt, f.clock.nowDate());
    f.defaults.setString(lastAt + QStringLiteral(".profile.default"), QStringLiteral("not a date"));
    f.session(2);
    EXPECT_DOUBLE_EQ(f.review->hoursSincePreviousSession(), 2.0) << "the unscoped date, the scoped one being no date";
    EXPECT_EQ(f.defaults.integer(lifetime + QStringLiteral(".profile.default")), 8);
    EXPECT_EQ(f.defaults.integer(lifetime), 7) << "the old key stays";
    // A value far from 8 tells the two keys apart: reading the unscoped one again would give 101
    // instead of 9.
    f.defaults.setInteger(lifetime, 100);
    f.session(1);
    EXPECT_EQ(f.defaults.integer(lifetime + QStringLiteral(".profile.default")), 9) << "the scoped key from now on";

    // There is no relaunch here, so the service must look up the active profile when it records a
    // session. Anna does not inherit the unscoped 100 and starts at 1.
    f.defaults.setString(QStringLiteral("activeProfileId"), QStringLiteral("anna"));
    f.session(1);
    EXPECT_EQ(f.defaults.integer(lifetime + QStringLiteral(".profile.anna")), 1);
    // Without an earlier session the gap is the largest double, so a first session cannot pass for
    // one that came within 18 hours.
    EXPECT_EQ(f.review->hoursSincePreviousSession(), std::numeric_limits<double>::max());
}

}  // namespace
