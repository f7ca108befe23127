/*
 * Builds blurred rounded rectangles as images and paints them at larger sizes. make() draws the
 * shape in black, takes out its alpha, blurs that with boxPass() along rows and columns three
 * times and writes it back scaled by `alpha`. makeSliced() calls make() with a shortened shape,
 * and drawSliced() lays the result out as a three by three grid. Both ends derive the border from
 * margin(), so they must be given the same blur radius.
 */
#include "kit/ShadowImage.h"

#include <QPaintEngine>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <vector>

namespace tavlo::kit {
namespace {

// One pass of a box blur of half-width r along rows (step 1) or columns.
void boxPass(std::vector<int>& values, int width, int height, int r, bool rows)
{
    // One loop serves both directions: a step of 1 walks along a row, a step of `width` walks down
    // a column.
    const int lines = rows ? height : width;
    const int length = rows ? width : height;
    const int stride = rows ? 1 : width;
    // A copy of the line being blurred, because the results overwrite `values` while the window
    // still needs the old samples.
    std::vector<int> line(static_cast<size_t>(length));
    const int span = 2 * r + 1;
    for (int l = 0; l < lines; ++l) {
        const size_t base = rows ? static_cast<size_t>(l) * width : static_cast<size_t>(l);
        for (int i = 0; i < length; ++i)
            line[static_cast<size_t>(i)] = values[base + static_cast<size_t>(i) * stride];
        // Samples beyond the ends count as transparent.
        const auto at = [&](int i) { return i < 0 || i >= length ? 0 : line[static_cast<size_t>(i)]; };
        int sum = 0;
        for (int i = -r; i <= r; ++i)
            sum += at(i);
        for (int i = 0; i < length; ++i) {
            // Adding half the span rounds to the nearest value: with r = 1 a sum of 500 gives (500
            // + 1) / 3 = 167.
            values[base + static_cast<size_t>(i) * stride] = (sum + span / 2) / span;
            // Slides the window by one: the sample entering on the right is added and the one
            // leaving on the left is dropped, so the cost per pixel does not grow with r.
            sum += at(i + r + 1) - at(i - r);
        }
    }
}

}  // namespace

qreal ShadowImage::margin(qreal blurRadius)
{
    // Each of the three passes spreads the shape by half the blur radius: a radius of 20 reaches
    // 30.
    return 3 * blurRadius / 2;
}

QImage ShadowImage::make(QSizeF shape, qreal cornerRadius, qreal blurRadius, qreal ratio, qreal alpha)
{
    const qreal edge = margin(blurRadius);
    const QSizeF logical = shape + QSizeF(2 * edge, 2 * edge);
    const QSize device(static_cast<int>(std::ceil(logical.width() * ratio)),
                       static_cast<int>(std::ceil(logical.height() * ratio)));
    QImage image(device, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The painter lives in its own block so that it has finished with the image before the
        // pixels are read.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::black);
        painter.scale(ratio, ratio);
        painter.drawRoundedRect(QRectF(QPointF(edge, edge), shape), cornerRadius, cornerRadius);
    }
    const int w = device.width();
    const int h = device.height();
    std::vector<int> values(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < w; ++x)
            values[static_cast<size_t>(y) * w + x] = qAlpha(row[x]);
    }
    // The half-width is in device pixels: a blur radius of 20 at ratio 2 gives 20, and three
    // passes reach 60, which is the margin of 30 at that ratio. At least 1, so a tiny radius still
    // softens the edge.
    const int r = std::max(1, static_cast<int>(std::lround(blurRadius / 2 * ratio)));
    for (int pass = 0; pass < 3; ++pass) {
        boxPass(values, w, h, r, true);
        boxPass(values, w, h, r, false);
    }
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        // Black has zero colour channels at any alpha, so these pixels are valid premultiplied
        // values without further scaling.
        for (int x = 0; x < w; ++x)
            row[x] = qRgba(0, 0, 0, static_cast<int>(std::lround(values[static_cast<size_t>(y) * w + x] * alpha)));
    }
    // Set last: the painter above already scales by `ratio`, and an image carrying the ratio at
    // that point would be scaled twice.
    image.setDevicePixelRatio(ratio);
    return image;
}

QImage ShadowImage::makeSliced(QSizeF shape, qreal cornerRadius, qreal blurRadius, qreal ratio, qreal alpha)
{
    // The middle column lies a margin and a pixel clear of both corners, so
    // no corner reaches it through the blur.
    const qreal side = 2 * (cornerRadius + margin(blurRadius)) + 4;
    // With corner radius 10 and blur radius 20 the side is 2 × (10 + 30) + 4 = 84, so a 600 × 400
    // shape is blurred as 84 × 84. A shape already shorter than that keeps its own length.
    return make(QSizeF(std::min(shape.width(), side), std::min(shape.height(), side)), cornerRadius, blurRadius, ratio,
                alpha);
}

void ShadowImage::drawSliced(QPainter& painter, QPointF topLeft, QSizeF shape, qreal blurRadius, const QImage& image)
{
    const qreal ratio = image.devicePixelRatio();
    const qreal edge = margin(blurRadius);
    const QSizeF full = shape + QSizeF(2 * edge, 2 * edge);
    const int w = image.width();
    const int h = image.height();
    // Device columns and rows: [0, m) as they are, m stretched, (m, end] as
    // they are.
    const int mx = w / 2;
    // At ratio 1 an image 144 wide, drawn for a shape 600 wide with margin 30, has mx = 72, left =
    // 72 and right = 71. The full width is 660, so the one middle column covers 72 to 589.
    const int my = h / 2;
    const qreal left = mx / ratio;
    const qreal right = (w - mx - 1) / ratio;
    const qreal top = my / ratio;
    const qreal bottom = (h - my - 1) / ratio;
    const qreal xs[] = {topLeft.x(), topLeft.x() + left, topLeft.x() + full.width() - right,
                        topLeft.x() + full.width()};
    const qreal ys[] = {topLeft.y(), topLeft.y() + top, topLeft.y() + full.height() - bottom,
                        topLeft.y() + full.height()};
    const int sx[] = {0, mx, mx + 1, w};
    const int sy[] = {0, my, my + 1, h};
    painter.save();
    // A stretched one-pixel strip repeats exactly; smoothing would blend in
    // its neighbours.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            const QRectF target(QPointF(xs[column], ys[row]), QPointF(xs[column + 1], ys[row + 1]));
            // QRect's corner points are inclusive, hence the − 1.
            const QRect source(QPoint(sx[column], sy[row]), QPoint(sx[column + 1] - 1, sy[row + 1] - 1));
            if (target.width() > 0 && target.height() > 0 && !source.isEmpty())
                painter.drawImage(target, image, source);
        }
    }
    painter.restore();
}

qreal deviceRatio(const QPainter& painter)
{
    // A render() into an image paints through the widget: ask the engine.
    const QPaintDevice* device = painter.paintEngine() ? painter.paintEngine()->paintDevice() : painter.device();
    // An inactive painter has neither engine nor device and counts as ratio 1.
    return device ? device->devicePixelRatioF() : 1.0;
}

}  // namespace tavlo::kit
