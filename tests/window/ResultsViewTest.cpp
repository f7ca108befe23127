/*
 * Drives a ResultsView on a hand-moved clock and checks when its stars, record bursts and unlock
 * confetti come, what is announced, how the page is stacked and what its parts are called. A test
 * fills ResultsInputs, hands them to ViewFixture::build(), calls show() and then advances the
 * scheduler. The fake chimes write into a log that the fixture keeps, stamped with the time since
 * show(), so the order and delay of the cues can be read back as text. Celebration cues are
 * measured from the moment celebrationReady() turns true, which runUntilReady() finds.
 */
#include "window/results/ResultsView.h"
#include "ResultsTestSupport.h"
#include "kit/CornerConfettiView.h"
#include "kit/KitTestSupport.h"
#include "kit/MiniBurstView.h"
#include "kit/StarRatingView.h"
#include "kit/StatTile.h"
#include "platform/AccessibilityPrefs.h"
#include "platform/Announcer.h"
#include "platform/Clock.h"
#include "platform/Random.h"
#include "platform/Scheduler.h"
#include "window/results/ResultsChartSection.h"
#include "window/results/ResultsFigureViews.h"

#include <QAccessible>
#include <gtest/gtest.h>

using namespace tavlo;

namespace {

// Every chime and warm-up, with the time since the screen was shown.
struct ChimeLog {
    // Null until ViewFixture::build() sets it; at() dereferences it, so a timed chime needs
    // build() first.
    const ManualClock* clock = nullptr;
    double shownAt = 0;
    QStringList calls;

    // Three decimals match the 1 ms steps of runUntilReady().
    QString at() const { return QString::number(clock->monotonic() - shownAt, 'f', 3); }
};

// The view owns this object, but the log belongs to the fixture, so entries can still be read
// after the view is destroyed.
class FakeChimes final : public ResultsChimes {
public:
    explicit FakeChimes(ChimeLog& log) : log_(log) {}
    // Logged without a time, so tests can compare the whole log with one exact string.
    void warmUp() override { log_.calls << QStringLiteral("warm-up"); }
    void playStar(int star, bool half) override
    {
        log_.calls << QStringLiteral("star%1%2@%3").arg(star).arg(half ? "h" : "").arg(log_.at());
    }
    void playCelebration(int chime) override { log_.calls << QStringLiteral("chime%1@%2").arg(chime).arg(log_.at()); }

private:
    ChimeLog& log_;
};

// The delta stays at its default, so no record is set unless the test adds one. The bests are
// filled, which gives the view a personal best column to show.
LearnResultsContext learnContext(double stars)
{
    LearnResultsContext learn;
    learn.sessionStars = stars;
    learn.pbWpm = 40;
    learn.pbAccuracy = 97.5;
    learn.pbTypos = 1;
    learn.stageLabel = QStringLiteral("Stage 4 of 17");
    learn.stageNewLetters = {QStringLiteral("f"), QStringLiteral("j")};
    learn.stageDrillLetters = {QStringLiteral("e")};
    return learn;
}

// Makes the context one that earns the confetti. With the stage number the announcement begins
// "Stage 5 unlocked."; a test that clears the number gets the form that lists the letters.
void unlockLetters(LearnResultsContext& learn)
{
    learn.unlockMessage = QStringLiteral("New keys unlocked: G and H!");
    learn.unlockKind = LearnUnlockKind::letters(5, {QStringLiteral("g"), QStringLiteral("h")});
    learn.unlockedStageNumber = 5;
}

// Holds the services that the view reaches through raw pointers, so they must live longer than the
// view.
struct ViewFixture {
    ManualClock clock;
    ManualScheduler scheduler{clock};
    AccessibilityPrefs prefs;
    SeededRandom random{7};
    RecordingAnnouncer announcer;
    ChimeLog log;
    // Declared last and so destroyed first, while the scheduler, announcer, random source,
    // preferences and log still exist.
    std::unique_ptr<ResultsView> view;

    ViewFixture() { test::pinKitLook(); }

