/*
 * Checks how single characters of the typing text are drawn: their colour, bold face, cell
 * position and cursor mark. The first tests ask the character view directly or paint one line into
 * an image and search its pixels. The later ones use the full typing area, where they load and
 * type text, render it and compare pictures or the reported mark. Pixel searches rely on exact
 * colours, so the palette gives each role they look for a colour of its own.
 */
#include "TypingAreaFixture.h"
#include "engine/views/CharacterView.h"
#include "engine/views/TypingLineView.h"
#include "settings/ThemeColors.h"
#include "settings/ThemeId.h"

#include <QEvent>

using namespace tavlo;

namespace {

// The columns of `image` holding a pixel of `color` (exactly).
QList<int> columnsOf(const QImage& image, const QColor& color)
{
    // Filled from left to right with at most one entry per column, so first() and last() are the
    // edges of the drawn shape.
    QList<int> columns;
    const QRgb wanted = color.rgb();
    for (int x = 0; x < image.width(); ++x) {
        for (int y = 0; y < image.height(); ++y) {
            // Blended edge pixels do not match, so the columns found can be slightly narrower than
            // the glyph.
            if (image.pixel(x, y) == wanted) {
                columns << x;
                break;
            }
        }
    }
    return columns;
}

// No two of these colours are equal, so a cell that takes the colour of another role can't pass
// unnoticed.
ThemeColors distinctColors()
{
    ThemeColors colors;
    colors.textUntyped = QColor(1, 2, 3);
    colors.textTyped = QColor(4, 5, 6);
    colors.textError = QColor(255, 0, 0);
    colors.accentActive = QColor(7, 8, 9);
    colors.cursor = QColor(0, 255, 0);
    return colors;
}

}  // namespace

TEST(CharacterCell, ColourFollowsStateAndQuoteSeparator)
{
    const ThemeColors colors = distinctColors();
    struct Case {
        CharacterState state;
        bool quoteSeparator;
        QColor expected;
    };
    // A current character has the same colour as a pending one; the cursor mark is what sets it
    // apart.
    const Case cases[] = {
        {CharacterState::pending, false, colors.textUntyped},
        {CharacterState::current, false, colors.textUntyped},
        {CharacterState::correct, false, colors.textTyped},
        {CharacterState::error, false, colors.textError},
        // The accent only until the separator is typed.
        {CharacterState::pending, true, colors.accentActive},
        {CharacterState::current, true, colors.accentActive},
        {CharacterState::correct, true, colors.textTyped},
        {CharacterState::error, true, colors.textError},
    };
    for (const Case& c : cases) {
        TypingCharacter character{0, QStringLiteral("\u201d"), c.state, c.quoteSeparator, false};
        EXPECT_EQ(CharacterView::textColor(character, colors), c.expected)
            << int(c.state) << " separator " << c.quoteSeparator;
    }
}

TEST(CharacterCell, LeadLettersAreBoldOnlyWithABoldFace)
{
    const QFont regular = TypingFont(TypingFont::firaCode).font(24);
    const TypingCharacter lead{0, QStringLiteral("w"), CharacterState::pending, false, true};
    const TypingCharacter plain{1, QStringLiteral("w"), CharacterState::pending, false, false};
    // Without a bold face even a lead letter falls back to the regular one.
    const TypingFaces withoutBold(regular, std::nullopt);
    const TypingFaces withBold(regular, TypingFont(TypingFont::firaCode).boldFont(24));
    EXPECT_FALSE(CharacterView::drawsBold(lead, withoutBold));
    EXPECT_TRUE(CharacterView::drawsBold(lead, withBold));
    EXPECT_FALSE(CharacterView::drawsBold(plain, withBold));
}

