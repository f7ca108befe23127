// Draws the hand overlay's twenty glyphs, two per finger in Finger order:
// g(2i) the highlight glyph (only its alpha is used: strong on the finger,
// fading into the palm) and g(2i + 1) the plain glyph (near-white, so the
// overlay's light-blue tint shows it, with a soft dark rim for light
// themes). Each is drawn in its finger's frame from the overlay's placement
// table: the fingertip's centre at the anchor fraction of the width, the
// finger widening at the bottom into its share of the palm on the hand's
// outer side, so that the ten glyphs together read as two hands. The right
// hand mirrors the left about the keyboard's middle.
//
//   tavlo-glyphs svg OUT_FOLDER              writes g00.svg … g19.svg
//   tavlo-glyphs png SVG_FOLDER OUT_FOLDER   renders each at 3× to gNN.png
#include "keyboard/Finger.h"
#include "keyboard/HandGlyphCache.h"
#include "keyboard/views/HandOverlayView.h"
#include "platform/Files.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QTextStream>
#include <cmath>

using namespace tavlo;

namespace {

constexpr double kRenderScale = 3;
// The overlay is symmetric about this x on its canvas.
constexpr double kMirrorX = 379;

// The left hand in canvas coordinates, pinky to index: tip width, where the
// finger meets the palm, and where the palm ends.
struct LeftFinger {
    double tipWidth;
    double webY;
};
constexpr LeftFinger kLeft[] = {
    {19, 210},  // pinky
    {21, 198},  // ring
    {22, 195},  // middle
    {22, 202},  // index
};

// The heel of the left hand: the palm's lower edge, one curve across the
// four glyphs, within each glyph's frame.
double palmBottom(double canvasX)
{
    const double d = canvasX - 180;
    return 279 - 0.0011 * d * d;
}
constexpr double kTaper = 2;  // half-width the finger gains towards its base

QString num(double v)
{
    return QString::number(std::round(v * 100) / 100, 'f', 2);
}

// One finger's silhouette (and the part of its outline that is the hand's
// edge) in canvas coordinates of the left hand; mirrored for the right.
struct Outline {
    QString fill;
    QString edge;
};

// Builds an SVG path in canvas coordinates of the left hand, written in the
// glyph's own frame (mirrored for the right hand).
class PathWriter {
public:
    PathWriter(bool mirrored, const FingerPlacement& own) : mirrored_(mirrored), own_(own) {}

    PathWriter& move(double x, double y) { return op("M", {x, y}); }
    PathWriter& line(double x, double y) { return op("L", {x, y}); }
    PathWriter& quad(double cx, double cy, double x, double y) { return op("Q", {cx, cy, x, y}); }
    // A half circle of `radius` round the fingertip to (x, y).
    PathWriter& tip(double radius, double x, double y)
    {
        // Mirroring turns the sweep round.
        text_ +=
            QStringLiteral("A%1,%1 0 0 %2 ").arg(num(radius), mirrored_ ? QStringLiteral("0") : QStringLiteral("1"));
        return point(x, y);
    }
    PathWriter& close()
    {
        text_ += QStringLiteral("Z");
        return *this;
    }
    QString text() const { return text_.trimmed(); }

private:
    PathWriter& op(const char* name, std::initializer_list<double> coords)
    {
        text_ += QLatin1String(name);
        const auto* c = coords.begin();
        for (size_t i = 0; i + 1 < coords.size(); i += 2)
            point(c[i], c[i + 1]);
        return *this;
    }
    PathWriter& point(double x, double y)
    {
        const double canvasX = mirrored_ ? 2 * kMirrorX - x : x;
        text_ += num(canvasX - own_.frame().left()) + u',' + num(y - own_.topY) + u' ';
        return *this;
    }