    // Takes the inputs by value, so a test can change its own copy afterwards and build a second
    // view from it.
    ResultsView& build(ResultsInputs inputs, QSize size = {1150, 680})
    {
        log.clock = &clock;
        view = std::make_unique<ResultsView>(std::move(inputs), std::make_unique<FakeChimes>(log),
                                             ResultsViewServices{&scheduler, &announcer, &random, &prefs});
        view->resize(size);
        return *view;
    }
    void show()
    {
        // Taken before the view is shown, so that anything logged during show() already counts
        // from the right zero.
        log.shownAt = clock.monotonic();
        view->show();
    }
    // Time in small steps, so readiness is seen when it comes.
    double runUntilReady(double limit = 2)
    {
        // The limit counts from this call, but the result counts from show(), as the log does.
        // Reaching the limit also returns normally, so a caller that depends on readiness has to
        // check it.
        const double start = clock.monotonic();
        while (!view->celebrationReady() && clock.monotonic() - start < limit)
            scheduler.advance(0.001);
        return clock.monotonic() - log.shownAt;
    }
    // The prefix is used as a regular expression anchored at the start: "chime" finds every chime,
    // "chime4" just that one.
    QStringList matching(const QString& prefix) const { return log.calls.filter(QRegularExpression("^" + prefix)); }
};

double timeOf(const QString& call)
{
    return call.section(QLatin1Char('@'), 1).toDouble();
}

}  // namespace

// The full sequence in one run: five star sounds, a burst for each of three records, then the
// confetti with its announcement.
TEST(ResultsTimeline, StarsChimeThenRecordsBurstThenTheUnlockConfetti)
{
    ViewFixture f;
    ResultsInputs in;
    in.learn = learnContext(4.5);
    unlockLetters(*in.learn);
    // Three records: three bursts, and the long delay.
    in.learn->delta.pbWpm = 1;
    // A rise of a hundredth of a point is enough for an accuracy record.
    in.learn->delta.pbAcc = 0.01;
    // Fewer typos are better, so this record is a negative change.
    in.learn->delta.pbTypos = -1;
    f.build(in);
    f.show();
    // Showing the view plays no star at once; the stars need the scheduler to advance.
    EXPECT_EQ(f.log.calls, QStringList{"warm-up"});
    const double ready = f.runUntilReady();
    ASSERT_TRUE(f.view->celebrationReady());
    const QStringList stars = f.matching("star");
    ASSERT_EQ(stars.size(), 5);
    // The "@" directly after the number rules out a half star, which would have an "h" there.
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(stars[i].startsWith(QStringLiteral("star%1@").arg(i + 1))) << stars[i].toStdString();
    EXPECT_TRUE(stars[4].startsWith("star5h@"));
    // The tolerance is one 1 ms step plus the half millisecond lost by rounding the log to three
    // decimals.
    EXPECT_NEAR(timeOf(stars[4]), ready, 0.0015) << "ready when the last star is full";

    // Long enough for the last cue, due 1.25 s after readiness.
    f.scheduler.advance(2);
    const QStringList chimes = f.matching("chime");
    ASSERT_EQ(chimes.size(), 4) << chimes.join(' ').toStdString();
    // Seconds after readiness. The bursts follow one another by 0.2 s and then 0.25 s.
    const std::pair<const char*, double> expected[] = {
        {"chime0@", 0.2}, {"chime1@", 0.4}, {"chime2@", 0.65}, {"chime4@", 1.25}};  // 1.2 s, then the confetti's 0.05 s
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_TRUE(chimes[i].startsWith(expected[i].first)) << chimes[i].toStdString();
        EXPECT_NEAR(timeOf(chimes[i]) - ready, expected[i].second, 0.0015) << chimes[i].toStdString();
    }
    EXPECT_TRUE(f.view->unlockConfettiActive());
    ASSERT_NE(f.view->confetti(), nullptr);
    // The confetti covers the whole view, so without this attribute it would take the clicks meant
    // for the controls below.
    EXPECT_TRUE(f.view->confetti()->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_EQ(f.view->confetti()->geometry(), f.view->rect());
    EXPECT_EQ(f.announcer.announcements, QStringList{"Stage 5 unlocked. New keys unlocked: G and H."});
    EXPECT_EQ(f.matching("chime3").size(), 0);
    for (int row = 0; row < 3; ++row) {
        ASSERT_NE(f.view->burst(row), nullptr) << row;
        EXPECT_EQ(f.view->burst(row)->size(), QSize(500, 500));
        EXPECT_TRUE(f.view->burst(row)->testAttribute(Qt::WA_TransparentForMouseEvents));
    }
    // Centred on the value of its row.
    const QPointF centre = QPointF(f.view->personalBestColumn()->pos()) + f.view->personalBestColumn()->valueCentre(0);
    // valueCentre() is relative to the column, so the column's position is added. QRectF gives the
    // true middle: a 500 wide burst at x = 100 has its centre at 350, where QRect::center() would
    // give 349.
    EXPECT_NEAR(QRectF(f.view->burst(0)->geometry()).center().x(), centre.x(), 1);
    EXPECT_NEAR(QRectF(f.view->burst(0)->geometry()).center().y(), centre.y(), 1);
}

