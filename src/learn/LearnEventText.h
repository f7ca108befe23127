#pragma once

#include <QString>

// The text forms of the learn engine's diagnostics fields and log lines.
namespace tavlo::learn_text {

// "1" or "0".
inline QString flag(bool value)
{
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

// Percentages and stars: one decimal, a dot, no grouping.
inline QString oneDecimal(double value)
{
    return QString::number(value, 'f', 1);
}

// "old→new".
inline QString change(const QString& before, const QString& after)
{
    return before + QChar(0x2192) + after;
}

// A log line's truth value.
inline const char* truth(bool value)
{
    return value ? "true" : "false";
}

}  // namespace tavlo::learn_text
