/*
 * Checks and parses stamps, orders versions and issues new stamps. Parsing accepts a text only if
 * its number and device pass the two range checks, and isOutOfRange reuses that parser to tell a
 * bad stamp from a text of another form. The winner is found in one pass of pairwise comparisons.
 */
#include "platform/cloud/VersionOrder.h"

#include <algorithm>
#include <limits>

namespace tavlo::cloud {

namespace {

bool allAsciiDigits(QStringView text)
{
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

}  // namespace

bool isStampTime(qint64 ms)
{
    return ms >= kLowestStamp && ms <= kLatestStamp;
}

bool isStampDevice(QStringView device)
{
    return device.size() <= kMaxStampDeviceLength && std::all_of(device.begin(), device.end(), [](QChar c) {
               const char16_t u = c.unicode();
               return (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || u == u'-';
           });
}

QString VersionStamp::toString() const
{
    return QString::number(at) + u'@' + device;
}

std::optional<VersionStamp> VersionStamp::fromString(QStringView text)
{
    const qsizetype at = text.indexOf(u'@');
    // Refuses a missing "@" or an empty number, and signs such as "-5@a" that toLongLong would
    // take.
    if (at <= 0 || !allAsciiDigits(text.left(at)))
        return std::nullopt;
    bool ok = false;
    const qint64 ms = text.left(at).toLongLong(&ok);
    VersionStamp stamp{ms, text.mid(at + 1).toString()};
    if (!ok || !stamp.isValid())
        return std::nullopt;
    return stamp;
}

bool VersionStamp::isOutOfRange(QStringView text)
{
    const qsizetype at = text.indexOf(u'@');
    // "253402300800000@a" has the form but lies one millisecond past kLatestStamp, so this is
    // true.
    return at > 0 && allAsciiDigits(text.left(at)) && !fromString(text);
}

bool winsOver(const Version& a, const Version& b)
{
    if (a.deleted != b.deleted)
        return a.deleted;
    if (a.stamp != b.stamp)
        return a.stamp > b.stamp;
    return a.content > b.content;
}

std::optional<qsizetype> winner(const QList<Version>& versions)
{
    if (versions.isEmpty())
        return std::nullopt;
    qsizetype best = 0;
    for (qsizetype i = 1; i < versions.size(); ++i) {
        if (winsOver(versions[i], versions[best]))
            best = i;
    }
    return best;
}

// A full basis is cut off at its last entry, taken as its oldest. With `kept` 2 and basis 9@a,
// 7@a, a loser 5@b may have been dropped from the list and gives false, while 8@b gives true.
bool madeBeside(const VersionStamp& loser, const QList<VersionStamp>& basis, qsizetype kept)
{
    if (loser.at <= kLowestStamp || basis.isEmpty() || basis.contains(loser))
        return false;
    // A full basis no longer lists all it was made on.
    return !(basis.size() >= kept && loser < basis.last());
}

qint64 nextStamp(qint64 nowMs, qint64 greatestSeen)
{
    // Capping before adding one avoids overflow and stops at kLatestClockStamp. With the clock at
    // 1000 and 5000 seen, the result is 5001.
    const qint64 after = std::min(greatestSeen, kLatestClockStamp - 1) + 1;
    return std::max(std::min(nowMs, kLatestClockStamp), after);
}

}  // namespace tavlo::cloud
