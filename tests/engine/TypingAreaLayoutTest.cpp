#include "engine/views/TypingAreaLayout.h"
#include "TypingAreaFixture.h"

#include <QSignalSpy>
#include <cmath>
#include <limits>

using namespace tavlo;

namespace {

QList<TypingCharacter> characters(const QString& text)
{
    QList<TypingCharacter> out;
    for (const QString& c : text::graphemes(text))
        out.append({out.size(), c});
    return out;
}

}  // namespace

TEST(WrapLines, BreaksAfterSpacesAndCutsLongWords)
{
    // 10 columns: (180 − 80) ÷ 10.
    struct Case {
        const char* text;
        QList<qint64> lengths;
    };
    const Case cases[] = {
        {"", {}},
        {"abcdefghij", {10}},
        // A word longer than a line is cut after exactly ten.
        {"abcdefghijklmnop", {10, 6}},
        // After the second space: ten characters ending in it.
        {"abcd efgh ijkl", {10, 4}},
        // The space just past a full line joins it: eleven.
        {"abcdefghij kl", {11, 2}},
        {"abcd  efghijkl", {6, 8}},
        // Every space after the break stays on the line above.
        {"abcdefghij   xy", {13, 2}},
        // Only " " breaks.
        {"abcd\u00a0efghijkl", {10, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(wrapLines(characters(QString::fromUtf8(c.text)), 180, 10), c.lengths);
    }
}

TEST(WrapLines, ColumnCountIsAtLeastOne)
{
    const QList<TypingCharacter> text = characters(QStringLiteral("ab c"));
    const QList<qint64> oneColumn{1, 2, 1};
    // A narrow column, a wide character, and widths that are no number.
    for (double charWidth :
         {10.0, 500.0, 0.0, -3.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        SCOPED_TRACE(charWidth);
        EXPECT_EQ(wrapLines(text, charWidth == 10.0 ? 85 : 1020, charWidth), oneColumn);
    }
    EXPECT_EQ(typingarea::columnCount(1020, 0), 1);
}

TEST(VisibleLineWindow, StartsOneLineAboveTheCursorsLine)
{
    // Eight lines of ten.
    QList<qint64> starts;
    for (qint64 i = 0; i < 8; ++i)
        starts << i * 10;
    const auto firstStarts = [&](qint64 cursor) {
        QList<qint64> out;
        for (const LineSlice& row : visibleLineWindow(starts, 80, cursor))
            out << (row.length ? row.start : -1);
        return out;
    };
    EXPECT_EQ(firstStarts(0), (QList<qint64>{0, 10, 20, 30, 40, 50}));
    EXPECT_EQ(firstStarts(19), (QList<qint64>{0, 10, 20, 30, 40, 50}));
    EXPECT_EQ(firstStarts(55), (QList<qint64>{40, 50, 60, 70, -1, -1}));
    // At or past the end: the last two lines, then four empty rows.
    EXPECT_EQ(firstStarts(80), (QList<qint64>{60, 70, -1, -1, -1, -1}));
    EXPECT_EQ(firstStarts(500), (QList<qint64>{60, 70, -1, -1, -1, -1}));

    EXPECT_EQ(visibleLineWindow({0}, 7, 7), (QList<LineSlice>{{0, 7}, {}, {}, {}, {}, {}}));
    EXPECT_EQ(visibleLineWindow({}, 0, 0), QList<LineSlice>(6));
}

TEST(TypingAreaLayout, SizesFromTheSettings)
{
    const int sizes[] = {22, 23, 24, 26, 27, 28};
    const int heights[] = {38, 40, 41, 45, 46, 48};
    for (int step = 0; step <= 5; ++step) {
        EXPECT_EQ(typingarea::fontSize(step, 28), sizes[step]) << step;
        EXPECT_EQ(typingarea::lineHeight(sizes[step]), heights[step]) << step;
        // A largest size below 22 draws every step at 22.
        EXPECT_EQ(typingarea::fontSize(step, 20), 22) << step;
    }
    EXPECT_EQ(typingarea::fontSize(-4, 28), 22);
    EXPECT_EQ(typingarea::fontSize(7, 28), 28);
    EXPECT_EQ(typingarea::fontSize(3, 40), 33);  // 22 + 18 × 3 ÷ 5 = 32.8

    struct Column {
        double width, column;
    };
    for (const Column c : {Column{1150, 1020}, Column{1360, 1020}, Column{1361, 1021}, Column{1700, 1275},
                           Column{2000, 1500}, Column{3000, 1500}})
        EXPECT_EQ(typingarea::columnWidth(c.width), c.column) << c.width;

    EXPECT_EQ(typingarea::visibleRowCount(22, false), 6);
    EXPECT_EQ(typingarea::visibleRowCount(22, true), 4);
    EXPECT_EQ(typingarea::visibleRowCount(28, true), 3);
    EXPECT_EQ(typingarea::visibleRowCount(23, false), 5);
    EXPECT_EQ(typingarea::topPadding(392, 3, 45, true), 177);
    EXPECT_EQ(typingarea::topPadding(100, 3, 45, true), 0);
    EXPECT_EQ(typingarea::topPadding(680, 5, 45, false), 178);  // 177.5 rounds up
    EXPECT_EQ(typingarea::topPadding(200, 5, 45, false), 16);
}

using TypingAreaLayoutView = test::TypingAreaTest;

TEST_F(TypingAreaLayoutView, RowsShownFollowSizeAndKeyboard)
{
    settings.setFontStep(0);
    settings.setShowKeyboard(false);
    EXPECT_EQ(area->metrics().rows, 6);
    settings.setFontStep(5);
    settings.setShowKeyboard(true);
    EXPECT_EQ(area->metrics().rows, 3);
    EXPECT_EQ(area->metrics().lineHeight, 48);
}

TEST_F(TypingAreaLayoutView, LineStartsArePublishedOnceAfterEachLayoutChange)
{
    QSignalSpy published(&session, &TypingSessionViewModel::lineStartIndicesChanged);
    // An empty text publishes an empty list.
    render();
    QCoreApplication::processEvents();
    EXPECT_EQ(session.lineStartIndices(), QList<qint64>());

    QString text;
    for (int i = 0; i < 60; ++i)
        text += QStringLiteral("word%1 ").arg(i % 7);
    load(text.trimmed());
    published.clear();
    render();
    // Never from inside the paint: the session is written afterwards.
    EXPECT_EQ(session.lineStartIndices(), QList<qint64>());
    QCoreApplication::processEvents();
    const TypingAreaView::Metrics m = area->metrics();
    const QList<qint64> starts = lineStarts(wrapLines(session.characters(), m.columnWidth, m.charWidth));
    ASSERT_GT(starts.size(), 3);
    EXPECT_EQ(session.lineStartIndices(), starts);
    EXPECT_EQ(published.size(), 1);

    // Typing changes states only: no new layout.
    type(QStringLiteral("word0 wo"));
    render();
    render();
    QCoreApplication::processEvents();
    EXPECT_EQ(published.size(), 1);

    // A wider character wraps anew.
    settings.setFontStep(5);
    render();
    QCoreApplication::processEvents();
    EXPECT_EQ(published.size(), 2);
    EXPECT_NE(session.lineStartIndices(), starts);
}

TEST_F(TypingAreaLayoutView, NewTextOfEqualLengthAndSamplesWrapsAnew)
{
    const TypingAreaView::Metrics m = area->metrics();
    const qint64 columns = typingarea::columnCount(m.columnWidth, m.charWidth);
    // Two texts of the same length whose sampled characters (first, last,
    // quarter, half, three quarters) are all "x", but whose spaces differ.
    const qint64 length = columns * 4;
    QString first(length, u'x');
    QString second(length, u'x');
    for (qint64 i = 5; i < length - 1; i += 7) {
        if (i != length / 4 && i != length / 2 && i != length * 3 / 4)
            first[i] = u' ';
    }
    for (qint64 i = 11; i < length - 1; i += 13) {
        if (i != length / 4 && i != length / 2 && i != length * 3 / 4)
            second[i] = u' ';
    }
    ASSERT_NE(wrapLines(characters(first), m.columnWidth, m.charWidth),
              wrapLines(characters(second), m.columnWidth, m.charWidth));
    load(first);
    render();
    QCoreApplication::processEvents();
    load(second);
    render();
    QCoreApplication::processEvents();
    EXPECT_EQ(session.lineStartIndices(), lineStarts(wrapLines(session.characters(), m.columnWidth, m.charWidth)));
}

TEST_F(TypingAreaLayoutView, PaintingKeepsNoCopyOfTheText)
{
    load(QStringLiteral("the quick brown fox jumps over the lazy dog"));
    render();
    const TypingCharacter* data = session.characters().constData();
    // A copy held by the area would make this keystroke's in-place write
    // copy the whole text.
    type(QStringLiteral("t"));
    EXPECT_EQ(session.characters().constData(), data);
}

TEST_F(TypingAreaLayoutView, CursorGlidesOnlyOnAnimatedMoves)
{
    load(QStringLiteral("the quick brown fox jumps over the lazy dog"));
    render();
    const std::optional<QRectF> before = area->cursorMarkRect();
    ASSERT_TRUE(before);
    // Keystrokes far apart glide from the old cell to the new one.
    type(QStringLiteral("t"), 0.5);
    ASSERT_TRUE(session.lastCursorMoveAnimated());
    EXPECT_TRUE(area->isGliding());
    const std::optional<QRectF> after = area->cursorMarkRect();
    ASSERT_TRUE(after);
    EXPECT_EQ(after->topLeft(), before->topLeft());
    // Fast typing jumps.
    type(QStringLiteral("h"), 0.05);
    ASSERT_FALSE(session.lastCursorMoveAnimated());
    EXPECT_FALSE(area->isGliding());
    EXPECT_NEAR(area->cursorMarkRect()->left() - before->left(), 2 * area->metrics().charWidth, 1e-9);
}

TEST_F(TypingAreaLayoutView, KeyboardToggleMovesTheRowsOnTheSpring)
{
    load(QStringLiteral("the quick brown fox"));
    render();
    EXPECT_FALSE(area->isMovingRows());
    settings.setShowKeyboard(false);
    EXPECT_TRUE(area->isMovingRows());
}
