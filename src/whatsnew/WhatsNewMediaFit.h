#pragma once

#include <QSizeF>

// The frames of the media preview: an image is never enlarged and fits in
// 700 × 400; a video is always 400 high and at most 700 wide.
namespace tavlo::WhatsNewMediaFit {

inline constexpr qreal kMaxWidth = 700;
inline constexpr qreal kMaxHeight = 400;

QSizeF image(const QSizeF& size);
// 16/9 when either side is not above 0.
QSizeF video(const QSizeF& naturalSize);

}  // namespace tavlo::WhatsNewMediaFit
