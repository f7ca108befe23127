/*
 * Tests the star rating on two levels: the reveal schedule as a plain list of timed steps, and the
 * view that plays it on a manual scheduler. Callbacks are written down as short texts with the
 * time since showing, so one list comparison covers order, timing and the absence of extra calls.
 * Hiding, destroying and reduced motion each cut the reveal short with their own rule for what is
 * still reported. The shake pulse runs separately and makes no callbacks.
 */
#include "KitTestSupport.h"
#include "kit/CelebrationMath.h"
#include "kit/StarRatingView.h"
#include "platform/AccessibilityPrefs.h"
#include "platform/Clock.h"
#include "platform/Scheduler.h"

#include <QAccessible>
#include <gtest/gtest.h>

using namespace tavlo;

namespace {

// "p1@0.04" for a pop, "f4h@0.275" for a half fill, "end@0.32".
QStringList describe(const std::vector<RevealStep>& steps)
{
    QStringList out;
    for (const RevealStep& step : steps) {
        // Three decimals hide floating-point noise in the sums, so times can be compared as text.
        const QString at = QString::number(step.at, 'f', 3);
        switch (step.kind) {
        case RevealStep::Kind::pop:
            out << QStringLiteral("p%1@%2").arg(step.star).arg(at);
            break;
        case RevealStep::Kind::fill:
            out << QStringLiteral("f%1%2@%3").arg(step.star).arg(step.isHalf ? "h" : "").arg(at);
            break;
        case RevealStep::Kind::complete:
            out << QStringLiteral("end@%1").arg(at);
            break;
        }
    }
    return out;
}

// A shown rating on a manual clock that writes down every callback with the
// time since it was shown.
struct RatingFixture {
    ManualClock clock;
    ManualScheduler scheduler{clock};
    AccessibilityPrefs prefs;
    // Owns the view as its parent. It is declared after the scheduler and preferences, so the view
    // is destroyed before the objects it uses.
    QWidget window;
    StarRatingView* view = nullptr;
    QStringList calls;
    double shownAt = 0;

    explicit RatingFixture(double stars, bool animate = true, bool reduceMotion = false)
    {
        test::pinKitLook();
        // Set before the view is built, so the view meets the preference from the start.
        prefs.setReduceMotion(reduceMotion);
        view = new StarRatingView(stars, 28, 6, &window, &scheduler, &prefs);
        view->setAnimateOnAppear(animate);
        view->setOnStarFill([this](int star, bool isHalf) {
            calls << QStringLiteral("f%1%2@%3").arg(star).arg(isHalf ? "h" : "").arg(elapsed(), 0, 'f', 3);
        });
        view->setOnAnimationComplete([this] { calls << QStringLiteral("end@%1").arg(elapsed(), 0, 'f', 3); });
        window.resize(300, 100);
    }

    double elapsed() const { return clock.monotonic() - shownAt; }

    void show()
    {
        // Taken before the window is shown, because callbacks can arrive inside show() and need
        // the right start time.
        shownAt = clock.monotonic();
        window.show();
    }
};

}  // namespace

TEST(RevealSchedule, PopsEverySeventyMillisecondsAndReportsLitStarsAfterTheirPop)
{
    // Star n pops at 0.04 + 0.07 × (n - 1) and a lit star reports 0.025 later: star 4 pops at
    // 0.250 and reports at 0.275. Unlit star 5 still pops, and the end comes with it.
    EXPECT_EQ(describe(revealSchedule(3.5)),
              (QStringList{"p1@0.040", "f1@0.065", "p2@0.110", "f2@0.135", "p3@0.180", "f3@0.205", "p4@0.250",
                           "f4h@0.275", "p5@0.320", "end@0.320"}));
    // mid(8) skips the pop and fill pairs of the first four stars. When star 5 is lit, the end
    // waits for its report at 0.345.
    EXPECT_EQ(describe(revealSchedule(5)).mid(8), (QStringList{"p5@0.320", "f5@0.345", "end@0.345"}));
    // 4.4 lights star 4 fully but not star 5; 0 lights nothing.
    EXPECT_EQ(describe(revealSchedule(4.4)).mid(6), (QStringList{"p4@0.250", "f4@0.275", "p5@0.320", "end@0.320"}));
    // Only fill entries contain an "f", so the filter leaves out the pops and the end.
    EXPECT_EQ(describe(revealSchedule(0)).filter(QStringLiteral("f")), QStringList{});
}

