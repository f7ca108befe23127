#include "platform/cloud/VersionOrder.h"

#include <algorithm>
#include <limits>

namespace tavlo::cloud {

QString VersionStamp::toString() const
{
    return QString::number(at) + u'@' + device;
}

std::optional<VersionStamp> VersionStamp::fromString(QStringView text)
{
    const qsizetype at = text.indexOf(u'@');
    if (at <= 0)
        return std::nullopt;
    bool ok = false;
    const qint64 ms = text.left(at).toLongLong(&ok);
    if (!ok || ms < 0)
        return std::nullopt;
    return VersionStamp{ms, text.mid(at + 1).toString()};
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

bool madeBeside(const VersionStamp& loser, const QList<VersionStamp>& basis, qsizetype kept)
{
    if (loser.at <= kLowestStamp || basis.isEmpty() || basis.contains(loser))
        return false;
    // A full basis no longer lists all it was made on.
    return !(basis.size() >= kept && loser < basis.last());
}

qint64 nextStamp(qint64 nowMs, qint64 greatestSeen)
{
    const qint64 after = greatestSeen < std::numeric_limits<qint64>::max() ? greatestSeen + 1 : greatestSeen;
    return std::max(nowMs, after);
}

}  // namespace tavlo::cloud
