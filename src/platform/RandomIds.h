#pragma once

#include <QUuid>
#include <functional>

namespace tavlo {

// Where sync's random ids come from: a computer's id in a sync folder, a new
// sync account's, the history's link key. QUuid::createUuid() in the app; a
// test that must replay a run to the byte (the sync simulation) puts a
// seeded source in its place for as long as it runs.
namespace RandomIds {

// A new random (version 4) id. Thread-safe.
QUuid make();

// Puts `source` in place of the system's, for the process; none puts the
// system's back. The source is called under a lock, one call at a time.
void setSource(std::function<QUuid()> source);

}  // namespace RandomIds
}  // namespace tavlo
