/*
 * Extends the lifecycle fixture for tests of screens and selections: it starts in learn mode with
 * the introductions seen and puts a fake behind the delete question. Tests then shape the learn
 * track and graduation state with the helpers, act through the coordinator, and read the resulting
 * screen from its router. The free functions name a screen for failure messages and store a learn
 * session that later reads can find.
 */
#pragma once

#include "LifecycleFixture.h"

#include "engine/ConfirmDeleteAlert.h"
#include "engine/OverlayRouter.h"
#include "keyboard/KeyboardViewModel.h"
#include "model/Curriculum.h"

#include <QStringList>

namespace tavlo::test {

// Answers the delete question as the test says and counts the questions.
struct FakeDeleteAlert : ConfirmDeleteAlert {
    Answer answer;
    int asked = 0;
    // The answer stays in place after a question, so a test that asks twice gets the same one
    // until it sets another.
    Answer ask() override
    {
        ++asked;
        return answer;
    }
};

// A lifecycle coordinator in learn mode, past both introductions, with the
// screen router and a fake delete alert.
class RouterFixture : public LifecycleFixture {
protected:
    // The lifecycle is made first because the lines after it go through the coordinator and the
    // app model.
    RouterFixture()
    {
        makeLifecycle();
        auto fake = std::make_unique<FakeDeleteAlert>();
        // The plain pointer is taken before ownership moves to the coordinator, since `fake` is
        // empty afterwards. It is good for as long as the coordinator keeps this alert.
        alert = fake.get();
        coordinator->setConfirmDeleteAlert(std::move(fake));
        app().setMode(AppMode::learn);
        app().setHasSeenLearnOnboarding(true);
        app().setHasSeenPracticeOnboarding(true);
    }

    OverlayRouter& router() { return coordinator->router(); }
    ContentScreen screen() { return router().currentScreen(); }

    // The current track with stage 15 open at `numbersAccuracy` (none: no
    // entry) and `graduation`.
    void setCourse(qint64 highest, std::optional<double> numbersAccuracy,
                   std::optional<GraduationState> graduation = std::nullopt)
    {
        // Works on a copy and writes it back in one step, so fields not touched here keep what an
        // earlier step of the test gave them.
        LanguageLearnProgress track = learn().currentLanguageProgress();
        track.highestUnlockedGroup = highest;
        track.currentGroupIndex = highest;
        // Removed first, so that passing no accuracy really leaves no entry even after an earlier
        // call stored one.
        track.bestAccuracy.remove(Curriculum::phaseId(Curriculum::numbersStage));
        if (numbersAccuracy)
            track.bestAccuracy.insert(Curriculum::phaseId(Curriculum::numbersStage), *numbersAccuracy);
        // Replaced even when the argument is left out: calling without a graduation clears the one
        // set before.
        track.graduation = std::move(graduation);
        learn().setCurrentLanguageProgress(track);
    }
    static GraduationState graduated(bool passed, bool honors, bool perfect, qint64 celebratedRank,
                                     bool completed = false)
    {
        GraduationState state;
        state.finalTest.passed = passed;
        state.finalTest.honors = honors;
        state.finalTest.perfect = perfect;
        state.celebratedRank = celebratedRank;
        state.completed = completed;
        return state;
    }
    UnlockCelebration someCelebration()
    {
        // The fields are given by position, so a member added to or moved within UnlockCelebration
        // shifts the values here. The layout is the one the keyboard shows now, and a new id keeps
        // two celebrations distinct.
        return UnlockCelebration{QUuid::createUuid(),
                                 QStringLiteral("New keys!"),
                                 std::nullopt,
                                 std::nullopt,
                                 {},
                                 {},
                                 {},
                                 coordinator->keyboardViewModel().layout()};
    }

    FakeDeleteAlert* alert = nullptr;
};

inline const char* screenName(ContentScreen screen)
{
    // There is no default label, so a compiler that checks switches over enums can report a screen
    // added without a name. The "?" after the switch answers for values outside the enum.
    switch (screen) {
    case ContentScreen::profile:
        return "profile";
    case ContentScreen::results:
        return "results";
    case ContentScreen::learnOnboarding:
        return "learnOnboarding";
    case ContentScreen::practiceOnboarding:
        return "practiceOnboarding";
    case ContentScreen::courseComplete:
        return "courseComplete";
    case ContentScreen::graduationCompletion:
        return "graduationCompletion";
    case ContentScreen::unlockCelebration:
        return "unlockCelebration";
    case ContentScreen::typing:
        return "typing";
    }
    return "?";
}

}  // namespace tavlo::test

namespace tavlo::test {

// A completed learn session of the "en" track at `stage`, stored in the
// fixture's database, with `letter` typed `total` times, `correct` right.
inline SessionResult storeLearnSession(SessionStore& store, qint64 stage, qint64 wpm, double accuracy,
                                       const QString& letter = QStringLiteral("e"), qint64 correct = 9,
                                       qint64 total = 10, const QString& layoutId = QStringLiteral("qwerty_en"))
{
    // The counter lives across calls and tests, so sessions get rising dates one minute apart: the
    // first is at 09:01, the second at 09:02. Tests should compare dates with each other and not
    // expect a fixed one.
    static int minute = 0;
    SessionResult r = resultAt(QDateTime(QDate(2024, 3, 1), QTime(9, 0).addSecs(60 * ++minute), Qt::UTC), wpm,
                               QStringLiteral("learn"), accuracy);
    r.language = QStringLiteral("en");
    r.layoutId = layoutId;
    r.learnGroupIndex = stage;
    r.curriculumPhaseId = Curriculum::phaseId(stage);
    // With the defaults, 9 right of 10 leave 1 wrong, which also becomes the letter's error count.
    r.incorrectChars = total - correct;
    r.correctByCharacter = {{letter, correct}};
    // With no mistakes the map is empty instead of holding the letter with a 0.
    r.errorsByCharacter = total > correct ? CharacterCounts{{letter, total - correct}} : CharacterCounts{};
    // Timings and letter pairs are emptied, so the session adds no figures beyond the one letter.
    r.avgTimeByCharacter = {};
    r.bigramCorrect = {};
    r.bigramTotal = {};
    r.bigramAvgMs = {};
    // A failed save marks the test as failed but does not stop it; the caller still gets the
    // result.
    EXPECT_TRUE(store.saveSession(r));
    return r;
}

}  // namespace tavlo::test
