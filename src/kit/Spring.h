#pragma once

namespace tavlo {

// A damped spring of mass 1 that moves from 0 to 1, starting at rest:
// stiffness (2π ÷ response)², damping 4π × dampingFraction ÷ response. A
// damping fraction below 1 overshoots and swings back; 1 and above creep in.
struct Spring {
    // Seconds; about the period of one swing when undamped.
    double response = 0.5;
    double dampingFraction = 0.825;

    // Where the spring is `t` seconds after it was let go; pure.
    double value(double t) const;
    // Seconds until what remains of the move (|1 − value|) stays below
    // kRestThreshold for good; 0 for a spring that cannot move (a response
    // or damping fraction that is not a positive finite number).
    double settlingDuration() const;

    static constexpr double kRestThreshold = 0.001;
};

}  // namespace tavlo
