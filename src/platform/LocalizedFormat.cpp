/*
 * Expands a printf-like format in one pass from left to right, copying plain characters and
 * replacing each recognised specifier with its argument's text. The specifier picks a helper, and
 * the helper looks at the type the argument really holds, so a mismatch still yields text.
 * Inserted text is not scanned again: a percent sign inside an argument stays as it is.
 */
#include "platform/LocalizedFormat.h"

#include <cmath>
#include <vector>

namespace tavlo {
namespace {

QString asText(const FormatArgument& argument)
{
    const auto& v = argument.value();
    if (const auto* s = std::get_if<QString>(&v))
        return *s;
    if (const auto* i = std::get_if<qint64>(&v))
        return QString::number(*i);
    // Fifteen significant digits hide binary rounding: 0.1 + 0.2 reads "0.3" and 2.0 reads "2".
    return QString::number(std::get<double>(v), 'g', 15);
}

QString asInteger(const FormatArgument& argument)
{
    const auto& v = argument.value();
    if (const auto* d = std::get_if<double>(&v)) {
        // Truncates like a C cast would, without its undefined behaviour.
        if (std::isfinite(*d) && std::fabs(*d) < 9.2e18)
            return QString::number(static_cast<qint64>(*d));
        return QString::number(*d, 'g', 15);
    }
    return asText(argument);
}

QString asFixed(const FormatArgument& argument, int precision)
{
    const auto& v = argument.value();
    if (const auto* d = std::get_if<double>(&v))
        return QString::number(*d, 'f', precision);
    // An integer given to a fixed-point specifier gains decimals: 5 under "%.1f" reads "5.0".
    if (const auto* i = std::get_if<qint64>(&v))
        return QString::number(static_cast<double>(*i), 'f', precision);
    return asText(argument);
}

bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

}  // namespace

QString formatLocalizedText(const QString& format, std::initializer_list<FormatArgument> arguments)
{
    const std::vector<FormatArgument> args(arguments);
    QString out;
    out.reserve(format.size() + 16);
    // Only specifiers without a position advance this, so in "%2$@ %@" the second one takes
    // argument 0.
    qsizetype nextSequential = 0;
    const qsizetype n = format.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = format.at(i);
        if (c != QLatin1Char('%')) {
            out.append(c);
            ++i;
            continue;
        }
        if (i + 1 < n && format.at(i + 1) == QLatin1Char('%')) {
            out.append(QLatin1Char('%'));
            i += 2;
            continue;
        }
        // %[N$][.P][l|ll](@|d|i|f)
        qsizetype j = i + 1;
        qsizetype position = -1;
        {
            qsizetype k = j;
            qint64 number = 0;
            // The bound keeps the number small: "%12345$@" stops after 1234, finds no dollar sign
            // and is copied as written.
            while (k < n && isDigit(format.at(k)) && number < 1000)
                number = number * 10 + format.at(k++).digitValue();
            // Positions count from 1. Digits not followed by a dollar sign leave j in place, so a
            // width such as "%5d" is not recognised.
            if (k > j && k < n && format.at(k) == QLatin1Char('$') && number > 0) {
                position = number - 1;
                j = k + 1;
            }
        }
        int precision = -1;
        if (j < n && format.at(j) == QLatin1Char('.')) {
            qsizetype k = j + 1;
            int p = 0;
            while (k < n && isDigit(format.at(k)) && p < 100)
                p = p * 10 + format.at(k++).digitValue();
            // A dot without digits means precision 0, as in "%.f".
            precision = p;
            j = k;
        }
        int longs = 0;
        while (j < n && format.at(j) == QLatin1Char('l') && longs < 2) {
            ++longs;
            ++j;
        }
        const QChar conversion = j < n ? format.at(j) : QChar();
        const bool known = (conversion == QLatin1Char('@') && longs == 0 && precision < 0)
                           || ((conversion == QLatin1Char('d') || conversion == QLatin1Char('i')) && precision < 0)
                           || (conversion == QLatin1Char('f') && longs == 0);
        // Only the percent sign is copied and the scan resumes right after it, so in "100% of %@"
        // the later specifier still gets argument 0.
        if (!known) {
            out.append(c);
            ++i;
            continue;
        }
        const qsizetype end = j + 1;
        const qsizetype index = position >= 0 ? position : nextSequential++;
        // With too few arguments the whole specifier is copied, position and precision included.
        if (index >= static_cast<qsizetype>(args.size())) {
            out.append(QStringView(format).mid(i, end - i));
        } else if (conversion == QLatin1Char('@')) {
            out.append(asText(args[index]));
        } else if (conversion == QLatin1Char('f')) {
            out.append(asFixed(args[index], precision < 0 ? 6 : precision));
        } else {
            out.append(asInteger(args[index]));
        }
        i = end;
    }
    return out;
}

}  // namespace tavlo