// With no bursts to wait for, the delay is 0.3 s instead of 1.2 s.
TEST(ResultsTimeline, WithoutARecordTheConfettiComesAfterThreeTenths)
{
    ViewFixture f;
    ResultsInputs in;
    in.learn = learnContext(3);
    unlockLetters(*in.learn);
    in.learn->unlockedStageNumber = std::nullopt;  // the letters form
    f.build(in);
    f.show();
    const double ready = f.runUntilReady();
    // Stops just short of the 0.3 s delay to show that the confetti does not come early.
    f.scheduler.advance(0.29);
    EXPECT_FALSE(f.view->unlockConfettiActive());
    f.scheduler.advance(0.5);
    const QStringList chimes = f.matching("chime");
    // Holds just for a list of exactly one entry. value(0) gives an empty string for an empty
    // list, so that case fails here instead of reading out of range.
    ASSERT_EQ(chimes, QStringList{chimes.value(0)});
    EXPECT_TRUE(chimes[0].startsWith("chime4@"));
    // The 0.3 s delay plus the 0.05 s from the confetti to its chime.
    EXPECT_NEAR(timeOf(chimes[0]) - ready, 0.35, 0.0015);
    ASSERT_EQ(f.announcer.announcements.size(), 1);
    EXPECT_TRUE(f.announcer.announcements[0].contains("g, h")) << f.announcer.announcements[0].toStdString();
}

// Two separate reasons for no celebration, a session from history and one with zero stars, each
// tried with records that would otherwise burst.
TEST(ResultsTimeline, HistoryAndStarlessSessionsPlayBurstAndShowNothing)
{
    for (const bool history : {true, false}) {
        ViewFixture f;
        ResultsInputs in;
        LearnSessionDelta records;
        records.pbWpm = 5;
        records.pbTypos = -2;
        if (history) {
            // A session from history carries its bests and delta in the practice part; the live
            // one below carries them in the learn context.
            in.isHistorical = true;
            in.historicalStars = 4;
            in.practice.pbWpm = 50;
            in.practice.delta = records;
        } else {
            in.learn = learnContext(0);
            unlockLetters(*in.learn);
            in.learn->delta = records;
        }
        f.build(in);
        f.show();
        // Far beyond the latest cue of a celebrated session, so a late one would show up in the
        // log.
        f.scheduler.advance(5);
        EXPECT_FALSE(f.view->celebrationReady()) << history;
        EXPECT_FALSE(f.view->unlockConfettiActive()) << history;
        EXPECT_EQ(f.log.calls, QStringList{"warm-up"}) << history;
        EXPECT_TRUE(f.announcer.announcements.isEmpty());
        EXPECT_EQ(f.view->burst(0), nullptr);
        ASSERT_NE(f.view->personalBestColumn(), nullptr);
        // The column is still there, but its row is not marked as a record although the delta
        // holds a gain of 5.
        EXPECT_FALSE(f.view->personalBestColumn()->rows()[0]->spec().newRecord);
        // History: stars without the fill; none: an empty layer of the same height.
        EXPECT_EQ(f.view->starRating() != nullptr, history);
        if (history) {
            EXPECT_FALSE(f.view->starRating()->animateOnAppear());
        }
        // Both kinds keep the same row height, so what lies below starts at the same place with or
        // without stars.
        EXPECT_EQ(f.view->starRow()->height(), 32);
    }
}

