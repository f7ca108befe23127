#pragma once

#include "platform/cloud/EngineStateStore.h"
#include "platform/cloud/SyncEngineState.h"

#include <QByteArray>
#include <QList>
#include <optional>
#include <utility>

namespace tavlo::cloud {

// A sync engine's state as a value: what a stateUpdate event carries and what
// a new engine is made from. The services keep its bytes and never look
// inside.
class StateSerialization {
public:
    StateSerialization() = default;

    // Versioned CBOR (version 1), members in a fixed order so one state always
    // gives the same bytes.
    QByteArray encode() const;
    // None for anything that cannot be read: another version, a missing or
    // mistyped member, bytes over 64 MiB.
    static std::optional<StateSerialization> decode(const QByteArray& bytes);

    friend bool operator==(const StateSerialization&, const StateSerialization&) = default;

    // The state is kept whole in one file of the engine state store.
    static constexpr qsizetype kMaxBytes = EngineStateStore::kMaxBytes;

private:
    friend class SyncEngineState;

    QList<PendingDatabaseChange> databaseChanges_;
    QList<PendingRecordZoneChange> recordChanges_;
    std::optional<QByteArray> databaseToken_;
    QList<std::pair<ZoneID, QByteArray>> zoneTokens_;  // sorted
    QString accountId_;
    bool signedOut_ = false;
    QString place_;
    QList<std::pair<PendingRecordZoneChange, double>> retryGates_;  // sorted
};

}  // namespace tavlo::cloud
