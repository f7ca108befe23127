#pragma once

#include "model/SessionResult.h"
#include "platform/Background.h"
#include "platform/Jobs.h"

#include <QObject>
#include <QString>
#include <memory>

namespace tavlo {

// The folders of the per-session files, from the support folder (empty when
// there is none) and the private temporary folder (all empty when neither).
struct SessionFileFolders {
    QString sessions;  // <support>/sessions, else <temporary>/Tavlo/sessions
    QString backup;    // "sessions_backup" beside it
    QString qv7;       // the earlier product's "QV7/sessions" beside the support folder; empty without one

    static SessionFileFolders of(const QString& supportFolder, const QString& temporaryFolder);
    // From AppPaths.
    static SessionFileFolders standard();
};

// Writes every finished session as a file of its own beside the database,
// "<UUID>.tvl" (sealed; "<UUID>.json" when sealing refuses the session), and
// brings the earlier product's session files into that folder. The folder is
// read back only by the session store's one-time import.
//
// One per process, made on the GUI thread. A session's file is written by
// the session's save, on its worker; the QV7 move is a job of the store
// (platform/Jobs.h), cancelled when the store goes first. Failures are only
// logged.
class StatisticsStore final : public QObject {
    Q_OBJECT

public:
    // Folders from AppPaths; background work on the shared pool, low priority.
    explicit StatisticsStore(QObject* parent = nullptr);
    // `supportFolder` empty: no support folder, so the files go under
    // `temporaryFolder` and nothing is migrated. `runner` empty: the shared
    // pool, low priority.
    StatisticsStore(const QString& supportFolder, const QString& temporaryFolder, WorkRunner runner = {},
                    QObject* parent = nullptr);
    ~StatisticsStore() override;

    // Where the per-session files go; created by the constructor.
    const QString& sessionsURL() const { return sessionsURL_; }

    // Writes the file, replacing an earlier one of the same session. Any
    // thread (the session's save calls it on its worker).
    void saveSession(const SessionResult& result);

    // Moves the files of `qv7Folder` (hidden ones aside) into
    // `sessionsFolder`, never over an existing file, then removes the QV7
    // folder and its parent when nothing, hidden files included, is left in
    // them. Every failure is ignored. Any thread.
    static void migrateLegacyFolder(const QString& qv7Folder, const QString& sessionsFolder);

private:
    QString sessionsURL_;
    // Last, so it goes first: the QV7 move.
    Jobs jobs_;
};

}  // namespace tavlo
