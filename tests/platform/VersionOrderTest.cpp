// The one order over versions: a table of pairs, every arrival order of a
// set giving one winner, and the stamps of changes made here.
#include "platform/cloud/VersionOrder.h"

#include <QDateTime>
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

namespace tavlo::cloud {
namespace {

// The three makers fill a Version in its field order: the stamp of time and device, whether it is
// deleted, and the content. This one leaves the content empty.
Version live(qint64 at, const char* device)
{
    return {{at, QString::fromLatin1(device)}, false, {}};
}
Version gone(qint64 at, const char* device)
{
    return {{at, QString::fromLatin1(device)}, true, {}};
}
// Used where stamp and device are equal, so that only the content can decide.
Version holding(qint64 at, const char* device, const char* content)
{
    return {{at, QString::fromLatin1(device)}, false, QByteArray(content)};
}

// The two flags are the expected answers of winsOver asked in each direction. Both false means
// that the two are one version; no row expects both true.
struct PairCase {
    const char* what;
    Version a;
    Version b;
    bool aWins;
    bool bWins;
};

// Rows differ in as little as possible, to show the rank of each part: deletion first, then time,
// then device, then content. So a deletion at 100 beats a change at 900'000'000'000, and device
// "Z" at 99 loses to "A" at 100.
TEST(VersionOrder, EachPairHasOneWinnerOrIsOneVersion)
{
    const PairCase cases[] = {
        {"the later stamp wins", live(200, "A"), live(100, "B"), true, false},
        {"equal stamps go to the greater device", live(100, "B"), live(100, "A"), true, false},
        {"the device breaks ties only", live(100, "A"), live(99, "Z"), true, false},
        {"a deletion wins over a later change", gone(100, "A"), live(900'000'000'000, "Z"), true, false},
        {"a deletion wins over a change at its own stamp", gone(100, "A"), live(100, "Z"), true, false},
        {"of two deletions the later", gone(300, "A"), gone(200, "B"), true, false},
        {"one version against itself: neither", live(100, "A"), live(100, "A"), false, false},
        {"a deletion against itself: neither", gone(100, "A"), gone(100, "A"), false, false},
        {"the lowest stamp loses to any change", live(kLowestStamp + 1, ""), live(kLowestStamp, ""), true, false},
        {"one stamp, two contents: the greater content", holding(100, "A", "wh"), holding(100, "A", "wb"), true, false},
        {"content breaks ties of stamp and device only", holding(101, "A", "a"), holding(100, "A", "z"), true, false},
    };
    for (const PairCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(winsOver(c.a, c.b), c.aWins);
        // Asked the other way round as well, since an order that let both sides win would leave
        // two machines with different results.
        EXPECT_EQ(winsOver(c.b, c.a), c.bWins);
    }
}

// Machines may receive the same versions in different orders, so the winner must not depend on
// position. The sets of four are tried in 24 orders and the set of three in 6.
TEST(VersionOrder, EveryArrivalOrderGivesTheSameWinner)
{
    struct SetCase {
        const char* what;
        QList<Version> versions;
        Version expected;
    };
    const SetCase cases[] = {
        {"live versions: the greatest stamp", {live(5, "A"), live(9, "B"), live(9, "A"), live(7, "C")}, live(9, "B")},
        {"one deletion among later changes",
         {live(50, "A"), gone(10, "B"), live(90, "C"), live(70, "A")},
         gone(10, "B")},
        {"two deletions and a change", {gone(10, "B"), live(90, "C"), gone(20, "A")}, gone(20, "A")},
    };
    for (const SetCase& c : cases) {
        SCOPED_TRACE(c.what);
        QList<Version> order = c.versions;
        // std::next_permutation reaches every order only when it starts from the sorted one under
        // the same comparison, so this one and the one in the loop must stay alike. It leaves out
        // content, which is empty in all these sets, and no two versions of a set compare equal.
        std::sort(order.begin(), order.end(), [](const Version& x, const Version& y) {
            return std::tie(x.deleted, x.stamp) < std::tie(y.deleted, y.stamp);
        });
        do {
            // The winner comes back as an index into this arrangement, so it must be looked up in
            // order and not in c.versions.
            const std::optional<qsizetype> index = winner(order);
            ASSERT_TRUE(index.has_value());
            EXPECT_EQ(order[*index], c.expected);
        } while (std::next_permutation(order.begin(), order.end(), [](const Version& x, const Version& y) {
            return std::tie(x.deleted, x.stamp) < std::tie(y.deleted, y.stamp);
        }));
    }
    EXPECT_EQ(winner({}), std::nullopt);
}

// The expected stamp is the greater of the clock and one past the greatest seen, held to
// kLatestClockStamp. With the clock at 1'000 and 1'000 already seen, it is 1'001. At the limit the
// result may equal the greatest stamp seen or even lie below it.
TEST(VersionOrder, AChangeIsStampedAfterEveryStampSeen)
{
    struct StampCase {
        const char* what;
        qint64 now;
        qint64 greatestSeen;
        qint64 expected;
    };
    // The last row passes the greatest qint64 as seen, where adding one first and limiting
    // afterwards would overflow.
    const StampCase cases[] = {
        {"the clock is ahead of what was seen", 5'000, 1'000, 5'000},
        {"a version from a clock a day ahead was seen", 1'000, 1'000 + 86'400'000, 1'000 + 86'400'001},
        {"the clock stands on the greatest stamp", 1'000, 1'000, 1'001},
        {"nothing seen yet", 1'000, kLowestStamp, 1'000},
        {"a clock past the year 9999 counts as the start of it", kLatestStamp + 5, 1'000, kLatestClockStamp},
        {"a version just before the latest a clock gives leaves room", 1'000, kLatestClockStamp - 1, kLatestClockStamp},
        {"no change is stamped past the latest a clock gives", 1'000, kLatestClockStamp, kLatestClockStamp},
        {"a stamp past it seen elsewhere does not carry a change past it", 1'000, kLatestStamp, kLatestClockStamp},
        {"a greater one never passes through", 1'000, std::numeric_limits<qint64>::max(), kLatestClockStamp},
    };
    for (const StampCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(nextStamp(c.now, c.greatestSeen), c.expected);
        EXPECT_TRUE(isStampTime(nextStamp(c.now, c.greatestSeen)));
    }
    // Ties the constant to the calendar: the latest stamp still falls in a year of four digits.
    EXPECT_TRUE(QDateTime::fromMSecsSinceEpoch(kLatestStamp, Qt::UTC).toString(Qt::ISODateWithMs).startsWith(u"9999-"));
}

// The text is the milliseconds, an "@" and the device. Reading is strict, and a refused text is
// further told apart as malformed or as well formed but beyond the limits.
TEST(VersionOrder, AStampReadsBackAsWrittenAndNothingElseReads)
{
    const VersionStamp stamp{1'700'000'000'123, QStringLiteral("1A1A1A1A-0000-4000-8000-0000000000D1")};
    EXPECT_EQ(VersionStamp::fromString(stamp.toString()), stamp);
    // An empty device is allowed, while an empty time, as in "@A" below, is not.
    EXPECT_EQ(VersionStamp::fromString(u"0@"), (VersionStamp{0, {}}));
    // The limit itself is included: this stamp reads back, and the one a millisecond later is
    // refused below.
    const VersionStamp last{kLatestStamp, QStringLiteral("device-B")};
    EXPECT_EQ(VersionStamp::fromString(last.toString()), last);
    // Not of the form: read as no stamp. Of the form, past the stamps the
    // app writes: refused as such, so a door sets its version aside.
    const struct {
        QString text;
        // fromString answers nullopt for every row, so this flag is what separates the two kinds.
        // The number of twenty digits does not fit a qint64 and must still count as out of range,
        // not as malformed. For the device, the 36 characters used above are accepted and 37 are
        // not, and a space, a second "@" or a letter outside ASCII is refused.
        bool outOfRange;
    } cases[] = {
        {QString(), false},
        {QStringLiteral("@A"), false},
        {QStringLiteral("-1@A"), false},
        {QStringLiteral("12"), false},
        {QStringLiteral("x@A"), false},
        {QStringLiteral("1.5@A"), false},
        {QStringLiteral("+5@A"), false},
        {QString::number(kLatestStamp + 1) + QStringLiteral("@A"), true},
        {QString::number(std::numeric_limits<qint64>::max()) + QStringLiteral("@A"), true},
        {QStringLiteral("99999999999999999999@A"), true},
        {QStringLiteral("5@") + QString(37, u'a'), true},
        {QStringLiteral("5@") + QString(1'500'000, u'a'), true},
        {QStringLiteral("5@a b"), true},
        {QStringLiteral("5@a@b"), true},
        {QStringLiteral("5@\u00e9"), true},
    };
    for (const auto& c : cases) {
        // Cut short because one of the texts has 1'500'000 characters, which would flood a failure
        // message.
        SCOPED_TRACE(c.text.left(40).toStdString());
        EXPECT_EQ(VersionStamp::fromString(c.text), std::nullopt);
        EXPECT_EQ(VersionStamp::isOutOfRange(c.text), c.outOfRange);
    }
}

}  // namespace
}  // namespace tavlo::cloud