    bool mirrored_;
    FingerPlacement own_;
    QString text_;
};

// One finger of the left hand (pinky 0 to index 3) with its share of the
// palm, in the frame of `own` (the finger itself, or its right-hand twin).
Outline fingerOutline(int index, bool right, const FingerPlacement& own)
{
    const FingerPlacement& place = HandOverlayView::placement(Finger::allCases().at(index));
    const LeftFinger& f = kLeft[index];
    const bool pinky = index == 0;
    const bool lastFinger = index == 3;
    const double tipX = place.anchorX;
    const double half = f.tipWidth / 2;
    const double baseHalf = half + kTaper;
    const double tipTop = place.topY + 1.5;
    const double seamRight = tipX + baseHalf;
    // The palm begins where the finger before this one ends; the pinky's
    // reaches to the hand's outer edge.
    const double palmLeft = pinky ? place.frame().left() + 4
                                  : HandOverlayView::placement(Finger::allCases().at(index - 1)).anchorX
                                        + kLeft[index - 1].tipWidth / 2 + kTaper;
    const double nextWeb = lastFinger ? 0 : kLeft[index + 1].webY;
    constexpr double outerHeel = 22;
    constexpr double innerHeel = 14;

    const auto finger = [&](PathWriter& p) {
        p.line(tipX - baseHalf, f.webY).line(tipX - half, tipTop + half).tip(half, tipX + half, tipTop + half);
    };
    const auto innerEdge = [&](PathWriter& p) {
        // The index finger's outer side runs down to the heel.
        p.line(seamRight, palmBottom(seamRight) - innerHeel)
            .quad(seamRight, palmBottom(seamRight), seamRight - innerHeel, palmBottom(seamRight - innerHeel));
    };
    const auto outerEdge = [&](PathWriter& p) {
        p.line(palmLeft + outerHeel, palmBottom(palmLeft + outerHeel))
            .quad(palmLeft, palmBottom(palmLeft), palmLeft, palmBottom(palmLeft) - outerHeel)
            .quad(palmLeft + 4, f.webY + 8, palmLeft + 18, f.webY);
    };

    // Clockwise (left hand): palm top, up the finger and round its tip, down
    // the far side, back along the heel.
    // A fill reaching half a point under its neighbour leaves no seam.
    const double fillLeft = pinky ? palmLeft : palmLeft - 0.5;
    PathWriter fill(right, own);
    fill.move(pinky ? palmLeft + 18 : fillLeft, f.webY);
    finger(fill);
    if (lastFinger)
        innerEdge(fill);
    else
        fill.line(seamRight, palmBottom(seamRight));
    if (pinky)
        outerEdge(fill);
    else
        fill.line(fillLeft, palmBottom(palmLeft));
    fill.close();

    // Only what is the hand's edge: the web, the finger, the heel, and the
    // outer edges of pinky and index; not the seams between two glyphs.
    PathWriter edge(right, own);
    if (pinky) {
        edge.move(seamRight, palmBottom(seamRight));
        outerEdge(edge);
    } else {
        edge.move(palmLeft, palmBottom(palmLeft));
        if (lastFinger) {
            edge.line(seamRight - innerHeel, palmBottom(seamRight - innerHeel));
        } else {
            edge.line(seamRight, palmBottom(seamRight));
        }
        edge.move(palmLeft, f.webY);
    }
    finger(edge);
    if (lastFinger)
        innerEdge(edge);
    else
        edge.line(seamRight, nextWeb);
    return {fill.text(), edge.text()};
}

// The thumb: a capsule from its tip (at the anchor fraction, on top) down
// towards the palm, in its own frame; the overlay turns it.
Outline thumbOutline(bool right, const FingerPlacement& own)
{
    const double w = own.width;
    const double radius = 10.5;
    const double tipX = own.anchorFraction * w;
    const double tipY = 1.5 + radius;
    const double baseX = right ? w - 17 : 17;
    const double baseY = own.height - 1.5 - radius;
    const double dx = baseX - tipX, dy = baseY - tipY;
    const double length = std::hypot(dx, dy);
    // The unit normal to the thumb's axis.
    const double nx = -dy / length, ny = dx / length;
    const auto at = [](double x, double y) { return num(x) + u',' + num(y) + u' '; };
    const QString r = num(radius);
    const QString path = QStringLiteral("M") + at(tipX + nx * radius, tipY + ny * radius) + QStringLiteral("L")
                         + at(baseX + nx * radius, baseY + ny * radius) + QStringLiteral("A%1,%1 0 0 0 ").arg(r)
                         + at(baseX - nx * radius, baseY - ny * radius) + QStringLiteral("L")
                         + at(tipX - nx * radius, tipY - ny * radius) + QStringLiteral("A%1,%1 0 0 0 ").arg(r)
                         + at(tipX + nx * radius, tipY + ny * radius) + QStringLiteral("Z");
    return {path, path};
}

QString svg(Finger finger, bool highlighted)
{
    const FingerPlacement& place = HandOverlayView::placement(finger);
    const int index = int(Finger::Case(finger));
    const bool right = finger.isRightHand();
    const bool thumb = finger == Finger::leftThumb || finger == Finger::rightThumb;
    const Outline outline = thumb ? thumbOutline(right, place) : fingerOutline(right ? 9 - index : index, right, place);
    // The highlight is strong on the finger and fades into the palm.
    const int leftIndex = right ? 9 - index : index;
    const double webFraction = thumb ? 0.7 : (kLeft[leftIndex].webY - place.topY) / place.height;
    QString doc;
    QTextStream s(&doc);
    s << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << num(place.width) << "\" height=\"" << num(place.height)
      << "\" viewBox=\"0 0 " << num(place.width) << " " << num(place.height) << "\">\n";
    s << "  <title>" << finger.rawValue() << (highlighted ? " highlight" : " plain") << "</title>\n";
    if (highlighted) {
        s << "  <defs><linearGradient id=\"fade\" gradientUnits=\"userSpaceOnUse\" x1=\"0\" y1=\"0\" x2=\"0\" y2=\""
          << num(place.height) << "\">"
          << "<stop offset=\"0\" stop-color=\"#000\" stop-opacity=\"1\"/>"
          << "<stop offset=\"" << num(webFraction) << "\" stop-color=\"#000\" stop-opacity=\"0.85\"/>"
          << "<stop offset=\"1\" stop-color=\"#000\" stop-opacity=\"" << (thumb ? "0.6" : "0.1")
          << "\"/></linearGradient></defs>\n";
        s << "  <path d=\"" << outline.fill << "\" fill=\"url(#fade)\"/>\n";
    } else {
        s << "  <path d=\"" << outline.fill << "\" fill=\"#ffffff\" fill-opacity=\"0.16\"/>\n";
        s << "  <path d=\"" << outline.edge
          << "\" fill=\"none\" stroke=\"#28324a\" stroke-opacity=\"0.35\" stroke-width=\"3\" stroke-linejoin=\"round\" "
             "stroke-linecap=\"round\"/>\n";
        s << "  <path d=\"" << outline.edge
          << "\" fill=\"none\" stroke=\"#fbfcff\" stroke-opacity=\"0.95\" stroke-width=\"1.4\" "
             "stroke-linejoin=\"round\" "
             "stroke-linecap=\"round\"/>\n";
    }
    s << "</svg>\n";
    return doc;
}

int writeSvgs(const QString& folder, QTextStream& err)
{
    QDir().mkpath(folder);
    for (Finger finger : Finger::allCases()) {
        for (bool highlighted : {true, false}) {
            const QString name = HandGlyphCache::glyphName(HandGlyphCache::glyphNumber(finger, highlighted));
            QString error;
            if (!Files::writeAtomically(folder + QLatin1Char('/') + name + QStringLiteral(".svg"),
                                        svg(finger, highlighted).toUtf8(), &error)) {
                err << error << "\n";
                return 1;
            }
        }
    }
    return 0;
}

int renderPngs(const QString& svgFolder, const QString& outFolder, QTextStream& err)
{
    QDir().mkpath(outFolder);
    for (Finger finger : Finger::allCases()) {
        const FingerPlacement& place = HandOverlayView::placement(finger);
        for (bool highlighted : {true, false}) {
            const QString name = HandGlyphCache::glyphName(HandGlyphCache::glyphNumber(finger, highlighted));
            QSvgRenderer renderer(svgFolder + QLatin1Char('/') + name + QStringLiteral(".svg"));
            if (!renderer.isValid()) {
                err << "cannot read " << name << ".svg\n";
                return 1;
            }
            QImage image(int(std::lround(place.width * kRenderScale)), int(std::lround(place.height * kRenderScale)),
                         QImage::Format_ARGB32);
            image.fill(Qt::transparent);
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            renderer.render(&painter, QRectF(QPointF(0, 0), image.size()));
            painter.end();
            if (!image.save(outFolder + QLatin1Char('/') + name + QStringLiteral(".png"), "PNG", 9)) {
                err << "cannot write " << name << ".png\n";
                return 1;
            }
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTextStream err(stderr);
    const QStringList args = QCoreApplication::arguments().mid(1);
    if (args.size() == 2 && args.first() == QLatin1String("svg"))
        return writeSvgs(args.at(1), err);
    if (args.size() == 3 && args.first() == QLatin1String("png"))
        return renderPngs(args.at(1), args.at(2), err);
    err << "usage: tavlo-glyphs svg OUT_FOLDER | tavlo-glyphs png SVG_FOLDER OUT_FOLDER\n";
    return 2;
}
