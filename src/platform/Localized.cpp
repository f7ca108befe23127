#include "platform/Localized.h"

#include <atomic>

namespace tavlo {
namespace {
std::atomic<LocalizedLookup> gLookup{nullptr};
}

QString localized(const QString& key, const QString& englishDefault)
{
    if (LocalizedLookup lookup = gLookup.load(std::memory_order_acquire))
        return lookup(key, englishDefault);
    return englishDefault;
}

void setLocalizedLookup(LocalizedLookup lookup)
{
    gLookup.store(lookup, std::memory_order_release);
}

}  // namespace tavlo
