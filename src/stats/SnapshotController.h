#pragma once

#include <QtGlobal>

namespace tavlo {

// When a history table takes its store's list over. The table shows its own
// copy and answers three moments: it comes on screen, the store's
// filterVersion changes, the store writes its sessions. Pure; GUI thread.
//
// While the shown version is the store's, every write of the list is taken
// over (a reload leaves the old rows in place under the new version until
// its first page arrives, and that page may have the same count). A version
// change takes over what the store holds then. A write under another
// version is ignored.
class SnapshotController {
public:
    // What a first appearance does: take the store's list over, or ask for a
    // reload whose new version brings the list.
    enum class FirstShow { takeOver, reload };
    // How the rows change: at once, with the short spring (rows left), or the
    // long one (another filter or sort).
    enum class Animation { none, shortSpring, longSpring };

    struct Decision {
        enum class Kind { ignore, takeOver, reload };
        Kind kind = Kind::ignore;
        Animation animation = Animation::none;
        bool takesOver() const { return kind == Kind::takeOver; }
        friend bool operator==(const Decision&, const Decision&) = default;
    };

    explicit SnapshotController(FirstShow firstShow = FirstShow::takeOver) : firstShow_(firstShow) {}

    // −1 until something was taken over.
    qint64 displayedVersion() const { return displayedVersion_; }
    qsizetype displayedCount() const { return displayedCount_; }

    // The table comes on screen.
    Decision appeared(qint64 storeVersion, qsizetype storeCount);
    // The store's filterVersion changed to `storeVersion`.
    Decision versionChanged(qint64 storeVersion, qsizetype storeCount);
    // The store wrote its sessions (`storeCount` rows) under `storeVersion`.
    Decision sessionsWritten(qint64 storeVersion, qsizetype storeCount);

private:
    Decision takeOver(qint64 version, qsizetype count, Animation animation);

    FirstShow firstShow_;
    qint64 displayedVersion_ = -1;
    qsizetype displayedCount_ = 0;
};

}  // namespace tavlo
