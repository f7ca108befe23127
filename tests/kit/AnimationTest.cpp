#include "kit/Animation.h"
#include "kit/CrispLine.h"

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <gtest/gtest.h>

using namespace tavlo;

TEST(Spring, NamedCurvesOfTheKeyboardAndTheSession)
{
    EXPECT_EQ(Animation::keyboardToggleSpring().response, 0.4);
    EXPECT_EQ(Animation::keyboardToggleSpring().dampingFraction, 0.8);
    EXPECT_EQ(Animation::keyboardSlideSpring().response, 0.4);
    EXPECT_EQ(Animation::keyboardSlideSpring().dampingFraction, 0.85);

    const Motion ease = Animation::sessionStateEase();
    EXPECT_EQ(ease.kind, Motion::Kind::curve);
    EXPECT_DOUBLE_EQ(ease.duration, 0.1);
    EXPECT_EQ(ease.curve.type(), QEasingCurve::BezierSpline);
    // Ease-in-out (0.42, 0, 0.58, 1): symmetric, slow at both ends.
    EXPECT_NEAR(ease.curve.valueForProgress(0.5), 0.5, 1e-6);
    EXPECT_NEAR(ease.curve.valueForProgress(0.25) + ease.curve.valueForProgress(0.75), 1.0, 1e-6);
    EXPECT_LT(ease.curve.valueForProgress(0.1), 0.05);
    const QList<QPointF> points = ease.curve.toCubicSpline();
    ASSERT_EQ(points.size(), 3);
    EXPECT_EQ(points[0], QPointF(0.42, 0));
    EXPECT_EQ(points[1], QPointF(0.58, 1));
}

namespace {

// The control points and end of the one cubic a call appended.
struct Cubic {
    QPointF start, c1, c2, end;
};

Cubic segment(const std::vector<QPointF>& points, int i, qreal t)
{
    QPainterPath path;
    addSmoothSegment(path, points, i, t);
    EXPECT_EQ(path.elementCount(), 4);
    if (path.elementCount() != 4)
        return {};
    EXPECT_TRUE(path.elementAt(0).isMoveTo());
    return {path.elementAt(0), path.elementAt(1), path.elementAt(2), path.elementAt(3)};
}

void expectNear(QPointF actual, QPointF expected)
{
    EXPECT_NEAR(actual.x(), expected.x(), 1e-9);
    EXPECT_NEAR(actual.y(), expected.y(), 1e-9);
}

}  // namespace

TEST(SmoothSegment, NeighboursClampAtBothEnds)
{
    const qreal t = 0.3;
    // Two points: a straight segment with controls at t and 1 − t.
    {
        const Cubic c = segment({{0, 0}, {10, 20}}, 0, t);
        expectNear(c.start, {0, 0});
        expectNear(c.c1, {3, 6});
        expectNear(c.c2, {7, 14});
        expectNear(c.end, {10, 20});
    }
    const std::vector<QPointF> p{{0, 0}, {10, 5}, {20, -5}, {30, 10}};
    // First segment: the previous point is p[0] itself.
    {
        const Cubic c = segment(p, 0, t);
        expectNear(c.c1, p[0] + (p[1] - p[0]) * t);
        expectNear(c.c2, p[1] - (p[2] - p[0]) * t);
    }
    // Last segment (i = n − 2): the after-next point is the last one.
    {
        const Cubic c = segment(p, 2, t);
        expectNear(c.start, p[2]);
        expectNear(c.c1, p[2] + (p[3] - p[1]) * t);
        expectNear(c.c2, p[3] - (p[3] - p[2]) * t);
        expectNear(c.end, p[3]);
    }
    // i = n − 1: a curve from the last point to itself.
    {
        const Cubic c = segment(p, 3, t);
        expectNear(c.start, p[3]);
        expectNear(c.end, p[3]);
    }
    // Each call starts a subpath of its own; an index out of range adds none.
    QPainterPath path;
    addSmoothSegment(path, p, 0, t);
    addSmoothSegment(path, p, 1, t);
    addSmoothSegment(path, p, 7, t);
    addSmoothSegment(path, {}, 0, t);
    ASSERT_EQ(path.elementCount(), 8);
    EXPECT_TRUE(path.elementAt(4).isMoveTo());
    expectNear(path.elementAt(4), p[1]);
}

// A chart's curve: every segment stays between the heights of its two
// ends (a cubic lies within its control points), and the segments meet
// without a kink (the controls on both sides of a point are in line).
TEST(ChartCurveInsidePlot, MonotoneSegmentsStayBetweenTheirEndsAndMeetSmoothly)
{
    const std::vector<QPointF> p{{0, 74}, {10, 6}, {20, 6}, {30, 83}, {40, 90}, {50, 88}, {60, 120}, {70, 40}};
    std::vector<Cubic> cubics;
    for (int i = 0; i + 1 < static_cast<int>(p.size()); ++i) {
        SCOPED_TRACE(i);
        QPainterPath path;
        addMonotoneSegment(path, p, i);
        ASSERT_EQ(path.elementCount(), 4);
        const Cubic c{path.elementAt(0), path.elementAt(1), path.elementAt(2), path.elementAt(3)};
        expectNear(c.start, p[i]);
        expectNear(c.end, p[i + 1]);
        const qreal low = std::min(p[i].y(), p[i + 1].y());
        const qreal high = std::max(p[i].y(), p[i + 1].y());
        for (const QPointF& control : {c.c1, c.c2}) {
            EXPECT_GE(control.y(), low - 1e-9);
            EXPECT_LE(control.y(), high + 1e-9);
        }
        cubics.push_back(c);
    }
    for (size_t i = 1; i < cubics.size(); ++i) {
        const QPointF in = p[i] - cubics[i - 1].c2;
        const QPointF out = cubics[i].c1 - p[i];
        EXPECT_NEAR(in.x() * out.y() - in.y() * out.x(), 0, 1e-9) << i;
    }
    // The two equal peaks at the top make a flat top, no bulge above them.
    EXPECT_NEAR(cubics[1].c1.y(), 6, 1e-9);
    EXPECT_NEAR(cubics[1].c2.y(), 6, 1e-9);
}

TEST(CrispLine, DividerIsOneRunOfFullyOpaqueDeviceRows)
{
    // Ratios where a logical pixel is not a whole number of device pixels,
    // and offsets that put the line between device rows.
    struct Case {
        qreal ratio;
        QPointF offset;
        int rows;
    };
    for (const Case& c : {Case{1.0, {0, 0}, 1}, Case{1.25, {0, 0.4}, 1}, Case{1.5, {0, 1}, 1}, Case{1.5, {0, 0.33}, 1},
                          Case{2.0, {0, 0.25}, 2}}) {
        SCOPED_TRACE(c.ratio);
        QImage image(QSize(40, 40) * c.ratio, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(c.ratio);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.translate(c.offset);
        CrispLine::horizontal(painter, 2, 30, 9, 1, QColor(200, 100, 50));
        painter.end();

        const int column = static_cast<int>(10 * c.ratio);
        int first = -1, count = 0;
        for (int y = 0; y < image.height(); ++y) {
            const int alpha = qAlpha(image.pixel(column, y));
            if (alpha == 0)
                continue;
            EXPECT_EQ(alpha, 255) << "a half-covered row at " << y;
            if (first < 0)
                first = y;
            EXPECT_EQ(y, first + count) << "rows not in one run";
            ++count;
        }
        EXPECT_EQ(count, c.rows);
        EXPECT_EQ(count, CrispLine::deviceThickness(1, c.ratio));
    }
}
