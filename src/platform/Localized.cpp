#include "platform/Localized.h"

#include "settings/LocalizedText.h"

#include <atomic>

namespace tavlo {
namespace {
std::atomic<LocalizedLookup> gOverride{nullptr};
}

QString localized(const QString& key, const QString& englishDefault)
{
    return localizedText(key, englishDefault);
}

void setLocalizedLookup(LocalizedLookup lookup)
{
    gOverride.store(lookup, std::memory_order_release);
}

LocalizedLookup localizedLookupOverride()
{
    return gOverride.load(std::memory_order_acquire);
}

}  // namespace tavlo
