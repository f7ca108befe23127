#pragma once

#include "platform/cloud/VersionOrder.h"

#include <QList>
#include <QString>

// Which versions of one record a reader is given, from the versions a copy
// of the folder holds: a pure function of them, the same on every computer
// that holds the same versions, in whatever order they came.
//
// Of one device's versions, its winner by the order stands for all: each
// was made on the one before it on that computer. Every device's winner is
// given, since the name and the words of a text are settled apart from
// them; a deletion wins over them all, and is then given alone.
namespace tavlo::cloud::RecordVersions {

// The versions to give, as indexes into `versions`; empty for none. The
// record's current value is the first.
QList<qsizetype> toGive(const QList<Version>& versions);

}  // namespace tavlo::cloud::RecordVersions
