// What the world does to the platform stand-ins: values the next start
// could not read, an old file with one bad entry, a scheduler destroyed
// while its timers wait, delays no timer can hold.
#include "platform/Scheduler.h"
#include "platform/UserDefaults.h"
#include "support/LogCapture.h"
#include "support/TempHome.h"

#include <QDateTime>
#include <QEventLoop>
#include <QFile>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <memory>

using namespace tavlo;

namespace {

QVariant nestedList(int depth)
{
    QVariant value = QStringLiteral("leaf");
    for (int i = 0; i < depth; ++i)
        value = QVariantList{value};
    return value;
}

// Runs the GUI thread's loop until everything scheduled at 0 s on any
// QtScheduler so far has had its turn.
void runZeroDelayTimers()
{
    QtScheduler marker;
    QEventLoop loop;
    marker.scheduleAfter(0, [&loop] { loop.quit(); });
    loop.exec();
}

}  // namespace

TEST(PlatformFaults, UserDefaultsRefusesWhatTheNextStartCouldNotRead)
{
    const QDateTime year10000(QDate(10000, 1, 1), QTime(0, 0), Qt::UTC);
    const QDateTime year9999(QDate(9999, 12, 31), QTime(23, 59, 59, 999), Qt::UTC);
    struct Case {
        const char* name;
        QVariant value;
        bool stored;
    };
    const Case cases[] = {
        {"year 10000", year10000, false},
        {"year 9999", year9999, true},
        {"before year 1", QDateTime(QDate(-5, 1, 1), QTime(0, 0), Qt::UTC), false},
        {"a bad date inside a dictionary", QVariantMap{{QStringLiteral("d"), year10000}}, false},
        {"257 levels", nestedList(257), false},
        {"256 levels", nestedList(256), true},
    };
    test::TempHome home;
    const QString path = home.file(QStringLiteral("defaults.json"));
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        QFile::remove(path);
        {
            UserDefaults store(path);
            store.setString(QStringLiteral("k"), QStringLiteral("old"));
            EXPECT_EQ(store.set(QStringLiteral("k"), k.value), k.stored);
            EXPECT_EQ(store.object(QStringLiteral("k"))->typeId() == QMetaType::QString, !k.stored);
        }
        // Whatever was kept reads back, and nothing was set aside.
        UserDefaults reloaded(path);
        EXPECT_TRUE(reloaded.setAsidePath().isEmpty());
        EXPECT_EQ(reloaded.object(QStringLiteral("k")), k.stored ? k.value : QVariant(QStringLiteral("old")));
    }
}

TEST(PlatformFaults, UserDefaultsRefusesAValueThatWouldPassTheFileReadCap)
{
    test::TempHome home;
    const QString path = home.file(QStringLiteral("defaults.json"));
    // The refusal scaled down from the shipped 64 MiB and 25 MiB: stored as
    // base64, 25 KiB make a third more in the file, so two do not fit 64 KiB.
    constexpr qint64 cap = 64 * 1024;
    const QByteArray big(25 * 1024, 'x');
    {
        UserDefaults store(path, cap);
        EXPECT_TRUE(store.set(QStringLiteral("a"), big));
        EXPECT_FALSE(store.set(QStringLiteral("b"), big));
        EXPECT_FALSE(store.contains(QStringLiteral("b")));
        // Replacing a value counts only the new one.
        EXPECT_TRUE(store.set(QStringLiteral("a"), big + 'y'));
        store.remove(QStringLiteral("a"));
        EXPECT_TRUE(store.set(QStringLiteral("b"), big));
    }
    UserDefaults reloaded(path, cap);
    EXPECT_TRUE(reloaded.setAsidePath().isEmpty());
    EXPECT_EQ(reloaded.data(QStringLiteral("b")), big);

    // The shipped store reads with the shipped cap: a file one byte past it
    // (sparse, nothing written) is set aside.
    static_assert(UserDefaults::kMaxFileBytes == 64 * 1024 * 1024);
    {
        QFile file(path);
        ASSERT_TRUE(file.resize(UserDefaults::kMaxFileBytes + 1));
    }
    UserDefaults tooLarge(path);
    EXPECT_FALSE(tooLarge.setAsidePath().isEmpty());
    EXPECT_FALSE(QFile::exists(path));
}

TEST(PlatformFaults, AnOldFileWithOneBadEntryKeepsEveryOtherKey)
{
    test::TempHome home;
    const QString path = home.file(QStringLiteral("defaults.json"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(R"({"format":"tavlo.defaults","version":1,"values":{
            "name":{"string":"Ada"},
            "when":{"date":""},
            "count":{"int":"12"},
            "future":{"url":"https://x"},
            "list":{"array":[{"int":"1"},{"int":"1x"}]},
            "last":{"date":"2024-05-01T10:00:00.000Z"}}})");
    }
    test::LogCapture log;
    UserDefaults store(path);
    EXPECT_TRUE(store.setAsidePath().isEmpty());
    EXPECT_EQ(store.keys(), (QStringList{QStringLiteral("count"), QStringLiteral("last"), QStringLiteral("name")}));
    EXPECT_EQ(store.integer(QStringLiteral("count")), 12);
    EXPECT_EQ(store.date(QStringLiteral("last")), QDateTime(QDate(2024, 5, 1), QTime(10, 0), Qt::UTC));
    for (const char* key : {"when", "future", "list"})
        EXPECT_TRUE(log.contains(QStringLiteral("com.tavlo.UserDefaults"),
                                 QStringLiteral("dropped the unreadable setting ") + QLatin1String(key)))
            << key;
}

TEST(PlatformFaults, ADestroyedQtSchedulersPendingTimersNeverFire)
{
    int runs = 0;
    auto scheduler = std::make_unique<QtScheduler>();
    scheduler->scheduleAfter(0, [&runs] { ++runs; });
    scheduler->cancel(scheduler->scheduleAfter(0, [&runs] { ++runs; }));
    scheduler.reset();
    runZeroDelayTimers();
    EXPECT_EQ(runs, 0);
}

TEST(PlatformFaults, QtSchedulerDelaysNoTimerCanHold)
{
    QtScheduler scheduler;
    QStringList ran;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    const auto late = scheduler.scheduleAfter(3e6, [&ran] { ran.append(QStringLiteral("35 days")); });
    scheduler.scheduleAfter(infinity, [&ran] { ran.append(QStringLiteral("never")); });
    scheduler.scheduleAfter(nan, [&ran] { ran.append(QStringLiteral("nan")); });
    scheduler.scheduleAfter(-5, [&ran] { ran.append(QStringLiteral("negative")); });
    runZeroDelayTimers();
    EXPECT_EQ(ran, (QStringList{QStringLiteral("nan"), QStringLiteral("negative")}));
    scheduler.cancel(late);
}
