#pragma once

#include <QRectF>
#include <QString>
#include <QStringList>
#include <array>

namespace tavlo {

// The columns of the top typo keys, shared by their header and every row so
// that they line up whoever hosts them: KEY 56 px wide at the leading edge,
// then TYPED, ACCURACY and TYPOS in equal shares of the rest, inside 12 px
// at the sides and 3 px above and below. Pure; any thread.
namespace TopTypoColumns {

inline constexpr qreal kKeyWidth = 56;
inline constexpr qreal kSidePadding = 12;
inline constexpr qreal kVerticalPadding = 3;

// KEY, TYPED, ACCURACY, TYPOS in a row `width` wide and `height` high.
std::array<QRectF, 4> cellRects(qreal width, qreal height = 0);

// The chips a key shows: "⇧" and the lower-case letter for an upper-case
// first letter ("A", "É"), else the key unchanged.
QStringList keyChips(const QString& key);

// "100" at 100 or more, else "%.1f"; NaN reads "0.0".
QString accuracyNumber(double accuracy);

// "e: 120 typed, 93.5% accuracy, 8 typos", with the key as given.
QString rowAccessibleLabel(const QString& key, qint64 typed, double accuracy, qint64 typos);

}  // namespace TopTypoColumns

}  // namespace tavlo
