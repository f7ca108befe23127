/*
 * Computes the typing area's geometry as pure functions, with no state between calls. The sizes
 * come first: columnCount() turns a column width into cells per line, and wrapLines() uses that to
 * cut the text. lineStarts() turns the lengths into start indices, from which visibleLineWindow()
 * picks the rows around the cursor.
 */
#include "engine/views/TypingAreaLayout.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tavlo {

namespace {
const QString kSpace = QStringLiteral(" ");
}

namespace typingarea {

int lineHeight(int fontSize)
{
    // Whole numbers: 1.7 × 20 in doubles is a hair above 34.
    return (fontSize * 17 + 9) / 10;
}

double columnWidth(double areaWidth)
{
    const double share = 0.75 * areaWidth;
    // The negated test also sends NaN to the minimum. An area of 1600 gives 1200, and one of 2400
    // is capped at 1500.
    if (!(share >= 1020))
        return 1020;
    return std::round(std::min(share, 1500.0));
}

int visibleRowCount(int fontSize, bool keyboardShown)
{
    return 3 + (fontSize <= kSmallestFontSize ? 1 : 0) + (keyboardShown ? 0 : 2);
}

double topPadding(double areaHeight, int rows, int lineHeight, bool keyboardShown)
{
    const double rest = areaHeight - double(rows) * lineHeight;
    if (keyboardShown)
        return std::max(0.0, std::round(rest - 80));
    return std::max(16.0, std::round(rest / 2 - 50));
}

qint64 columnCount(double columnWidth, double charWidth)
{
    if (!(std::isfinite(charWidth) && charWidth > 0))
        return 1;
    const double columns = std::trunc((columnWidth - 2 * kColumnPadding) / charWidth);
    if (!(columns >= 1))
        return 1;
    // Capped before the cast, since converting a double outside the integer's range is undefined.
    // A column of 1020 with cells of 12 gives 940 / 12, so 78.
    return columns >= double(std::numeric_limits<qint32>::max()) ? std::numeric_limits<qint32>::max()
                                                                 : static_cast<qint64>(columns);
}

}  // namespace typingarea

QList<qint64> wrapLines(const QList<TypingCharacter>& characters, double columnWidth, double charWidth)
{
    QList<qint64> lengths;
    const qint64 count = characters.size();
    const qint64 columns = typingarea::columnCount(columnWidth, charWidth);
    qint64 start = 0;
    while (count - start > columns) {
        qint64 cut = columns;
        // k starts at `columns` itself, so a space just past the column ends the line: with 5
        // columns, "hello world" gives 6 and 5. The loop condition keeps that index in range, and
        // cut is at least 1, so the outer loop always advances.
        for (qint64 k = columns; k >= 0; --k) {
            if (characters.at(start + k).character == kSpace) {
                cut = k + 1;
                break;
            }
        }
        while (start + cut < count && characters.at(start + cut).character == kSpace)
            ++cut;
        lengths.append(cut);
        start += cut;
    }
    if (start < count)
        lengths.append(count - start);
    return lengths;
}

QList<qint64> lineStarts(const QList<qint64>& lengths)
{
    QList<qint64> starts;
    starts.reserve(lengths.size());
    qint64 start = 0;
    for (qint64 length : lengths) {
        starts.append(start);
        start += length;
    }
    return starts;
}

QList<LineSlice> visibleLineWindow(const QList<qint64>& starts, qint64 count, qint64 cursorIndex, int rows)
{
    QList<LineSlice> window;
    window.reserve(rows);
    const qsizetype lines = starts.size();
    if (lines > 0) {
        // The line holding the cursor is the last one starting at or before
        // it; a cursor at or past the end stays on the last line.
        const auto after = std::upper_bound(starts.cbegin(), starts.cend(), std::max<qint64>(cursorIndex, 0));
        const qsizetype cursorLine = std::max<qsizetype>(after - starts.cbegin() - 1, 0);
        const qsizetype first = std::max<qsizetype>(cursorLine - 1, 0);
        for (qsizetype line = first; line < lines && window.size() < rows; ++line) {
            const qint64 end = line + 1 < lines ? starts.at(line + 1) : count;
            window.append(LineSlice{starts.at(line), end - starts.at(line)});
        }
    }
    while (window.size() < rows)
        window.append(LineSlice{});
    return window;
}

}  // namespace tavlo
