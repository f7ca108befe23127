// The diagnostics report: header, sections, events, sizes, and the bundle
// readers it takes its version from.
#include "DiagTestSupport.h"
#include "support/SourcePaths.h"

#include "diagnostics/DiagnosticSnapshot.h"
#include "platform/BundleInfo.h"
#include "platform/SystemInfo.h"

#include <QLocale>

using namespace tavlo;
using namespace tavlo::test;

namespace {

// The 64-bit type matters for the products below: 16 * kGiB would overflow a 32-bit int.
constexpr qint64 kGiB = qint64(1) << 30;

// Gives the report fixed machine facts. The three fields can be changed by a test before it takes
// a snapshot; cpu starts empty, so by default the report is built without a processor name.
struct FakeSystemInfo final : SystemInfo {
    QString osName() const override { return QStringLiteral("Debian GNU/Linux 12 (bookworm)"); }
    std::optional<QString> cpuBrand() const override { return cpu; }
    qint64 physicalMemoryBytes() const override { return 16 * kGiB; }
    std::optional<qint64> homeFreeBytes() const override { return freeBytes; }
    bool isSandboxed() const override { return sandboxed; }

    std::optional<QString> cpu;
    // Lies inside the "20–100 GB" range of formatDiskFree, well away from its edges.
    std::optional<qint64> freeBytes = 42 * kGiB;
    bool sandboxed = false;
};

DiagEvent eventAt(double t, const char* cat, const char* code, DiagFields fields)
{
    return DiagEvent{t, QString::fromLatin1(cat), QString::fromLatin1(code), std::move(fields)};
}

// Holds everything a report is built from, so that its text does not depend on the machine. Each
// fixture has its own temporary folder, which starts without database files.
struct ReportFixture {
    QTemporaryDir root;
    ManualClock clock{1'740'820'502.0};  // 2025-03-01 09:15:02 UTC
    FakeSystemInfo system;
    DiagnosticSnapshot::HeaderSources sources()
    {
        DiagnosticSnapshot::HeaderSources s;
        // The clock and the system are passed as pointers into this fixture, so the fixture has to
        // outlive any use of the returned sources.
        s.clock = &clock;
        s.system = &system;
        s.bundle = QVariantMap{{QStringLiteral("CFBundleShortVersionString"), QStringLiteral("1.1.5")},
                               {QStringLiteral("CFBundleVersion"), QStringLiteral("27")}};
        s.supportEmail = QString();
        s.databaseFolder = root.path();
        return s;
    }
};

}  // namespace

TEST(DiagReport, TheReportMatchesItsGoldenText)
{
    ReportFixture f;
    // With the 1024 bytes of the next file this makes 3072 bytes, a database size of 3.0 KB.
    writeFile(f.root.filePath(QStringLiteral("tavlo.db")), QByteArray(2048, 'd'));
    writeFile(f.root.filePath(QStringLiteral("tavlo.db-wal")), QByteArray(1024, 'w'));
    DiagnosticSnapshot snapshot = DiagnosticSnapshot::basic(f.sources());
    snapshot.profileAndSettings = DiagnosticSnapshot::Rows{{QStringLiteral("Mode"), QStringLiteral("practice")},
                                                           {QStringLiteral("Language"), QStringLiteral("en")}};
    snapshot.learnTrack = DiagnosticSnapshot::Rows{};  // empty: no trace, like an absent one
    snapshot.cloud = DiagnosticSnapshot::Rows{{QStringLiteral("Status"), QStringLiteral("off")}};
    // Fixed times keep the event lines reproducible. The second event comes 98 seconds after the
    // first, which has the same time as the fixture's clock.
    const QList<DiagEvent> events{
        eventAt(1'740'820'502.0, "app", "launch",
                {{QStringLiteral("version"), QStringLiteral("1.1.5")},
                 {QStringLiteral("build"), QStringLiteral("27")},
                 {QStringLiteral("locale"), QStringLiteral("en_US")}}),
        eventAt(1'740'820'600.0, "session", "start",
                {{QStringLiteral("source"), QStringLiteral("keyboard")},
                 {QStringLiteral("mode"), QStringLiteral("practice")}}),
    };
    const QString golden = QString::fromUtf8(readAll(test::dataPath(QStringLiteral("report-golden.txt"))));
    // readAll returns no bytes when the file can't be opened, so a missing golden file is reported
    // here and not as a long text difference.
    ASSERT_FALSE(golden.isEmpty());
    EXPECT_EQ(DiagnosticSnapshot::reportText(snapshot, events, 3), golden);
}

// Takes the optional values away one by one and looks for the placeholder each leaves, then
// removes the last rows to reach the text for a report without sections.
TEST(DiagReport, EmptyPartsSayWhatIsMissing)
{
    ReportFixture f;
    f.system.cpu = QStringLiteral("AMD Ryzen 7 5800X 8-Core Processor");
    f.system.freeBytes.reset();
    f.system.sandboxed = true;
    auto sources = f.sources();
    // The build is a number here, not a string, and there is no short version. The report
    // therefore shows "?" for both, unlike the BundleInfo readers below, which give a dash.
    sources.bundle = QVariantMap{{QStringLiteral("CFBundleVersion"), 27}};
    sources.supportEmail = QStringLiteral("help@tavlo.example");
    DiagnosticSnapshot snapshot = DiagnosticSnapshot::basic(sources);

    const QString withApp = DiagnosticSnapshot::reportText(snapshot, {}, 0);
    EXPECT_TRUE(withApp.contains(QStringLiteral("App:        Tavlo ? (?)\n")));
    EXPECT_TRUE(withApp.contains(QStringLiteral("Support:    help@tavlo.example\n")));
    EXPECT_TRUE(withApp.contains(QStringLiteral("CPU:        AMD Ryzen 7 5800X 8-Core Processor\n")));
    EXPECT_TRUE(withApp.contains(QStringLiteral("Disk Free:  ?\n")));
    // No file was written to the fixture's folder. It exists and is known, so the answer is "(no
    // DB)" and not "?".
    EXPECT_TRUE(withApp.contains(QStringLiteral("DB Size:    (no DB)\n")));
    EXPECT_TRUE(withApp.contains(QStringLiteral("Sandbox:    YES\n")));
    EXPECT_TRUE(withApp.contains(QStringLiteral("\n[App]\n  Version  ?\n  Build    ?\n\n====")));
    EXPECT_FALSE(withApp.contains(QStringLiteral("(note:")));
    EXPECT_TRUE(withApp.contains(QStringLiteral("========================================\n"
                                                "(no events recorded today)\n\n----")));

    // The App rows are the only section this snapshot has, so clearing them leaves the state part
    // with nothing but its "(not available)" text.
    snapshot.app.clear();
    EXPECT_TRUE(DiagnosticSnapshot::reportText(snapshot, {}, 0)
                    .contains(QStringLiteral("STATE SNAPSHOT\n========================================\n"
                                             "\n(not available)\n\n========")));
    // An empty section list gives the same text when rendered directly, under whatever title is
    // passed.
    EXPECT_EQ(DiagnosticSnapshot::renderSections(QStringLiteral("T"), {}),
              QStringLiteral("========================================\nT\n"
                             "========================================\n\n(not available)\n\n"));
}

TEST(DiagReport, SizesAndFreeSpaceChangeUnitAtTheirEdges)
{
    // Numbers never take the locale's decimal comma.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    struct Case {
        qint64 bytes;
        const char* size;
    };
    // The unit is chosen from the byte count before rounding: 1,048,575 bytes are still KB, and
    // 1023.999 rounds to "1024.0 KB". One byte more gives "1.0 MB". KB and MB take one decimal, GB
    // takes two.
    const Case sizes[] = {
        {0, "0.0 KB"},           {1536, "1.5 KB"},  {1'048'575, "1024.0 KB"},         {1'048'576, "1.0 MB"},
        {kGiB - 1, "1024.0 MB"}, {kGiB, "1.00 GB"}, {5 * kGiB + kGiB / 2, "5.50 GB"},
    };
    for (const Case& c : sizes)
        EXPECT_EQ(DiagnosticSnapshot::formatSize(c.bytes), QString::fromUtf8(c.size)) << c.bytes;

