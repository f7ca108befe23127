/*
 * Reads a profile's completed sessions into two lists, and writes a chosen set of sessions to a
 * CSV or JSON file. The read walks the store page by page, following the cursor that comes with
 * each page. The write streams chunks from the store through a format writer into a QSaveFile,
 * which replaces the destination only at commit. Failures reach the caller differently: database
 * errors pass out of the read, while the write turns them into false.
 */
#include "backup/StatsExportSessions.h"

#include "backup/StatsExportBuilder.h"

#include <QSaveFile>

namespace tavlo::StatsExportSessions {

Lists read(SessionStore& store, qint64 pageSize, const std::optional<QString>& profileId)
{
    Lists lists;
    std::optional<SessionStore::ExportPageCursor> after;
    // The first fetch has no cursor, so one page is requested even when the store is empty.
    do {
        SessionStore::ExportSessionPage page = store.fetchExportSessionPage(after, pageSize, profileId);
        // Sessions are moved out in page order, so both lists keep the order of the store.
        for (SessionStore::StatsSession& session : page.sessions) {
            if (session.wordSetId == QLatin1String("learn"))
                lists.learn.append(std::move(session));
            else
                lists.practice.append(std::move(session));
        }
        after = std::move(page.next);
    } while (after);
    return lists;
}

bool write(SessionStore& store, const Job& job)
{
    try {
        QSaveFile file(job.path);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        // Carries a writer failure out of the callbacks below, whose return value goes to the
        // store and not to this function.
        bool written = true;
        if (job.format == StatsExportFormat::csv) {
            StatsExportBuilder::CsvWriter writer(file, job.maps);
            written = writer.writeHeader();
            if (written) {
                store.forEachSession(
                    job.scope.sessionIds,
                    [&](QList<SessionResult>&& chunk) {
                        for (const SessionResult& session : chunk) {
                            if (!writer.writeSession(session)) {
                                written = false;
                                return false;
                            }
                        }
                        return true;
                    },
                    job.profileId);
            }
        } else {
            StatsExportBuilder::JsonWriter writer(file, job.scope, job.build, job.maps, job.now);
            written = writer.begin();
            if (written) {
                store.forEachSession(
                    job.scope.sessionIds,
                    [&](QList<SessionResult>&& chunk) {
                        for (const SessionResult& session : chunk) {
                            if (!writer.writeSession(session)) {
                                written = false;
                                return false;
                            }
                        }
                        return true;
                    },
                    job.profileId);
            }
            // The closing part is written only after begin and the session writes succeeded; the
            // CSV branch has no such step.
            written = written && writer.finish();
        }
        if (!written) {
            file.cancelWriting();
            return false;
        }
        return file.commit();
    } catch (...) {
        // The window shows its one failure message; an unfinished QSaveFile
        // is discarded, so the destination keeps what it held.
        return false;
    }
}

}  // namespace tavlo::StatsExportSessions
