/*
 * Checks the two particle effects, the corner shower and the small burst, in two ways. The path
 * and frame functions are pure, so they get scripted random draws or fixed particles and are
 * compared with numbers worked out by hand. The widgets run inside fixtures where a manual
 * scheduler replaces real time: a test shows the host, advances the clock, then reads the emit
 * count, the particles and the running and repainting flags. The delay, the particle count and
 * usually the reduce-motion preference are set before the host is shown, because the first show
 * fixes how the effect will run.
 */
#include "KitTestSupport.h"
#include "kit/CelebrationMath.h"
#include "kit/CornerConfettiView.h"
#include "kit/MiniBurstView.h"
#include "platform/AccessibilityPrefs.h"
#include "platform/Clock.h"
#include "platform/Random.h"
#include "platform/Scheduler.h"
#include "text/ScriptedRandom.h"

#include <QAccessible>
#include <QPointer>
#include <QPushButton>
#include <cmath>
#include <gtest/gtest.h>
#include <numbers>

using namespace tavlo;

namespace {

constexpr double kPi = std::numbers::pi;

// Compares the coordinates separately, so a failure tells which axis is off. The default tolerance
// only absorbs floating-point rounding.
void expectPointNear(QPointF actual, QPointF expected, double tolerance = 1e-9)
{
    EXPECT_NEAR(actual.x(), expected.x(), tolerance);
    EXPECT_NEAR(actual.y(), expected.y(), tolerance);
}

// A host with a confetti overlay on a manual clock, counting emits.
struct ConfettiFixture {
    // Declaration order matters: the scheduler holds on to the clock, and members are destroyed in
    // reverse, so the host takes its child view down while the scheduler, random source and
    // preferences it was given still exist.
    ManualClock clock;
    ManualScheduler scheduler{clock};
    SeededRandom random{1};
    AccessibilityPrefs prefs;
    QWidget host;
    // Owned by the host through Qt parenting. A test may delete it early, since a deleted child
    // removes itself from its parent.
    CornerConfettiView* view;
    int emits = 0;

    // The defaults give 20 pieces in all, ten from either bottom corner, half a second after the
    // show.
    explicit ConfettiFixture(QSize size = QSize(800, 600), double delay = 0.5, int count = 10)
    {
        test::pinKitLook();
        host.resize(size);
        view = new CornerConfettiView(&host, &scheduler, &random, &prefs);
        view->setDelay(delay);
        view->setParticleCountPerCorner(count);
        view->setOnEmit([this] { ++emits; });
    }
};

// A burst of twelve red dots in a 100 × 100 view, due 0.2 seconds after the show and lasting one
// second. Members are ordered as in the confetti fixture, so the window and its child view go
// before the services they use.
struct BurstFixture {
    ManualClock clock;
    ManualScheduler scheduler{clock};
    SeededRandom random{2};
    AccessibilityPrefs prefs;
    QWidget window;
    // Owned by the window. The QPointer turns null when the view is deleted, so no stale address
    // stays behind in the fixture.
    QPointer<MiniBurstView> view;
    int emits = 0;

    BurstFixture()
    {
        test::pinKitLook();
        window.resize(200, 200);
        view = new MiniBurstView(&window, &scheduler, &random, &prefs);
        view->setGeometry(50, 50, 100, 100);
        view->setDelay(0.2);
        view->setParticleCount(12);
        view->setColors({QColor(Qt::red)});
        view->setSizeRange(4, 8);
        view->setSpread(20);
        view->setDuration(1);
        view->setOnEmit([this] { ++emits; });
    }
};

}  // namespace

