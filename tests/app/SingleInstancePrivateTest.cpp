// The single-instance socket against other accounts on the same machine:
// where it lands without a runtime folder, folders of that name made by
// someone else, and a listener of another user answering in its place.
#include "app/SingleInstance.h"
#include "support/ScopedEnv.h"
#include "support/WorkClock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cerrno>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <poll.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace tavlo;

namespace {

// Why `path` is no folder of this user alone, or nothing when it is.
std::optional<QString> notPrivate(const QString& path)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return QStringLiteral("missing");
    if (!S_ISDIR(st.st_mode))
        return QStringLiteral("not a folder");
    if (st.st_uid != ::geteuid())
        return QStringLiteral("owned by uid %1").arg(st.st_uid);
    if ((st.st_mode & 077) != 0)
        return QStringLiteral("mode %1").arg(st.st_mode & 07777, 0, 8);
    return std::nullopt;
}

QString folderOf(const QString& socketPath)
{
    return QFileInfo(socketPath).path();
}

// No runtime folder, and a temporary folder every account may write in, as
// /tmp is.
class SingleInstancePrivate : public ::testing::Test {
protected:
    SingleInstancePrivate()
    {
        qunsetenv("XDG_RUNTIME_DIR");
        ::chmod(QFile::encodeName(shared_.path()).constData(), 01777);
        qputenv("TMPDIR", QFile::encodeName(shared_.path()));
    }

    test::ScopedEnv runtime_{"XDG_RUNTIME_DIR"};
    test::ScopedEnv tmp_{"TMPDIR"};
    QTemporaryDir shared_;
    QTemporaryDir own_;  // a folder of this user, for a runtime folder
};

TEST_F(SingleInstancePrivate, TheSocketSitsInAFolderOnlyThisUserCanUse)
{
    struct Case {
        const char* name;
        std::optional<mode_t> runtimeMode;  // none: no runtime folder
        bool runtimeUsed;
    };
    const Case cases[] = {
        {"no runtime folder", std::nullopt, false},
        {"a runtime folder others may enter", 0755, false},
        {"a runtime folder of this user alone", 0700, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.runtimeMode) {
            ASSERT_EQ(::chmod(QFile::encodeName(own_.path()).constData(), *c.runtimeMode), 0);
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(own_.path()));
        } else {
            qunsetenv("XDG_RUNTIME_DIR");
        }
        const QString name = SingleInstance::serverName();
        ASSERT_FALSE(name.isEmpty());
        EXPECT_EQ(notPrivate(folderOf(name)), std::nullopt) << qPrintable(name);
        EXPECT_EQ(folderOf(name) == own_.path(), c.runtimeUsed) << qPrintable(name);

        // It still keeps a second copy out.
        SingleInstance first;
        ASSERT_EQ(first.claim(), SingleInstance::Claim::first);
        SingleInstance second;
        EXPECT_EQ(second.claim(), SingleInstance::Claim::another);
    }
}

// Someone made the folder the socket would go in before this user did, or
// left it open: it is not used, and Tavlo still starts.
TEST_F(SingleInstancePrivate, AFolderOfThatNameNotOursIsRefused)
{
    struct Case {
        const char* name;
        std::function<void(const QString& folder)> spoil;
        bool needsRoot;
    };
    const Case cases[] = {
        {"open to everyone",
         [](const QString& folder) { ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0777), 0); }, false},
        {"open to its group",
         [](const QString& folder) { ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0770), 0); }, false},
        {"owned by another user",
         [](const QString& folder) {
             const passwd* nobody = ::getpwnam("nobody");
             ASSERT_NE(nobody, nullptr);
             ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), nobody->pw_uid, nobody->pw_gid), 0);
         },
         true},
        {"a link to another folder",
         [](const QString& folder) {
             ASSERT_TRUE(QDir().rename(folder, folder + QStringLiteral(".target")));
             ASSERT_TRUE(QFile::link(folder + QStringLiteral(".target"), folder));
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && ::geteuid() != 0)
            continue;  // only root can give a folder away
        const QString name = SingleInstance::serverName();
        ASSERT_FALSE(name.isEmpty());
        const QString folder = folderOf(name);
        c.spoil(folder);

        SingleInstance copy;
        EXPECT_EQ(copy.claim(), SingleInstance::Claim::first) << "Tavlo starts";
        EXPECT_FALSE(QFileInfo::exists(name)) << "a socket was made in " << qPrintable(folder);
        const QString now = SingleInstance::serverName();
        EXPECT_TRUE(now.isEmpty() || folderOf(now) != folder) << qPrintable(now);

        // The next case starts without the folder.
        QFile::remove(folder);  // a link
        QDir(folder).removeRecursively();
        QDir(folder + QStringLiteral(".target")).removeRecursively();
        if (folder == shared_.path()) {
            // Where the socket sits in the shared folder itself, put it back.
            ASSERT_TRUE(QDir().mkpath(folder));
            ::chmod(QFile::encodeName(folder).constData(), 01777);
        }
    }
}

