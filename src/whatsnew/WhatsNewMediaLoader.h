#pragma once

#include "whatsnew/MediaFetcher.h"

#include <QImage>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

namespace tavlo {

// Loads the screenshot of a release entry, bounded: only URLs under the
// configured https media base are fetched, a body above 10 MiB is refused
// as soon as it is declared or arrives, and only PNG and JPEG within 8192
// px a side and 16 Mpx are decoded. One load at a time; a new load or
// cancel() drops the previous one, whose answer never arrives. GUI thread.
class WhatsNewMediaLoader final {
public:
    static constexpr qint64 kMaxBytes = 10'485'760;
    static constexpr int kMaxSide = 8192;
    static constexpr qint64 kMaxPixels = 16'777'216;
    static inline const QByteArray kUserAgent = QByteArrayLiteral("Tavlo/WhatsNew");

    // The image, or the reason it failed: "unconfigured", "oversized",
    // "HTTP <code>", "decode" or the transport's error text.
    struct Result {
        std::optional<QImage> image;
        QString failure;
    };

    // `base`: the configured media base (configuredWhatsNewMediaBase()).
    WhatsNewMediaLoader(MediaFetcher& fetcher, std::optional<QString> base);
    ~WhatsNewMediaLoader();

    void loadImage(const QUrl& url, std::function<void(const Result&)> done);
    void cancel();

    // Whether `url` lies under `base` (an https base), with no ".." steps.
    static bool isUnderBase(const QUrl& url, const std::optional<QString>& base);
    // The image of a PNG or JPEG body within the bounds; none otherwise.
    static std::optional<QImage> decode(const QByteArray& body);

private:
    struct Load;
    MediaFetcher& fetcher_;
    std::optional<QString> base_;
    std::shared_ptr<Load> load_;
};

}  // namespace tavlo