// A passed final test earns the confetti by itself. The announcement needs a message, and there is
// none here.
TEST(ResultsTimeline, PassedFinalTestWithoutMessageShowsConfettiAndAnnouncesNothing)
{
    ViewFixture f;
    ResultsInputs in;
    in.learn = learnContext(5);
    in.learn->graduationResult = FinalTestResult{true, false, false, 40, 97};
    f.build(in);
    f.show();
    f.runUntilReady();
    f.scheduler.advance(1);
    EXPECT_TRUE(f.view->unlockConfettiActive());
    EXPECT_EQ(f.matching("chime4").size(), 1);
    EXPECT_TRUE(f.announcer.announcements.isEmpty());

    // A failed final test without a message: no cue at all.
    ViewFixture failed;
    // The first view was built from a copy, so changing these inputs affects just the second one.
    in.learn->graduationResult->passed = false;
    failed.build(in);
    failed.show();
    failed.runUntilReady();
    failed.scheduler.advance(2);
    EXPECT_FALSE(failed.view->unlockConfettiActive());
}

// Covers an unlock message that arrives after the stars are full, through setLearn().
TEST(ResultsTimeline, AMessageAfterReadinessTriesTheCueAgainOnce)
{
    ViewFixture f;
    ResultsInputs in;
    in.learn = learnContext(3);
    f.build(in);
    f.show();
    f.runUntilReady();
    // Lets the normal delay run out first, so the cue below can come just from the new message.
    f.scheduler.advance(2);
    EXPECT_FALSE(f.view->unlockConfettiActive()) << "nothing was opened yet";

    LearnResultsContext late = *in.learn;
    late.unlockMessage = QStringLiteral("Lower row unlocked!");
    f.view->setLearn(late);
    // The late cue has the same 0.3 s delay, counted from setLearn().
    f.scheduler.advance(0.3);
    EXPECT_TRUE(f.view->unlockConfettiActive());
    EXPECT_EQ(f.announcer.announcements, QStringList{"Lower row unlocked!"});

    // Once the cue has played, a different message neither announces nor chimes again.
    late.unlockMessage = QStringLiteral("Something else!");
    f.view->setLearn(late);
    f.scheduler.advance(2);
    EXPECT_EQ(f.announcer.announcements.size(), 1);
    EXPECT_EQ(f.matching("chime4").size(), 1);
}

TEST(ResultsTimeline, AResizeRestartsNothing)
{
    ViewFixture f;
    ResultsInputs in;
    in.learn = learnContext(4);
    unlockLetters(*in.learn);
    in.learn->delta.pbWpm = 3;
    f.build(in);
    f.show();
    const double ready = f.runUntilReady();
    // Falls between readiness and the first burst at 0.2 s, so the resize happens while both the
    // burst and the confetti are waiting.
    f.scheduler.advance(0.1);
    f.view->resize(1800, 1100);
    EXPECT_DOUBLE_EQ(f.view->contentScale(), 1.3);
    EXPECT_TRUE(f.view->isUnlockCuePending());
    f.view->resize(1150, 680);
    f.scheduler.advance(3);
    EXPECT_EQ(f.matching("star").size(), 4) << "no star filled twice";
    EXPECT_NE(f.view->starRating(), nullptr);
    EXPECT_FALSE(f.view->starRating()->animateOnAppear()) << "resized after the fill: drawn anew, at once";
    const QStringList chimes = f.matching("chime");
    ASSERT_EQ(chimes.size(), 2) << "bursts only for rows that set records: " << chimes.join(' ').toStdString();
    // The times still count from readiness. Had the resize at 0.1 s started the delays afresh,
    // this burst would come at 0.3 s or later.
    EXPECT_NEAR(timeOf(chimes[0]) - ready, 0.2, 0.0015);
    // One record is enough for the long delay: 1.2 s plus 0.05 s.
    EXPECT_NEAR(timeOf(chimes[1]) - ready, 1.25, 0.0015);
    EXPECT_EQ(f.announcer.announcements.size(), 1);
}

