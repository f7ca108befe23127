/*
 * Builds the plain-text diagnostics report from a snapshot and a list of events. The snapshot
 * comes from the installed provider or, without one, from a basic version made of the system
 * header and the app's version and build. The report function then joins header, state sections,
 * event lines and closing notice. The header's sources can be replaced one by one, with the
 * running system filling in the rest. The provider is the only changeable state shared between
 * calls and sits behind its own mutex.
 */
#include "diagnostics/DiagnosticSnapshot.h"

#include "AppConfig.h"
#include "diagnostics/DiagnosticRecorder.h"
#include "platform/AppPaths.h"
#include "platform/BundleInfo.h"
#include "platform/Clock.h"
#include "platform/SystemInfo.h"

#include <QDateTime>
#include <QFileInfo>
#include <mutex>

namespace tavlo {
namespace {

const QString kRule = QString(40, QLatin1Char('='));
// Binary divisor: the RAM and free-space figures labelled "GB" count units of 1024³ bytes.
constexpr double kGiB = 1024.0 * 1024.0 * 1024.0;

std::mutex gProviderMutex;
DiagnosticSnapshot::Provider gProvider;

QString headerLine(const char* label, const QString& value)
{
    // The longest label, "Disk Free:", has 10 characters, so at least 2 blanks remain before the
    // value.
    return QString::fromLatin1(label).leftJustified(12) + value + QLatin1Char('\n');
}

QString bundleText(const QVariantMap& bundle, const char* key)
{
    return BundleInfo::text(bundle, key).value_or(QStringLiteral("?"));
}

}  // namespace

void DiagnosticSnapshot::setProvider(Provider provider)
{
    std::lock_guard guard(gProviderMutex);
    // Setting an empty function uninstalls the provider, and current() falls back to basic().
    gProvider = std::move(provider);
}

DiagnosticSnapshot::Provider DiagnosticSnapshot::provider()
{
    std::lock_guard guard(gProviderMutex);
    return gProvider;
}

DiagnosticSnapshot DiagnosticSnapshot::current()
{
    // Works on a copy taken under the mutex and calls it after release, so a provider may be slow
    // or call setProvider itself without a deadlock, and a replacement meanwhile leaves this
    // call's function object intact.
    const Provider get = provider();
    return get ? get() : basic();
}

DiagnosticSnapshot DiagnosticSnapshot::basic(const HeaderSources& sources)
{
    const QVariantMap& bundle = sources.bundle ? *sources.bundle : BundleInfo::main();
    DiagnosticSnapshot snapshot;
    snapshot.systemHeader = makeSystemHeader(sources);
    // The optional groups stay unset, and renderSections leaves such groups out.
    snapshot.app = {{QStringLiteral("Version"), bundleText(bundle, "CFBundleShortVersionString")},
                    {QStringLiteral("Build"), bundleText(bundle, "CFBundleVersion")}};
    return snapshot;
}

QString DiagnosticSnapshot::makeSystemHeader(const HeaderSources& sources)
{
    const Clock& clock = sources.clock ? *sources.clock : Clock::system();
    const SystemInfo& system = sources.system ? *sources.system : SystemInfo::current();
    const QVariantMap& bundle = sources.bundle ? *sources.bundle : BundleInfo::main();
    // An address supplied but empty still counts as supplied: the build's does not replace it, and
    // the header shows "(not configured)".
    const QString email = sources.supportEmail.value_or(QString::fromUtf8(AppConfig::supportEmail));
    const QString database = sources.databaseFolder ? databaseSize(*sources.databaseFolder) : databaseSize();

    QString header = kRule + QStringLiteral("\nTavlo Diagnostic Log (anonymized)\n") + kRule + QLatin1Char('\n');
    // UTC here, while the report's event lines show local time.
    header += headerLine("Date:", clock.nowDate().toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                                      + QStringLiteral(" UTC"));
    // Both values go in through one arg call, so a "%2" inside the version text would not be taken
    // for a placeholder.
    header += headerLine(
        "App:", QStringLiteral("Tavlo %1 (%2)")
                    .arg(bundleText(bundle, "CFBundleShortVersionString"), bundleText(bundle, "CFBundleVersion")));
    header += headerLine("Support:", email.isEmpty() ? QStringLiteral("(not configured)") : email);
    header += headerLine("OS:", system.osName());
    header += headerLine("CPU:", system.cpuBrand().value_or(QStringLiteral("unknown")));
    // For example, 17,179,869,184 bytes divide to 16 and print as "16.0 GB".
    header +=
        headerLine("RAM:", QString::asprintf("%.1f GB", static_cast<double>(system.physicalMemoryBytes()) / kGiB));
    header += headerLine("Disk Free:", formatDiskFree(system.homeFreeBytes()));
    header += headerLine("DB Size:", database);
    header += headerLine("Sandbox:", system.isSandboxed() ? QStringLiteral("YES") : QStringLiteral("NO"));
    header += kRule + QLatin1Char('\n');
    return header;
}

QString DiagnosticSnapshot::renderSections(const QString& title, const QList<Section>& sections)
{
    QString out = kRule + QLatin1Char('\n') + title + QLatin1Char('\n') + kRule + QLatin1Char('\n');
    bool wroteAny = false;
    for (const Section& section : sections) {
        // Unset and empty rows are treated alike, so neither leaves a bare heading.
        if (!section.rows || section.rows->isEmpty())
            continue;
        wroteAny = true;
        // Measured per section. With "Version" (7) and "Build" (5) the width is 7: "Build" gets 2
        // blanks of padding, then both get the 2 separating blanks, so both values start in column
        // 12.
        qsizetype width = 0;
        for (const Row& row : *section.rows)
            width = std::max(width, row.first.size());
        out += QStringLiteral("\n[") + section.name + QStringLiteral("]\n");
        for (const Row& row : *section.rows)
            out += QStringLiteral("  ") + row.first.leftJustified(width) + QStringLiteral("  ") + row.second
                   + QLatin1Char('\n');
    }
    if (!wroteAny)
        out += QStringLiteral("\n(not available)\n");
    return out + QLatin1Char('\n');
}

QString DiagnosticSnapshot::reportText(const DiagnosticSnapshot& snapshot, const QList<DiagEvent>& events,
                                       qint64 droppedCount)
{
    QString out = snapshot.systemHeader;
    out += renderSections(QStringLiteral("STATE SNAPSHOT"),
                          {{QStringLiteral("App"), snapshot.app},
                           {QStringLiteral("Profile & Settings"), snapshot.profileAndSettings},
                           {QStringLiteral("Learn Track (active)"), snapshot.learnTrack},
                           {QStringLiteral("Database"), snapshot.database},
                           {QStringLiteral("Cloud Sync"), snapshot.cloud},
                           {QStringLiteral("Keyboard Layout"), snapshot.layout}});
    out += kRule + QStringLiteral("\nEVENTS (today)\n") + kRule + QLatin1Char('\n');
    if (droppedCount > 0)
        out +=
            QStringLiteral("(note: %1 earlier event(s) today dropped from the in-memory buffer)\n").arg(droppedCount);
    if (events.isEmpty())
        out += QStringLiteral("(no events recorded today)\n");
    // Printed in the order given; sorting and limiting to today are left to the caller, and
    // DiagnosticRecorder::eventsForToday does both.
    for (const DiagEvent& event : events)
        out += DiagnosticRecorder::formatLine(event) + QLatin1Char('\n');
    out += QLatin1Char('\n') + QString(40, QLatin1Char('-')) + QLatin1Char('\n');
    out += QStringLiteral("This report is anonymized. It contains app/usage metrics and\n");
    out += QStringLiteral("generated practice text only — never what you typed.\n");
    return out;
}

QString DiagnosticSnapshot::formatSize(qint64 bytes)
{
    // For example, 1,572,864 bytes are 1,536 KB, past the first limit, and print as "1.5 MB".
    const double k = static_cast<double>(bytes) / 1024.0;
    if (k < 1024.0)
        return QString::asprintf("%.1f KB", k);
    const double m = k / 1024.0;
    if (m < 1024.0)
        return QString::asprintf("%.1f MB", m);
    return QString::asprintf("%.2f GB", m / 1024.0);
}

QString DiagnosticSnapshot::formatDiskFree(std::optional<qint64> bytes)
{
    if (!bytes)
        return QStringLiteral("?");
    // Each bound belongs to the bucket above it: exactly 20 GiB fails g < 20 and gives "20–100
    // GB", and exactly 100 gives "> 100 GB". The tests must stay in rising order, as each relies
    // on the earlier ones having failed.
    const double g = static_cast<double>(*bytes) / kGiB;
    if (g < 5)
        return QStringLiteral("< 5 GB (LOW)");
    if (g < 20)
        return QStringLiteral("5–20 GB");
    if (g < 100)
        return QStringLiteral("20–100 GB");
    return QStringLiteral("> 100 GB");
}

QString DiagnosticSnapshot::databaseSize()
{
    return databaseSize(AppPaths::applicationSupportDir());
}

QString DiagnosticSnapshot::databaseSize(const QString& folder)
{
    if (folder.isEmpty())
        return QStringLiteral("?");
    qint64 total = 0;
    // Kept apart from the total, because an existing file of 0 bytes gives "0.0 KB" and not "(no
    // DB)".
    bool any = false;
    // SQLite's write-ahead log can hold committed pages not yet copied to the main file, so the
    // main file alone could show too small a size.
    for (const char* name : {"tavlo.db", "tavlo.db-wal", "tavlo.db-shm"}) {
        const QFileInfo info(folder + QLatin1Char('/') + QLatin1String(name));
        if (!info.exists())
            continue;
        any = true;
        total += info.size();
    }
    return any ? formatSize(total) : QStringLiteral("(no DB)");
}

}  // namespace tavlo
