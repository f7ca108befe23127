#pragma once

#include "learn/LearnResultsContext.h"
#include "model/AppMode.h"

#include <QSize>
#include <optional>

namespace tavlo {

// What the share card shows besides the result and the unit: the star
// rating, whether it is a learn card (stars and the learn accuracy apply)
// and the accuracy to show in place of the result's own.
struct ShareCardInputs {
    std::optional<double> sessionStars;
    bool isLearnMode = false;
    std::optional<double> effectiveAccuracy;

    // The learn context is asked for only in learn mode and only for the
    // session just finished, not for one opened from the history.
    static bool wantsLearnContext(AppMode mode, bool showsHistoricalResult);
    // Stars from the context when it holds some, else the practice stars; a
    // learn card and its accuracy only with a context. Pure.
    static ShareCardInputs make(const std::optional<LearnResultsContext>& context, std::optional<double> practiceStars);

    bool operator==(const ShareCardInputs&) const = default;
};

// The size in points of a bitmap rendered at scale 2: each side halved,
// integer division (2400 × 1340 pixels are 1200 × 670 points).
QSize shareImagePointSize(QSize pixelSize);

}  // namespace tavlo
