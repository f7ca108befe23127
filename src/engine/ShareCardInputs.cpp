/*
 * Picks the stars and accuracy that the share card of a result shows, and turns the card's pixel
 * size into points.
 */
#include "engine/ShareCardInputs.h"

namespace tavlo {

bool ShareCardInputs::wantsLearnContext(AppMode mode, bool showsHistoricalResult)
{
    return mode == AppMode::learn && !showsHistoricalResult;
}

ShareCardInputs ShareCardInputs::make(const std::optional<LearnResultsContext>& context,
                                      std::optional<double> practiceStars)
{
    ShareCardInputs inputs;
    // The practice stars also fill in for a learn context that holds none.
    inputs.sessionStars = context && context->sessionStars ? context->sessionStars : practiceStars;
    inputs.isLearnMode = context.has_value();
    if (context)
        inputs.effectiveAccuracy = context->effectiveAccuracy;
    return inputs;
}

QSize shareImagePointSize(QSize pixelSize)
{
    // An odd side loses its half point.
    return {pixelSize.width() / 2, pixelSize.height() / 2};
}

}  // namespace tavlo
