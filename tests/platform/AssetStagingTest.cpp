// The files of records on their way: written private, named by the clock
// that wrote them, and pruned a day later by that same clock.
#include "platform/cloud/AssetStaging.h"
#include "platform/Clock.h"
#include "support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace tavlo;

namespace {

QString touched(const QString& folder, const QString& name)
{
    const QString path = folder + QLatin1Char('/') + name;
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    return path;
}

}  // namespace

TEST(AssetStaging, APruneJudgesEachFileByTheClockThatWroteIt)
{
    test::TempHome home;
    ManualClock clock{1'700'000'000.0};
    const cloud::AssetStaging staging(clock, home.file(QStringLiteral("staging")));
    staging.prune();  // nothing there yet: nothing happens
    EXPECT_FALSE(QFileInfo::exists(home.file(QStringLiteral("staging"))));

    const std::optional<QString> written = staging.write("words");
    ASSERT_TRUE(written);
    EXPECT_EQ(QFileInfo(*written).permissions(),
              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    EXPECT_EQ(QFileInfo(*written).path(), home.file(QStringLiteral("staging")));
    const QString folder = *staging.folder();

    const qint64 nowMs = 1'700'000'000'000;
    const qint64 hourMs = 3'600'000;
    struct Case {
        const char* name;
        QString file;
        bool kept;
    };
    // An old file outside, reached by a link: the link goes, the file stays.
    const QString outside = touched(home.path(), QStringLiteral("keep-me"));
    ASSERT_TRUE(QFile::link(outside, folder + QStringLiteral("/1-link")));
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/1-folder")));
    const Case cases[] = {
        {"written just now", *written, true},
        {"23 hours before", touched(folder, QString::number(nowMs - 23 * hourMs) + QStringLiteral("-a")), true},
        {"25 hours before", touched(folder, QString::number(nowMs - 25 * hourMs) + QStringLiteral("-b")), false},
        {"23 hours ahead", touched(folder, QString::number(nowMs + 23 * hourMs) + QStringLiteral("-c")), true},
        {"25 hours ahead: the clock was set back", touched(folder, QString::number(nowMs + 25 * hourMs) + "-d"), false},
        {"a name that tells no time", touched(folder, QStringLiteral("5B3F0E2C-6D0E-4A51-9E62-0C7A2A4E1F11")), false},
        {"an old link", folder + QStringLiteral("/1-link"), false},
        {"a folder", folder + QStringLiteral("/1-folder"), true},
    };
    staging.prune();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(QFileInfo(c.file).exists() || QFileInfo(c.file).isSymLink(), c.kept);
    }
    EXPECT_TRUE(QFileInfo::exists(outside));

    // A day on the same clock removes what it wrote.
    clock.advance(cloud::AssetStaging::kKeptSeconds + 1);
    staging.prune();
    EXPECT_FALSE(QFileInfo::exists(*written));
}