    // Each lower edge belongs to the higher range: 5 GiB less one byte is "< 5 GB (LOW)", exactly
    // 5 GiB is "5–20 GB". By the same rule exactly 100 GiB already reads "> 100 GB".
    const Case buckets[] = {
        {0, "< 5 GB (LOW)"},      {5 * kGiB - 1, "< 5 GB (LOW)"}, {5 * kGiB, "5–20 GB"},    {20 * kGiB - 1, "5–20 GB"},
        {20 * kGiB, "20–100 GB"}, {100 * kGiB - 1, "20–100 GB"},  {100 * kGiB, "> 100 GB"},
    };
    for (const Case& c : buckets)
        EXPECT_EQ(DiagnosticSnapshot::formatDiskFree(c.bytes), QString::fromUtf8(c.size)) << c.bytes;
    EXPECT_EQ(DiagnosticSnapshot::formatDiskFree(std::nullopt), QStringLiteral("?"));
    // The default locale is shared by the whole process, so it must not leak into later tests. The
    // checks above are all EXPECT, which do not leave the test, so a wrong size still gets here.
    QLocale::setDefault(QLocale::c());
}

TEST(DiagReport, TheDatabaseSizeAddsTheFilesThatExist)
{
    QTemporaryDir root;
    const QString folder = root.path();
    EXPECT_EQ(DiagnosticSnapshot::databaseSize(folder), QStringLiteral("(no DB)"));
    EXPECT_EQ(DiagnosticSnapshot::databaseSize(root.filePath(QStringLiteral("missing"))), QStringLiteral("(no DB)"));
    // Without a folder path the size is unknown, "?". An empty folder and one that does not exist
    // both mean that there is no database.
    EXPECT_EQ(DiagnosticSnapshot::databaseSize(QString()), QStringLiteral("?"));

    // A write-ahead log counts even without the main file: 3000 / 1024 is 2.93, shown as "2.9 KB".
    writeFile(root.filePath(QStringLiteral("tavlo.db-wal")), QByteArray(3000, 'w'));
    EXPECT_EQ(DiagnosticSnapshot::databaseSize(folder), QStringLiteral("2.9 KB"));
    // Chosen to land on the unit edge: 1,044,480 here, 3000 in the log and 1096 in the next file
    // make 1,048,576 bytes, the first size shown in MB.
    writeFile(root.filePath(QStringLiteral("tavlo.db")), QByteArray(1'044'480, 'd'));
    writeFile(root.filePath(QStringLiteral("tavlo.db-shm")), QByteArray(1096, 's'));
    writeFile(root.filePath(QStringLiteral("tavlo.db.corrupt-1")), QByteArray(5000, 'c'));
    EXPECT_EQ(DiagnosticSnapshot::databaseSize(folder), QStringLiteral("1.0 MB"));
}