// Fixes the order of the random draws as well as the formulas: swapping two draws would hand the
// scripted values to the wrong properties and change the expected numbers.
TEST(ConfettiPath, APieceDrawsInOrderAndFollowsItsPath)
{
    // Reals for jitter, speed, size, rotation, spin, drag, amplitude,
    // frequency and phase; integers for the shape and the colour.
    test::ScriptedRandom random({1, 2}, {0.5, 0.0, 1.0, 0.25, 0.75, 0.5, 0.5, 0.0, 0.25});
    const std::vector<QColor> palette{Qt::red, Qt::green, Qt::blue};
    const ConfettiPiece piece = drawConfettiPiece(QPointF(0, 600), QSizeF(800, 600), palette, random);
    EXPECT_EQ(random.realDraws, 9);
    // Both bounds are inclusive: four shapes are drawn from 0 to 3, and three palette entries from
    // 0 to 2. The scripted 1 and 2 therefore give the circle and blue.
    EXPECT_EQ(random.ranges, (QList<std::pair<qint64, qint64>>{{0, 3}, {0, 2}}));
    EXPECT_DOUBLE_EQ(piece.size, 11);
    EXPECT_DOUBLE_EQ(piece.rotation, kPi / 2);
    EXPECT_DOUBLE_EQ(piece.spin, 5);
    EXPECT_DOUBLE_EQ(piece.drag, 2.1);
    EXPECT_DOUBLE_EQ(piece.amplitude, 9);
    EXPECT_DOUBLE_EQ(piece.frequency, 4);
    EXPECT_DOUBLE_EQ(piece.phase, kPi / 2);
    EXPECT_EQ(piece.shape(), ConfettiPiece::Shape::circle);
    EXPECT_EQ(piece.color, QColor(Qt::blue));
    // No jitter: straight at the centre (400, 300) at 0.9 × 720 points a second.
    const double theta = std::atan2(-300.0, 400.0);
    // From (0, 600) to (400, 300) is 400 across and 300 up, a distance of 500, so the cosine is
    // 0.8 and the sine −0.6. At 648 points a second that makes about 518.4 and −388.8; negative y
    // is upwards.
    EXPECT_NEAR(piece.vx, std::cos(theta) * 0.9 * 720, 1e-9);
    EXPECT_NEAR(piece.vy, std::sin(theta) * 0.9 * 720, 1e-9);

    // At time zero there is no travel yet, but the sway already counts: 9 × sin(π/2) puts the
    // piece at x = 9, not on the corner itself.
    expectPointNear(confettiPosition(piece, 0), QPointF(0 + 9 * std::sin(kPi / 2), 600));
    // Drag makes the speed decay exponentially, so the distance is its integral: with drag 2.1,
    // one second covers about 0.418 of the starting velocity. The sway dies away too, and the fall
    // adds 550 to y.
    const double travel = (1 - std::exp(-2.1)) / 2.1;
    expectPointNear(confettiPosition(piece, 1), QPointF(piece.vx * travel + 9 * std::sin(4 + kPi / 2) * std::exp(-1.4),
                                                        600 + piece.vy * travel + 550));

    // 3.2 seconds at 60 samples a second are 192 steps, and the sample at time zero makes 193.
    ASSERT_EQ(piece.samples.size(), 193u);
    expectPointNear(piece.samples[192], confettiPosition(piece, 3.2), 1e-6);
    // Between two samples the drawn path is the straight line between them.
    expectPointNear(confettiSampledPosition(piece, 1.5 / 60), (piece.samples[1] + piece.samples[2]) / 2);
    // Times past the last sample hold the final position instead of reading beyond the end of the
    // samples.
    expectPointNear(confettiSampledPosition(piece, 5), piece.samples[192]);
    EXPECT_DOUBLE_EQ(confettiRotation(piece, 1), kPi / 2 + 5);
}

TEST(ConfettiPath, ShapesAndAnEmptyPaletteGivingWhite)
{
    // The third real, 0.5, sets a size of 7.5. Shape 0 is stretched to half that width and twice
    // that height, 3.75 × 15, while the other three keep a square extent.
    for (int shape = 0; shape <= 3; ++shape) {
        test::ScriptedRandom random({shape}, {0, 0, 0.5});
        const ConfettiPiece piece = drawConfettiPiece(QPointF(800, 600), QSizeF(800, 600), {}, random);
        EXPECT_EQ(piece.color, QColor(Qt::white));
        EXPECT_EQ(random.ranges.size(), 1) << "no colour draw from an empty palette";
        EXPECT_EQ(piece.extent(), shape == 0 ? QSizeF(3.75, 15) : QSizeF(7.5, 7.5)) << shape;
    }
}

TEST(ConfettiPath, TheShowerFadesOverItsLastFortyFivePercent)
{
    struct Case {
        double t, opacity;
    };
    // 55% of 3.2 seconds is 1.76, where the fade starts. It lasts 1.44 seconds, so 0.72 later, at
    // 2.48, half the opacity is left. Times after the end stay at zero and don't go negative.
    for (const Case& c : {Case{0, 1}, Case{1.76, 1}, Case{2.48, 0.5}, Case{3.2, 0}, Case{4, 0}}) {
        SCOPED_TRACE(c.t);
        EXPECT_NEAR(confettiOpacity(c.t), c.opacity, 1e-9);
    }
}

