/*
 * Answers gain lookups from a hash in memory, filled from the user defaults at the first lookup or
 * store, and writes the whole hash back after each store.
 */
#include "sound/SoundPackGainCache.h"

#include "settings/SettingDeclarations.h"

namespace tavlo {

SoundPackGainCache::SoundPackGainCache(UserDefaults& defaults) : defaults_(defaults) {}

SoundPackGainCache& SoundPackGainCache::shared()
{
    static SoundPackGainCache* const cache = new SoundPackGainCache(Setting::standardStore());
    return *cache;
}

std::optional<float> SoundPackGainCache::gain(const QString& packId)
{
    std::lock_guard lock(mutex_);
    loadIfNeededLocked();
    const auto found = gains_.constFind(packId);
    if (found == gains_.constEnd())
        return std::nullopt;
    return *found;
}

void SoundPackGainCache::store(const QString& packId, float gain)
{
    QHash<QString, float> copy;
    {
        std::lock_guard lock(mutex_);
        // Loading must come before the insert: a store into an unloaded cache would write back its
        // own pack alone and lose the gains already stored.
        loadIfNeededLocked();
        gains_.insert(packId, gain);
        copy = gains_;
    }
    QHash<QString, double> stored;
    for (auto it = copy.cbegin(); it != copy.cend(); ++it)
        stored.insert(it.key(), static_cast<double>(it.value()));
    Setting::set(Setting::soundPackGainCache, stored, defaults_);
}

void SoundPackGainCache::loadIfNeededLocked()
{
    // The caller already holds mutex_, which must not be locked again here because std::mutex is
    // not recursive.
    if (loaded_)
        return;
    loaded_ = true;
    // A gain no pack's measure gives is left out: the pack is measured again.
    const QHash<QString, double> stored = Setting::value(Setting::soundPackGainCache, defaults_);
    for (auto it = stored.cbegin(); it != stored.cend(); ++it)
        gains_.insert(it.key(), static_cast<float>(it.value()));
}

}  // namespace tavlo
