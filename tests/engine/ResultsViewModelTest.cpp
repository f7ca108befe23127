/*
 * Checks the model behind the results screen: what it holds when made, what a new result replaces,
 * which setters announce a change, and how the progress shown for a custom text is worked out. The
 * model tests share no state, as each gets its own clock, scheduler, mixer and model. The progress
 * tests need no model: they hand a stored result and a custom text store to makeCustomTextProgress
 * and compare what comes back.
 */
#include "engine/ResultsViewModel.h"
#include "customtext/StoreFixture.h"
#include "platform/Clock.h"
#include "platform/Scheduler.h"
#include "platform/audio/AudioMixer.h"
#include "settings/LocalizationManager.h"
#include "sound/CelebrationSoundPlayer.h"
#include "sound/StarChimeSoundPlayer.h"
#include "support/ChangeLog.h"

#include <QSignalSpy>
#include <cmath>
#include <gtest/gtest.h>

using namespace tavlo;

namespace {

// The order of the members matters: the scheduler takes the clock, and the model takes pointers to
// the scheduler and the mixer. Members are destroyed in reverse, so the model goes before what it
// points to.
class ResultsViewModelTest : public ::testing::Test {
protected:
    ManualClock clock{1'700'000'000.5};
    ManualScheduler scheduler{clock};
    AudioMixer mixer{nullptr};  // the null output
    ResultsViewModel model{ResultsViewModelServices{.scheduler = &scheduler, .mixer = &mixer}};
};

// The other figures keep their defaults, so comparing with this shows that nothing but the stars
// was set.
PracticeResults withStars(std::optional<double> stars)
{
    PracticeResults figures;
    figures.stars = stars;
    return figures;
}

// A new id for each call, so that no two results are equal even at the same speed.
SessionResult resultOf(qint64 wpm)
{
    SessionResult r = SessionResult::sample();
    r.id = QUuid::createUuid();
    r.wpm = wpm;
    return r;
}

}  // namespace

TEST_F(ResultsViewModelTest, StartsOnTheSampleAtTheMomentOfCreation)
{
    EXPECT_EQ(model.result(), SessionResult::sample());
    EXPECT_EQ(model.customTextProgress(), std::nullopt);
    EXPECT_EQ(model.practiceResults(), PracticeResults{});
    EXPECT_EQ(model.todayTotalTime(), 0);
    EXPECT_EQ(model.sessionsToday(), 0);
    EXPECT_EQ(model.currentStreak(), 0);
    EXPECT_TRUE(model.letterAccuracies().isEmpty());
    // Can be compared exactly because the manual clock has not moved since the model was made.
    EXPECT_EQ(model.referenceDate(), clock.nowDate());
    // Both players are made and silent until asked.
    EXPECT_EQ(model.celebrationPlayer().buffers().size(), size_t(CelebrationSoundPlayer::kChimeCount));
    EXPECT_EQ(model.starChimePlayer().fullBuffers().size(), size_t(StarChimeSoundPlayer::kStarCount));
    EXPECT_EQ(mixer.runningEngineCount(), 0);
}

TEST_F(ResultsViewModelTest, SetResultShowsTheNewResultWithItsStarsAlone)
{
    LearnSessionDelta delta;
    delta.wpm = 4;
    // Values other than the defaults go in first. Without them, a figure that setResult clears and
    // one it leaves alone would look the same afterwards.
    model.setPracticeResults(PracticeResults{3, 80, 97.5, 2, delta});
    model.setTodayTotalTime(300);
    model.setSessionsToday(4);
    model.setCurrentStreak(2);
    model.setLetterAccuracies({{"A", 75}});
    const QDateTime day = QDateTime::fromSecsSinceEpoch(1'600'000'000, Qt::UTC);
    model.setReferenceDate(day);
    // Made after the setters above, so that it records only what setResult announces.
    test::ChangeLog changes(model);

    // Taken before the result changes; setResult has to make it stale, so that figures being
    // gathered for the old result can be told from current ones.
    const Read taken = model.shown().read();
    const SessionResult first = resultOf(61);
    const CustomTextResultProgress progress{"Essay", 0.5, 12, false};
    model.setResult(first, 4.5, progress);
    EXPECT_FALSE(taken.isCurrent()) << "a fill started before it is stale";
    EXPECT_EQ(changes.take(), (QStringList{"result", "customTextProgress", "practiceResults"}));
    EXPECT_EQ(model.result(), first);
    EXPECT_EQ(model.customTextProgress(), progress);
    // The wpm, accuracy and delta figures set above are gone: they belonged to the previous
    // result.
    EXPECT_EQ(model.practiceResults(), withStars(4.5));
    // Left to their own writers.
    EXPECT_EQ(model.todayTotalTime(), 300);
    EXPECT_EQ(model.sessionsToday(), 4);
    EXPECT_EQ(model.currentStreak(), 2);
    EXPECT_EQ(model.letterAccuracies(), (QMap<QString, double>{{"A", 75}}));
    EXPECT_EQ(model.referenceDate(), day);

    // The same result again still announces all three; no stars, no text.
    const Read again = model.shown().read();
    model.setResult(first, std::nullopt, std::nullopt);
    EXPECT_FALSE(again.isCurrent());
    EXPECT_EQ(changes.take(), (QStringList{"result", "customTextProgress", "practiceResults"}));
    EXPECT_EQ(model.customTextProgress(), std::nullopt);
    EXPECT_EQ(model.practiceResults(), PracticeResults{});
}

TEST_F(ResultsViewModelTest, SettersNotifyOnRealChangesAndNaNAlwaysCounts)
{
    struct Step {
        const char* name;
        std::function<void()> set;
        // Has to match one of the model's signals by its text: a spy on an unknown signal counts
        // nothing, which a row expecting 0 would accept.
        const char* signal;
        int notifications;  // for the two calls together
    };
    const double nan = std::nan("");
    const QDateTime moment = QDateTime::fromSecsSinceEpoch(1'650'000'000, Qt::UTC);
    // The steps run in this order on one model, and some lean on it. "sessions, zero" expects no
    // signal because the count still starts at 0, and "date, local" because the step before stored
    // the same moment. NaN is not equal to itself, so setting it twice announces twice. Progress
    // and figures announce at each call, even when nothing differs.
    const Step steps[] = {
        {"time, twice", [&] { model.setTodayTotalTime(61.5); }, SIGNAL(todayTotalTimeChanged()), 1},
        {"time, NaN", [&] { model.setTodayTotalTime(nan); }, SIGNAL(todayTotalTimeChanged()), 2},
        {"sessions, zero", [&] { model.setSessionsToday(0); }, SIGNAL(sessionsTodayChanged()), 0},
        {"sessions", [&] { model.setSessionsToday(3); }, SIGNAL(sessionsTodayChanged()), 1},
        {"streak", [&] { model.setCurrentStreak(9); }, SIGNAL(currentStreakChanged()), 1},
        {"accuracies",
         [&] {
             model.setLetterAccuracies({{"E", 90}, {"T", 80}});
         },
         SIGNAL(letterAccuraciesChanged()), 1},
        {"accuracies, NaN",
         [&] {
             model.setLetterAccuracies({{"E", nan}});
         },
         SIGNAL(letterAccuraciesChanged()), 2},
        {"date", [&] { model.setReferenceDate(moment); }, SIGNAL(referenceDateChanged()), 1},
        // The same moment in another zone is the same date.
        {"date, local", [&] { model.setReferenceDate(moment.toLocalTime()); }, SIGNAL(referenceDateChanged()), 0},
        {"progress", [&] { model.setCustomTextProgress(std::nullopt); }, SIGNAL(customTextProgressChanged()), 2},
        {"figures", [&] { model.setPracticeResults({}); }, SIGNAL(practiceResultsChanged()), 2},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // A new spy for each step, so that signals from earlier steps are not counted.
        QSignalSpy spy(&model, step.signal);
        step.set();
        step.set();
        EXPECT_EQ(spy.count(), step.notifications);
    }
    EXPECT_EQ(model.sessionsToday(), 3);
    // An equality check would fail here even with the right value, as NaN equals nothing.
    EXPECT_TRUE(std::isnan(model.todayTotalTime()));
}

namespace {

// The store holds one text of the active profile, one deleted and one of another profile. Id 9 is
// in none of them and serves as the unknown text.
class CustomTextProgress : public test::StoreFixture {
protected:
    CustomTextProgress()
    {
        CustomText visible = makeText(1);
        visible.name = QStringLiteral("Essay");
        CustomText deleted = makeText(2);
        deleted.name = QStringLiteral("Old letters");
        deleted.deletedAt = clock.nowDate();
        CustomText otherProfile = makeText(3);
        otherProfile.name = QStringLiteral("Their notes");
        otherProfile.profileId = QStringLiteral("other");
        // The index has to be written before the store loads it.
        writeIndex({visible, deleted, otherProfile});
        store().loadIfNeeded();
    }

    // The end cursor, word count and typed words can each be missing on their own, as in stored
    // results. A correctChars of 0 makes an estimate from characters come out as 0 words.
    static SessionResult custom(const QString& id, std::optional<qint64> end, std::optional<qint64> count,
                                std::optional<qint64> typed, qint64 correctChars = 0)
    {
        SessionResult r = SessionResult::sample();
        r.wordSetId = id;
        r.customTextEndCursor = end;
        r.customTextWordCount = count;
        r.customTextWordsTyped = typed;
        r.correctChars = correctChars;
        return r;
    }
};

}  // namespace

TEST_F(CustomTextProgress, FractionWordsAndCompletionOfAStoredResult)
{
    using P = CustomTextResultProgress;
    const QString essay = idFor(1);
    struct Case {
        const char* name;
        SessionResult result;
        // No value means the result is not from a custom text; that is different from a progress
        // whose fraction is missing.
        std::optional<P> expected;
    };
    // The fraction is end cursor over word count: 50 of 200 gives 0.25, and 120 of 100 is held at
    // 1.0 and complete. Without a cursor, or with a count missing or 0, there is no fraction and
    // the text is not complete. Stored typed words are used where present. Otherwise they are
    // estimated only when there is no fraction, at five correct characters a word, rounded down:
    // 249 gives 49 and 12 gives 2, while "a quarter" has 249 as well and stays at 0.
    const Case cases[] = {
        {"past the end", custom(essay, 120, 100, std::nullopt), P{"Essay", 1.0, 0, true}},
        {"exactly the end", custom(essay, 100, 100, 40), P{"Essay", 1.0, 40, true}},
        {"a quarter", custom(essay, 50, 200, std::nullopt, 249), P{"Essay", 0.25, 0, false}},
        {"no end cursor", custom(essay, std::nullopt, 200, std::nullopt, 249), P{"Essay", std::nullopt, 49, false}},
        {"no end cursor, words stored", custom(essay, std::nullopt, 200, 17, 249), P{"Essay", std::nullopt, 17, false}},
        {"no word count", custom(essay, 50, std::nullopt, std::nullopt, 12), P{"Essay", std::nullopt, 2, false}},
        {"a word count of 0", custom(essay, 50, 0, std::nullopt, 249), P{"Essay", std::nullopt, 49, false}},
        {"deleted text", custom(idFor(2), 10, 100, 10), P{"Old letters", 0.1, 10, false}},
        {"another profile's text", custom(idFor(3), 10, 100, 10), P{"Their notes", 0.1, 10, false}},
        {"unknown text", custom(idFor(9), 10, 100, 10), P{"Custom Text (unavailable)", 0.1, 10, false}},
        {"a word set", custom(QStringLiteral("en_200"), 10, 100, 10), std::nullopt},
        {"learn", custom(QStringLiteral("learn"), 10, 100, 10), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ResultsViewModel::makeCustomTextProgress(c.result, store()), c.expected);
    }
}

TEST_F(CustomTextProgress, TheFallbackNameIsInTheInterfaceLanguage)
{
    // Only the typed words are given, so the name is the one thing that depends on the store and
    // the language.
    const SessionResult gone = custom(idFor(9), std::nullopt, std::nullopt, 3);
    EXPECT_EQ(ResultsViewModel::makeCustomTextProgress(gone, store())->name,
              QStringLiteral("Custom Text (unavailable)"));
    // The same result is asked about again after the switch: the fallback name is looked up at
    // each call and not kept from the first.
    LocalizationManager::shared().setAppLanguage(QStringLiteral("de"));
    EXPECT_EQ(ResultsViewModel::makeCustomTextProgress(gone, store())->name,
              QStringLiteral("Eigener Text (nicht verfügbar)"));
}
