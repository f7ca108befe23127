// Which versions of a record a reader is given, from the versions a copy of
// the folder holds: the same set gives the same answer in every order.
#include "platform/cloud/RecordVersions.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace tavlo::cloud {
namespace {

Version saved(qint64 at, const char* device) { return {{at, QString::fromLatin1(device)}, false, {}}; }
Version removed(qint64 at, const char* device) { return {{at, QString::fromLatin1(device)}, true, {}}; }

QString shown(const Version& v)
{
    return QStringLiteral("%1%2@%3").arg(v.deleted ? QStringLiteral("x") : QString()).arg(v.stamp.at).arg(v.stamp.device);
}

QStringList given(const QList<Version>& versions)
{
    QStringList out;
    for (const qsizetype i : RecordVersions::toGive(versions))
        out.append(shown(versions[i]));
    return out;
}

TEST(VersionsPicked, EachDevicesNewestVersionIsGivenWinnerFirstAndADeletionAlone)
{
    struct Case {
        const char* what;
        QList<Version> held;
        QStringList expected;
    };
    const Case cases[] = {
        {"nothing held", {}, {}},
        {"one device's versions: its newest", {saved(5, "A"), saved(9, "A"), saved(7, "A")}, {"9@A"}},
        {"crossing devices: each one's newest, the winner first",
         {saved(5, "A"), saved(8, "B"), saved(9, "A"), saved(6, "C")},
         {"9@A", "8@B", "6@C"}},
        {"equal stamps: the greater device first", {saved(5, "A"), saved(5, "B")}, {"5@B", "5@A"}},
        {"a deletion among later changes is given alone", {saved(50, "A"), removed(10, "B"), saved(90, "C")}, {"x10@B"}},
        {"of two deletions the later, alone", {removed(10, "B"), removed(20, "A"), saved(30, "C")}, {"x20@A"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QList<Version> order = c.held;
        const auto less = [](const Version& x, const Version& y) { return shown(x) < shown(y); };
        std::sort(order.begin(), order.end(), less);
        do {
            EXPECT_EQ(given(order), c.expected);
        } while (std::next_permutation(order.begin(), order.end(), less));
    }
}

}  // namespace
}  // namespace tavlo::cloud
