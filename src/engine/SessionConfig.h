#pragma once

#include "model/AppMode.h"

#include <QSet>
#include <QString>
#include <QStringList>

namespace tavlo {

class AppViewModel;
class LearnEngine;

// Everything a session result takes from outside the typing engine, read at
// one moment: the settings and the learn course's state in force when the
// session started, so a result is built and saved under those even when they
// change meanwhile. A plain value that may cross threads.
struct SessionConfig {
    AppMode mode = AppMode::practice;
    QString languageCode;
    QString layoutId;
    // The word set typed: a preview while one is set, else the selected one.
    QString wordSetId;
    // The stored extras; a punctuation preview does not count.
    bool punctuation = false;
    bool numbers = false;
    bool capitals = false;
    // Smart Drill was on: a practice session's end saves the learn progress.
    bool smartDrill = false;
    bool finalTestActive = false;
    // The current learn track's stage.
    qint64 currentGroupIndex = 0;
    // The learn tracker's weak letters (one grapheme cluster each, NFC) and
    // the Smart Drill letters of a practice session, in their drawn order.
    QSet<QString> weakLetters;
    QStringList practiceDrillLetters;
    // The profile the session is filed under: the session store's when the
    // session started. Set by whoever captures the config with the store.
    QString profileId;

    // Reads both models now. GUI thread.
    static SessionConfig capture(const AppViewModel& app, const LearnEngine& learn);

    friend bool operator==(const SessionConfig&, const SessionConfig&) = default;
};

}  // namespace tavlo
