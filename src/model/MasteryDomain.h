#pragma once

#include <QString>
#include <QStringList>
#include <algorithm>

// The bounds a letter's or a pair's figures share, for their
// keepWithinDomain: each brings a value to its nearest bound and names it.
namespace tavlo::MasteryDomain {

template <typename T>
void within(const char* name, T& value, T lowest, T highest, QStringList& outside)
{
    if (value >= lowest && value <= highest)
        return;
    outside << QStringLiteral("%1 %2").arg(QLatin1String(name)).arg(value);
    value = std::clamp(value, lowest, highest);
}

template <typename T>
void atLeastZero(const char* name, T& value, QStringList& outside)
{
    if (value >= T(0))
        return;
    outside << QStringLiteral("%1 %2").arg(QLatin1String(name)).arg(value);
    value = T(0);
}

// Counts from 0, the correct ones at most the total.
inline void counts(qint64& correct, qint64& total, QStringList& outside)
{
    atLeastZero("total", total, outside);
    atLeastZero("correct", correct, outside);
    if (correct > total) {
        outside << QStringLiteral("correct %1 above total %2").arg(correct).arg(total);
        correct = total;
    }
}

}  // namespace tavlo::MasteryDomain