TEST(StarRating, SymbolsShowTheLowerHalfStep)
{
    struct Case {
        double stars;
        QString expected;  // F full, H half, E empty
    };
    // The value is cut down to a half step, not rounded: 3.4 shows as 3 and 3.6 as 3.5.
    for (const Case& c : {Case{3.4, "FFFEE"}, Case{3.6, "FFFHE"}, Case{3.5, "FFFHE"}, Case{5, "FFFFF"},
                          Case{0, "EEEEE"}, Case{0.5, "HEEEE"}}) {
        SCOPED_TRACE(c.stars);
        QString shown;
        for (int i = 1; i <= 5; ++i) {
            const QString name = StarRatingView::symbolName(c.stars, i);
            // Any name other than the full and the empty star counts as the half.
            shown += name == QLatin1String("star.fill") ? 'F' : name == QLatin1String("star") ? 'E' : 'H';
        }
        EXPECT_EQ(shown, c.expected);
    }
}

TEST(StarRating, RevealWithMotionReportsEachLitStarAfterItsPop)
{
    struct Case {
        double stars;
        QStringList expected;
    };
    for (const Case& c : {Case{3.5, {"f1@0.065", "f2@0.135", "f3@0.205", "f4h@0.275", "end@0.320"}},
                          Case{5, {"f1@0.065", "f2@0.135", "f3@0.205", "f4@0.275", "f5@0.345", "end@0.345"}}}) {
        SCOPED_TRACE(c.stars);
        RatingFixture f(c.stars);
        EXPECT_EQ(f.view->scale(1), 0) << "hidden until its pop";
        f.show();
        // 0.3 s is just before star 5 pops at 0.320, while star 1 has had 0.26 s to grow.
        f.scheduler.advance(0.3);
        EXPECT_EQ(f.view->scale(5), 0) << "star 5 not popped yet";
        EXPECT_GT(f.view->scale(1), 0.9);
        // Long enough for the last report and for the growth of the stars to come to rest.
        f.scheduler.advance(2);
        EXPECT_EQ(f.calls, c.expected);
        for (int i = 1; i <= 5; ++i)
            EXPECT_NEAR(f.view->scale(i), 1, 0.002) << i;
        EXPECT_EQ(f.scheduler.pendingCount(), 0u);
    }
}

TEST(StarRating, ReduceMotionShowsEverythingAtOnceAndReportsWholeStars)
{
    struct Case {
        double stars;
        QStringList expected;
    };
    // A half star is not reported here, unlike in the animated reveal: 4.5 reports four stars, and
    // 0.5 just the end.
    for (const Case& c :
         {Case{0, {"end@0.000"}}, Case{4.5, {"f1@0.000", "f2@0.000", "f3@0.000", "f4@0.000", "end@0.000"}},
          Case{0.5, {"end@0.000"}}}) {
        SCOPED_TRACE(c.stars);
        RatingFixture f(c.stars, true, true);
        EXPECT_EQ(f.view->scale(3), 1);
        f.show();
        // The clock has not moved since show(), so the callbacks must have run inside it.
        EXPECT_EQ(f.calls, c.expected);
        EXPECT_EQ(f.view->scale(5), 1);
        f.scheduler.advance(1);
        EXPECT_EQ(f.calls, c.expected) << "nothing more";
    }
}

TEST(StarRating, WithoutAnimateOnAppearAllStarsAreFullSizeAndNothingIsReported)
{
    RatingFixture f(4, false);
    f.show();
    f.scheduler.advance(1);
    // Not even the completion is called when the appearance is not animated.
    EXPECT_TRUE(f.calls.isEmpty());
    for (int i = 1; i <= 5; ++i)
        EXPECT_EQ(f.view->scale(i), 1);
}

