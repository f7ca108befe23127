/*
 * Compares dotted version strings number by number. versionComponents() turns each string into a
 * list through signedInteger(), and compareVersions() lets the first differing position decide, so
 * 1.10 is above 1.9.
 */
#include "whatsnew/CompareVersions.h"

#include <QList>
#include <limits>
#include <optional>

namespace tavlo {

// Checked by hand: QString::toLongLong also takes blanks around the digits.
std::optional<qint64> signedInteger(QStringView text)
{
    qsizetype i = 0;
    bool negative = false;
    if (!text.isEmpty() && (text[0] == QLatin1Char('+') || text[0] == QLatin1Char('-'))) {
        negative = text[0] == QLatin1Char('-');
        i = 1;
    }
    if (i == text.size())
        return std::nullopt;
    // Accumulated negatively so that the 64-bit minimum still fits.
    qint64 value = 0;
    constexpr qint64 lowest = std::numeric_limits<qint64>::min();
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        const int digit = c - u'0';
        // Tested before multiplying, as signed overflow is undefined. With value
        // -922337203685477580, digit 8 passes and gives the minimum, while digit 9 moves the bound
        // to -922337203685477579 and is refused.
        if (value < (lowest + digit) / 10)
            return std::nullopt;
        value = value * 10 - digit;
    }
    if (negative)
        return value;
    // The minimum has no positive counterpart, so it is valid only with a minus sign.
    if (value == lowest)
        return std::nullopt;
    return -value;
}

namespace {

QList<qint64> versionComponents(const QString& version)
{
    QList<qint64> components;
    for (const QStringView part : QStringView(version).split(QLatin1Char('.'), Qt::SkipEmptyParts)) {
        // A dropped part leaves no gap: "1.x.2" gives [1, 2].
        if (const auto value = signedInteger(part))
            components.append(*value);
    }
    return components;
}

}  // namespace

int compareVersions(const QString& a, const QString& b)
{
    const QList<qint64> left = versionComponents(a);
    const QList<qint64> right = versionComponents(b);
    const qsizetype length = std::max(left.size(), right.size());
    for (qsizetype i = 0; i < length; ++i) {
        const qint64 l = i < left.size() ? left[i] : 0;
        const qint64 r = i < right.size() ? right[i] : 0;
        if (l != r)
            return l > r ? 1 : -1;
    }
    return 0;
}

}  // namespace tavlo
