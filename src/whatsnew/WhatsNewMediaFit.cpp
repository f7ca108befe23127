/*
 * Computes preview frames for images and videos from their natural sizes, within shared limits.
 */
#include "whatsnew/WhatsNewMediaFit.h"

#include <algorithm>

namespace tavlo::WhatsNewMediaFit {

QSizeF image(const QSizeF& size)
{
    const qreal aspect = size.width() / std::max<qreal>(1, size.height());
    qreal height = std::min(size.height(), kMaxHeight);
    qreal width = aspect * height;
    // Height was capped first; 1400 × 400 has aspect 3.5 and is still too wide here, so it becomes
    // 700 × 200.
    if (width > kMaxWidth) {
        width = kMaxWidth;
        height = kMaxWidth / std::max<qreal>(0.0001, aspect);
    }
    return {width, height};
}

QSizeF video(const QSizeF& naturalSize)
{
    const qreal aspect =
        naturalSize.width() > 0 && naturalSize.height() > 0 ? naturalSize.width() / naturalSize.height() : 16.0 / 9.0;
    return {std::min(aspect * kMaxHeight, kMaxWidth), kMaxHeight};
}

}  // namespace tavlo::WhatsNewMediaFit
