/*
 * Resolves a visible text through two process-wide function pointers: the override is asked first,
 * then the installed lookup, and the English default is returned while both are null.
 */
#include "platform/Localized.h"

#include <atomic>

namespace tavlo {
namespace {
std::atomic<LocalizedLookup> gOverride{nullptr};
std::atomic<LocalizedLookup> gInstalled{nullptr};
}  // namespace

QString localized(const QString& key, const QString& englishDefault)
{
    // The first non-null pointer has the last word: whatever it returns, even an empty text, is
    // passed on unchanged.
    if (LocalizedLookup lookup = gOverride.load(std::memory_order_acquire))
        return lookup(key, englishDefault);
    if (LocalizedLookup lookup = gInstalled.load(std::memory_order_acquire))
        return lookup(key, englishDefault);
    return englishDefault;
}

void setLocalizedLookup(LocalizedLookup lookup)
{
    gOverride.store(lookup, std::memory_order_release);
}

LocalizedLookup localizedLookupOverride()
{
    return gOverride.load(std::memory_order_acquire);
}

void installLocalizedLookup(LocalizedLookup lookup)
{
    gInstalled.store(lookup, std::memory_order_release);
}

}  // namespace tavlo
