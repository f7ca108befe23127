/*
 * Small helpers for build numbers and for showing paths. The build number is text fixed at compile
 * time and read by the strict integer parser, with 0 standing for unreadable text. Path shortening
 * looks up the home folder and hands it to the overload that does the comparison.
 */
#include "model/SharedValues.h"

#include "BuildInfo.h"

#include <QDir>
#include <limits>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace tavlo {

std::optional<qint64> parseDecimalInteger(QStringView text)
{
    qsizetype i = 0;
    bool negative = false;
    if (!text.isEmpty() && (text.front() == u'+' || text.front() == u'-')) {
        negative = text.front() == u'-';
        i = 1;
    }
    if (i == text.size())
        return std::nullopt;
    // Accumulate negatively so that the most negative value fits too.
    qint64 value = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        const int digit = c - u'0';
        // Checks before multiplying, since signed overflow is undefined. With value at
        // -922337203685477580, a digit 8 passes and lands exactly on the minimum, while 9 is
        // refused.
        if (value < (std::numeric_limits<qint64>::min() + digit) / 10)
            return std::nullopt;
        value = value * 10 - digit;
    }
    if (!negative) {
        // The minimum has no positive counterpart, so negating it would overflow.
        if (value == std::numeric_limits<qint64>::min())
            return std::nullopt;
        value = -value;
    }
    return value;
}

qint64 buildNumberFromText(const QString& text)
{
    return parseDecimalInteger(text).value_or(0);
}

qint64 currentAppBuildNumber()
{
    return buildNumberFromText(QStringLiteral(TAVLO_BUILD_NUMBER_STRING));
}

namespace {

QString userHomeFolder()
{
    // sysconf gives -1 when the system states no size, hence the fallback.
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    if (size <= 0)
        size = 16384;
    std::vector<char> buffer(static_cast<std::size_t>(size));
    struct passwd entry {};
    struct passwd* found = nullptr;
    // A return of 0 with a null `found` means no entry for this user. pw_dir points into `buffer`,
    // so it is copied into a QString before the buffer goes.
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir
        && found->pw_dir[0] != '\0')
        return QString::fromLocal8Bit(found->pw_dir);
    return QDir::homePath();
}

}  // namespace

QString tildeAbbreviatedPath(const QString& path)
{
    return tildeAbbreviatedPath(path, userHomeFolder());
}

QString tildeAbbreviatedPath(const QString& path, const QString& homeFolder)
{
    if (path == homeFolder)
        return QStringLiteral("~");
    // The slash keeps a sibling folder out: with home /home/u, the path /home/u2/x stays whole.
    if (path.startsWith(homeFolder + QLatin1Char('/')))
        return QLatin1Char('~') + path.mid(homeFolder.size());
    return path;
}

}  // namespace tavlo
