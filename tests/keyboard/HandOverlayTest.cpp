#include "KeyboardViewsFixture.h"
#include "keyboard/views/HandOverlayView.h"
#include "model/BundleCrypto.h"
#include "platform/ResourceLocator.h"
#include "support/RandomBytes.h"
#include "support/TempHome.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QThreadPool>
#include <gtest/gtest.h>

using namespace tavlo;
using namespace tavlo::test;

namespace {

using F = Finger;

// A folder standing in for the resources, with sealed glyph files.
class GlyphFolder {
public:
    GlyphFolder()
    {
        QDir(home.path()).mkpath(QStringLiteral("res/Glyphs"));
        ResourceLocator::shared().setRootOverride(home.file(QStringLiteral("res")));
    }
    ~GlyphFolder() { ResourceLocator::shared().clearRootOverride(); }

    static QByteArray png(QSize size = {30, 60}, QColor color = Qt::white)
    {
        QImage image(size, QImage::Format_ARGB32);
        image.fill(color);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    }
    QString path(int number, const char* extension = ".tvl") const
    {
        return home.file(QStringLiteral("res/Glyphs/") + HandGlyphCache::glyphName(number) + QLatin1String(extension));
    }
    void write(int number, const QByteArray& plain) { writeRaw(number, BundleCrypto::seal(plain)); }
    void writeRaw(int number, const QByteArray& bytes, const char* extension = ".tvl")
    {
        QFile file(path(number, extension));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    void writeAll()
    {
        for (int n = 0; n < HandGlyphCache::kGlyphCount; ++n)
            write(n, png());
    }

private:
    TempHome home;
};

TEST(HandOverlay, PlacementTable)
{
    const FingerPlacement& pinky = HandOverlayView::placement(F::leftPinky);
    EXPECT_DOUBLE_EQ(pinky.frame().left(), 131 - 0.789 * 75);
    EXPECT_EQ(pinky.frame().top(), 131);
    // The anchor is the point at the anchor fraction of the width.
    const FingerPlacement& ring = HandOverlayView::placement(F::rightRing);
    EXPECT_DOUBLE_EQ(ring.transform().map(QPointF(0.191 * 88, 0)).x(), 566);

    // Thumbs turn about the middle of their top edge, clockwise for a
    // positive angle: the left thumb's foot swings left, the right's right.
    for (Finger thumb : {F::leftThumb, F::rightThumb}) {
        const FingerPlacement& p = HandOverlayView::placement(thumb);
        const QPointF top = p.transform().map(QPointF(p.width / 2, 0));
        EXPECT_NEAR(top.x(), p.frame().center().x(), 1e-9);
        EXPECT_NEAR(top.y(), 237, 1e-9);
        const QPointF foot = p.transform().map(QPointF(p.width / 2, p.height));
        EXPECT_NEAR(foot.x() - top.x(), (thumb == F::leftThumb ? -1 : 1) * 62 * std::sin(14 * M_PI / 180), 1e-9);
    }
}

TEST(HandOverlay, HighlightStrengths)
{
    struct Case {
        const char* name;
        FingerSet lit;
        FingerSet secondary;
        bool chord, anyKeyPressed, reduceTransparency;
        double dim;
        double opacity;  // of leftPinky; 0 when not lit
    };
    const Case cases[] = {
        {"primary", {F::leftPinky}, {}, false, false, false, 0, 0.7},
        {"primary, fully dimmed", {F::leftPinky}, {}, false, false, false, 1, 0.42},
        {"secondary, nothing held", {F::leftPinky}, {F::leftPinky}, false, false, false, 0, 0.385},
        {"secondary, a key held: the floor", {F::leftPinky}, {F::leftPinky}, false, true, false, 0, 0.35},
        {"secondary, fully dimmed: the floor", {F::leftPinky}, {F::leftPinky}, false, false, false, 1, 0.35},
        {"secondary at full strength while the chord's modifier is held",
         {F::leftPinky},
         {F::leftPinky},
         true,
         true,
         false,
         0,
         0.7},
        {"reduced transparency ignores the dimming", {F::leftPinky}, {}, false, false, true, 1, 0.7},
        {"and the held key", {F::leftPinky}, {F::leftPinky}, false, true, true, 1, 0.385},
        {"secondary but not highlighted: not lit", {F::rightPinky}, {F::leftPinky}, false, false, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HandOverlayInputs in;
        in.highlightedFingers = c.lit;
        in.secondaryFingers = c.secondary;
        in.chordModifierHeld = c.chord;
        in.anyKeyPressed = c.anyKeyPressed;
        in.reduceTransparency = c.reduceTransparency;
        in.hintDimFactor = c.dim;
        const HandOverlayView overlay(in);
        EXPECT_NEAR(overlay.isLit(F::leftPinky) ? overlay.highlightOpacity(F::leftPinky) : 0, c.opacity, 1e-9);
    }
}

class HandOverlayWidgetTest : public ::testing::Test, protected KeyboardViewsFixture {
protected:
    HandOverlayWidgetTest() { glyphsOnDisk.writeAll(); }

    GlyphFolder glyphsOnDisk;
};

using HandOverlayWidget = HandOverlayWidgetTest;

TEST_F(HandOverlayWidget, HiddenShownAndTheDelayedFadeIn)
{
    highlight(QStringLiteral("a"));
    ScaledKeyboardView view(&model, services());
    view.setShowFingerHints(false);
    view.show();
    const HandOverlayAnimation& o = view.overlayAnimation();
    EXPECT_EQ(o.slide.value(), 288);
    EXPECT_EQ(o.visibility.value(), 0);
    EXPECT_TRUE(warming.jobs.empty());

    // Shown: slides up on the spring, warms the glyphs, and the highlights
    // fade in after 0.25 s over 0.4 s.
    view.setShowFingerHints(true);
    ASSERT_TRUE(o.slide.isAnimating());
    EXPECT_EQ(o.slide.animation()->metaObject()->className(), QByteArray("tavlo::SpringAnimation"));
    EXPECT_EQ(warming.jobs.size(), 1u);
    ASSERT_TRUE(o.visibility.isAnimating());
    EXPECT_EQ(o.visibility.animation()->totalDuration(), 650);
    stepTo(o.visibility, 250);
    EXPECT_EQ(o.visibility.value(), 0);
    stepTo(o.visibility, 450);
    const double midway = o.visibility.value();
    EXPECT_GT(midway, 0);
    EXPECT_LT(midway, 0.5);  // ease-in: slow start

    // Hidden again: fades out from where it is over 0.2 s; shown again it
    // starts from there, not from 0.
    view.setShowFingerHints(false);
    EXPECT_EQ(o.visibility.value(), midway);
    EXPECT_EQ(o.visibility.animation()->totalDuration(), 200);
    stepTo(o.visibility, 100);
    const double fading = o.visibility.value();
    EXPECT_LT(fading, midway);
    view.setShowFingerHints(true);
    EXPECT_EQ(o.visibility.value(), fading);
    stepTo(o.visibility, 650);
    EXPECT_EQ(o.visibility.value(), 1);

    // A lit finger's highlight follows its hint signal quickly: "A" makes
    // the left pinky secondary.
    const Tween& pinky = o.highlight[size_t(F::leftPinky)];
    EXPECT_NEAR(pinky.value(), 0.7, 1e-9);
    highlight(QStringLiteral("A"));
    ASSERT_TRUE(model.displayedSecondaryFingers().contains(F::leftPinky));
    ASSERT_TRUE(pinky.isAnimating());
    EXPECT_EQ(pinky.animation()->totalDuration(), 100);
    EXPECT_NEAR(pinky.target(), 0.385, 1e-9);
}

TEST_F(HandOverlayWidget, ReduceMotionShowsEverythingAtOnce)
{
    prefs.setReduceMotion(true);
    highlight(QStringLiteral("a"));
    ScaledKeyboardView view(&model, services());
    view.show();
    const HandOverlayAnimation& o = view.overlayAnimation();
    EXPECT_EQ(o.slide.value(), 0);
    EXPECT_EQ(o.visibility.value(), 1);
    view.setShowFingerHints(false);
    EXPECT_EQ(o.slide.value(), 288);
    EXPECT_EQ(o.visibility.value(), 0);
    EXPECT_FALSE(o.slide.isAnimating());
    view.setShowFingerHints(true);
    highlight(QStringLiteral("A"));
    EXPECT_FALSE(o.highlight[size_t(F::leftPinky)].isAnimating());
    EXPECT_EQ(o.visibility.value(), 1);
}

TEST_F(HandOverlayWidget, MissingGlyphsDrawWhatIsThere)
{
    // Left pinky without its plain glyph, left ring without its highlight.
    QFile::remove(glyphsOnDisk.path(HandGlyphCache::glyphNumber(F::leftPinky, false)));
    QFile::remove(glyphsOnDisk.path(HandGlyphCache::glyphNumber(F::leftRing, true)));
    HandOverlayInputs in;
    in.highlightedFingers = {F::leftPinky, F::leftRing};
    in.inactiveTint = QColor(255, 0, 0);
    HandOverlayView::Presentation shown;
    shown.highlightVisibility = 1;
    shown.highlight.fill(1);
    HandGlyphImages images(glyphs);
    QImage canvas(813, 288, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    HandOverlayView(in).paint(painter, shown, images, QColor(0, 0, 255));
    painter.end();
    const auto middle = [](Finger f) {
        return HandOverlayView::placement(f).transform().map(QPointF(15, 30)).toPoint();
    };
    // The pinky: its highlight alone, in the accent.
    EXPECT_EQ(canvas.pixelColor(middle(F::leftPinky)), QColor(0, 0, 255));
    // The ring: its plain glyph, tinted, and never lit.
    EXPECT_EQ(canvas.pixelColor(middle(F::leftRing)), QColor(255, 0, 0));
    // The middle finger is not lit: tinted plain glyph.
    EXPECT_EQ(canvas.pixelColor(middle(F::leftMiddle)), QColor(255, 0, 0));
}

TEST(HandGlyphImages, DrawnSizeTimesRatio)
{
    struct Case {
        const char* name;
        Finger finger;
        double scale, ratio;
        QSize pixels;
    };
    const Case cases[] = {
        {"design size", F::leftPinky, 1, 1, {75, 151}},
        {"scale 1.2 rounds up", F::leftPinky, 1.2, 1, {90, 182}},
        {"ratio 2", F::leftRing, 1, 2, {176, 316}},
        {"scale 1.5 on ratio 2: the pictures' own size", F::leftMiddle, 1.5, 2, {288, 474}},
        {"a turned thumb keeps its length", F::leftThumb, 1.5, 1, {81, 93}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FingerPlacement& place = HandOverlayView::placement(c.finger);
        const QTransform drawn = place.transform() * QTransform::fromScale(c.scale, c.scale);
        EXPECT_EQ(HandGlyphImages::pixelSize(place, drawn, c.ratio), c.pixels);
    }
}

TEST(HandGlyphImages, DecodedAtTheDrawnSizeAndAgainWhenItChanges)
{
    GlyphFolder folder;
    folder.write(0, GlyphFolder::png({90, 180}));
    folder.write(1, GlyphFolder::png({90, 180}, QColor(200, 200, 200)));
    HandGlyphCache cache(HandGlyphCache::Services{});
    HandGlyphImages images(cache);
    const QColor accent(0, 0, 255);
    ASSERT_TRUE(images.highlight(F::leftPinky, accent, {30, 60}));
    EXPECT_EQ(images.highlight(F::leftPinky, accent, {30, 60})->size(), QSize(30, 60));
    EXPECT_EQ(images.highlight(F::leftPinky, accent, {30, 60})->pixelColor(15, 30), accent);
    // Another size replaces the glyph's image; never larger than the picture.
    EXPECT_EQ(images.highlight(F::leftPinky, accent, {45, 90})->size(), QSize(45, 90));
    EXPECT_EQ(images.highlight(F::leftPinky, accent, {400, 800})->size(), QSize(90, 180));
    EXPECT_EQ(images.imageCount(), 1);
    // The plain glyph is tinted at its size too.
    const std::optional<QImage> plain = images.plain(F::leftPinky, QColor(255, 0, 0), {30, 60});
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->size(), QSize(30, 60));
    EXPECT_EQ(plain->pixelColor(15, 30), QColor(200, 0, 0));
    // The cache keeps the compressed pictures, not decoded ones.
    EXPECT_EQ(cache.cachedCount(), 2);

    // Painted on a device of ratio 2, the images are made at twice the
    // drawn size: they are still there when the pictures are gone, at that
    // size only.
    QImage canvas(813 * 2, 288 * 2, QImage::Format_ARGB32_Premultiplied);
    canvas.setDevicePixelRatio(2);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    HandOverlayInputs in;
    in.highlightedFingers = {F::leftPinky};
    HandOverlayView::Presentation shown;
    shown.highlightVisibility = 1;
    shown.highlight.fill(1);
    HandOverlayView(in).paint(painter, shown, images, accent);
    painter.end();
    QFile::remove(folder.path(0));
    cache.flush();
    const QSize doubled = HandGlyphImages::pixelSize(HandOverlayView::placement(F::leftPinky),
                                                     HandOverlayView::placement(F::leftPinky).transform(), 2);
    EXPECT_TRUE(images.highlight(F::leftPinky, accent, doubled));
    EXPECT_FALSE(images.highlight(F::leftPinky, accent,
                                  HandGlyphImages::pixelSize(HandOverlayView::placement(F::leftPinky),
                                                             HandOverlayView::placement(F::leftPinky).transform(), 1)));
}

// Decoding in the background: a paint takes what is there, asks for the
// rest once, and is told when it lands; a late older size fills no slot a
// newer one was asked for.
TEST(HandGlyphImages, InTheBackgroundAPaintNeverWaits)
{
    GlyphFolder folder;
    folder.write(0, GlyphFolder::png({90, 180}));
    folder.write(1, GlyphFolder::png({90, 180}, QColor(200, 200, 200)));
    HandGlyphCache cache(HandGlyphCache::Services{});
    auto images = std::make_unique<HandGlyphImages>(cache);
    HeldJobs decodes;
    int decoded = 0;
    images->decodeInBackground(decodes.runner(), [&] { ++decoded; });
    const QColor accent(0, 0, 255);
    const auto deliver = [&] {
        decodes.runAll();
        QCoreApplication::sendPostedEvents();
    };

    EXPECT_FALSE(images->highlight(F::leftPinky, accent, {30, 60}));
    EXPECT_FALSE(images->highlight(F::leftPinky, accent, {30, 60}));  // asked once
    EXPECT_EQ(decodes.jobs.size(), 1u);
    EXPECT_EQ(cache.cachedCount(), 0);  // nothing read on this thread
    deliver();
    EXPECT_EQ(decoded, 1);
    EXPECT_EQ(images->pendingCount(), 0);
    ASSERT_TRUE(images->highlight(F::leftPinky, accent, {30, 60}));
    EXPECT_EQ(images->highlight(F::leftPinky, accent, {30, 60})->pixelColor(15, 30), accent);

    // Another size: the older image until the new one is in.
    EXPECT_EQ(images->highlight(F::leftPinky, accent, {45, 90})->size(), QSize(30, 60));
    EXPECT_EQ(images->highlight(F::leftPinky, accent, {60, 120})->size(), QSize(30, 60));
    ASSERT_EQ(decodes.jobs.size(), 2u);
    // The newer request's job runs first; the older one lands after it.
    std::swap(decodes.jobs[0], decodes.jobs[1]);
    deliver();
    EXPECT_EQ(images->highlight(F::leftPinky, accent, {60, 120})->size(), QSize(60, 120));
    EXPECT_TRUE(decodes.jobs.empty());

    // A glyph that cannot be made is drawn without and asked for again.
    EXPECT_FALSE(images->plain(F::leftRing, Qt::red, {30, 60}));
    deliver();
    EXPECT_EQ(decoded, 3);
    EXPECT_FALSE(images->plain(F::leftRing, Qt::red, {30, 60}));
    EXPECT_EQ(decodes.jobs.size(), 1u);

    // A job outliving its images delivers nothing.
    images.reset();
    deliver();
    EXPECT_EQ(decoded, 3);
}

TEST(HandGlyphCache, OpensSealedGlyphsAndKeepsThem)
{
    GlyphFolder folder;
    HandGlyphCache cache(HandGlyphCache::Services{});
    EXPECT_EQ(HandGlyphCache::glyphName(3), QStringLiteral("g03"));
    EXPECT_EQ(HandGlyphCache::glyphNumber(F::rightPinky, false), 19);
    folder.write(0, GlyphFolder::png({30, 60}));
    const std::optional<QImage> glyph = cache.glyph(F::leftPinky, true);
    ASSERT_TRUE(glyph);
    EXPECT_EQ(glyph->size(), QSize(30, 60));
    EXPECT_EQ(cache.cachedCount(), 1);
    // Served from memory once opened; gone after a flush.
    QFile::remove(folder.path(0));
    EXPECT_TRUE(cache.glyph(F::leftPinky, true));
    cache.flush();
    EXPECT_FALSE(cache.glyph(F::leftPinky, true));
    EXPECT_EQ(cache.cachedCount(), 0);
}

TEST(HandGlyphCache, RefusesWhatCannotBeAGlyphAndTriesAgain)
{
    GlyphFolder folder;
    HandGlyphCache cache(HandGlyphCache::Services{});
    // A PNG padded to the cap with bytes that do not compress (the decoder
    // ignores what follows the image).
    const QByteArray image = GlyphFolder::png();
    const auto padded = [&](qsizetype size) { return image + randomBytes(size - image.size(), 7); };
    folder.write(0, padded(255'999));
    folder.write(1, padded(256'000));
    folder.writeRaw(2, BundleCrypto::seal(image).chopped(1));
    folder.writeRaw(3, image, ".png");  // no plain variant is looked for
    folder.write(4, QByteArrayLiteral("not an image"));
    EXPECT_TRUE(cache.glyph(F::leftPinky, true));
    for (int number : {1, 2, 3, 4}) {
        SCOPED_TRACE(number);
        const Finger finger = Finger::allCases().at(number / 2);
        EXPECT_FALSE(cache.glyph(finger, number % 2 == 0));
    }
    EXPECT_EQ(cache.cachedCount(), 1);
    // A failure leaves no entry: the repaired file opens next time.
    folder.write(2, image);
    EXPECT_TRUE(cache.glyph(F::leftRing, true));
}

TEST(HandGlyphCache, FlushesOnResignAndSleepAndWarmsOnBecomeActive)
{
    GlyphFolder folder;
    folder.writeAll();
    AppActivation activation;
    SystemSleep sleep;
    HeldJobs jobs;
    HandGlyphCache cache(HandGlyphCache::Services{&activation, &sleep, jobs.runner()});
    EXPECT_FALSE(cache.observersInstalled());
    // Before the first request nothing listens.
    activation.setActive(true);
    EXPECT_TRUE(jobs.jobs.empty());

    ASSERT_TRUE(cache.glyph(F::leftIndex, false));
    EXPECT_TRUE(cache.observersInstalled());
    activation.setActive(false);
    EXPECT_EQ(cache.cachedCount(), 0);
    activation.setActive(true);
    ASSERT_EQ(jobs.jobs.size(), 1u);
    EXPECT_EQ(cache.cachedCount(), 0);
    jobs.runAll();
    EXPECT_EQ(cache.cachedCount(), 20);
    sleep.prepareForSleep(false);
    EXPECT_EQ(cache.cachedCount(), 20);
    sleep.prepareForSleep(true);
    EXPECT_EQ(cache.cachedCount(), 0);
}

TEST(HandGlyphCache, WarmsOnAPoolThreadAndInstallsObserversOnTheGuiThread)
{
    GlyphFolder folder;
    folder.writeAll();
    AppActivation activation;
    SystemSleep sleep;
    activation.setActive(true);
    HandGlyphCache cache(HandGlyphCache::Services{&activation, &sleep, onPool(sharedPool())});
    cache.warmInBackground();
    sharedPool().waitForDone();
    EXPECT_EQ(cache.cachedCount(), 20);
    // The first request came from the pool: the observers follow on the GUI
    // thread.
    QCoreApplication::processEvents();
    ASSERT_TRUE(cache.observersInstalled());
    activation.setActive(false);
    EXPECT_EQ(cache.cachedCount(), 0);
}

TEST(HandGlyphCache, ShippedGlyphsOpenInTheirFingersProportions)
{
    HandGlyphCache cache(HandGlyphCache::Services{});
    for (Finger finger : Finger::allCases()) {
        SCOPED_TRACE(finger.rawValue().toStdString());
        const FingerPlacement& place = HandOverlayView::placement(finger);
        for (bool highlighted : {true, false}) {
            const std::optional<QImage> glyph = cache.glyph(finger, highlighted);
            ASSERT_TRUE(glyph);
            EXPECT_EQ(glyph->size(), QSize(int(place.width * 3), int(place.height * 3)));
            EXPECT_TRUE(glyph->hasAlphaChannel());
            // Something is drawn, and not everywhere.
            const QImage alpha = glyph->convertToFormat(QImage::Format_Alpha8);
            int opaque = 0;
            for (int y = 0; y < alpha.height(); ++y) {
                for (int x = 0; x < alpha.width(); ++x)
                    opaque += alpha.constScanLine(y)[x] > 0 ? 1 : 0;
            }
            EXPECT_GT(opaque, alpha.width() * alpha.height() / 10);
            EXPECT_LT(opaque, alpha.width() * alpha.height());
        }
    }
}

}  // namespace
