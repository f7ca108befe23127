#pragma once

#include <QPointer>
#include <QUuid>
#include <functional>

namespace tavlo {

class SessionStore;

// What the history's write path asks of the cloud mirror: tell it that a
// session was saved or deleted. Both requests run on the GUI thread, return
// at once and never fail; the writer does not wait for their effect.
//
// The shared instance does nothing while no sync engine exists; the cloud
// sync subsystem replaces it with the service that queues record changes.
class CloudSyncService {
public:
    virtual ~CloudSyncService() = default;

    // Created on first use (GUI thread), never released.
    static CloudSyncService& shared();

    virtual void queueSessionSave(const QUuid& sessionId) = 0;
    virtual void queueSessionDelete(const QUuid& sessionId) = 0;

    // Whether the sync engine runs; the unsynced count is asked only then.
    virtual bool hasSyncEngine() const { return false; }
    virtual void refreshUnsyncedCount() {}

    // The store the sync counts and writes inbound sessions through; set by
    // the session coordinator, gone with it.
    SessionStore* sessionStoreRef() const;
    void setSessionStoreRef(SessionStore* store);
    // Run after inbound sessions were applied; empty: nothing.
    std::function<void()> onInboundChangesApplied;

private:
    QPointer<SessionStore> sessionStoreRef_;
};

}  // namespace tavlo
