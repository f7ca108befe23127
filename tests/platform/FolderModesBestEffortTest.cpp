// The sync folder on a file system without Unix modes (exFAT and FAT sticks,
// many network and cloud-drive mounts refuse every mode change), and what
// the files Tavlo makes there may show to the other accounts of the
// computer: what its umask allows, never more.
#include "platform/Clock.h"
#include "platform/UserDefaults.h"
#include "platform/cloud/FolderCloudContainer.h"
#include "platform/cloud/FolderCloudDatabase.h"
#include "support/AwaitFuture.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <cstddef>
#include <gtest/gtest.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace tavlo::test {
namespace {

const QString kModesDeviceA = QStringLiteral("3a3a3a3a-0000-4000-8000-0000000000a1");
const QString kModesDeviceB = QStringLiteral("3b3b3b3b-0000-4000-8000-0000000000b2");
const cloud::ZoneID kModesZone{QStringLiteral("TavloCustomTexts")};

// From here on every mode change of this process fails as such a file system
// fails it (EPERM), in every thread, those started later too. Each test case
// is a process of its own, so the refusal ends with the case.
bool refuseModeChanges()
{
#if defined(__x86_64__)
    constexpr unsigned kArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
    constexpr unsigned kArch = AUDIT_ARCH_AARCH64;
#else
    return false;
#endif
#ifdef __NR_chmod
    constexpr unsigned kChmod = __NR_chmod;
#else
    constexpr unsigned kChmod = __NR_fchmodat;
#endif
    constexpr unsigned kFchmodat2 = 452;
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kArch, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_fchmod, 4, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_fchmodat, 3, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kChmod, 2, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kFchmodat2, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EPERM & SECCOMP_RET_DATA)),
    };
    sock_fprog program{static_cast<unsigned short>(sizeof(filter) / sizeof(filter[0])), filter};
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0)
        return false;
    return ::syscall(__NR_seccomp, SECCOMP_SET_MODE_FILTER, SECCOMP_FILTER_FLAG_TSYNC, &program) == 0;
}

// One computer over the sync folder: its settings, its container, and the
// database the container gives.
struct ModesComputer {
    // `ledger`: where it keeps what it wrote into the folder (none: in memory).
    ModesComputer(const QString& device, const QString& folder, const QString& ledger = {})
        : container(defaults, clock, device, cloud::FolderIo::standard(), ledger)
    {
        chosen = container.chooseFolder(folder);
    }
    std::shared_ptr<cloud::CloudDatabase> database() { return container.privateDatabase(); }

    ManualClock clock{1'700'000'000.0};
    UserDefaults defaults;
    cloud::FolderCloudContainer container;
    std::optional<QString> chosen;
};

// A text record with its words as an asset, as the text service sends one.
cloud::Record modesRecord(const QString& name, const QString& assetFolder)
{
    const QString source = assetFolder + u'/' + name;
    QFile file(source);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write("words of " + name.toUtf8()) > 0);
    cloud::Record record(cloud::RecordID{name, kModesZone}, QStringLiteral("CustomText"));
    record.setField(QStringLiteral("name"), name);
    record.setField(QStringLiteral("cleanedAsset"), cloud::Asset{source});
    return record;
}

// Saves `name` through `database`: true when it was saved.
bool modesSave(cloud::CloudDatabase& database, const QString& name, const QString& assetFolder)
{
    const auto zones = await(database.saveZones({kModesZone}));
    if (!zones.ok() || zones.value->savedZones.size() != 1)
        return false;
    const auto saved = await(database.modifyRecords({modesRecord(name, assetFolder)}, {}));
    return saved.ok() && saved.value->savedRecords.size() == 1;
}

// The names of the records a fetch from the start gives.
QStringList modesFetched(cloud::CloudDatabase& database)
{
    const auto fetched = await(database.fetchZoneChanges(kModesZone, std::nullopt, 400));
    EXPECT_TRUE(fetched.ok());
    QStringList names;
    if (fetched.ok()) {
        for (const cloud::Record& record : fetched.value->modifications)
            names.append(record.id.recordName);
    }
    names.sort();
    return names;
}

