/*
 * Builds the letter mastery table in two independent parts: cell geometry that follows from a size
 * alone, and rows that follow from the inputs. letterMasteryRows takes its characters from
 * stageLetters, joins each with its stored typing figures and drill count, and formats the texts
 * while it goes. Sorting comes last and works on the raw accuracy, not on the formatted text. A
 * character with no stored figures still gets a row, filled with the missing-figure text.
 */
#include "stats/LetterMasteryRows.h"

#include "model/Curriculum.h"
#include "model/Unicode.h"
#include "platform/LocalizedFormat.h"
#include "stats/StatsValueTexts.h"
#include "stats/TopTypoColumns.h"

#include <algorithm>
#include <cmath>

namespace tavlo {

namespace LetterMasteryColumns {

std::array<QRectF, 5> cellRects(qreal width, qreal height)
{
    const qreal top = kVerticalPadding;
    // The default height of 0 would give -6 here; the clamp makes it 0, so a caller that needs
    // only the horizontal positions can leave the height out.
    const qreal cellHeight = std::max<qreal>(0, height - 2 * kVerticalPadding);
    // At width 296 the rest is 296 - 24 - 56 = 216, so the four columns are 54 wide and start at
    // 68, 122, 176 and 230. Below 80 the shares are 0 while the key cell keeps its 56.
    const qreal share = std::max<qreal>(0, width - 2 * kSidePadding - kKeyWidth) / 4;
    std::array<QRectF, 5> cells;
    cells[key] = QRectF(kSidePadding, top, kKeyWidth, cellHeight);
    for (int i = 1; i < 5; ++i)
        cells[size_t(i)] = QRectF(kSidePadding + kKeyWidth + (i - 1) * share, top, share, cellHeight);
    return cells;
}

}  // namespace LetterMasteryColumns

namespace {

// The upper bound stays below the largest 64-bit integer, about 9.22e18, so llround's result fits.
// Halves round away from zero: 182.5 shows as 183.
QString masterySpeedText(double avgTimeMs)
{
    // A stored NaN or an absurd average reads as missing rather than as
    // whatever llround makes of it.
    if (!(avgTimeMs > 0) || !std::isfinite(avgTimeMs) || avgTimeMs >= 9.0e18)
        return missingFigureText();
    return localizedFormat(QStringLiteral("profile.letterMastery.value.speedMs"), QStringLiteral("%lld ms"),
                           {qint64(std::llround(avgTimeMs))});
}

QString masteryCountText(qint64 count)
{
    return count < 1 ? missingFigureText() : QString::number(count);
}

// Holds the sort key beside its row so that normalising happens once per character and not in each
// comparison.
struct SortableMasteryRow {
    LetterMasteryRow row;
    QList<uint> scalars;  // of the NFC form
};

bool masterySortsBefore(const SortableMasteryRow& a, const SortableMasteryRow& b)
{
    const std::optional<double>& x = a.row.accuracy;
    const std::optional<double>& y = b.row.accuracy;
    if (x && y && *x != *y)
        return *x < *y;
    if (x.has_value() != y.has_value())
        return x.has_value();
    // Code points, unlike UTF-16 units, keep characters above U+FFFF after all others.
    return a.scalars < b.scalars;
}

}  // namespace

QStringList stageLetters(const LetterMasteryInputs& inputs)
{
    if (inputs.overrideLetters)
        return *inputs.overrideLetters;
    const QList<QStringList> groups = Curriculum::letterGroups(inputs.language);
    // Indexing a QList does not check its range in release builds, so a stage without a letter
    // group has to leave here.
    if (inputs.stageIndex < 0 || inputs.stageIndex >= groups.size())
        return {};
    return groups[inputs.stageIndex];
}

QList<LetterMasteryRow> letterMasteryRows(const LetterMasteryInputs& inputs)
{
    QMap<QString, LetterMastery> stats;
    if (inputs.learnProgress) {
        const QString layout =
            inputs.layoutId.isEmpty() ? Curriculum::defaultLayoutId(inputs.language) : inputs.layoutId;
        stats = inputs.learnProgress->trackProgress(inputs.language, layout).letterStats;
    }

    QList<SortableMasteryRow> sortable;
    for (const QString& character : stageLetters(inputs)) {
        LetterMasteryRow row;
        row.character = character;
        row.keyChips = TopTypoColumns::keyChips(character);
        const auto entry = stats.constFind(character);
        if (entry != stats.cend()) {
            row.typed = entry->total;
            row.avgTimeMs = entry->avgTimeMs;
            // Without a keystroke the division would be by zero; 45 correct of 50 gives 90.
            if (entry->total >= 1)
                row.accuracy = double(entry->correct) / double(entry->total) * 100;
        }
        row.drills = inputs.drillCountsByLetter.value(character, 0);
        row.accuracyText = row.accuracy ? accuracyNumberText(*row.accuracy) + QLatin1Char('%') : missingFigureText();
        row.speedText = masterySpeedText(row.avgTimeMs);
        row.typedText = masteryCountText(row.typed);
        row.drillsText = masteryCountText(row.drills);
        row.accessibleLabel =
            localizedFormat(QStringLiteral("profile.a11y.letterMastery.row"),
                            QStringLiteral("%1$@: accuracy %2$@, speed %3$@, %4$@ typed, %5$@ drills"),
                            {row.character, row.accuracyText, row.speedText, row.typedText, row.drillsText});
        // The key comes from the listed character because the row has already been moved from at
        // this point.
        sortable.append({std::move(row), text::nfc(character).toUcs4()});
    }
    std::stable_sort(sortable.begin(), sortable.end(), masterySortsBefore);

    QList<LetterMasteryRow> rows;
    rows.reserve(sortable.size());
    for (SortableMasteryRow& s : sortable)
        rows.append(std::move(s.row));
    return rows;
}

}  // namespace tavlo
