#pragma once

#include <QUuid>

namespace tavlo {

// What the history asks of the cloud mirror of its sessions. The store calls
// these on the GUI thread, queued after the write that prompted them, so the
// mirror reads the committed rows. None of them reports back.
class SessionSyncHooks {
public:
    virtual ~SessionSyncHooks() = default;
    virtual void queueSessionSave(const QUuid& sessionId) = 0;
    virtual void queueSessionDelete(const QUuid& sessionId) = 0;
};

// No cloud mirror: every request is dropped.
class NoSessionSync final : public SessionSyncHooks {
public:
    void queueSessionSave(const QUuid&) override {}
    void queueSessionDelete(const QUuid&) override {}

    static SessionSyncHooks& instance()
    {
        static NoSessionSync hooks;
        return hooks;
    }
};

}  // namespace tavlo
