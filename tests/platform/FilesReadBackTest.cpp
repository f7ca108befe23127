// The settings file and the sync engines' state are measured against their
// readers' limits before they are written: the longest value a writer takes
// is read back, and one past it is refused, the value before kept.
#include "platform/SerialQueue.h"
#include "platform/UserDefaults.h"
#include "platform/cloud/EngineStateStore.h"
#include "support/LogCapture.h"
#include "support/TempHome.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

using namespace tavlo;

namespace {

// A value of the shape, its one string `length` characters long.
using ValueOfLength = std::function<QVariant(qsizetype length)>;

// Each level wraps the value in a map and a list, so 8 levels put the string 16 containers deep,
// and the number and the bool add to the size at every level.
QVariant nestedIn(const QVariant& inner, int levels)
{
    QVariant value = inner;
    for (int i = 0; i < levels; ++i)
        value = QVariantMap{{QStringLiteral("level"), QVariantList{value, 1.5, true}}};
    return value;
}

}  // namespace

// Scaled down from the shipped 64 MiB, which the reader and the measure share.
TEST(FilesReadBack, UserDefaultsUpToTheReadCap)
{
    constexpr qint64 cap = 16 * 1024;
    struct Case {
        const char* name;
        ValueOfLength value;
    };
    const Case cases[] = {
        {"a string", [](qsizetype n) { return QVariant(QString(n, QLatin1Char('s'))); }},
        {"bytes", [](qsizetype n) { return QVariant(QByteArray(n, 'b')); }},
        {"a string escaped in the file", [](qsizetype n) { return QVariant(QString(n, QChar(0x01))); }},
        {"nested deep", [](qsizetype n) { return nestedIn(QString(n, QLatin1Char('n')), 8); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempHome home;
        const QString path = home.file(QStringLiteral("defaults.json"));
        qsizetype longest = 0;
        {
            UserDefaults store(path, cap);
            // A second key takes its own share of the cap and shows later that a refused value
            // does not cost the others.
            store.setString(QStringLiteral("other"), QStringLiteral("kept"));
            // The longest the store takes, found by halving.
            qsizetype low = 0;
            qsizetype high = cap;
            while (low < high) {
                // Rounding up keeps the search moving: with low 4 and high 5 it tries 5, where
                // rounding down would try 4 again and never end.
                const qsizetype mid = (low + high + 1) / 2;
                if (store.set(QStringLiteral("v"), c.value(mid)))
                    low = mid;
                else
                    high = mid - 1;
            }
            longest = low;
            ASSERT_GT(longest, 0);
            ASSERT_TRUE(store.set(QStringLiteral("v"), c.value(longest)));
            // Capturing starts only now because the search was refused many times too; just the
            // one refusal below may be counted.
            test::LogCapture logs;
            EXPECT_FALSE(store.set(QStringLiteral("v"), c.value(longest + 1)));
            EXPECT_EQ(logs.lines(QStringLiteral("com.tavlo.UserDefaults")).size(), 1);
            EXPECT_EQ(store.object(QStringLiteral("v")), c.value(longest)) << "the value before stays";
        }
        EXPECT_LE(QFileInfo(path).size(), cap);
        UserDefaults reloaded(path, cap);
        // An empty path means the reader accepted the file and did not put it aside.
        EXPECT_TRUE(reloaded.setAsidePath().isEmpty());
        EXPECT_EQ(reloaded.object(QStringLiteral("v")), c.value(longest));
        EXPECT_EQ(reloaded.string(QStringLiteral("other")), QStringLiteral("kept"));
    }
}

TEST(FilesReadBack, SyncEngineStateUpToTheReadCap)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString key = QStringLiteral("tavlo.cloudkit.syncEngineState");
    cloud::EngineStateStore store(dir.filePath(QStringLiteral("CloudSync")));
    const QByteArray longest(cloud::EngineStateStore::kMaxBytes, 's');
    store.setData(key, longest);
    // The write goes through this queue, so it is drained before a second store opens the folder.
    SerialQueue::named(QStringLiteral("com.tavlo.cloud.state")).drain();
    // A new store has nothing in memory from the first, so a match must come from disk. Comparing
    // inside EXPECT_TRUE keeps a failure from printing the whole value.
    EXPECT_TRUE(cloud::EngineStateStore(store.folder()).data(key) == longest) << "read back from the file";

    test::LogCapture logs;
    store.setData(key, longest + 't');
    // Checked before draining: the refusal must already show in the store's own answer, not only
    // in the file.
    EXPECT_TRUE(store.data(key) == longest) << "the state before stays";
    SerialQueue::named(QStringLiteral("com.tavlo.cloud.state")).drain();
    EXPECT_TRUE(cloud::EngineStateStore(store.folder()).data(key) == longest) << "the file before stays";
    EXPECT_EQ(logs.lines(QStringLiteral("com.tavlo.EngineStateStore")).size(), 1);
}
