/*
 * Checks which QFont each TypingFont asks for, and what it falls back to when a face is missing.
 * font and boldFont ask by family and weight without looking at what is installed, while nsFont
 * and boldNSFont can take a predicate that answers whether a face is there. Passing fake
 * predicates lets the fallbacks be tested whatever fonts the machine has.
 */
#include "model/TypingFont.h"

#include <QFontDatabase>
#include <gtest/gtest.h>

using namespace tavlo;

namespace {

bool nothingInstalled(const QString&, QFont::Weight)
{
    return false;
}

// Every regular face is there, no bold one.
bool onlyRegularFaces(const QString& family, QFont::Weight weight)
{
    // The answer comes from the shipped table, so a family and weight pair that the table lacks
    // counts as not installed. The limit is Normal or lighter, which lets a Light text face pass
    // as regular.
    for (const TypingFontFace& face : TypingFont::shippedFaces()) {
        if (face.family == family && face.weight == weight)
            return face.weight <= QFont::Normal;
    }
    return false;
}

}  // namespace

TEST(FontFaces, NamedFacesAskByFamilyAndWeightInPixels)
{
    struct Case {
        TypingFont font;
        const char* family;
        QFont::Weight regular;
        const char* boldFamily;
        QFont::Weight bold;
    };
    // The bold face may be a heavier weight of the same family, as for Fira Code, or a family of
    // its own, as for Victor Mono. OpenDyslexic has no bold face and expects its regular one
    // again.
    const Case cases[] = {
        {TypingFont::jetBrainsMono, "JetBrains Mono", QFont::Normal, "JetBrains Mono", QFont::Bold},
        {TypingFont::firaCode, "Fira Code", QFont::Normal, "Fira Code", QFont::DemiBold},
        // Cascadia's text weight is Light, not Regular.
        {TypingFont::cascadiaMono, "Cascadia Code Light", QFont::Light, "Cascadia Code SemiBold", QFont::DemiBold},
        {TypingFont::victorMono, "Victor Mono", QFont::Normal, "Victor Mono SemiBold", QFont::DemiBold},
        {TypingFont::openDyslexic, "OpenDyslexicMono", QFont::Normal, "OpenDyslexicMono", QFont::Normal},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.font.rawValue().toStdString());
        const QFont regular = c.font.font(26);
        EXPECT_EQ(regular.family(), QString::fromLatin1(c.family));
        EXPECT_EQ(regular.weight(), c.regular);
        // A whole number of logical pixels, never points.
        EXPECT_EQ(regular.pixelSize(), 26);
        // Qt reports a point size of -1 for a font whose size was set in pixels.
        EXPECT_EQ(regular.pointSize(), -1);
        const QFont bold = c.font.boldFont(26);
        EXPECT_EQ(bold.family(), QString::fromLatin1(c.boldFamily));
        EXPECT_EQ(bold.weight(), c.bold);
    }
    EXPECT_EQ(TypingFont(TypingFont::openDyslexic).boldFont(24), TypingFont(TypingFont::openDyslexic).font(24));
    EXPECT_EQ(TypingFont(TypingFont::openDyslexic).boldFaceName(), std::nullopt);
}

TEST(FontFaces, SystemMonoIsTheSystemFixedFont)
{
    const QString family = QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
    const TypingFont system = TypingFont::systemMono;
    for (const QFont& font : {system.font(22), system.nsFont(22)}) {
        EXPECT_EQ(font.family(), family);
        EXPECT_EQ(font.weight(), QFont::Normal);
        EXPECT_EQ(font.pixelSize(), 22);
    }
    for (const QFont& font : {system.boldFont(22), system.boldNSFont(22)}) {
        EXPECT_EQ(font.family(), family);
        EXPECT_EQ(font.weight(), QFont::DemiBold);
    }
}

TEST(FontFaces, MissingFilesFallBackToTheSystemMonospacedFont)
{
    for (TypingFont font : TypingFont::allCases()) {
        SCOPED_TRACE(font.rawValue().toStdString());
        EXPECT_EQ(font.nsFont(27, nothingInstalled), TypingFont::systemMonospaced(27, QFont::Normal));
        // systemMono is left out because its bold is the system font in DemiBold, not the Normal
        // weight expected of the others here.
        if (font != TypingFont::systemMono) {
            // Two fallbacks follow each other: the missing bold gives way to the regular face,
            // which is missing too and gives way to the system font.
            EXPECT_EQ(font.boldNSFont(27, nothingInstalled), TypingFont::systemMonospaced(27, QFont::Normal));
        }
        // The declarative faces still ask by name.
        if (const auto name = font.regularFaceName()) {
            EXPECT_EQ(font.font(27).family(), TypingFont::shippedFace(*name)->family);
        }
    }
}

TEST(FontFaces, MissingBoldFaceFallsBackToTheRegularFace)
{
    for (TypingFont font : {TypingFont::firaCode, TypingFont::cascadiaMono, TypingFont::openDyslexic}) {
        SCOPED_TRACE(font.rawValue().toStdString());
        // The predicate accepts the regular face, so the fallback stops there and does not go on
        // to the system font.
        EXPECT_EQ(font.boldNSFont(23, onlyRegularFaces), font.nsFont(23, onlyRegularFaces));
        EXPECT_EQ(font.nsFont(23, onlyRegularFaces), font.font(23));
    }
}
