#pragma once

#include "keyboard/Finger.h"
#include "platform/Jobs.h"

#include <QHash>
#include <QImage>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace tavlo {

class AppActivation;
class SystemSleep;

// The twenty pictures of the hand overlay, two per finger: a highlight glyph
// (only its alpha counts) under number 2 × i and a plain glyph under
// 2 × i + 1 for the finger at index i. They are sealed files "g00.tvl" …
// "g19.tvl" in the resource folder "Glyphs"; there is no plain variant.
//
// Opened on demand and kept as the opened PNG bytes (about 180 KB for all
// twenty), decoded on request at the size asked for: the overlay draws them
// at a fraction of the pictures' own size, and twenty of them decoded at
// full size would hold 8 MiB. Emptied when the app resigns active or the
// machine is about to sleep, loaded again off the GUI thread when the app
// becomes active (and by the overlay when it shows). The first glyph request
// installs those three observers, once, on the GUI thread: at once when it
// was asked there, else when the job that asked lands.
//
// glyph(), warm() and flush() may be called from any thread. The lock
// guards only the map and the observer flags: reading, opening and decoding
// run outside it, so two threads may decode the same glyph and the later
// store wins. A glyph that cannot be found, read, opened or decoded, or
// whose opened bytes pass kMaxPlaintextBytes, leaves no entry and is tried
// again next time. Decoding runs on the calling thread, outside the lock.
class HandGlyphCache {
public:
    struct Services {
        AppActivation* activation = nullptr;  // AppActivation::application()
        SystemSleep* sleep = nullptr;         // SystemSleep::shared()
        // Where warming runs; the shared pool when empty.
        WorkRunner warmRunner;
    };

    static constexpr qsizetype kMaxPlaintextBytes = 255'999;
    // No valid glyph seals larger; the read is refused before opening.
    static constexpr qint64 kMaxFileBytes = 1'000'000;
    static constexpr int kGlyphCount = 20;

    // The process's cache, over the app's activation and sleep. Create it on
    // the GUI thread first; it lives until the process ends.
    static HandGlyphCache& shared();

    // The services must outlive the cache. Construct on the GUI thread.
    HandGlyphCache();
    explicit HandGlyphCache(Services services);
    ~HandGlyphCache();
    HandGlyphCache(const HandGlyphCache&) = delete;
    HandGlyphCache& operator=(const HandGlyphCache&) = delete;

    static int glyphNumber(Finger finger, bool highlighted);
    // "g%02d".
    static QString glyphName(int number);

    // Decoded at `pixelSize`, or at the picture's own size when it is empty
    // or larger (a larger one would only blur).
    std::optional<QImage> glyph(Finger finger, bool highlighted, QSize pixelSize = {});
    // glyph() for jobs on other threads: it holds what it reads, not the
    // cache, so it may outlive the cache. A job that used it calls
    // installAskedObservers() when it lands.
    using Decoder = std::function<std::optional<QImage>(Finger finger, bool highlighted, QSize pixelSize)>;
    Decoder decoder();
    // Loads every glyph, finger by finger (highlight, then plain), on the
    // calling thread.
    void warm();
    // warm() on the warm runner; returns at once. GUI thread.
    void warmInBackground();
    void flush();
    // Installs the observers once a glyph was asked for. GUI thread.
    void installAskedObservers();

    int cachedCount() const;
    bool observersInstalled() const;

private:
    struct State {
        mutable std::mutex mutex;
        QHash<int, QByteArray> images;  // the opened PNG bytes
        bool observersAsked = false;
        bool observersInstalled = false;  // set on the GUI thread
    };

    static std::optional<QByteArray> load(int number);
    static std::optional<QImage> decode(State& state, int number, QSize pixelSize);
    static std::optional<QByteArray> bytes(State& state, int number);
    static void warm(State& state);

    Services services_;
    // Shared with the warming jobs, so a job never outlives what it fills.
    std::shared_ptr<State> state_ = std::make_shared<State>();
    // The receiver of the observers' connections; they go with the cache.
    std::unique_ptr<QObject> context_;
    Jobs jobs_;
};

}  // namespace tavlo
