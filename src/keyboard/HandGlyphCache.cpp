/*
 * Loads sealed hand pictures, keeps their opened bytes in a map and decodes them into images on
 * each request. A request goes from glyph() or a decoder through decode() to bytes(), which
 * answers from the map or calls load() to read, open and check the file. The map and the observer
 * flags sit in a State shared by the cache, its decoders and its warming jobs, and are touched
 * only under its mutex. After a first request, observers empty the map on deactivation or sleep
 * and refill it on activation.
 */
#include "keyboard/HandGlyphCache.h"

#include "model/BundleCrypto.h"
#include "platform/AppActivation.h"
#include "platform/Files.h"
#include "platform/ResourceLocator.h"
#include "platform/SystemSleep.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImageReader>

namespace tavlo {

HandGlyphCache& HandGlyphCache::shared()
{
    // Never destroyed: background warming may still reach it while the
    // process ends.
    static HandGlyphCache* cache = new HandGlyphCache();
    return *cache;
}

HandGlyphCache::HandGlyphCache() : HandGlyphCache(Services{}) {}

HandGlyphCache::HandGlyphCache(Services services) : services_(std::move(services)), context_(new QObject)
{
    if (services_.warmRunner)
        jobs_.setRunner(JobRunner::of(services_.warmRunner));
    // The observers call back on the GUI thread, whoever made the cache.
    if (QCoreApplication* app = QCoreApplication::instance(); app && context_->thread() != app->thread())
        context_->moveToThread(app->thread());
}

HandGlyphCache::~HandGlyphCache() = default;

int HandGlyphCache::glyphNumber(Finger finger, bool highlighted)
{
    // The enum value picks the pair: leftThumb is 4, so its highlight is 8 and its plain glyph 9.
    const int index = int(Finger::Case(finger));
    return highlighted ? 2 * index : 2 * index + 1;
}

QString HandGlyphCache::glyphName(int number)
{
    // Pads to two digits, so 7 gives "g07"; load() builds the file name from this.
    return QStringLiteral("g%1").arg(number, 2, 10, QLatin1Char('0'));
}

std::optional<QImage> HandGlyphCache::glyph(Finger finger, bool highlighted, QSize pixelSize)
{
    std::optional<QImage> image = decode(*state_, glyphNumber(finger, highlighted), pixelSize);
    // Off the GUI thread a request only leaves the observersAsked flag set by bytes();
    // installation waits for a later call on the GUI thread.
    if (isGuiThread())
        installAskedObservers();
    return image;
}

HandGlyphCache::Decoder HandGlyphCache::decoder()
{
    // The copied pointer keeps the map and its mutex alive for as long as a copy of the function
    // exists.
    std::shared_ptr<State> state = state_;
    return [state](Finger finger, bool highlighted, QSize pixelSize) {
        return decode(*state, glyphNumber(finger, highlighted), pixelSize);
    };
}

std::optional<QImage> HandGlyphCache::decode(State& state, int number, QSize pixelSize)
{
    const std::optional<QByteArray> png = bytes(state, number);
    if (!png)
        return std::nullopt;
    QBuffer buffer;
    buffer.setData(*png);
    QImageReader reader(&buffer);
    const QSize own = reader.size();
    // Scales only when both sides are smaller than the picture's own: asking 50 × 200 of a 100 ×
    // 100 picture decodes it at 100 × 100. The size must be set before read(), which applies it.
    if (!pixelSize.isEmpty() && own.isValid() && pixelSize.width() < own.width() && pixelSize.height() < own.height())
        reader.setScaledSize(pixelSize);
    QImage image;
    if (!reader.read(&image) || image.isNull())
        return std::nullopt;
    return image;
}

std::optional<QByteArray> HandGlyphCache::bytes(State& state, int number)
{
    std::optional<QByteArray> cached;
    {
        std::lock_guard lock(state.mutex);
        // Set on a hit and before a load that may fail, since the asking itself is what calls for
        // observers.
        state.observersAsked = true;
        if (const auto found = state.images.constFind(number); found != state.images.constEnd())
            cached = *found;
    }
    if (cached)
        return cached;
    std::optional<QByteArray> png = load(number);
    if (!png)
        return std::nullopt;
    std::lock_guard lock(state.mutex);
    state.images.insert(number, *png);
    return png;
}

std::optional<QByteArray> HandGlyphCache::load(int number)
{
    const QString path = ResourceLocator::shared().folder(QStringLiteral("Glyphs")) + QLatin1Char('/')
                         + glyphName(number) + QStringLiteral(".tvl");
    const Files::CappedRead read = Files::readCapped(path, kMaxFileBytes);
    if (!read)
        return std::nullopt;
    // Glyphs shipped in the binary open with the built key whatever the
    // sealing setting says.
    const std::optional<QByteArray> plain = BundleCrypto::openResource(path, *read, nullptr);
    // The limit is on the opened size and is inclusive: 255,999 bytes pass, 256,000 do not.
    if (!plain || plain->size() > kMaxPlaintextBytes)
        return std::nullopt;
    // Kept only if it reads as a picture; the pixels are decoded when drawn.
    QBuffer buffer;
    buffer.setData(*plain);
    QImageReader reader(&buffer);
    if (!reader.canRead() || reader.size().isEmpty())
        return std::nullopt;
    return plain;
}

void HandGlyphCache::warm()
{
    warm(*state_);
    if (isGuiThread())
        installAskedObservers();
}

void HandGlyphCache::warm(State& state)
{
    for (Finger finger : Finger::allCases()) {
        // The returned bytes are dropped, as the call is made to fill the map; a glyph that fails
        // does not stop the rest.
        bytes(state, glyphNumber(finger, true));
        bytes(state, glyphNumber(finger, false));
    }
}

void HandGlyphCache::warmInBackground()
{
    // The work holds the state, not the cache: the cache may go first.
    jobs_.start(
        QStringLiteral("warm"), {}, [state = state_] { warm(*state); }, [this] { installAskedObservers(); });
}

void HandGlyphCache::flush()
{
    std::lock_guard lock(state_->mutex);
    // Only the bytes go. The observer flags stay, so a flush does not lead to a second
    // installation.
    state_->images.clear();
}

int HandGlyphCache::cachedCount() const
{
    std::lock_guard lock(state_->mutex);
    return int(state_->images.size());
}

bool HandGlyphCache::observersInstalled() const
{
    std::lock_guard lock(state_->mutex);
    return state_->observersInstalled;
}

void HandGlyphCache::installAskedObservers()
{
    {
        std::lock_guard lock(state_->mutex);
        if (!state_->observersAsked || state_->observersInstalled)
            return;
        // Claimed under the lock before connecting, so a second call returns early and each signal
        // is connected once.
        state_->observersInstalled = true;
    }
    AppActivation* activation = services_.activation ? services_.activation : &AppActivation::application();
    SystemSleep* sleep = services_.sleep ? services_.sleep : &SystemSleep::shared();
    QObject* context = context_.get();
    // The lambdas capture this. With context as the receiver they run on its thread and are
    // disconnected when it is destroyed.
    QObject::connect(activation, &AppActivation::didResignActive, context, [this] { flush(); });
    QObject::connect(sleep, &SystemSleep::willSleep, context, [this] { flush(); });
    QObject::connect(activation, &AppActivation::didBecomeActive, context, [this] { warmInBackground(); });
}

}  // namespace tavlo