TEST(ResultsTimeline, ClosingTheScreenDuringTheDelayDropsTheCue)
{
    ViewFixture f;
    ResultsInputs in;
    in.learn = learnContext(3);
    unlockLetters(*in.learn);
    f.build(in);
    f.show();
    f.runUntilReady();
    // Inside the 0.3 s delay, so the cue is scheduled but has not played.
    f.scheduler.advance(0.1);
    EXPECT_TRUE(f.view->isUnlockCuePending());
    // The scheduler outlives the view, so the advance below would run a callback that the view had
    // left behind.
    f.view.reset();
    f.scheduler.advance(3);
    EXPECT_TRUE(f.announcer.announcements.isEmpty());
    EXPECT_EQ(f.matching("chime").size(), 0);
}

TEST(ResultsTimeline, WarmUpRunsOnceOverTwoShows)
{
    ViewFixture f;
    ResultsInputs in;
    f.build(in);
    EXPECT_TRUE(f.log.calls.isEmpty()) << "not before the first show";
    f.show();
    f.view->hide();
    f.view->show();
    EXPECT_EQ(f.log.calls, QStringList{"warm-up"});
}

// Bests that arrive while the screen is open are added to the view in place, and their record is
// celebrated although the stars are already full.
TEST(ResultsTimeline, LateBestsAddTheColumnAndItsBurstsWithoutARebuild)
{
    ViewFixture f;
    ResultsInputs in = {};
    in.result = test::loadResultFixture(QStringLiteral("practice-cpm.json"));
    in.practice.stars = 3;
    f.build(in);
    f.show();
    f.runUntilReady();
    // Kept, with the two pointers below, to compare after the update: equal pointers mean that the
    // widgets were kept, not rebuilt.
    const QRect figuresBefore = f.view->figuresRow()->geometry();
    ResultsFigureView* speed = f.view->figures()[0];
    ResultsChartSection* chart = f.view->chartSection();
    EXPECT_EQ(f.view->personalBestColumn(), nullptr);

    PracticeResults practice = in.practice;
    practice.pbWpm = f.view->inputs().result.wpm;
    practice.pbAccuracy = 98;
    practice.pbTypos = 2;
    LearnSessionDelta delta;
    delta.pbWpm = 4;
    practice.delta = delta;
    f.view->setPractice(practice);
    ASSERT_NE(f.view->personalBestColumn(), nullptr);
    EXPECT_TRUE(f.view->personalBestColumn()->rows()[0]->spec().newRecord);
    EXPECT_EQ(f.view->figuresRow()->geometry(), figuresBefore) << "the figures row does not jump";
    EXPECT_EQ(f.view->figures()[0], speed);
    EXPECT_EQ(f.view->chartSection(), chart);
    // Past the first burst's 0.2 s, now counted from setPractice().
    f.scheduler.advance(0.25);
    EXPECT_EQ(f.matching("chime"), QStringList{f.matching("chime").value(0)});
    EXPECT_TRUE(f.matching("chime").value(0).startsWith("chime0@"));

    // The same answer again changes nothing; another delta makes a new burst.
    MiniBurstView* burst = f.view->burst(0);
    f.view->setPractice(practice);
    EXPECT_EQ(f.view->burst(0), burst);
    // The change from 4 to 6 is what makes this a new answer; the bests themselves stay the same.
    delta.pbWpm = 6;
    practice.delta = delta;
    f.view->setPractice(practice);
    EXPECT_NE(f.view->burst(0), nullptr);
    EXPECT_NE(f.view->burst(0), burst);
    f.scheduler.advance(0.25);
    EXPECT_EQ(f.matching("chime0").size(), 2);
}

// The tiles keep their identity while their texts change, including the singular label for a
// streak of one.
TEST(ResultsTimeline, DayFiguresUpdateTheTilesInPlace)
{
    ViewFixture f;
    ResultsInputs in;
    in.todayTotalTime = 30;
    in.sessionsToday = 1;
    in.currentStreak = 0;
    f.build(in);
    f.show();
    const std::array<StatTile*, 5> before = f.view->tiles();
    EXPECT_EQ(before[0]->value(), "<1m");
    // The order is total time in seconds, sessions, streak. 3660 s is 60 minutes and one more,
    // shown as "1h 1m"; the 30 s above stay below a minute and show "<1m".
    f.view->setDayFigures(3660, 4, 1);
    EXPECT_EQ(f.view->tiles(), before);
    EXPECT_EQ(before[0]->value(), "1h 1m");
    EXPECT_EQ(before[1]->label(), "DAY STREAK");
    EXPECT_EQ(before[1]->value(), "1");
    EXPECT_EQ(before[2]->value(), "4");
}

