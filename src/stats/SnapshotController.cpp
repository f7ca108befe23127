/*
 * Decides when a table replaces its own copy of the rows, by comparing the version it last took
 * over with the store's. Each entry point returns the default Decision, which is ignore, asks for
 * a reload, or goes through takeOver, which records the new version and count.
 */
#include "stats/SnapshotController.h"

namespace tavlo {

SnapshotController::Decision SnapshotController::takeOver(qint64 version, qsizetype count, Animation animation)
{
    displayedVersion_ = version;
    displayedCount_ = count;
    return {Decision::Kind::takeOver, animation};
}

SnapshotController::Decision SnapshotController::appeared(qint64 storeVersion, qsizetype storeCount)
{
    if (displayedVersion_ != -1)
        return {};
    // Nothing is recorded here: the displayed version stays -1, so the version change that the
    // reload brings does the take-over.
    if (firstShow_ == FirstShow::reload)
        return {Decision::Kind::reload, Animation::none};
    return takeOver(storeVersion, storeCount, Animation::none);
}

SnapshotController::Decision SnapshotController::versionChanged(qint64 storeVersion, qsizetype storeCount)
{
    if (storeVersion == displayedVersion_)
        return {};
    return takeOver(storeVersion, storeCount, Animation::longSpring);
}

SnapshotController::Decision SnapshotController::sessionsWritten(qint64 storeVersion, qsizetype storeCount)
{
    if (storeVersion != displayedVersion_)
        return {};
    // The animation is chosen before takeOver overwrites displayedCount_. Going from 20 rows to 19
    // gives the short spring, 20 to 20 none.
    return takeOver(storeVersion, storeCount, storeCount < displayedCount_ ? Animation::shortSpring : Animation::none);
}

}  // namespace tavlo
