/*
 * Lays out the top typo table and words its rows. Header and rows line up because both can take
 * their cells from cellRects, which works from the width, the height and the shared constants
 * alone.
 */
#include "stats/TopTypoColumns.h"

#include "model/PercentFormat.h"
#include "model/Unicode.h"
#include "platform/LocalizedFormat.h"

#include <algorithm>
#include <cmath>

namespace tavlo::TopTypoColumns {

std::array<QRectF, 4> cellRects(qreal width, qreal height)
{
    const qreal top = kVerticalPadding;
    const qreal cellHeight = std::max<qreal>(0, height - 2 * kVerticalPadding);
    // At width 260 the rest is 260 - 24 - 56 = 180, so each share is 60 and the cells start at 12,
    // 68, 128 and 188. A narrower row than the fixed parts gives shares of 0, not negative ones.
    const qreal share = std::max<qreal>(0, width - 2 * kSidePadding - kKeyWidth) / 3;
    const qreal keyLeft = kSidePadding;
    const qreal firstShare = keyLeft + kKeyWidth;
    return {QRectF(keyLeft, top, kKeyWidth, cellHeight), QRectF(firstShare, top, share, cellHeight),
            QRectF(firstShare + share, top, share, cellHeight), QRectF(firstShare + 2 * share, top, share, cellHeight)};
}

QStringList keyChips(const QString& key)
{
    const QString first = text::graphemePrefix(key, 1);
    // A letter counts as upper case when lowering it changes it, so digits, signs and letters
    // without case keep a single chip.
    if (!first.isEmpty() && text::isLetter(first) && first.toLower() != first)
        return {QStringLiteral("⇧"), key.toLower()};
    return {key};
}

QString accuracyNumber(double accuracy)
{
    if (accuracy >= 100)
        return QStringLiteral("100");
    // NaN fails the test above and arrives here, where it is replaced before formatting.
    return PercentFormat::digits(std::isnan(accuracy) ? 0.0 : accuracy, 1);
}

QString rowAccessibleLabel(const QString& key, qint64 typed, double accuracy, qint64 typos)
{
    // The accuracy is passed as finished text, and the doubled sign in the pattern stands for one
    // literal percent sign.
    return localizedFormat(QStringLiteral("profile.a11y.topTypoKeys.row"),
                           QStringLiteral("%@: %lld typed, %@%% accuracy, %lld typos"),
                           {key, typed, accuracyNumber(accuracy), typos});
}

}  // namespace tavlo::TopTypoColumns