const char* claimName(std::optional<SingleInstance::Claim> claim)
{
    if (!claim)
        return "none";
    return *claim == SingleInstance::Claim::first ? "first" : "another";
}

// What the child that listens as another user saw: whether it could listen,
// and the bytes a connection brought.
struct ForeignListener {
    bool listened = false;
    bool connected = false;
    QByteArray received;
};

bool readByte(int fd, char& byte)
{
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, 10'000) == 1 && ::read(fd, &byte, 1) == 1;
}

// Forks a child that listens on `path` as the user "nobody" (binding first,
// as root, when `bindAsRoot`), runs `claim` here meanwhile, and reports what
// reached the child. Only async-signal-safe calls in the child.
ForeignListener listenAsNobody(const QString& path, bool bindAsRoot, const std::function<void()>& claim)
{
    ForeignListener seen;
    const passwd* nobody = ::getpwnam("nobody");
    if (!nobody) {
        ADD_FAILURE() << "no user nobody";
        return seen;
    }
    const uid_t uid = nobody->pw_uid;
    const gid_t gid = nobody->pw_gid;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray encoded = QFile::encodeName(path);
    qstrncpy(address.sun_path, encoded.constData(), sizeof(address.sun_path));
    int report[2];
    int control[2];
    if (::pipe(report) != 0 || ::pipe(control) != 0) {
        ADD_FAILURE() << "pipe";
        return seen;
    }

    // Asked before the fork: the child may call only what is safe there.
    const int bound = test::busyBoundMs(std::chrono::seconds(10));
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(report[0]);
        ::close(control[1]);
        auto become = [&] {
            return ::syscall(SYS_setgroups, 0, nullptr) == 0 && ::syscall(SYS_setgid, gid) == 0
                   && ::syscall(SYS_setuid, uid) == 0;
        };
        if (!bindAsRoot && !become())
            ::_exit(2);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        bool ok = fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
        if (ok && bindAsRoot)
            ok = become();
        // The peer's credentials are taken here: those of nobody.
        ok = ok && ::listen(fd, 4) == 0;
        const char state = ok ? 'L' : 'F';
        (void)!::write(report[1], &state, 1);
        if (!ok)
            ::_exit(0);
        pollfd waits[2] = {{fd, POLLIN, 0}, {control[0], POLLIN, 0}};
        if (::poll(waits, 2, bound) > 0 && (waits[0].revents & POLLIN)) {
            const int connection = ::accept(fd, nullptr, nullptr);
            char bytes[64];
            ssize_t total = 0;
            pollfd in{connection, POLLIN, 0};
            while (total < ssize_t(sizeof(bytes)) && ::poll(&in, 1, bound) == 1) {
                const ssize_t n = ::read(connection, bytes + total, sizeof(bytes) - size_t(total));
                if (n <= 0)
                    break;
                total += n;
            }
            const char connected = 'C';
            (void)!::write(report[1], &connected, 1);
            (void)!::write(report[1], bytes, size_t(total));
        }
        ::_exit(0);
    }
    ::close(report[1]);

    char state = 0;
    seen.listened = readByte(report[0], state) && state == 'L';
    claim();
    const char stop = 'S';
    (void)!::write(control[1], &stop, 1);
    char byte = 0;
    if (readByte(report[0], byte) && byte == 'C') {
        seen.connected = true;
        while (readByte(report[0], byte))
            seen.received.append(byte);
    }
    ::close(report[0]);
    ::close(control[0]);  // kept open till here: a child gone early raises no SIGPIPE above
    ::close(control[1]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return seen;
}

// Another account listening on the socket's name: Tavlo used to ask it to
// come forward and exit at once. Only root can be another user here.
TEST_F(SingleInstancePrivate, AnotherUsersListenerIsNeverAsked)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to listen as another user";
    struct Case {
        const char* name;
        bool bindAsRoot;
    };
    const Case cases[] = {
        // Where the socket goes, if that user can get in there.
        {"listening where the socket goes", false},
        // A socket of that user's in this user's own folder.
        {"bound here, listening as that user", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = SingleInstance::serverName();
        ASSERT_FALSE(name.isEmpty());
        SingleInstance copy;
        std::optional<SingleInstance::Claim> claimed;
        const ForeignListener seen = listenAsNobody(name, c.bindAsRoot, [&] { claimed = copy.claim(); });

        EXPECT_EQ(seen.listened, c.bindAsRoot) << "where the other user could listen";
        EXPECT_STREQ(claimName(claimed), "first") << "Tavlo exited for another user's listener";
        EXPECT_EQ(seen.received, QByteArray()) << "the other user was asked";
        SingleInstance second;
        EXPECT_EQ(second.claim(), SingleInstance::Claim::another) << "this copy listens in its place";
    }
}

}  // namespace
