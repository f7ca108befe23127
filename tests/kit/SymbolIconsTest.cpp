/*
 * Ties the symbol names used in the code to the table of icons and checks how they are drawn. One
 * test scans the sources for names and a second walks the info cards, whose names the scan cannot
 * see; both ask the table whether it has them. The others render pixmaps and look at size, tint,
 * placeholder and mirroring, or read back the ratios at which a widget asked for its icons.
 */
#include "kit/SymbolIcons.h"
#include "KitTestSupport.h"
#include "kit/DropdownButton.h"
#include "model/CardInfoContent.h"
#include "platform/ResourceLocator.h"
#include "settings/SpeedUnit.h"
#include "support/LogCapture.h"
#include "support/SourceFiles.h"
#include "support/SourcePaths.h"

#include <QPainter>
#include <QRegularExpression>
#include <QSet>
#include <cmath>
#include <gtest/gtest.h>

using namespace tavlo;

namespace {

// Counts pixels more than half opaque, so the soft edges of a glyph add little. Each comparison
// adds 0 or 1.
int opaquePixels(const QImage& image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += qAlpha(image.pixel(x, y)) > 128;
    return count;
}

}  // namespace

TEST(SymbolIcons, EverySymbolOfTheSourcesHasARowWhoseFilesRender)
{
    // Matches only calls with a literal name, such as symbol("map"), and captures the name. A name
    // held in a variable is not found, so it needs a check of its own, like the one for the cards
    // below.
    static const QRegularExpression literal(QStringLiteral(R"re(\bsymbol\(\s*"([^"]+)"\s*\))re"));
    QSet<QString> used;
    test::forEachSourceFile(test::sourcePath(QStringLiteral("src")), [&](const QString&, const QByteArray& bytes) {
        for (auto it = literal.globalMatch(QString::fromUtf8(bytes)); it.hasNext();)
            used.insert(it.next().captured(1));
    });
    // A scan that found nothing would let the loop below pass, so one name known to be in use must
    // turn up.
    EXPECT_TRUE(used.contains(QStringLiteral("chevron.down")));
    for (const QString& name : used)
        EXPECT_TRUE(SymbolIcons::has(name)) << name.toStdString();

    // From here the check runs the other way, from the table to the files, and so covers rows the
    // scan did not meet.
    const QStringList names = SymbolIcons::names();
    EXPECT_GE(names.size(), 36);
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        const QStringList files = SymbolIcons::files(name);
        // An empty list would make the loop over the files pass without loading anything.
        ASSERT_FALSE(files.isEmpty());
        for (const QString& file : files)
            EXPECT_TRUE(ResourceLocator::shared().load(QStringLiteral("icons"), file, QStringLiteral("svg")))
                << file.toStdString();
        for (SymbolWeight weight : {SymbolWeight::regular, SymbolWeight::bold}) {
            const QImage image = SymbolIcons::pixmap(name, 14, weight, Qt::black, 2).toImage();
            // A drawn glyph, not the placeholder square nor nothing.
            EXPECT_GT(opaquePixels(image), 20);
        }
    }
}

// The info cards name their icons as values, out of reach of the scan above.
TEST(SymbolIcons, EveryInfoCardIconHasARow)
{
    // The list is kept by hand: a new card's icons are checked only once the card is added here.
    const QList<CardInfoContent> cards{
        CardInfoContent::courseInfo(SpeedUnit::wpm),
        CardInfoContent::graduateInfo(SpeedUnit::wpm),
        CardInfoContent::skillScoreInfo(),
        CardInfoContent::progressInfo(),
        CardInfoContent::stabilityInfo(),
        CardInfoContent::timeLoggedInfo(),
        CardInfoContent::dailyAverageInfo(),
        CardInfoContent::dayStreakInfo(),
        CardInfoContent::bestStreakInfo(),
        CardInfoContent::activeDaysInfo(),
        CardInfoContent::bestDayInfo(),
        CardInfoContent::physicalLayoutInfo(),
        CardInfoContent::customTextCleanupInfo(),
    };
    int icons = 0;
    for (const CardInfoContent& card : cards) {
        for (const CardInfoContent::Variant& variant : card.variants) {
            if (!variant.icon)
                continue;
            ++icons;
            EXPECT_TRUE(SymbolIcons::has(*variant.icon))
                << card.title.toStdString() << ": " << variant.icon->toStdString();
        }
    }
    // Variants without an icon are skipped, so this makes sure that some were really looked up.
    EXPECT_GT(icons, 0);
}

TEST(SymbolIcons, UnknownNameDrawsASmallSquareAndWarnsOnce)
{
    // The capture must exist before the first pixmap is asked for, as that call writes the only
    // warning.
    test::LogCapture log;
    const QImage first =
        SymbolIcons::pixmap(QStringLiteral("no.such.symbol"), 20, SymbolWeight::regular, Qt::red, 1).toImage();
    SymbolIcons::pixmap(QStringLiteral("no.such.symbol"), 12, SymbolWeight::bold, Qt::red, 2);
    // The two calls differ in size, weight and ratio but share the name, so the warning is
    // remembered by name alone.
    EXPECT_EQ(log.lines(QStringLiteral("com.tavlo.SymbolIcons")).size(), 1);
    // Filled in the middle, clear at the edges, in the colour asked.
    EXPECT_EQ(first.pixelColor(first.width() / 2, first.height() / 2), QColor(Qt::red));
    EXPECT_EQ(qAlpha(first.pixel(1, 1)), 0);
}

TEST(SymbolIcons, PixmapsAreDeviceSizedForTheirRatio)
{
    struct Case {
        qreal px;
        qreal ratio;
    };
    for (const Case& c :
         {Case{12, 1}, Case{14, 1}, Case{12, 1.25}, Case{14, 1.5}, Case{9, 1.5}, Case{14, 2}, Case{7, 2}}) {
        SCOPED_TRACE(testing::Message() << c.px << " px at " << c.ratio);
        const QPixmap pixmap =
            SymbolIcons::pixmap(symbol("checkmark"), c.px, SymbolWeight::semibold, Qt::white, c.ratio);
        // The glyph's box is 1.15 times its size, rounded up to whole device pixels: 12 px at 1 is
        // 13.8 and gives 14, 14 px at 1.5 is 24.15 and gives 25. The tiny subtraction keeps a
        // whole product with a floating-point excess from gaining a pixel.
        const int side = static_cast<int>(std::ceil(c.px * 1.15 * c.ratio - 1e-9));
        EXPECT_EQ(pixmap.size(), QSize(side, side));
        EXPECT_EQ(pixmap.devicePixelRatio(), c.ratio);
        // Tinted: every drawn pixel has the asked colour.
        const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qAlpha(image.pixel(x, y)) == 255) {
                    ASSERT_EQ(image.pixel(x, y), qRgb(255, 255, 255));
                }
    }
    // The icon engine renders at the scale it is asked for.
    const QIcon icon = SymbolIcons::icon(symbol("xmark"), SymbolWeight::regular, Qt::black);
    // An icon is asked for a size in logical pixels, so 23 at ratio 2 must give 46 device pixels,
    // not 23 stretched.
    EXPECT_EQ(icon.pixmap(QSize(23, 23), 2.0).size(), QSize(46, 46));
}

