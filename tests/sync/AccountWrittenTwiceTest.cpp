// Two computers that each set up the sync folder as its first while cut off
// from each other: once the file-sync tool carries their files (keeping one
// account.json and a conflict copy of the other), they settle into one
// account, sync stays on on both, and each holds the other's sessions and
// texts. No write of theirs shows the tool a file it should not carry.
#include "ConflictingCarry.h"
#include "FolderHomes.h"

#include "platform/cloud/FolderIo.h"
#include "support/LogCapture.h"

#include <QSocketNotifier>
#include <cerrno>
#include <sys/inotify.h>
#include <unistd.h>

namespace tavlo::test {
namespace {

void addStarterText(FolderHome& home, const QString& name, const QString& word)
{
    home.changeLibrary([&](CustomTextStore& library) {
        library.commitImport(CustomTextStore::prepareTextImport(name, QString(word + u' ').repeated(60).trimmed()));
    });
}

QStringList starterTextNames(const FolderHome& home)
{
    QStringList names = home.liveTexts().values();
    names.sort();
    return names;
}

// The names that appeared in the watched folders (made, linked or renamed
// into them), in order.
class FolderWatch {
public:
    FolderWatch() : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}
    ~FolderWatch() { ::close(fd_); }
    void watch(const QString& folder)
    {
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_GE(inotify_add_watch(fd_, QFile::encodeName(folder).constData(), IN_CREATE | IN_MOVED_TO), 0);
    }
    QStringList appeared()
    {
        alignas(inotify_event) char buffer[64 * 1024];
        for (;;) {
            const ssize_t n = ::read(fd_, buffer, sizeof buffer);
            if (n <= 0)
                break;
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if (event->len > 0)
                    names_.append(QFile::decodeName(event->name));
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        }
        return names_;
    }

private:
    int fd_;
    QStringList names_;
};

QStringList hiddenNames(const QStringList& names)
{
    QStringList found;
    for (const QString& name : names) {
        if (name.startsWith(u'.'))
            found.append(name);
    }
    return found;
}

TEST(AccountWrittenTwice, TwoComputersThatEachStartedTheFolderSettleIntoOneAccountWithSyncOnOnBoth)
{
    ManualClock clock{1'700'000'000.0};
    FolderHome a(clock, QStringLiteral("7a7a7a7a-0000-4000-8000-0000000000a7"));
    FolderHome b(clock, QStringLiteral("7b7b7b7b-0000-4000-8000-0000000000b7"));
    // Each copy is empty: each computer starts an account there.
    a.join();
    b.join();
    const SessionResult fromA = a.typeSession();
    addStarterText(a, QStringLiteral("From A"), QStringLiteral("meadow"));
    const SessionResult fromB = b.typeSession();
    addStarterText(b, QStringLiteral("From B"), QStringLiteral("lantern"));

    LogCapture log;
    for (int round = 0; round < 3; ++round) {
        carryWithConflicts(a.folder(), b.folder());
        carryWithConflicts(b.folder(), a.folder());
        a.syncNow();
        b.syncNow();
    }

    for (FolderHome* home : {&a, &b}) {
        SCOPED_TRACE(home == &a ? "A" : "B");
        EXPECT_TRUE(home->defaults.boolean(QString::fromLatin1(CloudSyncService::kEnabledKey)));
        EXPECT_NE(home->sessions->status().kind(), cloud::SyncStatus::Case::disabled);
        EXPECT_NE(home->texts->status().kind(), cloud::SyncStatus::Case::disabled);
        EXPECT_EQ(home->sessionIds(), (QSet<QUuid>{fromA.id, fromB.id}));
        EXPECT_EQ(starterTextNames(*home), (QStringList{QStringLiteral("From A"), QStringLiteral("From B")}));
    }
    QStringList switchedOff;
    for (const LogCapture::Line& line : log.lines()) {
        if (line.message.contains(QLatin1String("Cloud account changed")))
            switchedOff.append(line.category + u' ' + line.message);
    }
    EXPECT_EQ(switchedOff, QStringList());
}

// What a computer writes into the sync folder as it starts an account, makes
// its zones and sends a session and a text: every name that appears there
// is one of the folder's own files, never a write's temporary file, which a
// file-sync tool would carry.
TEST(AccountWrittenTwice, NoWriteShowsItsTemporaryFileInTheSyncFolder)
{
    ManualClock clock{1'700'000'000.0};
    FolderHome a(clock, QStringLiteral("7a7a7a7a-0000-4000-8000-0000000000a7"));
    FolderWatch watch;
    watch.watch(a.folder());
    a.chooseFolder();
    for (const char* zone : {cloud::kSessionsZoneName, CustomTextCloudCodec::kZoneName}) {
        const QString devices =
            a.folder() + QStringLiteral("/zones/") + QLatin1String(zone) + QStringLiteral("/devices");
        for (const QString& folder :
             {a.folder() + QStringLiteral("/zones"), QFileInfo(devices).path(), devices, devices + u'/' + a.deviceId,
              devices + u'/' + a.deviceId + QStringLiteral("/assets")})
            watch.watch(folder);
    }
    a.switchOn();
    a.typeSession();
    addStarterText(a, QStringLiteral("Watched"), QStringLiteral("meadow"));

    const QStringList names = watch.appeared();
    EXPECT_TRUE(names.contains(QStringLiteral("1.jsonl"))) << names.join(u' ').toStdString();
    EXPECT_EQ(hiddenNames(names), QStringList());

    // A file written again in place, and one written where nothing was.
    QTemporaryDir own;
    FolderWatch again;
    again.watch(own.path());
    const QString file = own.filePath(QStringLiteral("kept.json"));
    const std::shared_ptr<cloud::FolderIo> io = cloud::FolderIo::standard();
    ASSERT_EQ(io->writeAtomically(own.path(), file, "first"), 0);
    ASSERT_EQ(io->writeAtomically(own.path(), file, "second"), 0);
    EXPECT_EQ(carriedBytes(file), QByteArray("second"));
    EXPECT_EQ(again.appeared().value(0), QStringLiteral("kept.json"));
}

}  // namespace
}  // namespace tavlo::test