TEST(StarRating, AHideStopsTheRevealButReportsAStarWhosePopHasBegun)
{
    {
        // Star 2 popped at 0.11; its report was due at 0.135.
        RatingFixture f(4);
        f.show();
        f.scheduler.advance(0.12);
        // The hide falls between the pop and the report of star 2, so the report comes at once, at
        // 0.120 instead of 0.135.
        f.window.hide();
        EXPECT_EQ(f.calls, (QStringList{"f1@0.065", "f2@0.120"}));
        f.scheduler.advance(1);
        EXPECT_EQ(f.calls.size(), 2) << "no further pops, no completion";
        EXPECT_EQ(f.scheduler.pendingCount(), 0u);
    }
    {
        // After star 2's report, the next step is a pop: nothing is owed.
        RatingFixture f(4);
        f.show();
        f.scheduler.advance(0.15);
        f.window.hide();
        f.scheduler.advance(1);
        EXPECT_EQ(f.calls, (QStringList{"f1@0.065", "f2@0.135"}));
    }
    {
        // Inside star 5's wait: its report and the completion still come.
        RatingFixture f(5);
        f.show();
        // 0.33 lies between star 5's pop at 0.320 and its report at 0.345. With nothing left to
        // pop, the completion is due as well.
        f.scheduler.advance(0.33);
        f.window.hide();
        EXPECT_EQ(f.calls.mid(4), (QStringList{"f5@0.330", "end@0.330"}));
    }
    {
        // Destroyed mid-reveal: nothing reaches the owner any more.
        RatingFixture f(5);
        f.show();
        f.scheduler.advance(0.12);
        // Deleting a child removes it from its parent, so the window will not delete it again.
        // Star 2 had popped, but unlike after a hide its report is dropped.
        delete f.view;
        f.scheduler.advance(1);
        EXPECT_EQ(f.calls, QStringList{"f1@0.065"});
    }
}

TEST(StarRating, ShakeAmountPulsesOnChangesToNonZeroWhileShown)
{
    RatingFixture f(3, false);
    // The amount is stored although no pulse runs, so it has to go back to 0 below before 1 is a
    // change again.
    f.view->setShakeAmount(1);
    EXPECT_EQ(f.view->scale(1), 1) << "not shown: no pulse";
    f.show();
    f.view->setShakeAmount(0);
    EXPECT_EQ(f.view->scale(1), 1) << "a change to 0 does nothing";

    f.view->setShakeAmount(1);
    // Star 1 jumps to 1.5 within the call, and star 2 follows 0.04 s later.
    EXPECT_EQ(f.view->scale(1), 1.5);
    EXPECT_EQ(f.view->scale(2), 1) << "star 2 waits 0.04 s";
    f.scheduler.advance(0.04);
    EXPECT_EQ(f.view->scale(2), 1.5);
    f.scheduler.advance(2);
    for (int i = 1; i <= 5; ++i)
        EXPECT_NEAR(f.view->scale(i), 1, 0.002) << i;

    f.view->setShakeAmount(2);
    EXPECT_EQ(f.view->scale(1), 1.5) << "every non-zero change pulses";
    f.scheduler.advance(2);
    EXPECT_TRUE(f.calls.isEmpty()) << "a pulse makes no callbacks";

    // The pulse runs on after a hide.
    f.view->setShakeAmount(3);
    f.window.hide();
    f.scheduler.advance(0.04);
    EXPECT_EQ(f.view->scale(2), 1.5);

    f.window.show();
    // Lets the running pulse die down first, so that a scale near 1 below can only mean that no
    // new one began.
    f.scheduler.advance(2);
    f.prefs.setReduceMotion(true);
    f.view->setShakeAmount(4);
    EXPECT_NEAR(f.view->scale(1), 1, 0.002) << "never under reduce motion";
}

TEST(StarRating, AccessibilityLabelRoundsToOneDecimalHalfAwayFromZero)
{
    struct Case {
        double stars;
        QString expected;
    };
    // 3.25 is exact in binary and so a true tie, which goes up to 3.3. 3.96 rounds to 4.0 and is
    // read without its decimal; zero and negative values get words of their own.
    for (const Case& c : {Case{3.25, "3.3 of 5 stars"}, Case{4.0, "4 of 5 stars"}, Case{3.96, "4 of 5 stars"},
                          Case{3.5, "3.5 of 5 stars"}, Case{0, "No rating"}, Case{-1, "No rating"}}) {
        SCOPED_TRACE(c.stars);
        EXPECT_EQ(StarRatingView::accessibleLabel(c.stars), c.expected);
    }
    RatingFixture f(2, false);
    QAccessibleInterface* a11y = QAccessible::queryAccessibleInterface(f.view);
    ASSERT_TRUE(a11y);
    EXPECT_EQ(a11y->text(QAccessible::Name), QStringLiteral("2 of 5 stars"));
    EXPECT_EQ(a11y->childCount(), 0) << "the stars are not elements of their own";
    // The same accessible object is asked again, so its name must follow the current rating.
    f.view->setStars(4.5);
    EXPECT_EQ(a11y->text(QAccessible::Name), QStringLiteral("4.5 of 5 stars"));
}
