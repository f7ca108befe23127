#pragma once

#include <QColor>
#include <QPointF>
#include <QSizeF>
#include <vector>

namespace tavlo {

class Random;

// The arithmetic of the star reveal, the corner confetti and the mini burst,
// kept apart from the widgets so it can be checked without them. Pure apart
// from the draws on the Random it is handed.

// One step of a star reveal, at `at` seconds after the row came on screen.
struct RevealStep {
    enum class Kind { pop, fill, complete };
    Kind kind;
    double at;
    int star = 0;         // 1 to 5; 0 for the completion
    bool isHalf = false;  // fills only
};

// The reveal with motion for a rating: star i pops at 0.04 + 0.07 (i − 1) s;
// a lit star (stars ≥ i − 0.5) is reported 0.025 s after its pop, half when
// stars < i; the completion follows star 5's report when it is lit, its pop
// when not. Steps in time order, ties in the order they happen.
std::vector<RevealStep> revealSchedule(double stars);

// The corner confetti: one shower of 3.2 s, sampled at 60 per second.
namespace Confetti {
inline constexpr double kDuration = 3.2;
inline constexpr int kSampleCount = 193;  // t = i / 60 for i = 0 … 192
inline constexpr double kSampleRate = 60;
// The shower's views are emptied this long after the emit.
inline constexpr double kCleanUpAfter = kDuration + 0.1;
inline constexpr double kSpeedScale = 720;
inline constexpr double kGravity = 550;  // y gains 550 t²
inline constexpr double kWobbleDecay = 1.4;

// Yellow, green, pink, orange, white and cyan.
const std::vector<QColor>& defaultColors();
}  // namespace Confetti

struct ConfettiPiece {
    enum class Shape { strip, circle, square };
    QPointF corner;
    double vx = 0;
    double vy = 0;
    double size = 0;       // d
    double rotation = 0;   // r0, radians
    double spin = 0;       // ω, radians per second
    double drag = 0;       // k
    double amplitude = 0;  // a
    double frequency = 0;  // f
    double phase = 0;      // φ
    int shapeIndex = 0;    // 0 strip, 1 circle, 2 and 3 square
    QColor color;
    std::vector<QPointF> samples;  // the path at t = i / 60

    Shape shape() const;
    // The piece's rectangle about its centre: a strip d/2 × 2d, else d × d.
    QSizeF extent() const;
};

// Draws one piece fired from `corner` towards the middle of `area`, in the
// order jitter, speed, size, rotation, spin, drag, wobble amplitude,
// frequency and phase, shape, colour; its path samples are filled in. An
// empty palette gives white.
ConfettiPiece drawConfettiPiece(QPointF corner, QSizeF area, const std::vector<QColor>& palette, Random& random);
// The exact path: x = cx + vx(1 − e^(−kt))/k + a sin(ft + φ) e^(−1.4t),
// y = cy + vy(1 − e^(−kt))/k + 550t².
QPointF confettiPosition(const ConfettiPiece& piece, double t);
// The drawn path: linear between the samples, held at the last one.
QPointF confettiSampledPosition(const ConfettiPiece& piece, double t);
double confettiRotation(const ConfettiPiece& piece, double t);
// The shower's opacity: 1 until 0.55 of its length, then down to 0 at its end.
double confettiOpacity(double t);

// One particle of a mini burst; velocities unitless, y grows downwards.
struct BurstParticle {
    double vx = 0;
    double vy = 0;
    double size = 0;
    QColor color;
};

// Draws angle, speed, lift, diameter and colour in that order; the lift
// leans the burst upwards. An empty palette gives white.
BurstParticle drawBurstParticle(double minSize, double maxSize, const std::vector<QColor>& colors, Random& random);

struct BurstDot {
    QPointF centre;
    double diameter = 0;
    QColor color;
};

struct BurstFrame {
    double opacity = 0;
    std::vector<BurstDot> dots;  // empty once the opacity is 0
};

// The burst at progress p (clamped to [0, 1]) in an area of `size`: size
// factor max(0.1, 1 − 0.5p), opacity max(0, 1 − 1.1p), sag 25p².
BurstFrame burstFrame(const std::vector<BurstParticle>& particles, double p, QSizeF size, double spread);

}  // namespace tavlo