TEST(CornerConfetti, OneShowerAfterTheDelayFromBothBottomCorners)
{
    ConfettiFixture f;
    f.host.show();
    EXPECT_EQ(f.view->geometry(), f.host.rect()) << "covers its host";
    f.scheduler.advance(0.49);
    EXPECT_EQ(f.emits, 0);
    f.scheduler.advance(0.01);
    EXPECT_EQ(f.emits, 1);
    ASSERT_EQ(f.view->pieces().size(), 20u);
    // Pieces from the left corner come first in the list and those from the right corner last, so
    // the two ends show that both corners fired.
    EXPECT_EQ(f.view->pieces().front().corner, QPointF(0, 600));
    EXPECT_EQ(f.view->pieces().back().corner, QPointF(800, 600));
    EXPECT_TRUE(f.view->isRepainting());

    // A resize during the shower moves nothing: the paths were fixed at emit.
    const QPointF before = f.view->pieces().front().samples[60];
    f.host.resize(400, 300);
    EXPECT_EQ(f.view->pieces().front().samples[60], before);

    // The view keeps running for 3.3 seconds after the emit, 0.1 longer than the sampled path, and
    // then drops its pieces.
    f.scheduler.advance(3.29);
    EXPECT_TRUE(f.view->isRunning());
    f.scheduler.advance(0.01);
    EXPECT_FALSE(f.view->isRunning());
    EXPECT_FALSE(f.view->isRepainting()) << "the frame timer stops at the clean-up";
    EXPECT_TRUE(f.view->pieces().empty());

    // Shown again later: one shower per view.
    f.host.hide();
    f.host.show();
    f.scheduler.advance(5);
    // The emit count is what catches a second shower here: after five seconds its pieces would
    // have been cleared again anyway.
    EXPECT_EQ(f.emits, 1);
    EXPECT_TRUE(f.view->pieces().empty());
}

// The preference is read once, at the first show. Later changes neither bring back a skipped
// shower nor stop one that is waiting.
TEST(CornerConfetti, ReduceMotionIsLatchedAtTheFirstShow)
{
    {
        ConfettiFixture f;
        f.prefs.setReduceMotion(true);
        f.host.show();
        // No clock step comes before this check, so the emit must happen within the show call
        // itself.
        EXPECT_EQ(f.emits, 1) << "at once, without the delay";
        f.prefs.setReduceMotion(false);
        f.host.hide();
        f.host.show();
        f.scheduler.advance(5);
        EXPECT_EQ(f.emits, 1);
        EXPECT_TRUE(f.view->pieces().empty()) << "this view never shows confetti";
    }
    {
        ConfettiFixture f;
        f.host.show();
        f.prefs.setReduceMotion(true);
        f.scheduler.advance(0.5);
        EXPECT_EQ(f.emits, 1);
        EXPECT_EQ(f.view->pieces().size(), 20u) << "the shower still runs";
    }
}

// Whatever listens for the emit must still hear it when there is nothing to draw, and the view
// must still run its full time and stop.
TEST(CornerConfetti, NoPiecesStillFadeAndEmitOnce)
{
    ConfettiFixture f(QSize(800, 600), 0, 0);
    f.host.show();
    EXPECT_EQ(f.emits, 0) << "a zero delay waits for the next turn";
    f.scheduler.advance(0);
    EXPECT_EQ(f.emits, 1);
    EXPECT_TRUE(f.view->isRunning());
    f.scheduler.advance(3.3);
    EXPECT_FALSE(f.view->isRunning());
    EXPECT_EQ(f.emits, 1);
}

TEST(CornerConfetti, AZeroSizeHostEmitsAtItsFirstNonEmptyResize)
{
    ConfettiFixture f(QSize(0, 0), 0.2);
    f.host.show();
    // The delay of 0.2 has long passed, yet without an area there are no corners to shoot from, so
    // the emit is held back.
    f.scheduler.advance(1);
    EXPECT_EQ(f.emits, 0);
    // One side of zero still counts as empty, so width alone doesn't release the shower.
    f.host.resize(400, 0);
    EXPECT_EQ(f.emits, 0);
    f.host.resize(400, 300);
    EXPECT_EQ(f.emits, 1);
    EXPECT_EQ(f.view->pieces().back().corner, QPointF(400, 300));
}

TEST(CornerConfetti, DestroyedBeforeItsDelayNeverStarts)
{
    ConfettiFixture f;
    f.host.show();
    delete f.view;
    f.scheduler.advance(5);
    EXPECT_EQ(f.emits, 0);
    // Destroying the view also withdraws its scheduled work; a task left behind would run against
    // a deleted object.
    EXPECT_EQ(f.scheduler.pendingCount(), 0u);
}

TEST(CornerConfetti, ClicksPassThroughAndAccessibilityIgnoresIt)
{
    ConfettiFixture f;
    auto* button = new QPushButton(QStringLiteral("Under"), &f.host);
    button->setGeometry(10, 10, 100, 30);
    // The button was created later and would otherwise lie above the view. Raising the view puts
    // it over the button, so finding the button below shows that the view lets the mouse through.
    f.view->raise();
    f.host.show();
    EXPECT_EQ(f.host.childAt(20, 20), button);
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(f.view)->state().invisible);
}

