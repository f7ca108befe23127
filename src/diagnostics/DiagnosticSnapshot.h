#pragma once

#include "diagnostics/DiagEvent.h"

#include <QList>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <optional>
#include <utility>

namespace tavlo {

class Clock;
class SystemInfo;

// Where the report header's figures come from; the running system by
// default.
struct DiagnosticHeaderSources {
    const Clock* clock = nullptr;           // the system clock when null
    const SystemInfo* system = nullptr;     // SystemInfo::current() when null
    std::optional<QVariantMap> bundle;      // BundleInfo::main() when none
    std::optional<QString> supportEmail;    // the build's AppConfig when none
    std::optional<QString> databaseFolder;  // the application-support folder when none
};

// The state the diagnostics report shows: the system header and named
// sections of (label, value) rows. Built fresh for each report.
struct DiagnosticSnapshot {
    using Row = std::pair<QString, QString>;
    using Rows = QList<Row>;
    struct Section {
        QString name;
        std::optional<Rows> rows;
    };
    using Provider = std::function<DiagnosticSnapshot()>;

    QString systemHeader;
    Rows app;
    std::optional<Rows> profileAndSettings;
    std::optional<Rows> learnTrack;
    std::optional<Rows> database;
    std::optional<Rows> cloud;
    std::optional<Rows> layout;

    using HeaderSources = DiagnosticHeaderSources;

    // The process-wide provider of the full snapshot (the session
    // coordinator sets it); empty at start. Any thread.
    static void setProvider(Provider provider);
    static Provider provider();
    // The provider's snapshot, else `basic()`.
    static DiagnosticSnapshot current();

    // The header and an App section of Version and Build only.
    static DiagnosticSnapshot basic(const HeaderSources& sources = {});
    // 40 "=", the title, 40 "=", then Date (UTC), App, Support, OS, CPU,
    // RAM, Disk Free, DB Size and Sandbox with values from character 13,
    // then 40 "="; each line ends in a line feed.
    static QString makeSystemHeader(const HeaderSources& sources = {});
    // The title between rules, then each section that has rows under
    // "[name]", labels padded to the section's longest; "(not available)"
    // when none had rows.
    static QString renderSections(const QString& title, const QList<Section>& sections);
    // Header, state snapshot, today's events (with the note of dropped
    // events above 0) and the closing notice.
    static QString reportText(const DiagnosticSnapshot& snapshot, const QList<DiagEvent>& events, qint64 droppedCount);
    // "%.1f KB" below 1024 KiB, "%.1f MB" below 1024 MiB, else "%.2f GB".
    static QString formatSize(qint64 bytes);
    // The free-space bucket of the header ("< 5 GB (LOW)" … "> 100 GB"), "?"
    // when unknown.
    static QString formatDiskFree(std::optional<qint64> bytes);
    // The size of tavlo.db with its -wal and -shm companions in `folder`
    // (the application-support folder by default): "?" without a folder,
    // "(no DB)" when none of the three exists.
    static QString databaseSize();
    static QString databaseSize(const QString& folder);
};

}  // namespace tavlo
