/*
 * Tests the course-complete screen and the rules that word its tiles, with time, background reads,
 * speech and sound replaced by doubles the test controls. A test saves its sessions, calls
 * build(), shows the window and then completes the held read, after which the tiles have their
 * figures. Saving has to come first because build() seals the store. The celebration runs apart
 * from the read, driven by advancing the scheduler or, under Reduce Motion, by showing the window
 * alone.
 */
#include "learn/views/CourseCompleteView.h"
#include "UnlockViewsFixture.h"
#include "kit/CelebrationActionRow.h"
#include "kit/KitAccessibility.h"
#include "kit/MiniBurstView.h"
#include "learn/views/CelebrationChimes.h"
#include "learn/views/CourseCompleteRules.h"
#include "platform/Announcer.h"
#include "platform/Random.h"
#include "stats/StatsTestSupport.h"
#include "stats/views/HeatmapLegendView.h"
#include "stats/views/KeyboardHeatmapView.h"
#include "support/LogCapture.h"

#include <QApplication>
#include <gtest/gtest.h>

using namespace tavlo;
using namespace tavlo::test;

namespace {

// The view owns this object, but the notes go to a list owned by the test's Screen, so they can be
// read from outside the view.
class RecordingChimes final : public CelebrationChimes {
public:
    explicit RecordingChimes(QList<int>& played) : played_(played) {}
    void play(int index) override { played_.append(index); }

private:
    QList<int>& played_;
};

// Reads the tiles as assistive technology hears them, label and value together. Each tile has to
// be an AccessibleControl for the cast to work.
QStringList tileTexts(const CourseCompleteView& view)
{
    QStringList texts;
    for (QWidget* tile : view.tiles())
        texts << dynamic_cast<AccessibleControl*>(tile)->accessibleText();
    return texts;
}

const QStringList kZeros{QStringLiteral("Sessions: 0"), QStringLiteral("Time: 0m"),
                         QStringLiteral("Characters typed: 0"), QStringLiteral("Best WPM: 0")};

SessionResult learnSession(qint64 wpm, double duration, qint64 correct, bool cancelled = false)
{
    SessionResult r = resultAt(QDateTime::fromSecsSinceEpoch(1'699'000'000), wpm, QStringLiteral("learn"));
    r.duration = duration;
    r.correctChars = correct;
    r.cancelled = cancelled;
    return r;
}

// A course-complete screen over a 1150 × 680 window, its store's reads held
// until the test runs them on a worker.
struct Screen : UnlockViewsFixture {
    QList<int> played;
    RecordingAnnouncer announcer;
    SeededRandom random{1};
    HeldTasks tasks;
    GuardedStore store;
    // Declared after the store, the tasks and the recorders, so it is destroyed before them and
    // takes its child view along while everything the view refers to still exists.
    QWidget window;
    CourseCompleteView* view = nullptr;
    int continued = 0;
    int backed = 0;

    void build(QHash<QString, double> heat = {}, SpeedUnit unit = SpeedUnit::wpm)
    {
        store.seal();
        window.resize(1150, 680);
        view = new CourseCompleteView(
            *store.store, unlockFixtureLayout(), heat, {}, [this] { ++continued; }, [this] { ++backed; }, unit,
            std::make_unique<RecordingChimes>(played), {&scheduler, &announcer, &random, &prefs, &tasks.runner},
            &window);
        // The window has no layout, so the view would not take the window's size by itself.
        view->resize(window.size());
    }
};

}  // namespace

TEST(CourseCompleteViewTexts, TimeAndCharacterForms)
{
    // Part minutes are dropped, not rounded, and so is a zero minute part: 3659 s is 60 whole
    // minutes, shown as "1h", and one second more gives "1h 1m".
    const std::pair<double, const char*> times[] = {{0, "0m"},       {59, "0m"},       {59.9, "0m"},
                                                    {3599, "59m"},   {3600, "1h"},     {3659, "1h"},
                                                    {3660, "1h 1m"}, {5400, "1h 30m"}, {7200, "2h"}};
    for (const auto& [seconds, text] : times)
        EXPECT_EQ(CourseComplete::timeText(seconds), QString::fromUtf8(text)) << seconds;
    // From 1000 on the count is in thousands with one rounded decimal, so 40260 gives 40.26 and
    // then "40.3k". There is no step for millions.
    const std::pair<qint64, const char*> characters[] = {{0, "0"},       {999, "999"},     {1000, "1.0k"},
                                                         {2500, "2.5k"}, {40260, "40.3k"}, {1'000'000, "1000.0k"}};
    for (const auto& [count, text] : characters)
        EXPECT_EQ(CourseComplete::charactersText(count), QString::fromUtf8(text)) << count;
}

TEST(CourseCompleteViewTexts, BestSpeedFollowsTheUnitAndTheSubtitleCountsSixteenStages)
{
    // In order: sessions, seconds, characters and best WPM. The speed is stored in words, so the
    // CPM tile shows 45 × 5 = 225.
    const SessionStore::LearnJourneyStats stats{3, 5400, 2500, 45};
    const auto cpm = CourseComplete::journeyTiles(stats, SpeedUnit::cpm);
    ASSERT_EQ(cpm.size(), 4);
    EXPECT_EQ(cpm[3].value, QStringLiteral("225"));
    EXPECT_EQ(cpm[3].label, QStringLiteral("Best CPM"));
    const auto wpm = CourseComplete::journeyTiles(stats, SpeedUnit::wpm);
    EXPECT_EQ(wpm[3].spokenLabel(), QStringLiteral("Best WPM: 45"));
    EXPECT_EQ(wpm[1].spokenLabel(), QStringLiteral("Time: 1h 30m"));
    EXPECT_TRUE(CourseComplete::subtitle().contains(QStringLiteral("all 16 stages")));
}

TEST(CourseCompleteView, ReadsTheJourneyOffTheGuiThreadWithoutCancelledOrStillRows)
{
    Screen s;
    s.store.save(learnSession(40, 600, 20000));
    s.store.save(learnSession(52, 3000.7, 20260));
    s.store.save(learnSession(90, 900, 9000, true));  // cancelled
    s.store.save(learnSession(0, 900, 0));            // no speed
    // Faster than every learn row, so it would show as 495 CPM if another word set's sessions were
    // counted.
    SessionResult practice = learnSession(99, 100, 100);
    practice.wordSetId = QStringLiteral("en_1k");
    s.store.save(practice);
    s.build({}, SpeedUnit::cpm);
    s.window.show();

    // The read is queued but has not run, so the tiles must show zeros instead of waiting for it.
    ASSERT_EQ(s.tasks.size(), 1u);
    EXPECT_EQ(s.tasks.priority(0), TaskPriority::userInitiated);
    QStringList zeros = kZeros;
    zeros[3] = QStringLiteral("Best CPM: 0");
    EXPECT_EQ(tileTexts(*s.view), zeros);

    s.tasks.complete(0);
    // Two rows remain: 600 + 3000.7 s is just over an hour, 20000 + 20260 characters make 40.3k,
    // and the best speed is 52 × 5 = 260.
    EXPECT_EQ(tileTexts(*s.view),
              (QStringList{QStringLiteral("Sessions: 2"), QStringLiteral("Time: 1h"),
                           QStringLiteral("Characters typed: 40.3k"), QStringLiteral("Best CPM: 260")}));
    QApplication::processEvents();
    for (QWidget* tile : s.view->tiles()) {
        EXPECT_GE(tile->width(), 132);
        EXPECT_LE(tile->width(), 152);
    }
    // A minimise and a restore read nothing again.
    s.window.hide();
    s.window.show();
    // The completed task is still counted, so 1 means that no second read was queued.
    EXPECT_EQ(s.tasks.size(), 1u);
}

TEST(CourseCompleteView, AFailedReadLeavesZerosAndOneWarning)
{
    Screen s;
    // With a row in the store, zeros can only come from the failed read, not from an empty
    // journey.
    s.store.save(learnSession(40, 600, 20000));
    s.store.failEveryRead = true;
    LogCapture log;
    s.build();
    s.window.show();
    s.tasks.complete(0);
    EXPECT_EQ(tileTexts(*s.view), kZeros);
    int warnings = 0;
    for (const LogCapture::Line& line : log.lines(QStringLiteral("com.tavlo.CourseCompleteView"))) {
        warnings += line.type == QtWarningMsg;
        EXPECT_TRUE(line.message.contains(QStringLiteral("disk I/O error"))) << line.message.toStdString();
    }
    EXPECT_EQ(warnings, 1);
}

TEST(CourseCompleteView, AScreenGoneBeforeItsReadLandsTakesNothing)
{
    Screen s;
    s.build();
    s.window.show();
    // A deleted widget leaves its parent's list of children, so the window will not delete it
    // again. The pointer must not be used after this.
    delete s.view;
    s.tasks.complete(0);
    EXPECT_EQ(s.store.reads.load(), 0);  // cancelled before its worker took it
}

TEST(CourseCompleteView, AnnouncesThenFiresTheThreeBurstsWithTheirNotes)
{
    Screen s;
    s.build();
    s.window.show();
    EXPECT_EQ(s.announcer.announcements,
              QStringList{CourseComplete::title() + QLatin1Char(' ') + CourseComplete::subtitle()});
    EXPECT_TRUE(s.played.isEmpty());
    // The seconds are steps, not times: they add up to 0.29, 0.30, 0.54, 0.55, 0.80 and 5.80. The
    // first two notes are thus bracketed to within 0.01 s, the third is heard by 0.80, and the
    // long last step shows that no fourth follows.
    const std::pair<double, QList<int>> steps[] = {{0.29, {}},     {0.01, {0}},       {0.24, {0}},
                                                   {0.01, {0, 1}}, {0.25, {0, 1, 2}}, {5, {0, 1, 2}}};
    for (const auto& [seconds, heard] : steps) {
        s.scheduler.advance(seconds);
        EXPECT_EQ(s.played, heard) << s.clock.now();
    }
    // The bursts' frames sit on the title block, 400 × 140, the centre one
    // 10 pt higher than the sides.
    const QList<MiniBurstView*>& bursts = s.view->bursts();
    ASSERT_EQ(bursts.size(), 3);
    EXPECT_EQ(bursts[0]->size(), QSize(400, 140));
    EXPECT_EQ(bursts[1]->geometry().center().x() - bursts[0]->geometry().center().x(), 160);
    // Qt's y grows downwards, so a positive difference puts bursts[2] higher: it is the centre
    // one, and the last in the list.
    EXPECT_EQ(bursts[0]->geometry().center().y() - bursts[2]->geometry().center().y(), 10);
    s.window.hide();
    s.window.show();
    // Longer than the whole sequence of 0.80 s, so a replay started by showing the window again
    // would be heard in full.
    s.scheduler.advance(5);
    EXPECT_EQ(s.played, (QList<int>{0, 1, 2}));
    EXPECT_EQ(s.announcer.announcements.size(), 1);
}

TEST(CourseCompleteView, UnderReduceMotionAllThreeNotesSoundAtOnce)
{
    Screen s;
    s.prefs.setReduceMotion(true);
    s.build();
    s.window.show();
    // The scheduler is not advanced, so the notes must come from showing the window itself.
    EXPECT_EQ(s.played, (QList<int>{0, 1, 2}));
}

TEST(CourseCompleteView, TheHeatmapSectionOnlyWithHeatAndTheActions)
{
    // Built without heat, this screen must leave out the legend along with the keyboard; below, a
    // single letter's heat is enough to bring both.
    Screen empty;
    empty.build();
    empty.window.show();
    EXPECT_FALSE(empty.view->heatmap());
    EXPECT_FALSE(empty.view->findChild<HeatmapLegendView*>());

    Screen s;
    s.build({{QStringLiteral("a"), 0.97}});
    s.window.show();
    ASSERT_TRUE(s.view->heatmap());
    EXPECT_TRUE(s.view->findChild<HeatmapLegendView*>());
    auto* row = s.view->findChild<CelebrationActionRow*>();
    ASSERT_TRUE(row);
    EXPECT_EQ(row->primaryButton()->accessibleText(), QStringLiteral("Continue to Final Test"));
    EXPECT_FALSE(row->secondaryButton());
    row->primaryButton()->accessiblePress();
    row->backButton()->accessiblePress();
    // The counters are raised by the callbacks given to the view in build(), so 1 and 1 mean that
    // the two presses ran each callback exactly once.
    EXPECT_EQ(s.continued, 1);
    EXPECT_EQ(s.backed, 1);
}
