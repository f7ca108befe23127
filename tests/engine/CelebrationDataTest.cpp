/*
 * Checks the data the session coordinator prepares for three course screens: the unlock
 * celebration, the introduction and the heatmap at the end of the course. The tests put the learn
 * and app state in place through the fixture, ask the coordinator for the data and compare it with
 * the curriculum or with worked numbers. The celebration depends on several pieces of state at
 * once, so its tests start from a complete arrangement and vary it. The heatmap is cached, so its
 * tests also fix which changes of state lead to a new one.
 */
#include "RouterFixture.h"

#include "db/SessionStore.h"
#include "keyboard/ShiftOnlyCharacters.h"

#include <gtest/gtest.h>

using namespace tavlo;
using namespace tavlo::test;

namespace {

// Adds the state a celebration needs: a course position, a message and the kind of unlock. Taking
// the message or the kind away again is enough to suppress it.
class UnlockCelebrationData : public RouterFixture {
protected:
    // The track at stage `stage` with an unlock of `kind` announced.
    void unlockAt(qint64 stage, std::optional<LearnUnlockKind> kind)
    {
        setCourse(stage, std::nullopt);
        learn().setUnlockMessage(QStringLiteral("Unlocked!"));
        learn().setLastUnlockKind(std::move(kind));
    }
};
using CourseHeatmap = RouterFixture;

TEST_F(UnlockCelebrationData, ALetterStageShowsItsNumberItsKeysAndTheKeysBefore)
{
    // Stage indexes count from 0 and the numbers shown count from 1, so index 2 goes with stage
    // number 3.
    unlockAt(2, LearnUnlockKind::letters(3, {QStringLiteral("r")}));
    const std::optional<UnlockCelebration> celebration = coordinator->makeUnlockCelebration();
    ASSERT_TRUE(celebration);
    EXPECT_EQ(celebration->unlockedStageNumber, 3);
    EXPECT_EQ(celebration->message, QStringLiteral("Unlocked!"));
    const QSet<QString> focus = Curriculum::stageCharacters(2, QStringLiteral("en"));
    EXPECT_EQ(celebration->focusKeys, focus);
    // The earlier keys are those of stages 0 and 1 together, less the focus keys: a key that
    // belongs to both groups is shown as focus only.
    QSet<QString> prior = Curriculum::stageCharacters(0, QStringLiteral("en"));
    prior.unite(Curriculum::stageCharacters(1, QStringLiteral("en")));
    prior.subtract(focus);
    // Guards the comparison below, which would prove little if the expected set were empty.
    EXPECT_FALSE(prior.isEmpty());
    EXPECT_EQ(celebration->priorKeys, prior);
    EXPECT_EQ(celebration->layout.id(), learn().currentLayoutId() + QStringLiteral("_ansi"));
    EXPECT_NE(coordinator->makeUnlockCelebration()->id, celebration->id) << "a fresh id each time";

    // An advanced phase has no stage number.
    unlockAt(11, LearnUnlockKind::advancedPhase(QStringLiteral("Capitals")));
    ASSERT_TRUE(coordinator->makeUnlockCelebration());
    EXPECT_EQ(coordinator->makeUnlockCelebration()->unlockedStageNumber, std::nullopt);
}

TEST_F(UnlockCelebrationData, NoCelebrationWhereNothingWasOpenedHere)
{
    struct Case {
        const char* name;
        std::function<void()> arrange;
    };
    // Each entry breaks one condition of an otherwise valid celebration. The final test is an
    // unlock too, but it opens no stage or phase to show.
    const Case cases[] = {
        {"practice", [this] { app().setMode(AppMode::practice); }},
        {"a stored result", [this] { coordinator->setHistoricalResult(SessionResult{}); }},
        {"no message", [this] { learn().setUnlockMessage(std::nullopt); }},
        {"no kind", [this] { learn().setLastUnlockKind(std::nullopt); }},
        {"the final test", [this] { learn().setLastUnlockKind(LearnUnlockKind::finalTest()); }},
        {"the course finished", [this] { setCourse(15, 95); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases change the same fixture, so mode and stored result are put back here, while
        // unlockAt restores the course position, the message and the kind.
        app().setMode(AppMode::learn);
        coordinator->setHistoricalResult(std::nullopt);
        unlockAt(4, LearnUnlockKind::letters(5, {QStringLiteral("o")}));
        // Shows that a celebration exists before the change, so its absence afterwards is due to
        // this case alone.
        ASSERT_TRUE(coordinator->makeUnlockCelebration());
        c.arrange();
        EXPECT_FALSE(coordinator->makeUnlockCelebration());
    }
}

// At the first stage nothing has been learned before, so the set of earlier keys is empty.
TEST_F(UnlockCelebrationData, TheIntroductionShowsTheFirstStage)
{
    const SessionCoordinator::LearnIntroContent intro = coordinator->learnIntroContent();
    EXPECT_EQ(intro.firstLessonLetters, Curriculum::groupLetters(0, QStringLiteral("en")));
    EXPECT_EQ(intro.focusKeys, Curriculum::stageCharacters(0, QStringLiteral("en")));
    EXPECT_TRUE(intro.priorKeys.isEmpty());
    EXPECT_EQ(intro.layout.id(), learn().currentLayoutId() + QStringLiteral("_ansi"));
}

TEST(ShiftOnlyCharacters, ACharacterOnAPlainFaceAnywhereIsNotShiftOnly)
{
    const KeyLabels labels{{0, {QStringLiteral("a"), QStringLiteral("A"), {}, {}}},
                           {1, {QStringLiteral("1"), QStringLiteral("!"), {}, {}}},
                           {2, {QStringLiteral("!"), QStringLiteral("?"), {}, {}}},
                           {3, {QStringLiteral("e\u0301"), QStringLiteral("E\u0301"), {}, {}}},
                           {4, {QStringLiteral("\u00e9"), QString(), {}, {}}}};
    const KeyboardLayoutDefinition layout(QStringLiteral("t_ansi"), QStringLiteral("t"), PhysicalLayout::ansi, {},
                                          labels);
    EXPECT_EQ(shiftOnlyCharacters(layout), (QSet<QString>{"A", "?", "\u00c9"}));
}

TEST_F(CourseHeatmap, AccuracyPerKeyAndTheShiftEntry)
{
    LanguageLearnProgress track = learn().currentLanguageProgress();
    track.letterStats.insert(QStringLiteral("A"), LetterMastery{.correct = 40, .total = 50});
    track.letterStats.insert(QStringLiteral("!"), LetterMastery{.correct = 9, .total = 10});
    track.letterStats.insert(QStringLiteral("a"), LetterMastery{.correct = 3, .total = 4});
    // Zero attempts would mean dividing by zero, so such a character gets no entry at all.
    track.letterStats.insert(QStringLiteral("b"), LetterMastery{.correct = 0, .total = 0});
    learn().setCurrentLanguageProgress(track);

    const SessionCoordinator::CourseCompleteHeatmap map = coordinator->courseCompleteHeatmap();
    EXPECT_EQ(map.heat.keys().size(), 4) << "A ! a shift; b was never typed";
    EXPECT_DOUBLE_EQ(map.heat.value("A"), 0.8);
    EXPECT_DOUBLE_EQ(map.heat.value("a"), 0.75);
    // The mean of the two accuracies, not weighted by attempts: (0.8 + 0.9) / 2 = 0.85, whereas 49
    // correct of 60 would give about 0.817. The count, in contrast, is the sum 50 + 10.
    EXPECT_DOUBLE_EQ(map.heat.value("shift"), 0.85);
    EXPECT_EQ(map.counts.value("shift"), 60);
    EXPECT_EQ(map.counts.value("!"), 10);

    // Without a shift-only character there is no "shift" entry.
    track.letterStats.remove(QStringLiteral("A"));
    track.letterStats.remove(QStringLiteral("!"));
    learn().setCurrentLanguageProgress(track);
    EXPECT_FALSE(coordinator->courseCompleteHeatmap().heat.contains("shift"));
}

TEST_F(CourseHeatmap, RebuiltOnlyWhenItsSignatureChanges)
{
    LanguageLearnProgress track = learn().currentLanguageProgress();
    track.letterStats.insert(QStringLiteral("a"), LetterMastery{.correct = 1, .total = 2});
    learn().setCurrentLanguageProgress(track);
    // Asks the coordinator anew at each call, so the value shows whether the cached map was used.
    const auto heatOfA = [this] { return coordinator->courseCompleteHeatmap().heat.value("a"); };
    EXPECT_DOUBLE_EQ(heatOfA(), 0.5);

    // More attempts on a counted character: the cached map stays.
    track.letterStats[QStringLiteral("a")] = LetterMastery{.correct = 3, .total = 4};
    learn().setCurrentLanguageProgress(track);
    EXPECT_DOUBLE_EQ(heatOfA(), 0.5);

    struct Case {
        const char* name;
        std::function<void()> change;
    };
    // Each change must alter the signature by itself. The last one leaves the counts and the
    // keyboard alone, so the profile has to be part of it.
    const Case cases[] = {
        {"a new character",
         [&] {
             track.letterStats.insert(QStringLiteral("s"), LetterMastery{.correct = 1, .total = 1});
             learn().setCurrentLanguageProgress(track);
         }},
        {"another keyboard shape", [this] { app().setPhysicalLayout(PhysicalLayout::iso); }},
        {"another profile with equal counts", [this] { coordinator->sessionStore().setProfileId("other"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Moves the accuracy without adding a character: 3/4 becomes 4/6, then 5/8, then 6/10.
        // These differ from one another and from the first 0.5, so a stale map can't pass for a
        // fresh one.
        LetterMastery& a = track.letterStats[QStringLiteral("a")];
        a.correct += 1;
        a.total += 2;
        learn().setCurrentLanguageProgress(track);
        const double expected =
            double(track.letterStats.value("a").correct) / double(track.letterStats.value("a").total);
        EXPECT_NE(heatOfA(), expected) << "still cached";
        c.change();
        EXPECT_DOUBLE_EQ(heatOfA(), expected);
    }
    // The shape set by the second case is still in force after the profile change.
    EXPECT_TRUE(coordinator->courseCompleteHeatmap().layout.id().endsWith("_iso"));
}

}  // namespace