TEST(SymbolIcons, AWidgetRenderedIntoATwoTimesImageAsksForTheTwoTimesIcon)
{
    test::pinKitLook();
    DropdownButton button(symbol("map"), QStringLiteral("English"), ArrowEdge::bottom, false, std::nullopt,
                          [](auto) { return nullptr; });
    button.resize(button.sizeHint());
    // Clears the record after the button is built and sized, so the ratios read below come from
    // this one render. A list of just 2.0 proves that no icon was drawn at 1 and scaled up.
    SymbolIcons::resetForTests();
    test::renderAt(button, 2.0);
    EXPECT_EQ(SymbolIcons::drawnRatios(symbol("map")), QList<qreal>{2.0});
    EXPECT_EQ(SymbolIcons::drawnRatios(symbol("chevron.down")), QList<qreal>{2.0});
}

TEST(SymbolIcons, AMirroredRowIsDrawnFlipped)
{
    // Phosphor's sidebar has its divider at 80–96 of 256; the trailing one
    // at 160–176.
    const QImage image =
        SymbolIcons::pixmap(symbol("sidebar.trailing"), 100, SymbolWeight::regular, Qt::black, 1).toImage();
    // Counts the drawn pixels in a vertical band given as fractions of the width. Both edges are
    // cut to whole pixels before the width is taken: in a 115-px image, 160/256 starts at 71 and
    // 176/256 ends at 79, a band 8 wide.
    const auto band = [&](double from, double to) {
        const int x = static_cast<int>(image.width() * from);
        return opaquePixels(image.copy(x, 0, static_cast<int>(image.width() * to) - x, image.height()));
    };
    // Mirroring moves 80–96 to 256 − 96 = 160 and 256 − 80 = 176. The old place may still hold
    // other strokes of the glyph, so the test asks for a clear majority, not for an empty band.
    EXPECT_GT(band(160.0 / 256, 176.0 / 256), 3 * band(80.0 / 256, 96.0 / 256));
}
