/*
 * Paints ten finger glyphs from a fixed placement table, each in a plain tint with a coloured
 * highlight over it when the finger is lit. For each glyph paint() works out the size in device
 * pixels and asks HandGlyphImages for an image of that size. Those images are kept per glyph and
 * colour, and are made either during the call or by a job that reports back when done. Until a
 * first image exists the glyph is simply left out of the frame.
 */
#include "keyboard/views/HandOverlayView.h"

#include "keyboard/HandGlyphCache.h"

#include <QPaintDevice>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace tavlo {

namespace {

// Indexed by the finger's enum value in placement(), so the rows must stay in the order of
// Finger::Case.
constexpr FingerPlacement kPlacements[] = {
    {75, 151, 131, 0.789, 131, 0},  // leftPinky
    {88, 158, 192, 0.787, 127, 0},  // leftRing
    {96, 158, 248, 0.8, 123, 0},    // leftMiddle
    {90, 144, 295, 0.757, 131, 0},  // leftIndex
    // The thumbs rest on the space bar, which a PC's bottom row moves left.
    {54, 62, 311, 0.688, 237, 14},   // leftThumb
    {54, 62, 387, 0.293, 237, -14},  // rightThumb
    {90, 144, 463, 0.227, 131, 0},   // rightIndex
    {96, 158, 510, 0.181, 123, 0},   // rightMiddle
    {88, 158, 566, 0.191, 127, 0},   // rightRing
    {75, 151, 627, 0.184, 131, 0},   // rightPinky
};

}  // namespace

// The anchor is a point along the glyph's width that lands on anchorX. For the left ring finger
// 192 - 0.787 × 88 puts the left edge at about 122.7.
QRectF FingerPlacement::frame() const
{
    return QRectF(anchorX - anchorFraction * width, topY, width, height);
}

// Maps a glyph drawn at the origin to its place, turned about the middle of its top edge.
// QTransform applies the last call first: the glyph moves left by half its width, turns, then
// moves to the frame. Without rotation this is a plain shift to the frame's corner.
QTransform FingerPlacement::transform() const
{
    const QRectF f = frame();
    QTransform t;
    t.translate(f.left() + width / 2, f.top());
    t.rotate(rotationDegrees);
    t.translate(-width / 2, 0);
    return t;
}

const FingerPlacement& HandOverlayView::placement(Finger finger)
{
    return kPlacements[int(Finger::Case(finger))];
}

bool HandOverlayView::isLit(Finger finger) const
{
    return inputs_.highlightedFingers.contains(finger);
}

// While a chord modifier is held no finger counts as secondary, so the lit ones all show at full
// strength.
bool HandOverlayView::isSecondary(Finger finger) const
{
    return isLit(finger) && !inputs_.chordModifierHeld && inputs_.secondaryFingers.contains(finger);
}

// A primary finger without dimming gets 0.7 and a secondary one 0.7 × 0.55 = 0.385. With a key
// pressed the secondary value falls to 0.45 × 0.55 = 0.2475, which the floor lifts to 0.35.
// Reduced transparency switches off both the key-press drop and the dimming.
double HandOverlayView::highlightOpacity(Finger finger) const
{
    const bool secondary = isSecondary(finger);
    double opacity = secondary && inputs_.anyKeyPressed && !inputs_.reduceTransparency ? 0.45 : 0.7;
    opacity *= inputs_.reduceTransparency ? 1 : 1 - kDimmedHighlight * inputs_.hintDimFactor;
    if (secondary)
        opacity *= 0.55;
    return std::max(opacity, 0.35);
}

// The dim factor is not part of the signal; the driver watches it separately to give it a slower
// fade.
HintAnimSignal HandOverlayView::hintSignal(Finger finger) const
{
    return HintAnimSignal{inputs_.anyKeyPressed, isSecondary(finger), inputs_.chordModifierHeld};
}

void HandOverlayView::paint(QPainter& painter, const Presentation& presentation, HandGlyphImages& images,
                            const QColor& accent) const
{
    if (presentation.slide >= kHeight)
        return;
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Each finger's transform is built from this one, so placements don't pile up from finger to
    // finger.
    const QTransform base = painter.transform();
    const double ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    for (Finger finger : Finger::allCases()) {
        const FingerPlacement& place = placement(finger);
        const QRectF glyphRect(0, 0, place.width, place.height);
        // The leftmost factor applies first. The slide comes after the finger's own rotation, so
        // the tilted thumbs also move straight down.
        painter.setTransform(place.transform() * QTransform::fromTranslate(0, presentation.slide) * base);
        const QSize pixels = HandGlyphImages::pixelSize(place, painter.transform(), ratio);
        if (const std::optional<QImage> plain = images.plain(finger, inputs_.inactiveTint, pixels)) {
            painter.setOpacity(1);
            painter.drawImage(glyphRect, *plain);
        }
        if (!isLit(finger))
            continue;
        // The finger's own opacity times the fade shared by all highlights: 0.7 halfway through
        // the fade is drawn at 0.35.
        const double opacity = presentation.highlight[size_t(Finger::Case(finger))] * presentation.highlightVisibility;
        if (opacity <= 0)
            continue;
        if (const std::optional<QImage> lit = images.highlight(finger, accent, pixels)) {
            painter.setOpacity(opacity);
            painter.drawImage(glyphRect, *lit);
        }
    }
    painter.restore();
}

std::optional<QImage> HandGlyphImages::plain(Finger finger, const QColor& tint, QSize pixelSize)
{
    return derived(finger, false, tint, pixelSize);
}