TEST(CharacterCell, EveryGlyphTakesOneCellAndSpacesShowNoColour)
{
    const ThemeColors colors = distinctColors();
    const QFont font = TypingFont(TypingFont::systemMono).font(24);
    const TypingFaces faces(font, std::nullopt);
    // A fixed cell width, independent of the font: the fourth cell runs from 42 to 56 after the
    // leading padding.
    const double charWidth = 14;
    // The error "a" sits in the fourth cell whatever its neighbours' widths;
    // the error space before it shows nothing.
    const auto errorColumns = [&](const QString& before) {
        QList<TypingCharacter> text;
        for (const QString& c : text::graphemes(before))
            text.append({text.size(), c});
        // Also in the error state, so any mark drawn for a wrong space would add columns in the
        // third cell and break the limits below.
        text.append({text.size(), QStringLiteral(" "), CharacterState::error});
        text.append({text.size(), QStringLiteral("a"), CharacterState::error});
        QImage image(200, 40, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        TypingLineView(text, {0, text.size()}, 40, charWidth).paint(painter, image.rect(), faces, colors);
        // Finishes painting before the pixels are read.
        painter.end();
        return columnsOf(image, colors.textError);
    };
    const QList<int> narrow = errorColumns(QStringLiteral("ii"));
    ASSERT_FALSE(narrow.isEmpty());
    // One pixel of slack on either side allows for glyph edges that fall between pixels.
    EXPECT_GE(narrow.first(), TypingLineView::leadingPadding + 3 * charWidth - 1);
    EXPECT_LE(narrow.last(), TypingLineView::leadingPadding + 4 * charWidth + 1);
    // These two characters are usually wider than a Latin letter. The lists must be equal, so not
    // even one column may shift.
    EXPECT_EQ(errorColumns(QStringLiteral("\u4e2d\u6587")), narrow);
    EXPECT_EQ(errorColumns(QStringLiteral("WW")), narrow);
}

using CharacterCellArea = test::TypingAreaTest;

TEST_F(CharacterCellArea, OnlyTheCurrentCellHasTheMarkHiddenByOpacityOnly)
{
    load(QStringLiteral("ab cd"));
    type(QStringLiteral("ab"));
    // Keeps the mark visible for the first picture, whatever the blink timer does.
    area->setBlinkSuppressed(true);
    area->cursorBlink().start();
    const QImage shown = render();
    const std::optional<QRectF> mark = area->cursorMarkRect();
    ASSERT_TRUE(mark);
    EXPECT_EQ(mark->size(), QSizeF(3, 36));
    // At every size: 36 high, centred on the row, 1.5 left of the cell.
    settings.setFontStep(0);
    render();
    EXPECT_EQ(area->cursorMarkRect()->size(), QSizeF(3, 36));
    // The mark in hand was measured before the font steps changed, and it is compared with the
    // metrics taken now. Step 3 therefore has to be the size it was measured at, and the second
    // picture needs that size too.
    settings.setFontStep(3);
    render();
    const TypingAreaView::Metrics m = area->metrics();
    // Two characters are typed, so the cursor is at the third cell, two widths in. The 1.5 is half
    // the mark's width, which centres it on the cell's left edge.
    EXPECT_NEAR(mark->left(),
                (kWidth - m.columnWidth) / 2 + 40 + TypingLineView::leadingPadding + 2 * m.charWidth - 1.5, 1e-9);
    EXPECT_NEAR(mark->center().y(), m.top + m.lineHeight / 2.0, 1e-9);

    // Hidden: only the mark's pixels change.
    clock.advance(CursorBlink::blinkGracePeriod);
    // Suppression ends only after the grace period has passed, so the cursor is in its hidden
    // phase at once.
    area->setBlinkSuppressed(false);
    ASSERT_FALSE(area->cursorVisible());
    const QImage hidden = render();
    // toAlignedRect rounds outwards to whole pixels; the extra pixel leaves room for soft edges.
    const QRect allowed = mark->toAlignedRect().adjusted(-1, -1, 1, 1);
    int changed = 0;
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            if (shown.pixel(x, y) != hidden.pixel(x, y)) {
                ++changed;
                EXPECT_TRUE(allowed.contains(x, y)) << x << "," << y;
            }
        }
    }
    // Without this check two identical pictures would pass, although the mark had never been
    // drawn.
    EXPECT_GT(changed, 0);

    // Past the last character no cell holds the cursor.
    type(QStringLiteral(" cd"));
    ASSERT_EQ(session.currentIndex(), 5);
    render();
    EXPECT_FALSE(area->cursorMarkRect().has_value());
}

TEST_F(CharacterCellArea, ThemeChangeRepaintsInTheNewColours)
{
    load(QStringLiteral("abc"));
    area->show();
    // Lets the first paints of the shown widget happen before the filter is installed, so only
    // later ones are counted.
    QCoreApplication::processEvents();
    int paints = 0;
    struct Counter : QObject {
        int* n;
        explicit Counter(int* count) : n(count) {}
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Paint)
                ++*n;
            // The event is only counted, not consumed, and the area still paints itself.
            return false;
        }
    } counter(&paints);
    area->installEventFilter(&counter);
    themes.setPreviewThemeId(ThemeId(ThemeId::latte));
    QCoreApplication::processEvents();
    EXPECT_GE(paints, 1);
    const QImage image = render();
    const QColor untyped = ThemeId(ThemeId::latte).colors().textUntyped;
    EXPECT_FALSE(columnsOf(image, untyped).isEmpty());
    EXPECT_TRUE(columnsOf(image, ThemeId(ThemeId::dracula).colors().textUntyped).isEmpty());
}
