/*
 * Computes the timing and motion of the star reveal, the confetti and the mini burst. Random
 * values are drawn once, when a piece or particle is made; after that each position, angle and
 * opacity is a function of time or progress alone, so a frame can be worked out in any order.
 * Confetti paths are also sampled ahead, so that drawing needs only a linear step between two
 * points.
 */
#include "kit/CelebrationMath.h"

#include "platform/Random.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tavlo {
namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;

// A closed range drawn from the generator's uniform real.
double between(Random& random, double low, double high)
{
    return low + (high - low) * random.uniformReal();
}

QColor pick(const std::vector<QColor>& colors, Random& random)
{
    // An empty palette returns before the generator is used, so it takes one draw fewer than a
    // filled one.
    if (colors.empty())
        return QColor(Qt::white);
    return colors[static_cast<size_t>(random.uniformInt(0, static_cast<qint64>(colors.size()) - 1))];
}

}  // namespace

std::vector<RevealStep> revealSchedule(double stars)
{
    // No sort is needed: a fill comes 0.025 s after its pop and the next pop 0.07 s after it. For
    // 3.5 stars, star 4 pops at 0.25 and fills half at 0.275; star 5 stays unlit, so the
    // completion comes with its pop at 0.32.
    std::vector<RevealStep> steps;
    for (int i = 1; i <= 5; ++i) {
        const double pop = 0.04 + 0.07 * (i - 1);
        steps.push_back({RevealStep::Kind::pop, pop, i});
        const bool lit = stars >= i - 0.5;
        if (lit)
            steps.push_back({RevealStep::Kind::fill, pop + 0.025, i, stars < i});
        if (i == 5)
            steps.push_back({RevealStep::Kind::complete, lit ? pop + 0.025 : pop});
    }
    return steps;
}

const std::vector<QColor>& Confetti::defaultColors()
{
    static const std::vector<QColor> colors{
        QColor(255, 204, 0),    // yellow
        QColor(52, 199, 89),    // green
        QColor(255, 45, 85),    // pink
        QColor(255, 149, 0),    // orange
        QColor(255, 255, 255),  // white
        QColor(50, 173, 230),   // cyan
    };
    return colors;
}

ConfettiPiece::Shape ConfettiPiece::shape() const
{
    switch (shapeIndex) {
    case 0:
        return Shape::strip;
    case 1:
        return Shape::circle;
    default:
        return Shape::square;
    }
}

QSizeF ConfettiPiece::extent() const
{
    return shape() == Shape::strip ? QSizeF(size / 2, size * 2) : QSizeF(size, size);
}

ConfettiPiece drawConfettiPiece(QPointF corner, QSizeF area, const std::vector<QColor>& palette, Random& random)
{
    ConfettiPiece piece;
    piece.corner = corner;
    // The angle from the corner to the middle of the area, with y growing downwards; the jitter
    // turns it by up to 0.55 radians either way.
    const double base = std::atan2(area.height() / 2 - corner.y(), area.width() / 2 - corner.x());
    const double jitter = between(random, -0.55, 0.55);
    const double speed = between(random, 0.9, 4.6);
    piece.size = between(random, 4, 11);
    piece.rotation = between(random, 0, kTwoPi);
    piece.spin = between(random, -10, 10);
    piece.drag = between(random, 1.6, 2.6);
    piece.amplitude = between(random, 4, 14);
    piece.frequency = between(random, 4, 9);
    piece.phase = between(random, 0, kTwoPi);
    piece.shapeIndex = static_cast<int>(random.uniformInt(0, 3));
    piece.color = pick(palette, random);
    const double direction = base + jitter;
    piece.vx = std::cos(direction) * speed * Confetti::kSpeedScale;
    piece.vy = std::sin(direction) * speed * Confetti::kSpeedScale;
    piece.samples.reserve(Confetti::kSampleCount);
    // Sampling comes last because confettiPosition() reads the corner, velocity, drag and wobble
    // set above.
    for (int i = 0; i < Confetti::kSampleCount; ++i)
        piece.samples.push_back(confettiPosition(piece, i / Confetti::kSampleRate));
    return piece;
}

QPointF confettiPosition(const ConfettiPiece& piece, double t)
{
    // Drag makes the travel level off at 1 / drag: with drag 2 and vx 1000 a piece ends about 500
    // px to the side. The drag must not be 0; drawConfettiPiece() draws at least 1.6.
    const double travel = (1 - std::exp(-piece.drag * t)) / piece.drag;
    const double wobble =
        piece.amplitude * std::sin(piece.frequency * t + piece.phase) * std::exp(-Confetti::kWobbleDecay * t);
    return {piece.corner.x() + piece.vx * travel + wobble,
            piece.corner.y() + piece.vy * travel + Confetti::kGravity * t * t};
}

QPointF confettiSampledPosition(const ConfettiPiece& piece, double t)
{
    if (piece.samples.empty())
        return confettiPosition(piece, t);
    // Time becomes a fractional index: t = 1.01 gives 60.6, so the point lies 0.6 of the way from
    // sample 60 to 61. The clamp also holds a negative t at the first sample.
    const double at = std::clamp(t * Confetti::kSampleRate, 0.0, double(piece.samples.size() - 1));
    const auto below = static_cast<size_t>(std::floor(at));
    const size_t above = std::min(below + 1, piece.samples.size() - 1);
    const double f = at - static_cast<double>(below);
    return piece.samples[below] + (piece.samples[above] - piece.samples[below]) * f;
}

double confettiRotation(const ConfettiPiece& piece, double t)
{
    return piece.rotation + piece.spin * std::clamp(t, 0.0, Confetti::kDuration);
}

double confettiOpacity(double t)
{
    // The fade runs from 1.76 s to 3.2 s; at 2.48 s the opacity is 0.5.
    constexpr double fadeFrom = 0.55 * Confetti::kDuration;
    if (t <= fadeFrom)
        return 1;
    if (t >= Confetti::kDuration)
        return 0;
    return 1 - (t - fadeFrom) / (Confetti::kDuration - fadeFrom);
}

BurstParticle drawBurstParticle(double minSize, double maxSize, const std::vector<QColor>& colors, Random& random)
{
    // Each draw is a statement of its own, which fixes the order; as arguments of one call they
    // could be evaluated in any order and a seeded generator would give other particles.
    const double angle = between(random, 0, kTwoPi);
    const double speed = between(random, 2, 5.5);
    const double lift = between(random, 0.8, 2);
    BurstParticle particle;
    particle.size = between(random, minSize, maxSize);
    particle.color = pick(colors, random);
    particle.vx = std::cos(angle) * speed;
    particle.vy = std::sin(angle) * speed - lift;
    return particle;
}

BurstFrame burstFrame(const std::vector<BurstParticle>& particles, double p, QSizeF size, double spread)
{
    p = std::clamp(p, 0.0, 1.0);
    BurstFrame frame;
    // Halfway, at p = 0.5, the opacity is 0.45, the dots are at 0.75 of their size and the sag is
    // 6.25. From about p = 0.91 the opacity is 0 and no dots are built.
    frame.opacity = std::max(0.0, 1 - 1.1 * p);
    if (frame.opacity <= 0)
        return frame;
    const double factor = std::max(0.1, 1 - 0.5 * p);
    const double sag = 25 * p * p;
    frame.dots.reserve(particles.size());
    for (const BurstParticle& particle : particles) {
        frame.dots.push_back(
            {QPointF(size.width() / 2 + particle.vx * p * spread, size.height() / 2 + particle.vy * p * spread + sag),
             particle.size * factor, particle.color});
    }
    return frame;
}

}  // namespace tavlo