std::optional<QImage> HandGlyphImages::highlight(Finger finger, const QColor& accent, QSize pixelSize)
{
    return derived(finger, true, accent, pixelSize);
}

QSize HandGlyphImages::pixelSize(const FingerPlacement& place, const QTransform& transform, double devicePixelRatio)
{
    // The length each of the glyph's axes takes on the device; a rotation
    // keeps it.
    const double sx = std::hypot(transform.m11(), transform.m12()) * devicePixelRatio;
    const double sy = std::hypot(transform.m21(), transform.m22()) * devicePixelRatio;
    // Rounded up so a glyph is never drawn enlarged; the slack absorbs
    // scales like 1.2 that are not exact in binary.
    return QSize(std::max(1, int(std::ceil(place.width * sx - 1e-6))),
                 std::max(1, int(std::ceil(place.height * sy - 1e-6))));
}

HandGlyphImages::HandGlyphImages(HandGlyphCache& cache) : cache_(cache) {}

HandGlyphImages::~HandGlyphImages() = default;

// Switches derived() from making images during the call to starting jobs. From then on a paint may
// find nothing, and onDecoded is the cue to paint again.
void HandGlyphImages::decodeInBackground(WorkRunner runner, std::function<void()> onDecoded)
{
    inBackground_ = true;
    jobs_.setRunner(JobRunner::of(std::move(runner)));
    onDecoded_ = std::move(onDecoded);
}

std::optional<QImage> HandGlyphImages::derived(Finger finger, bool highlighted, const QColor& color, QSize pixelSize)
{
    // Size is not part of the key: one image is kept per glyph and colour, and a new size replaces
    // the old.
    const Key key(HandGlyphCache::glyphNumber(finger, highlighted), color.rgba());
    const auto found = images_.constFind(key);
    if (found != images_.constEnd() && found->size == pixelSize)
        return found->image;
    if (!inBackground_) {
        std::optional<QImage> image = make(cache_.decoder(), finger, highlighted, color, pixelSize);
        cache_.installAskedObservers();
        if (image)
            store(key, pixelSize, *image);
        return image;
    }

    // Remembers the latest size asked for, against which a finishing job checks its own.
    wanted_.insert(key, pixelSize);
    // One job per glyph, colour and size: asked once, however many paints ask.
    const QString slot = QStringLiteral("decode %1 %2 %3x%4")
                             .arg(key.first)
                             .arg(key.second)
                             .arg(pixelSize.width())
                             .arg(pixelSize.height());
    if (!jobs_.isRunning(slot)) {
        // The work half captures copies and not the object, so it can't touch the maps; those are
        // changed in the completion half.
        jobs_.start(
            slot, {},
            [decode = cache_.decoder(), finger, highlighted, color, pixelSize] {
                return make(decode, finger, highlighted, color, pixelSize);
            },
            [this, key, pixelSize](std::optional<QImage> image) {
                cache_.installAskedObservers();
                // A glyph that cannot be made is asked for again by the next paint.
                if (!image)
                    return;
                // An older size arriving after a newer was asked for fills only a gap.
                if (wanted_.value(key) == pixelSize || !images_.contains(key))
                    store(key, pixelSize, std::move(*image));
                // Runs for each image made, even one of an outdated size that was not stored.
                if (onDecoded_)
                    onDecoded_();
            });
    }
    // An image of another size still serves for now, since paint() scales it into the same
    // rectangle.
    if (found != images_.constEnd())
        return found->image;
    return std::nullopt;
}

// Only a key not yet held can trigger the clearing. Replacing an image at a new size doesn't grow
// the map, so resizing leaves the other glyphs alone.
void HandGlyphImages::store(const Key& key, QSize pixelSize, QImage image)
{
    // A colour change (another theme) leaves the old colour's images behind.
    if (!images_.contains(key) && images_.size() >= 4 * HandGlyphCache::kGlyphCount)
        images_.clear();
    images_.insert(key, Derived{pixelSize, std::move(image)});
}

std::optional<QImage> HandGlyphImages::make(const HandGlyphCache::Decoder& decode, Finger finger, bool highlighted,
                                            const QColor& color, QSize pixelSize)
{
    const std::optional<QImage> glyph = decode(finger, highlighted, pixelSize);
    if (!glyph)
        return std::nullopt;
    // The pixel loop below reads the lines as QRgb, which needs this 32-bit format whatever the
    // decoder returns.
    QImage image = glyph->convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (highlighted) {
        // A template: only the glyph's alpha counts.
        QImage filled(image.size(), QImage::Format_ARGB32_Premultiplied);
        filled.fill(color);
        QPainter p(&filled);
        // Keeps the fill in proportion to the glyph's alpha: full colour where it is opaque,
        // nothing where it is clear.
        p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        p.drawImage(0, 0, image);
        // The painter has to let go of the image before it is returned.
        p.end();
        return filled;
    }
    // Premultiplied channels scale like straight ones under a per-channel
    // multiply, and the alpha stays.
    const double r = color.redF(), g = color.greenF(), b = color.blueF();
    for (int y = 0; y < image.height(); ++y) {
        // The non-const scanLine() detaches shared pixels first, so the decoder's image isn't
        // altered.
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb px = line[x];
            // Adding 0.5 rounds to nearest: 101 at a factor of 0.5 becomes 51. With factors of at
            // most 1 no channel exceeds the alpha, as the premultiplied format requires.
            line[x] = qRgba(int(qRed(px) * r + 0.5), int(qGreen(px) * g + 0.5), int(qBlue(px) * b + 0.5), qAlpha(px));
        }
    }
    return image;
}

}  // namespace tavlo
