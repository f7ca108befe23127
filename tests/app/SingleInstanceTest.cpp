/*
 * Settles which of two copies runs: the first claim on a socket name wins, and a later claim on
 * that name signals the winner and gives way. One test starts the built program as a real second
 * process; the other makes its claims in one process, starting from a socket file without a
 * listener. Both need the first claim made, and its signal spied on, before the second copy
 * appears.
 */
#include "app/SingleInstance.h"
#include "support/ChildProcesses.h"
#include "support/SourcePaths.h"
#include "support/TempHome.h"
#include "support/WorkClock.h"

#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace tavlo;

namespace {

// What a crashed run leaves: a socket file nobody listens on.
void leaveStaleSocket(const QString& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray encoded = QFile::encodeName(path);
    // Strictly less, to leave room for the ending zero: qstrncpy would cut a longer path and
    // another name would be bound.
    ASSERT_LT(size_t(encoded.size()), sizeof(address.sun_path));
    qstrncpy(address.sun_path, encoded.constData(), sizeof(address.sun_path));
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ::close(fd);
    ASSERT_TRUE(QFile::exists(path));
}

}  // namespace

TEST(SingleInstance, ASecondLaunchRaisesTheFirstAndExits)
{
    SingleInstance first;
    ASSERT_EQ(first.claim(), SingleInstance::Claim::first);
    QSignalSpy activated(&first, &SingleInstance::activationRequested);

    QProcess second;
    test::adoptChild(second);
    QSignalSpy finished(&second, &QProcess::finished);
    second.start(test::builtProgram(TAVLO_APP_BINARY), {});
    const bool ended = finished.wait(test::busyBoundMs(std::chrono::seconds(60)));
    // The child is stopped before the assertion, because a failed ASSERT_TRUE leaves the test at
    // once.
    if (!ended)
        test::stopChild(second);
    ASSERT_TRUE(ended) << second.readAllStandardError().toStdString();
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();
    // The signal may already have come while the wait above ran the event loop; waiting then would
    // be for a second one.
    if (activated.isEmpty())
        activated.wait(test::busyBoundMs(std::chrono::seconds(10)));
    EXPECT_EQ(activated.size(), 1);
}

TEST(SingleInstance, AStaleSocketIsTakenOverAndEachHomeHasItsOwn)
{
    leaveStaleSocket(SingleInstance::serverName());
    SingleInstance first;
    ASSERT_EQ(first.claim(), SingleInstance::Claim::first);
    QSignalSpy activated(&first, &SingleInstance::activationRequested);

    {
        // Another data folder is another copy's business.
        test::TempHome elsewhere;
        EXPECT_NE(SingleInstance::serverName(), QString());
        SingleInstance other;
        EXPECT_EQ(other.claim(), SingleInstance::Claim::first);
    }

    // With the temporary home gone, the name is again the one `first` holds.
    SingleInstance second;
    EXPECT_EQ(second.claim(), SingleInstance::Claim::another);
    ASSERT_TRUE(activated.wait(test::busyBoundMs(std::chrono::seconds(10))));
    EXPECT_EQ(activated.size(), 1);
}
