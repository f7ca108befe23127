#pragma once

#include "kit/Spring.h"

#include "keyboard/Finger.h"
#include "keyboard/HandGlyphCache.h"
#include "keyboard/HintAnimSignal.h"
#include "keyboard/KeyboardViewModel.h"
#include "platform/Jobs.h"

#include <QColor>
#include <QHash>
#include <QImage>
#include <QRectF>
#include <QSet>
#include <QTransform>
#include <array>
#include <functional>
#include <memory>
#include <optional>

class QPainter;

namespace tavlo {

// Where one finger's glyph lies on the 813 × 288 canvas: stretched to
// width × height, its top-left corner at (anchorX − anchorFraction × width,
// topY), turned about the middle of its top edge (positive is clockwise).
struct FingerPlacement {
    double width;
    double height;
    double anchorX;
    double anchorFraction;
    double topY;
    double rotationDegrees;

    QRectF frame() const;
    // Maps the glyph's own rectangle (0, 0, width, height) onto the canvas.
    QTransform transform() const;
};

// What the overlay shows.
struct HandOverlayInputs {
    FingerSet highlightedFingers;    // the fingers to light
    FingerSet secondaryFingers;      // the lit fingers to draw weaker
    bool chordModifierHeld = false;  // no finger is secondary then
    bool anyKeyPressed = false;
    double hintDimFactor = 0;
    bool isShown = true;
    QColor inactiveTint = QColor::fromRgbF(1, 1, 1);
    double highlightShowDelay = 0.25;
    double highlightShowFade = 0.4;
    // The spring the hands slide on when isShown changes.
    Spring slideAnimation{0.45, 0.72};
    bool reduceMotion = false;
    bool reduceTransparency = false;
};

// The tinted plain glyphs and the accent-filled highlight glyphs, made from
// the glyph cache at the pixel size they are drawn at (the painter's scale
// times the device pixel ratio), once per glyph, colour and size: another
// size or ratio decodes again and replaces the glyph's older image. GUI
// thread.
//
// Made in the paint that asks for them, unless decodeInBackground() was
// called: then a paint never waits for a decode. An image not made yet is
// asked of the runner and answered with the glyph's image at its older size
// (drawn scaled) or none (the finger is drawn without its glyph);
// `onDecoded` runs on the GUI thread when it is in, so the owner paints
// again.
class HandGlyphImages {
public:
    explicit HandGlyphImages(HandGlyphCache& cache);
    ~HandGlyphImages();
    HandGlyphImages(const HandGlyphImages&) = delete;
    HandGlyphImages& operator=(const HandGlyphImages&) = delete;

    void decodeInBackground(WorkRunner runner, std::function<void()> onDecoded);

    HandGlyphCache& cache() const { return cache_; }
    // The plain glyph with each colour channel multiplied by `tint`.
    std::optional<QImage> plain(Finger finger, const QColor& tint, QSize pixelSize = {});
    // `accent` wherever the highlight glyph is opaque, as far as it is.
    std::optional<QImage> highlight(Finger finger, const QColor& accent, QSize pixelSize = {});

    // The pixels a glyph of `place` takes when drawn through `transform` on
    // a device of ratio `devicePixelRatio`.
    static QSize pixelSize(const FingerPlacement& place, const QTransform& transform, double devicePixelRatio);
    int imageCount() const { return int(images_.size()); }
    // Decodes asked of the runner and not yet in.
    int pendingCount() const { return int(jobs_.runningSlots().size()); }

private:
    using Key = QPair<int, QRgb>;  // glyph number and colour
    struct Derived {
        QSize size;
        QImage image;
    };
    std::optional<QImage> derived(Finger finger, bool highlighted, const QColor& color, QSize pixelSize);
    // The glyph decoded at `pixelSize` and tinted or filled with `color`.
    static std::optional<QImage> make(const HandGlyphCache::Decoder& decode, Finger finger, bool highlighted,
                                      const QColor& color, QSize pixelSize);
    void store(const Key& key, QSize pixelSize, QImage image);

    HandGlyphCache& cache_;
    QHash<Key, Derived> images_;
    // With a runner: the size each glyph was last asked at; the decodes
    // under way are jobs, one slot per glyph, colour and size.
    bool inBackground_ = false;
    std::function<void()> onDecoded_;
    QHash<Key, QSize> wanted_;
    Jobs jobs_;
};

// The two hands over the on-screen keyboard, one glyph per finger, the
// fingers of the next keystroke lit in the theme's accent. A painter class
// on an 813 × 288 canvas; hidden from accessibility.
class HandOverlayView {
public:
    static constexpr double kWidth = 813;
    static constexpr double kHeight = 288;
    static constexpr double kDimmedHighlight = 0.4;  // 1 − this × dimming

    // The ten placements, in Finger order.
    static const FingerPlacement& placement(Finger finger);

    explicit HandOverlayView(HandOverlayInputs inputs) : inputs_(std::move(inputs)) {}
    const HandOverlayInputs& inputs() const { return inputs_; }

    bool isLit(Finger finger) const;
    bool isSecondary(Finger finger) const;
    // The highlight's strength before the overlay-wide visibility.
    double highlightOpacity(Finger finger) const;
    HintAnimSignal hintSignal(Finger finger) const;

    // The animated values of one moment.
    struct Presentation {
        double slide = 0;                    // how far below its place, 0 to kHeight
        double highlightVisibility = 0;      // multiplies every highlight
        std::array<double, 10> highlight{};  // per finger, as highlightOpacity
    };
    // Draws on the canvas at the painter's origin; the caller clips.
    void paint(QPainter& painter, const Presentation& presentation, HandGlyphImages& images,
               const QColor& accent) const;

private:
    HandOverlayInputs inputs_;
};

}  // namespace tavlo
