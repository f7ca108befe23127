#pragma once

#include <QHash>
#include <QString>
#include <mutex>
#include <optional>

namespace tavlo {

class UserDefaults;

// The loudness gain of each pack, measured once per identifier and kept for
// good (never invalidated: a pack regenerated under the same identifier
// must keep its level). Stored whole (Setting::soundPackGainCache) as a
// dictionary of doubles. One lock, held only for a lookup, a store or a
// copy, never while defaults are written. Thread-safe.
class SoundPackGainCache {
public:
    explicit SoundPackGainCache(UserDefaults& defaults);

    // The process cache over the standard user defaults; never destroyed.
    static SoundPackGainCache& shared();

    // The stored gain of `packId`. The first call reads the defaults: a
    // missing dictionary, or one holding any value that is not a number
    // (an int64 or a double), starts the cache empty.
    std::optional<float> gain(const QString& packId);
    // Keeps `gain` for `packId`, then writes the whole cache back.
    void store(const QString& packId, float gain);

private:
    void loadIfNeededLocked();

    UserDefaults& defaults_;
    std::mutex mutex_;
    bool loaded_ = false;
    QHash<QString, float> gains_;
};

}  // namespace tavlo
