#pragma once

#include <QString>
#include <QStringView>
#include <optional>

namespace tavlo {

// 1 when `a` is the higher dotted version, -1 when `b` is, 0 when they count
// as equal. Components are split at "." with empty ones dropped; a component
// counts only when it is an optional sign and ASCII digits within signed 64
// bits (anything else is dropped, never read as 0); missing positions are 0.
int compareVersions(const QString& a, const QString& b);

// An optional "+" or "-" and at least one ASCII digit, nothing else, within
// signed 64 bits; none otherwise (QString::toLongLong also takes blanks).
std::optional<qint64> signedInteger(QStringView text);

}  // namespace tavlo
