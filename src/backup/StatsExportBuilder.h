#pragma once

#include "backup/StatsExportTypes.h"
#include "db/SessionStore.h"
#include "model/SessionResult.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class QIODevice;

namespace tavlo {

class KeyboardLayoutProvider;

// The statistics export's two file formats, JSON and CSV. Everything here
// but buildModifierMaps is a pure function of its arguments and runs on any
// thread. Numbers never go through the C library's locale, so the decimal
// point is "." whatever the user's settings.
namespace StatsExportBuilder {

// A modifier map's sets in one fixed order, so weighted sums come out the
// same on every run.
struct SortedModifierSets {
    QStringList shift;
    QStringList option;
};

// One row of a session's per-key table: a typed key, or the "shift" and
// "option" aggregates.
struct KeyRow {
    QString key;
    qint64 typed = 0;
    qint64 errors = 0;
    double accuracy = 0;          // percent, to a tenth
    std::optional<qint64> avgMs;  // absent without a time
    friend bool operator==(const KeyRow&, const KeyRow&) = default;
};

// x × 10 rounded half away from zero, divided by 10; x itself when x × 10
// is not finite.
double roundedTenth(double x);
// Half away from zero, clamped to the 64-bit range (NaN gives 0).
qint64 roundedWhole(double x);

// The per-key rows of the union of the correct and error maps, keys by
// Unicode scalar value after NFC, then the modifier rows.
QList<KeyRow> keyRows(const SessionResult& session, const LayoutModifierMaps& maps);
// "shift" then "option", each only when its set was typed at least once;
// none when the session's layout has no map.
QList<KeyRow> modifierRows(const SessionResult& session, const LayoutModifierMaps& maps);

// A text cell: a leading "=", "+", "-" or "@" gets an apostrophe so a
// spreadsheet does not run it as a formula; then quoted when it holds a
// comma, a quotation mark, a line feed or a carriage return (inner quotes
// doubled), or is exactly one space.
QString csvField(const QString& text);

// "yyyy-MM-dd" of the local day.
QString dayString(const QDateTime& date);
// "tavlo-practice-stats-2025-03-14", without extension.
QString fileName(StatsExportMode mode, const QDateTime& date);
// "2025-03-14T09:26:53Z": UTC, whole seconds.
QString timestamp(const QDateTime& date);

// Streams the CSV table into a device, session by session, so a large
// export never holds the file. A call returns false, writing nothing more,
// once a value is not finite or the device refused a write.
class CsvWriter {
public:
    CsvWriter(QIODevice& device, const LayoutModifierMaps& maps);
    bool writeHeader();
    bool writeSession(const SessionResult& session);

private:
    QIODevice& device_;
    const LayoutModifierMaps& maps_;
    QHash<QString, SortedModifierSets> sortedSets_;  // made once per layout
    bool failed_ = false;
};

// Streams the JSON document: begin() writes everything up to the session
// list (app, exportedAt and scope sort before sessions), writeSession one
// entry, finish() the closing brackets. Same failure rule as CsvWriter.
class JsonWriter {
public:
    JsonWriter(QIODevice& device, const StatsExportScope& scope, qint64 build, const LayoutModifierMaps& maps,
               const QDateTime& now);
    bool begin();
    bool writeSession(const SessionResult& session);
    bool finish();

private:
    bool write(const QByteArray& bytes);

    QIODevice& device_;
    const StatsExportScope& scope_;
    qint64 build_;
    const LayoutModifierMaps& maps_;
    QHash<QString, SortedModifierSets> sortedSets_;
    QDateTime now_;
    bool failed_ = false;
    bool anySession_ = false;
};

// The whole files, through the writers; none when a value is not finite.
std::optional<QByteArray> csv(const QList<SessionResult>& sessions, const LayoutModifierMaps& maps);
std::optional<QByteArray> json(const QList<SessionResult>& sessions, const StatsExportScope& scope, qint64 build,
                               const LayoutModifierMaps& maps, const QDateTime& now);

// The modifier maps of the sessions' layouts; a layout the provider cannot
// give gets none. GUI thread (the provider's).
LayoutModifierMaps buildModifierMaps(const QList<SessionStore::StatsSession>& sessions,
                                     KeyboardLayoutProvider& provider);

}  // namespace StatsExportBuilder

}  // namespace tavlo