// The permission bits of everything under `root`, by relative path.
QMap<QString, unsigned> modesUnder(const QString& root)
{
    QMap<QString, unsigned> modes;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        struct stat st {};
        EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0) << qPrintable(path);
        modes.insert(QDir(root).relativeFilePath(path) + (S_ISDIR(st.st_mode) ? "/" : ""), st.st_mode & 07777);
    }
    return modes;
}

// A stick that refuses mode changes: one computer starts the folder on it,
// saves a text, and another computer that joins reads it and saves its own,
// which the first reads.
TEST(FolderModesBestEffort, AFolderThatRefusesModeChangesIsChosenAndCarriesTextsBothWays)
{
    QTemporaryDir folder;
    QTemporaryDir assets;
    ASSERT_TRUE(refuseModeChanges()) << "the kernel took no filter";
    {
        // The refusal holds for this process.
        QFile probe(assets.filePath(QStringLiteral("probe")));
        ASSERT_TRUE(probe.open(QIODevice::WriteOnly));
        ASSERT_NE(::fchmod(probe.handle(), 0644), 0);
    }

    ModesComputer a(kModesDeviceA, folder.path());
    EXPECT_EQ(a.chosen, std::nullopt) << "refused: " << qPrintable(a.chosen.value_or(QString()));
    ASSERT_TRUE(a.database());
    EXPECT_TRUE(modesSave(*a.database(), QStringLiteral("custom_first"), assets.path()));

    ModesComputer b(kModesDeviceB, folder.path());
    EXPECT_EQ(b.chosen, std::nullopt) << "refused: " << qPrintable(b.chosen.value_or(QString()));
    ASSERT_TRUE(b.database());
    EXPECT_EQ(modesFetched(*b.database()), QStringList{QStringLiteral("custom_first")});
    EXPECT_TRUE(modesSave(*b.database(), QStringLiteral("custom_second"), assets.path()));
    EXPECT_EQ(modesFetched(*a.database()),
              (QStringList{QStringLiteral("custom_first"), QStringLiteral("custom_second")}));
}

// Every file and folder a computer makes in the sync folder (the account,
// the zone, its own folder, its files and assets), and beside them in its own
// data folder, has the modes its umask gives, on a file system that keeps
// them.
TEST(FolderModesBestEffort, WhatTavloMakesInTheFolderFollowsTheUmask)
{
    for (const mode_t mask : {mode_t(077), mode_t(027), mode_t(002)}) {
        SCOPED_TRACE(testing::Message() << "umask 0" << std::oct << mask);
        QTemporaryDir folder;
        QTemporaryDir data;
        QTemporaryDir assets;
        const mode_t before = ::umask(mask);
        {
            ModesComputer a(kModesDeviceA, folder.path(), data.filePath(QStringLiteral("CloudSync/own-files.json")));
            ASSERT_EQ(a.chosen, std::nullopt);
            ASSERT_TRUE(modesSave(*a.database(), QStringLiteral("custom_one"), assets.path()));
            // A file written over one already there, and the next file.
            ASSERT_TRUE(modesSave(*a.database(), QStringLiteral("custom_two"), assets.path()));
        }
        ::umask(before);
        QMap<QString, unsigned> modes = modesUnder(folder.path());
        const QMap<QString, unsigned> own = modesUnder(data.path());
        EXPECT_TRUE(own.contains(QStringLiteral("CloudSync/own-files.json")));
        for (auto it = own.cbegin(); it != own.cend(); ++it)
            modes.insert(QStringLiteral("data: ") + it.key(), it.value());
        int files = 0;
        for (auto it = modes.cbegin(); it != modes.cend(); ++it) {
            const bool isFolder = it.key().endsWith(u'/');
            files += !isFolder;
            EXPECT_EQ(it.value(), (isFolder ? 0777u : 0666u) & ~unsigned(mask))
                << qPrintable(it.key()) << " is 0" << std::oct << it.value();
        }
        EXPECT_GE(files, 5) << "the account, the zone, a segment, an asset and the ledger";
    }
}

}  // namespace
}  // namespace tavlo::test
