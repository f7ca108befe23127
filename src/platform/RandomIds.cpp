#include "platform/RandomIds.h"

#include <mutex>

namespace tavlo::RandomIds {
namespace {

struct IdSource {
    std::mutex mutex;
    std::function<QUuid()> make;
};

IdSource& idSource()
{
    // Never destroyed: ids may be made on pool threads during shutdown.
    static auto* shared = new IdSource;
    return *shared;
}

}  // namespace

QUuid make()
{
    IdSource& s = idSource();
    std::lock_guard lock(s.mutex);
    return s.make ? s.make() : QUuid::createUuid();
}

void setSource(std::function<QUuid()> make)
{
    IdSource& s = idSource();
    std::lock_guard lock(s.mutex);
    s.make = std::move(make);
}

}  // namespace tavlo::RandomIds
