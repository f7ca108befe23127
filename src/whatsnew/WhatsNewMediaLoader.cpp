/*
 * Fetches one image at a time and answers with the decoded picture or a short failure text.
 * loadImage() drops the running load, checks the address and starts a transfer whose callbacks
 * note the status, gather the body and decode it at the end. The state of a load sits in a shared
 * object that the callbacks hold weakly, and its ended flag silences those that come late. The
 * fetcher is held by reference and must outlive the loader.
 */
#include "whatsnew/WhatsNewMediaLoader.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImageReader>

namespace tavlo {

struct WhatsNewMediaLoader::Load {
    QUrl url;
    std::function<void(const Result&)> done;
    std::unique_ptr<MediaFetcher::Transfer> transfer;
    std::optional<int> status;
    QByteArray body;
    bool ended = false;
};

WhatsNewMediaLoader::WhatsNewMediaLoader(MediaFetcher& fetcher, std::optional<QString> base)
    : fetcher_(fetcher), base_(std::move(base))
{
}

WhatsNewMediaLoader::~WhatsNewMediaLoader()
{
    cancel();
}

bool WhatsNewMediaLoader::isUnderBase(const QUrl& url, const std::optional<QString>& base)
{
    if (!base || !base->startsWith(QLatin1String("https://")) || !url.isValid())
        return false;
    // An address with ".." steps could pass the prefix test below and still lead out of the base,
    // so it must already equal its normalized form.
    if (url.scheme() != QLatin1String("https") || url.adjusted(QUrl::NormalizePathSegments) != url)
        return false;
    return url.toString().startsWith(*base);
}

std::optional<QImage> WhatsNewMediaLoader::decode(const QByteArray& body)
{
    QByteArray format;
    // The leading bytes pick the format, and the reader is then held to it, so no other image
    // format is tried.
    if (body.startsWith(QByteArrayLiteral("\x89PNG\r\n\x1a\n")))
        format = QByteArrayLiteral("png");
    else if (body.startsWith(QByteArrayLiteral("\xff\xd8\xff")))
        format = QByteArrayLiteral("jpeg");
    else
        return std::nullopt;
    QBuffer buffer;
    buffer.setData(body);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    reader.setDecideFormatFromContent(false);
    // The header's size first: a small body can declare a huge picture.
    const QSize size = reader.size();
    // The product is taken in 64 bits. 8192 × 2048 is exactly the pixel limit and passes; 8192 ×
    // 8192 keeps within the sides but fails.
    if (!size.isValid() || size.isEmpty() || size.width() > kMaxSide || size.height() > kMaxSide
        || qint64(size.width()) * size.height() > kMaxPixels)
        return std::nullopt;
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    return image;
}

void WhatsNewMediaLoader::cancel()
{
    if (!load_)
        return;
    // Set before the transfer is cancelled, so a callback arriving meanwhile returns at once and
    // done is not called.
    load_->ended = true;
    if (load_->transfer)
        load_->transfer->cancel();
    load_.reset();
}

void WhatsNewMediaLoader::loadImage(const QUrl& url, std::function<void(const Result&)> done)
{
    cancel();
    if (!isUnderBase(url, base_)) {
        // This answer comes before loadImage() returns, and the previous load is already dropped
        // by then.
        done(Result{std::nullopt, QStringLiteral("unconfigured")});
        return;
    }
    auto load = std::make_shared<Load>();
    load->url = url;
    load->done = std::move(done);
    load_ = load;
    // The load owns the transfer, which may own the callbacks; a strong pointer in them would form
    // a cycle that keeps all three alive.
    std::weak_ptr<Load> weak = load;

    // Ends the load once; the answer goes out only while it is still ours.
    auto finish = [this, weak](const Result& result, bool removeCached, bool stopTransfer) {
        const auto current = weak.lock();
        if (!current || current->ended)
            return;
        current->ended = true;
        if (stopTransfer && current->transfer)
            current->transfer->cancel();
        if (removeCached)
            fetcher_.removeCached(current->url);
        // Moved out, and load_ cleared, before the call, so the callback may start another load.
        auto callback = std::move(current->done);
        if (load_ == current)
            load_.reset();
        // The transfer may be the caller on the stack: it goes one turn later.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [keep = current] {}, Qt::QueuedConnection);
        callback(result);
    };

    MediaFetcher::Callbacks callbacks;
    callbacks.headers = [weak, finish](std::optional<int> status, std::optional<qint64> length) {
        const auto current = weak.lock();
        if (!current || current->ended)
            return;
        current->status = status;
        // Exactly 10 MiB passes. Without a declared length, the check in the data callback sets
        // the limit.
        if (length && *length > kMaxBytes)
            finish(Result{std::nullopt, QStringLiteral("oversized")}, true, true);
    };
    callbacks.data = [weak, finish](const QByteArray& chunk) {
        const auto current = weak.lock();
        if (!current || current->ended)
            return;
        // Checked before appending, so the body never grows past the limit.
        if (current->body.size() + chunk.size() > kMaxBytes) {
            finish(Result{std::nullopt, QStringLiteral("oversized")}, true, true);
            return;
        }
        current->body.append(chunk);
    };
    callbacks.finished = [weak, finish](const std::optional<QString>& error) {
        const auto current = weak.lock();
        if (!current || current->ended)
            return;
        if (error) {
            finish(Result{std::nullopt, *error}, false, false);
            return;
        }
        // An error status or an undecodable body also removes the cached copy, so a later try does
        // not get the same bad answer from disk. A transport error leaves the cache alone.
        if (current->status && *current->status >= 400) {
            finish(Result{std::nullopt, QStringLiteral("HTTP %1").arg(*current->status)}, true, false);
            return;
        }
        const auto image = decode(current->body);
        if (!image) {
            finish(Result{std::nullopt, QStringLiteral("decode")}, true, false);
            return;
        }
        finish(Result{image, {}}, false, false);
    };
    auto transfer = fetcher_.fetch(MediaFetcher::Request{url, kUserAgent}, std::move(callbacks));
    // A fetcher may answer at once; keep the transfer only while the load runs.
    if (!load->ended)
        load->transfer = std::move(transfer);
}

}  // namespace tavlo