TEST(ResultsView, PageStackAtTheSmallAndTheLargeWindow)
{
    for (const QSize size : {QSize(1150, 680), QSize(1800, 1100)}) {
        ViewFixture f;
        ResultsInputs in;
        in.result = test::loadResultFixture(QStringLiteral("session-60s.json"));
        in.practice.stars = 4;
        in.practice.pbWpm = 68;
        in.practice.pbAccuracy = 97.5;
        in.practice.pbTypos = 1;
        f.build(in, size);
        f.show();
        ResultsView& v = *f.view;
        const ResultsMetrics m = v.metrics();
        const QString at = QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
        EXPECT_EQ(v.starRow()->y(), m.topInset - m.lift) << at.toStdString();
        // QRect::bottom() is the last row inside the rectangle, so 1 is added to reach the first
        // free one: a row at y = 40 with height 32 has its bottom at 71 and ends at 72.
        EXPECT_EQ(v.figuresRow()->y(), v.starRow()->geometry().bottom() + 1 + m.starsToFigures);
        const QRect figures = v.figuresRow()->geometry();
        const QRect left = v.thisSessionColumn()->geometry();
        const QRect right = v.personalBestColumn()->geometry();
        // The side columns line up with the figures at the bottom edge, not at the top.
        EXPECT_EQ(left.bottom(), figures.bottom()) << at.toStdString();
        EXPECT_EQ(right.bottom(), figures.bottom()) << at.toStdString();
        EXPECT_LT(left.right(), figures.left()) << at.toStdString();
        EXPECT_GT(right.left(), figures.right()) << at.toStdString();
        const QRect chart = v.chartSection()->geometry();
        EXPECT_EQ(chart.top(), figures.bottom() + 1 + m.figuresToChart);
        EXPECT_EQ(chart.width(), m.rowWidth);
        EXPECT_EQ(chart.x(), (size.width() - m.rowWidth) / 2);
        const QRect tiles = v.tilesRow()->geometry();
        EXPECT_EQ(tiles.top(), chart.bottom() + 1 + m.chartToTiles);
        EXPECT_EQ(tiles.height(), m.tilesHeight);
        EXPECT_LE(tiles.bottom(), size.height()) << at.toStdString();
        // Tile positions are relative to their row, so the last tile ends at the row's width less
        // one.
        EXPECT_EQ(v.tiles()[4]->geometry().right(), tiles.width() - 1);
        EXPECT_DOUBLE_EQ(v.chartSection()->scale(), m.scale);
    }
}

// A screen reader should meet each figure, row or tile as one element whose name holds both label
// and value.
TEST(ResultsView, FiguresRowsAndTilesAreSingleNamedElements)
{
    ViewFixture f;
    ResultsInputs in;
    in.result.wpm = 64;
    in.result.cpm = 320;
    in.result.accuracy = 96.4;
    // 246 correct and 4 incorrect characters give the "250 typed" expected below.
    in.result.correctChars = 246;
    in.result.incorrectChars = 4;
    in.practice.pbWpm = 68;
    LearnSessionDelta delta;
    delta.wpm = 3;
    in.practice.delta = delta;
    f.build(in);
    f.show();
    QAccessibleInterface* speed = QAccessible::queryAccessibleInterface(f.view->figures()[0]);
    ASSERT_NE(speed, nullptr);
    EXPECT_EQ(speed->text(QAccessible::Name), "64 WPM, up 3");
    EXPECT_EQ(speed->childCount(), 0);
    QAccessibleInterface* typed = QAccessible::queryAccessibleInterface(f.view->thisSessionColumn()->rows()[0]);
    EXPECT_EQ(typed->text(QAccessible::Name), "This Session, 250 typed");
    QAccessibleInterface* best = QAccessible::queryAccessibleInterface(f.view->personalBestColumn()->rows()[0]);
    EXPECT_EQ(best->text(QAccessible::Name), "Personal Best, wpm 68");
    // Tiles name the value first. The streak is left at its default of 0, which takes the plural
    // label.
    EXPECT_EQ(f.view->tiles()[1]->accessibleText(), "0, DAYS STREAK");
}