TEST(DiagReport, TheProcessorIsTheFirstModelName)
{
    // The whole key has to match: "model" comes first, but its 140 is not taken. Of the two "model
    // name" lines the first one wins.
    EXPECT_EQ(cpuModelName("processor\t: 0\nvendor_id\t: GenuineIntel\nmodel\t\t: 140\n"
                           "model name\t: 11th Gen Intel(R) Core(TM) i7\nprocessor\t: 1\n"
                           "model name\t: other\n"),
              QStringLiteral("11th Gen Intel(R) Core(TM) i7"));
    // A key with nothing after the colon counts as no name, the same as a text without the key.
    EXPECT_EQ(cpuModelName("processor\t: 0\nmodel\t\t: 140\nmodel name\t:\n"), std::nullopt);
    EXPECT_EQ(cpuModelName(""), std::nullopt);
}

TEST(BundleInfo, ReadersFallBackWhenAValueIsMissingOrNotText)
{
    struct Case {
        const char* name;
        QVariantMap info;
        const char* appName;
        const char* shortVersion;
        const char* buildNumber;
    };
    const QString display = QStringLiteral("CFBundleDisplayName");
    const QString name = QStringLiteral("CFBundleName");
    const QString version = QStringLiteral("CFBundleShortVersionString");
    const QString build = QStringLiteral("CFBundleVersion");
    // An empty display name falls through to the bundle name and then to "Tavlo", but an empty
    // version is returned as it is. Numbers are not converted: QVariant could turn 27 into "27",
    // yet the readers treat it as missing.
    const Case cases[] = {
        {"empty", {}, "Tavlo", "—", "—"},
        {"display name wins",
         {{display, QStringLiteral("Tavlo Pro")}, {name, QStringLiteral("Tavlo")}},
         "Tavlo Pro",
         "—",
         "—"},
        {"empty display name", {{display, QString()}, {name, QStringLiteral("Tavlo Beta")}}, "Tavlo Beta", "—", "—"},
        {"both empty", {{display, QString()}, {name, QString()}}, "Tavlo", "—", "—"},
        {"numbers are missing", {{display, 7}, {version, 1.5}, {build, 27}}, "Tavlo", "—", "—"},
        {"an empty version stays", {{version, QString()}, {build, QStringLiteral("27")}}, "Tavlo", "", "27"},
        {"strings", {{version, QStringLiteral("1.1.5")}, {build, QStringLiteral("27")}}, "Tavlo", "1.1.5", "27"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BundleInfo::appName(c.info), QString::fromUtf8(c.appName));
        EXPECT_EQ(BundleInfo::shortVersion(c.info), QString::fromUtf8(c.shortVersion));
        EXPECT_EQ(BundleInfo::buildNumber(c.info), QString::fromUtf8(c.buildNumber));
    }
    EXPECT_EQ(BundleInfo::appName(), QStringLiteral("Tavlo"));
}
