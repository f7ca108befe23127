#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringView>
#include <compare>
#include <optional>

// The one order over the versions of a synced record. Every computer that
// holds the same versions picks the same one, whatever the order they came
// in, the clocks, or what this computer's copy of the folder can read: the
// rule reads the versions alone.
//
//   A deletion wins, and is kept for good.
//   Otherwise the greatest (stamp, device): a stamp is a hybrid logical
//   clock in milliseconds, and equal stamps go to the greater device id.
//   Two versions at one (stamp, device) go to the greater content key, a
//   digest of what they hold that every computer computes alike.
//
// This computer's own copy is one more version among them. Any thread.
namespace tavlo::cloud {

// The stamps a version may carry, checked wherever one comes in (a record,
// the library's index, a held text): times from the epoch to the end of the
// year 9999, which every date the app writes can hold, and devices of the form
// the app's ids have. No computer of ours stamps a change past the start of
// 9999 (kLatestClockStamp), and the folder takes no line stamped past it: a
// change made after any version it takes has room, each later change one
// millisecond more, up to there.
inline constexpr qint64 kLatestStamp = 253'402'300'799'999;       // 9999-12-31T23:59:59.999Z
inline constexpr qint64 kLatestClockStamp = 253'370'764'800'000;  // 9999-01-01T00:00:00.000Z
// A device id as the app makes it (a UUID's 36 characters) and as the test
// backend names its devices: at most 36 ASCII letters, digits and "-".
inline constexpr qsizetype kMaxStampDeviceLength = 36;

bool isStampTime(qint64 ms);
// Empty (a version no device stamped: what the app ships, or one written
// before the stamps) or of the form above.
bool isStampDevice(QStringView device);

// When, and by whom, a version was made. A version keeps its stamp wherever
// it travels; a change made here is stamped after every stamp seen here.
struct VersionStamp {
    qint64 at = 0;   // milliseconds since the epoch, never below what was seen
    QString device;  // breaks equal stamps; the same text everywhere

    // Within the kind above.
    bool isValid() const { return isStampTime(at) && isStampDevice(device); }

    // "<at>@<device>"; fromString takes only that form, of a valid stamp.
    QString toString() const;
    static std::optional<VersionStamp> fromString(QStringView text);
    // A text of the stamp's form ("<digits>@...") whose time or device is
    // outside the kind: a version no computer of ours made, which a door
    // refuses rather than reading it as a version without stamps.
    static bool isOutOfRange(QStringView text);

    friend bool operator==(const VersionStamp&, const VersionStamp&) = default;
    friend std::strong_ordering operator<=>(const VersionStamp& a, const VersionStamp& b)
    {
        if (const auto at = a.at <=> b.at; at != 0)
            return at;
        const int device = QString::compare(a.device, b.device, Qt::CaseSensitive);
        return device < 0   ? std::strong_ordering::less
               : device > 0 ? std::strong_ordering::greater
                            : std::strong_ordering::equal;
    }
};

// The stamp that comes before every change a user makes: what the app ships
// (built-in texts) carries it, so any change beats an untouched copy.
inline constexpr qint64 kLowestStamp = 0;

struct Version {
    VersionStamp stamp;
    bool deleted = false;
    QByteArray content;  // settles equal stamps; equal keys hold the same

    friend bool operator==(const Version&, const Version&) = default;
};

// True when `a` wins over `b` by the rule above; a version never wins over
// itself, so a tie keeps what is held.
bool winsOver(const Version& a, const Version& b);
// The index of the winner among `versions` (the first of equal winners);
// none for an empty list.
std::optional<qsizetype> winner(const QList<Version>& versions);

// Whether content at `loser`, losing to content made on `basis` (the
// stamps of the versions it was made on, at most `kept` of them), was made
// beside it: neither was made on the other. Then the loser
// is kept apart, as a file-sync tool keeps a conflict copy. Content at the
// lowest stamp (what the app ships) never is; a basis that lists nothing
// was made on everything before it.
bool madeBeside(const VersionStamp& loser, const QList<VersionStamp>& basis, qsizetype kept);

// The stamp of a change made now: the later of this computer's clock and just
// after the greatest stamp it has seen, so a change is later than every
// version it could have been made on, even one from a clock far ahead. Never
// past kLatestClockStamp, which it keeps once seen there.
qint64 nextStamp(qint64 nowMs, qint64 greatestSeen);

}  // namespace tavlo::cloud
