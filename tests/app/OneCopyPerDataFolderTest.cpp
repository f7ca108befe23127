// One running copy per data folder, whatever another account did to the
// shared temporary folder and however long the data folder's path is: a
// second launch on the same data folder brings the first forward and ends.
#include "app/SingleInstance.h"
#include "platform/AppPaths.h"
#include "support/ChildProcesses.h"
#include "support/ScopedEnv.h"
#include "support/SourcePaths.h"
#include "support/TempHome.h"
#include "support/WorkClock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace tavlo;

namespace {

// No runtime folder; a temporary folder every account may write in, as /tmp
// is, where another account made "tavlo-<uid>" before this user did.
class OneCopyPerDataFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "needs root to make a folder as another account";
        qunsetenv("XDG_RUNTIME_DIR");
        ASSERT_EQ(::chmod(QFile::encodeName(shared_.path()).constData(), 01777), 0);
        qputenv("TMPDIR", QFile::encodeName(shared_.path()));

        const passwd* nobody = ::getpwnam("nobody");
        ASSERT_NE(nobody, nullptr);
        const QByteArray taken = QFile::encodeName(shared_.path() + QStringLiteral("/tavlo-%1").arg(::geteuid()));
        ASSERT_EQ(::mkdir(taken.constData(), 0700), 0);
        ASSERT_EQ(::chown(taken.constData(), nobody->pw_uid, nobody->pw_gid), 0);
    }

    QTemporaryDir shared_;

private:
    test::ScopedEnv runtime_{"XDG_RUNTIME_DIR"};
    test::ScopedEnv tmp_{"TMPDIR"};
};

const char* claimText(SingleInstance::Claim claim)
{
    return claim == SingleInstance::Claim::first ? "first" : "another";
}

}  // namespace

TEST_F(OneCopyPerDataFolder, ASecondCopyBringsTheFirstForward)
{
    QTemporaryDir deep;
    QTemporaryDir runtime;  // a runtime folder of this user alone
    ASSERT_EQ(::chmod(QFile::encodeName(runtime.path()).constData(), 0700), 0);
    struct Case {
        const char* name;
        std::function<void()> beforeFirst;
        std::function<void()> beforeSecond;
        bool raised;
    };
    const Case cases[] = {
        {"a home of an ordinary path", [] {}, [] {}, true},
        {"a home whose data folder's path is past a socket path's 108 bytes",
         [&] {
             const QString home = deep.path() + QLatin1Char('/') + QString(120, QLatin1Char('h'));
             ASSERT_TRUE(QDir().mkpath(home));
             qputenv("TAVLO_HOME", QFile::encodeName(home));
         },
         [] {}, true},
        // As on a file system without sockets: the copy has nowhere to listen
        // and still holds the data folder.
        {"a data folder that holds no socket",
         [] { ASSERT_TRUE(QDir().mkpath(AppPaths::applicationSupportDir() + QStringLiteral("/instance.socket"))); },
         [] {}, false},
        // Launched from a session without one: it finds where the first listens.
        {"the first in a runtime folder, the second without",
         [&] { qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path())); }, [] { qunsetenv("XDG_RUNTIME_DIR"); },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempHome home;
        c.beforeFirst();

        SingleInstance first;
        ASSERT_STREQ(claimText(first.claim()), "first");
        QSignalSpy activated(&first, &SingleInstance::activationRequested);
        c.beforeSecond();
        SingleInstance second;
        EXPECT_STREQ(claimText(second.claim()), "another") << "two copies run on one data folder";
        if (activated.isEmpty() && c.raised)
            activated.wait(test::busyBoundMs(std::chrono::seconds(10)));
        EXPECT_EQ(activated.size(), c.raised ? 1 : 0) << "whether the first copy was brought forward";

        // Another data folder is another copy's business.
        test::TempHome elsewhere;
        SingleInstance other;
        EXPECT_STREQ(claimText(other.claim()), "first");
    }
}

// A copy killed while it holds the data folder lets it go with its process:
// the next launch runs, without waiting or asking anyone.
TEST_F(OneCopyPerDataFolder, AKilledCopyLetsTheDataFolderGo)
{
    const QString lock = SingleInstance::lockPath();
    ASSERT_TRUE(QDir().mkpath(QFileInfo(lock).path()));
    const QByteArray encoded = QFile::encodeName(lock);
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t self = ::getpid();
    const pid_t holder = ::fork();
    if (holder == 0) {
        // Holds the lock as a copy that listens nowhere would, until killed.
        // Only async-signal-safe calls here.
        test::becomeChild(self);
        const int fd = ::open(encoded.constData(), O_RDWR | O_CREAT, 0600);
        const bool held = fd >= 0 && ::flock(fd, LOCK_EX) == 0 && ::ftruncate(fd, 0) == 0 && ::write(fd, "\n", 1) == 1;
        const char state = held ? 'H' : 'F';
        (void)!::write(ready[1], &state, 1);
        while (true)
            ::pause();
    }
    // Killed with the test whatever ends it.
    test::ForkedChild held(holder);
    ::close(ready[1]);
    char state = 0;
    ASSERT_EQ(::read(ready[0], &state, 1), 1);
    ::close(ready[0]);
    ASSERT_EQ(state, 'H');

    SingleInstance whileHeld;
    EXPECT_STREQ(claimText(whileHeld.claim()), "another");

    held.stop();
    SingleInstance afterKill;
    EXPECT_STREQ(claimText(afterKill.claim()), "first");
    SingleInstance next;
    EXPECT_STREQ(claimText(next.claim()), "another");
}

// The app itself, launched a second time while this process holds its data
// folder: it asks this copy to come forward and exits at once.
TEST_F(OneCopyPerDataFolder, TheAppLaunchedAgainExitsAndRaisesTheFirst)
{
    SingleInstance first;
    ASSERT_STREQ(claimText(first.claim()), "first");
    QSignalSpy activated(&first, &SingleInstance::activationRequested);

    QProcess second;
    test::adoptChild(second);
    QSignalSpy finished(&second, &QProcess::finished);
    second.start(test::builtProgram(TAVLO_APP_BINARY), {});
    const bool ended = finished.wait(test::busyBoundMs(std::chrono::seconds(30)));
    if (!ended)
        test::stopChild(second);
    ASSERT_TRUE(ended) << "the second launch runs beside the first";
    EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();
    if (activated.isEmpty())
        activated.wait(test::busyBoundMs(std::chrono::seconds(10)));
    EXPECT_EQ(activated.size(), 1) << "the first copy was not brought forward";
}