TEST(MiniBurst, FrameArithmetic)
{
    const std::vector<BurstParticle> particles{{1, -2, 10, Qt::red}};
    struct Case {
        double p;
        double opacity;
        double diameter;  // −1: no dots drawn
        QPointF centre;
    };
    // The expected values follow from progress p: opacity is 1 − 1.1p, the diameter 10 × (1 −
    // p/2), and the centre moves by velocity × 20 × p plus a fall of 25p². At 0.5 that gives 0.45,
    // 7.5 and a fall of 6.25. At 0.91 the opacity would drop below zero, so it is held at zero and
    // no dots are made.
    for (const Case& c : {Case{0, 1, 10, {50, 50}}, Case{0.5, 0.45, 7.5, {50 + 10, 50 - 20 + 6.25}},
                          Case{0.9, 0.01, 5.5, {50 + 18, 50 - 36 + 20.25}}, Case{0.91, 0, -1, {}}, Case{1, 0, -1, {}},
                          Case{3, 0, -1, {}}}) {
        SCOPED_TRACE(c.p);
        const BurstFrame frame = burstFrame(particles, c.p, QSizeF(100, 100), 20);
        EXPECT_NEAR(frame.opacity, c.opacity, 1e-9);
        if (c.diameter < 0) {
            EXPECT_TRUE(frame.dots.empty());
            continue;
        }
        ASSERT_EQ(frame.dots.size(), 1u);
        EXPECT_NEAR(frame.dots[0].diameter, c.diameter, 1e-9);
        expectPointNear(frame.dots[0].centre, c.centre);
    }
}

TEST(MiniBurst, AParticleDrawsInOrderAndLeansUpwards)
{
    test::ScriptedRandom random({}, {0.25, 0.0, 1.0, 0.5});
    const BurstParticle particle = drawBurstParticle(4, 8, {}, random);
    // α = π/2, v = 2, u = 2, size 6, white from an empty palette.
    EXPECT_NEAR(particle.vx, 0, 1e-9);
    // The upward lean is subtracted from the vertical velocity, as y grows downwards. Here it
    // exactly cancels a direction pointing straight down.
    EXPECT_NEAR(particle.vy, 2 - 2, 1e-9);
    EXPECT_DOUBLE_EQ(particle.size, 6);
    EXPECT_EQ(particle.color, QColor(Qt::white));
    // With an empty palette no integer is drawn, so the random sequence holds reals alone.
    EXPECT_TRUE(random.ranges.isEmpty());
}

TEST(MiniBurst, EmitsOnceAfterItsDelayAndClearsAfterItsDuration)
{
    BurstFixture f;
    f.window.show();
    f.scheduler.advance(0.19);
    EXPECT_EQ(f.emits, 0);
    f.scheduler.advance(0.01);
    EXPECT_EQ(f.emits, 1);
    EXPECT_EQ(f.view->particles().size(), 12u);
    EXPECT_TRUE(f.view->isRepainting());
    f.scheduler.advance(0.5);
    EXPECT_NEAR(f.view->progress(), 0.5, 1e-6);
    EXPECT_EQ(f.view->currentFrame().dots.size(), 12u);
    EXPECT_EQ(f.view->currentFrame().dots.front().color, QColor(Qt::red));
    // This completes the one-second duration. Unlike the corner shower, the burst clears exactly
    // then, with no extra time.
    f.scheduler.advance(0.5);
    EXPECT_FALSE(f.view->isRunning());
    EXPECT_TRUE(f.view->particles().empty());
    EXPECT_FALSE(f.view->isRepainting());
    f.window.hide();
    f.window.show();
    f.scheduler.advance(2);
    EXPECT_EQ(f.emits, 1);
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(f.view)->state().invisible);
    EXPECT_TRUE(f.view->testAttribute(Qt::WA_TransparentForMouseEvents));
}

TEST(MiniBurst, ReduceMotionEmitsAtOnceAndDrawsNothing)
{
    BurstFixture f;
    f.prefs.setReduceMotion(true);
    f.window.show();
    EXPECT_EQ(f.emits, 1);
    // Long enough for the 0.2 delay to pass, so a delayed emit left scheduled would show up as a
    // second one.
    f.scheduler.advance(2);
    EXPECT_EQ(f.emits, 1);
    EXPECT_TRUE(f.view->particles().empty());
    EXPECT_FALSE(f.view->isRepainting());
}

// Hiding leaves the scheduled emit in place, while destruction cancels it and leaves nothing
// pending.
TEST(MiniBurst, AHiddenBurstStillEmitsButADestroyedOneNever)
{
    {
        BurstFixture f;
        f.window.show();
        f.window.hide();
        f.scheduler.advance(0.2);
        EXPECT_EQ(f.emits, 1);
    }
    {
        BurstFixture f;
        f.window.show();
        f.scheduler.advance(0.1);
        delete f.view;
        f.scheduler.advance(2);
        EXPECT_EQ(f.emits, 0);
        EXPECT_EQ(f.scheduler.pendingCount(), 0u);
    }
}
