#pragma once

#include "platform/cloud/CloudDatabase.h"
#include "platform/cloud/FolderPages.h"

#include <QList>

// What a zone of this copy of the folder holds now, whatever any token was
// given: what both sync services compare their data with to send what the
// folder lacks. A pure function of the files present, like the pages.
namespace tavlo::cloud::FolderHoldings {

// CloudDatabase::fetchHoldings: the records live and deleted, and with
// `withVersions` every version a reader is given of the live ones that this
// copy holds whole, their asset fields naming no file. A version whose asset
// is missing or damaged here is left out: it counts as lacking, so a
// computer that holds it whole writes it again.
ZoneHoldings holdings(const FolderPages::Input& input, bool withVersions);

// This computer's own versions given by no page: their assets are gone
// from its folder (removed with the zone in another copy). It writes them
// again, or no one ever gets them.
QList<RecordID> ownAssetsLost(const FolderPages::Input& input);

}  // namespace tavlo::cloud::FolderHoldings
