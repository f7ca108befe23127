#pragma once

#include <QHashFunctions>
#include <QString>

namespace tavlo::cloud {

// The owner of the zones of the account in use.
inline constexpr char kCurrentUserOwner[] = "__current_user__";

// The product's two zones.
inline constexpr char kSessionsZoneName[] = "TavloSessions";
inline constexpr char kCustomTextsZoneName[] = "TavloCustomTexts";

// A zone of the cloud database. Names compare case-sensitively.
struct ZoneID {
    QString zoneName;
    QString ownerName = QString::fromLatin1(kCurrentUserOwner);

    friend bool operator==(const ZoneID&, const ZoneID&) = default;
};

inline size_t qHash(const ZoneID& zone, size_t seed = 0)
{
    return qHashMulti(seed, zone.zoneName, zone.ownerName);
}

// A record's identity: its name inside a zone. Names compare case-sensitively.
struct RecordID {
    QString recordName;
    ZoneID zone;

    friend bool operator==(const RecordID&, const RecordID&) = default;
};

inline size_t qHash(const RecordID& id, size_t seed = 0)
{
    return qHashMulti(seed, id.recordName, id.zone);
}

}  // namespace tavlo::cloud
