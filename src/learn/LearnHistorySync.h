#pragma once

#include "platform/Background.h"

#include <QString>
#include <functional>

namespace tavlo {

class LearnEngine;
class SessionStore;

// What one catch-up of the learn track with the history reads, and so runs.
struct LearnHistoryRead {
    bool rows = false;          // the track's sessions: the rebuild
    bool stageLists = false;    // the 17 stage result lists: the synchronisation
    bool clearMissing = false;  // of the synchronisation (after a deletion)
};

// How a catch-up ended.
enum class LearnHistoryOutcome {
    applied,   // the rebuild and the synchronisation ran
    skipped,   // a failed read, or the engine or store moved on: nothing ran
    outdated,  // a session runs, or was evaluated after the call: nothing ran; read again once it has
               // ended and its row is stored
};

// Reads the history of the track `language|layoutId` through `store` on
// `executor` (the database queue "com.tavlo.db.target" at user-interactive
// priority when empty), then on
// the GUI thread, while the engine lives, runs the rebuild and then the
// synchronisation that `what` asks for, and last `done`. The stage lists
// come from one read, so they share one snapshot.
//
// A read that fails changes nothing: it is logged, neither operation runs,
// nothing is saved, and `done` gets `skipped`. So it is when, by the time
// the answer arrives, the engine is on another track or `store` on another
// profile than at the call (logged as a warning). When the engine evaluated
// a session after the call, the read may lack that session's row and would
// take back its stars and bests; while a session runs (the rollback snapshot
// held), a cancel would take back this history: in both cases nothing runs
// and `done` gets `outdated`.
// An empty history still runs both. The store must outlive the read and its
// answer (quitting waits for the queue). Call on the GUI thread.
void syncLearnTrackWithHistory(LearnEngine& engine, const SessionStore& store, const QString& language,
                               const QString& layoutId, LearnHistoryRead what,
                               std::function<void(LearnHistoryOutcome)> done = {}, WorkRunner executor = {});

}  // namespace tavlo
