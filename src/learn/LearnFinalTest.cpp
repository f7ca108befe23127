// The final test: when it is open, its start, its grade and graduation.

#include "learn/LearnEngine.h"

#include "diagnostics/DiagnosticRecorder.h"
#include "learn/LearnEventText.h"
#include "learn/LearnLog.h"
#include "model/Curriculum.h"

#include <QScopeGuard>

namespace tavlo {
namespace {

using namespace learn_text;

using learn_goals::kHonorsAccuracy;
using learn_goals::kHonorsWpm;
using learn_goals::kPassAccuracy;
using learn_goals::kPassWpm;
// The accuracy is compared unrounded, so 99.96 is shown as 100.0 by oneDecimal but does not reach
// this tier.
constexpr double kPerfectAccuracy = 100;

// The latest figures of the test are kept under its stage number, its bests
// under its phase id.
const QString kLastSessionKey = QString::number(Curriculum::finalTestStage);

}  // namespace

// Grading does not set completed here; completeGraduation does. A test that was passed can
// therefore be taken again for a higher tier until then.
bool LearnEngine::canTakeFinalTest() const
{
    // Stars play no part: the numbers phase's accuracy alone opens it.
    const LanguageLearnProgress track = currentLanguageProgress();
    return isCourseComplete(track) && !(track.graduation && track.graduation->completed);
}

// The test flag is set and the previous result cleared before startSession, so the session begins
// already marked as a test. evaluateFinalTest clears the flag again.
void LearnEngine::startFinalTest()
{
    setIsGraduationTestActive(true);
    setUserSelectedRegularStage(false);
    setLastFinalTestResult(std::nullopt);
    startSession();
    qCDebug(lcLearnEngine, "=== Final graduation test started");
}

// The tiers nest, because each asks for at least the speed and accuracy of the one below. 45 wpm
// at 97.5 percent passes without honors, and 35 wpm at 100 percent also only passes, since perfect
// needs the honors speed of 40.
FinalTestResult LearnEngine::finalTestGrade(qint64 wpm, double accuracy)
{
    FinalTestResult grade;
    grade.passed = wpm >= kPassWpm && accuracy >= kPassAccuracy;
    grade.honors = wpm >= kHonorsWpm && accuracy >= kHonorsAccuracy;
    grade.perfect = wpm >= kHonorsWpm && accuracy >= kPerfectAccuracy;
    grade.wpm = wpm;
    grade.accuracy = accuracy;
    return grade;
}

FinalTestResult LearnEngine::evaluateFinalTest(const SessionResult& result)
{
    // Emitted when the function returns, so listeners find the track, the stars and the final
    // result already stored.
    const auto announce = qScopeGuard([this] { Q_EMIT sessionEvaluated(); });
    // syncLearnTrackWithHistory compares this count with the one at its call and drops a history
    // read before this test was graded.
    ++evaluationCount_;
    const qint64 w = result.wpm;
    const double a = result.accuracy;
    const FinalTestResult grade = finalTestGrade(w, a);

    const double s = stars(w, a);
    setLastSessionStars(s);
    computeSessionDelta(result, kLastSessionKey);
    updateStageBests(w, result.incorrectChars, Curriculum::finalTestStage, s, a);
    setLastEvaluatedGroupIndex(Curriculum::finalTestStage);

    // Read after the calls above, so that writing this copy back cannot undo a change they made to
    // the track.
    LanguageLearnProgress track = currentLanguageProgress();
    GraduationState graduation = track.graduation.value_or(GraduationState());
    GraduationMission& test = graduation.finalTest;
    // An earned tier stays: a weaker repeat changes the returned grade but never takes back a
    // stored flag.
    test.passed = test.passed || grade.passed;
    test.honors = test.honors || grade.honors;
    test.perfect = test.perfect || grade.perfect;
    // Speed and accuracy are replaced together, so they describe one run. More stars win, and
    // equal stars go to the faster run, so bestWpm can fall when a slower run earns more stars.
    const double storedStars = stars(test.bestWpm, test.bestAccuracy);
    if (s > storedStars || (s == storedStars && w > test.bestWpm)) {
        test.bestWpm = w;
        test.bestAccuracy = a;
    }
    track.graduation = graduation;
    setCurrentLanguageProgress(track);

    setIsGraduationTestActive(false);
    LearnProgress::save(progress_);
    setLastFinalTestResult(grade);
    qCDebug(lcLearnEngine, "=== Final test: passed=%s, honors=%s, perfect=%s, WPM=%ld, accuracy=%s%%",
            truth(grade.passed), truth(grade.honors), truth(grade.perfect), long(w), qUtf8Printable(oneDecimal(a)));
    DiagnosticRecorder::record(DiagCategory::grad, QStringLiteral("final_eval"),
                               {{QStringLiteral("lang"), currentLanguage_},
                                {QStringLiteral("layout"), currentLayoutId_},
                                {QStringLiteral("wpm"), QString::number(w)},
                                {QStringLiteral("acc"), oneDecimal(a)},
                                {QStringLiteral("stars"), oneDecimal(s)},
                                {QStringLiteral("passed"), flag(grade.passed)},
                                {QStringLiteral("honors"), flag(grade.honors)},
                                {QStringLiteral("perfect"), flag(grade.perfect)}});
    return grade;
}

void LearnEngine::completeGraduation()
{
    LanguageLearnProgress track = currentLanguageProgress();
    GraduationState graduation = track.graduation.value_or(GraduationState());
    const GraduationMission& test = graduation.finalTest;
    graduation.completed = true;
    // Takes the highest tier over all attempts, not the last grade; without a pass the rank is 0.
    // GraduationState::decode derives a rank that a file lacks by the same scale, so the two must
    // change together.
    graduation.celebratedRank = test.perfect ? 3 : test.honors ? 2 : test.passed ? 1 : 0;
    track.graduation = graduation;
    setCurrentLanguageProgress(track);
    LearnProgress::saveNow(progress_);
    qCDebug(lcLearnEngine, "=== Graduation completed!");
    DiagnosticRecorder::record(DiagCategory::grad, QStringLiteral("completed"),
                               {{QStringLiteral("lang"), currentLanguage_},
                                {QStringLiteral("layout"), currentLayoutId_},
                                {QStringLiteral("passed"), flag(test.passed)},
                                {QStringLiteral("honors"), flag(test.honors)},
                                {QStringLiteral("perfect"), flag(test.perfect)},
                                {QStringLiteral("bestWpm"), QString::number(test.bestWpm)}});
}

}  // namespace tavlo
