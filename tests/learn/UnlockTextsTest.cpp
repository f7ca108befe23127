/*
 * Checks how an unlock becomes words, and how the engine's state becomes an unlock.
 * UnlockPresentation::of picks one form from the celebration's stage number and kind, and that
 * form then yields the headline, subtitle and announcement. The first test feeds it hand-made
 * celebrations; the second opens a stage on the engine, takes the celebration with fromEngine and
 * passes it through the same step.
 */
#include "LearnEngineTestSupport.h"

#include "learn/UnlockCelebration.h"
#include "model/Curriculum.h"

#include <gtest/gtest.h>

using namespace tavlo;
using namespace tavlo::test;

namespace {

using UnlockTexts = LearnEngineFixture;

// New letters, focus keys and prior keys stay empty because the texts checked here come from the
// message, the kind and the stage number.
UnlockCelebration celebration(const QString& message, std::optional<LearnUnlockKind> kind,
                              std::optional<qint64> stageNumber)
{
    return UnlockCelebration{QUuid::createUuid(),
                             message,
                             std::move(kind),
                             stageNumber,
                             {},
                             {},
                             {},
                             KeyboardLayoutDefinition::builtInDefault()};
}

TEST_F(UnlockTexts, EachKindOfUnlockPresentsItsOwnTexts)
{
    struct Case {
        const char* name;
        UnlockCelebration celebration;
        UnlockPresentation presentation;
        const char* headline;
        const char* subtitle;
        const char* announcement;
    };
    // A stage number decides the form even when the kind is a letter group. Outer exclamation
    // marks are stripped and inner ones stay: "!Go! go!!" becomes "Go! go", and a full stop closes
    // the announcement. The stage subtitle is empty here; UnlockScreenTexts puts the default
    // sentence in its place.
    const Case cases[] = {
        {"letter group with its stage",
         celebration("New letters unlocked: d, u!", LearnUnlockKind::letters(5, {"d", "u"}), 5),
         UnlockPresentation::Stage{5}, "Stage 5 Unlocked!", "", "Stage 5 unlocked. New letters unlocked: d, u."},
        {"marks inside the message stay", celebration("!Go! go!!", LearnUnlockKind::letters(3, {"s"}), 3),
         UnlockPresentation::Stage{3}, "Stage 3 Unlocked!", "", "Stage 3 unlocked. Go! go."},
        {"capitals phase", celebration("Capitals unlocked!", LearnUnlockKind::advancedPhase("Capitals"), std::nullopt),
         UnlockPresentation::Phase{"Capitals"}, "Capitals Unlocked!", "Capitals will be mixed in next",
         "Capitals Unlocked! Capitals will be mixed in next"},
        {"letters without a stage or letters", celebration("New!", LearnUnlockKind::letters(5, {}), std::nullopt),
         UnlockPresentation::Letters{}, "New Letters Unlocked!", "New letters will be added",
         "New Letters Unlocked! New letters will be added"},
        {"letters d and u without a stage", celebration("New!", LearnUnlockKind::letters(5, {"d", "u"}), std::nullopt),
         UnlockPresentation::Letters{"d, u"}, "New Letters Unlocked!", "New letters will be added — d, u",
         "New Letters Unlocked! New letters will be added — d, u"},
        {"no kind", celebration("Great!!", std::nullopt, std::nullopt), UnlockPresentation::Generic{"Great!!"},
         "Next Stage Unlocked!", "Great", "Great!!"},
        {"no kind, marks inside", celebration("!Wow! yes!", std::nullopt, std::nullopt),
         UnlockPresentation::Generic{"!Wow! yes!"}, "Next Stage Unlocked!", "Wow! yes", "!Wow! yes!"},
        {"final test", celebration("Final Test unlocked!", LearnUnlockKind::finalTest(), std::nullopt),
         UnlockPresentation::FinalTest{}, "Final Test Unlocked!", "Final test is ready — show what you've learned",
         "Final Test Unlocked! Final test is ready — show what you've learned"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A generic form keeps the raw message, as in Generic{"Great!!"}; the marks are removed
        // later, when the subtitle is made.
        const UnlockPresentation presentation = UnlockPresentation::of(c.celebration);
        EXPECT_EQ(presentation, c.presentation);
        EXPECT_EQ(presentation.headline(), QString::fromUtf8(c.headline));
        EXPECT_EQ(presentation.subtitle(), QString::fromUtf8(c.subtitle));
        // The message is passed in again because a form such as Stage{5} holds no message. Phases,
        // letters without a stage and the final test ignore it and speak the headline followed by
        // the subtitle.
        EXPECT_EQ(presentation.accessibilityAnnouncement(c.celebration.message), QString::fromUtf8(c.announcement));
    }
}

TEST_F(UnlockTexts, ACelebrationTakesTheOpenedStageFromTheEngine)
{
    const KeyboardLayoutDefinition& layout = KeyboardLayoutDefinition::builtInDefault();
    struct Case {
        // Zero-based index of the group the track stands on before the unlock.
        qint64 from;
        std::optional<qint64> stageNumber;
        QStringList newLetters;
        UnlockPresentation presentation;
        const char* headline;
    };
    // From index 3 the unlock opens index 4, shown to the learner as stage 5. From index 10 it
    // opens index 11, an advanced phase, which has no stage number and takes its new letters from
    // the phase's key labels.
    const Case cases[] = {
        {3, 5, {"d", "u"}, UnlockPresentation::Stage{5}, "Stage 5 Unlocked!"},
        {10, std::nullopt, *Curriculum::phaseKeyLabels(11, "en"), UnlockPresentation::Phase{"Capitals"},
         "Capitals Unlocked!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        makeFresh();
        onTrack(c.from, c.from);
        // Must succeed before fromEngine is called, since the message and the kind compared below
        // are those of the engine's last unlock.
        ASSERT_TRUE(engine->unlockNextStage());
        const qint64 opened = c.from + 1;

        const UnlockCelebration first = UnlockCelebration::fromEngine(*engine, layout);
        EXPECT_EQ(first.message, engine->unlockMessage());
        EXPECT_EQ(first.unlockKind, engine->lastUnlockKind());
        EXPECT_EQ(first.unlockedStageNumber, c.stageNumber);
        EXPECT_EQ(first.newLetters, c.newLetters);
        const QSet<QString> focus = Curriculum::stageCharacters(opened, "en");
        EXPECT_EQ(first.focusKeys, focus);
        QSet<QString> prior;
        // Collects the characters of the stages before the opened one: 0 to 3 in the first case.
        for (qint64 stage = 0; stage < opened; ++stage)
            prior |= Curriculum::stageCharacters(stage, "en");
        // A character that occurs both earlier and in the opened stage counts as focus, never as
        // prior, so the two sets stay disjoint.
        EXPECT_EQ(first.priorKeys, prior - focus);
        EXPECT_FALSE(first.priorKeys.intersects(first.focusKeys));
        EXPECT_EQ(first.layout, layout);
        EXPECT_EQ(UnlockPresentation::of(first), c.presentation);
        EXPECT_EQ(UnlockPresentation::of(first).headline(), QString::fromUtf8(c.headline));

        // Asking twice without a new unlock gives two ids, so an id marks one celebration object
        // and cannot be used to recognise the same unlock.
        const UnlockCelebration second = UnlockCelebration::fromEngine(*engine, layout);
        EXPECT_NE(first.id, second.id);
        EXPECT_FALSE(first.id.isNull());
    }
}

}  // namespace
