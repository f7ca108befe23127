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
    const int lines = rows ? height : width;
    const int length = rows ? width : height;
    const int stride = rows ? 1 : width;
    std::vector<int> line(static_cast<size_t>(length));
    const int span = 2 * r + 1;
    for (int l = 0; l < lines; ++l) {
        const size_t base = rows ? static_cast<size_t>(l) * width : static_cast<size_t>(l);
        for (int i = 0; i < length; ++i)
            line[static_cast<size_t>(i)] = values[base + static_cast<size_t>(i) * stride];
        const auto at = [&](int i) { return i < 0 || i >= length ? 0 : line[static_cast<size_t>(i)]; };
        int sum = 0;
        for (int i = -r; i <= r; ++i)
            sum += at(i);
        for (int i = 0; i < length; ++i) {
            values[base + static_cast<size_t>(i) * stride] = (sum + span / 2) / span;
            sum += at(i + r + 1) - at(i - r);
        }
    }
}

}  // namespace

qreal ShadowImage::margin(qreal blurRadius)
{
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
    const int r = std::max(1, static_cast<int>(std::lround(blurRadius / 2 * ratio)));
    for (int pass = 0; pass < 3; ++pass) {
        boxPass(values, w, h, r, true);
        boxPass(values, w, h, r, false);
    }
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x)
            row[x] = qRgba(0, 0, 0, static_cast<int>(std::lround(values[static_cast<size_t>(y) * w + x] * alpha)));
    }
    image.setDevicePixelRatio(ratio);
    return image;
}

qreal deviceRatio(const QPainter& painter)
{
    // A render() into an image paints through the widget: ask the engine.
    const QPaintDevice* device = painter.paintEngine() ? painter.paintEngine()->paintDevice() : painter.device();
    return device ? device->devicePixelRatioF() : 1.0;
}

}  // namespace tavlo::kit
