#pragma once

#include <QtGlobal>

namespace tavlo {

// The learn course engine. So far only its stateless star rule.
class LearnEngine {
public:
    // Grades a session by speed and accuracy (percent): 1.0 to 5.0 stars in
    // half steps. Any thread.
    static double stars(qint64 wpm, double accuracy);
    static double sessionStars(qint64 wpm, double accuracy);
};

}  // namespace tavlo
