/*
 * Runs HTTP downloads over one access manager with a disk cache and reports each through
 * callbacks. fetch() builds the request and wraps the reply in a transfer that the caller owns;
 * the reply's signals then drive it, headers first, body chunks next, the end last. A null reply_
 * marks a transfer that is over, and a shared alive flag tells a running method that a callback
 * has destroyed the object. Cancelling or destroying a transfer cuts the connections before
 * aborting, so no callback follows.
 */
#include "whatsnew/QtMediaFetcher.h"

#include "platform/AppPaths.h"

#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace tavlo {

namespace {

class QtMediaTransfer final : public MediaFetcher::Transfer {
public:
    QtMediaTransfer(QNetworkReply* reply, MediaFetcher::Callbacks callbacks, int deadlineMs)
        : reply_(reply), callbacks_(std::move(callbacks))
    {
        QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [this] { sendHeaders(); });
        QObject::connect(reply, &QNetworkReply::readyRead, reply, [this] {
            // A copy of the shared pointer, because the headers callback may destroy this object
            // and alive_ with it.
            const auto alive = alive_;
            sendHeaders();
            if (*alive)
                drain();
        });
        QObject::connect(reply, &QNetworkReply::finished, reply, [this] { end(); });
        deadline_.setSingleShot(true);
        // Only notes the timeout and aborts: the abort makes the reply emit finished, and end()
        // then reports the error.
        QObject::connect(&deadline_, &QTimer::timeout, reply, [this] {
            timedOut_ = true;
            if (reply_)
                reply_->abort();
        });
        deadline_.start(deadlineMs);
    }
    ~QtMediaTransfer() override
    {
        *alive_ = false;
        cancel();
    }

    void cancel() override
    {
        deadline_.stop();
        if (!reply_)
            return;
        QNetworkReply* reply = reply_;
        // Cleared before the abort, so a second cancel() returns at the check above.
        reply_ = nullptr;
        // Only our own connections: the reply talks to its network thread through
        // signals of its own.
        QObject::disconnect(reply, nullptr, reply, nullptr);
        deadline_.disconnect();
        reply->abort();
        reply->deleteLater();
    }

private:
    void sendHeaders()
    {
        if (headersSent_ || !reply_)
            return;
        const QVariant status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        // No status, no bytes and still running means it is too early to report. Once the reply
        // has ended, the headers callback runs even without a status.
        if (!status.isValid() && reply_->isRunning() && reply_->bytesAvailable() == 0)
            return;
        headersSent_ = true;
        const QVariant length = reply_->header(QNetworkRequest::ContentLengthHeader);
        if (callbacks_.headers)
            callbacks_.headers(status.isValid() ? std::optional<int>(status.toInt()) : std::nullopt,
                               length.isValid() ? std::optional<qint64>(length.toLongLong()) : std::nullopt);
    }

    // Hands over what has arrived; the callee may cancel or even destroy the
    // transfer, so every step checks.
    void drain()
    {
        const auto alive = alive_;
        while (*alive && reply_ && reply_->bytesAvailable() > 0) {
            // Reading in pieces also frees the reply's bounded buffer. With 150 KiB waiting, the
            // callee gets 64, 64 and 22 KiB.
            const QByteArray chunk = reply_->read(64 * 1024);
            if (callbacks_.data)
                callbacks_.data(chunk);
        }
    }

    void end()
    {
        const auto alive = alive_;
        deadline_.stop();
        if (!reply_)
            return;
        // A reply that failed before any answer has sent no headers yet, so they go out here,
        // ahead of the remaining data and the final callback.
        sendHeaders();
        if (!*alive || !reply_)
            return;
        drain();
        if (!*alive || !reply_)
            return;
        QNetworkReply* reply = reply_;
        reply_ = nullptr;
        std::optional<QString> error;
        // An HTTP error status is an answer, judged by the caller.
        const bool answered = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
        // Tested first: a timeout is an error even when a status had arrived, and the abort's own
        // error text would hide the cause.
        if (timedOut_)
            error = QStringLiteral("The request timed out.");
        else if (reply->error() != QNetworkReply::NoError && !answered)
            error = reply->errorString();
        // Only our own connections: the reply talks to its network thread through
        // signals of its own.
        QObject::disconnect(reply, nullptr, reply, nullptr);
        reply->deleteLater();
        // Comes last because the callee may destroy the transfer; with reply_ already null, a
        // cancel() from inside it does nothing more.
        if (callbacks_.finished)
            callbacks_.finished(error);
    }

    QPointer<QNetworkReply> reply_;
    MediaFetcher::Callbacks callbacks_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    QTimer deadline_;
    bool headersSent_ = false;
    bool timedOut_ = false;
};

}  // namespace

QtMediaFetcher::QtMediaFetcher(const QString& cacheFolder)
    : manager_(new QNetworkAccessManager), cache_(new QNetworkDiskCache)
{
    manager_->setTransferTimeout(kTransferTimeoutMs);
    manager_->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    cache_->setCacheDirectory(cacheFolder.isEmpty() ? AppPaths::cacheDir() + QStringLiteral("/WhatsNewMedia")
                                                    : cacheFolder);
    cache_->setMaximumCacheSize(kCacheBytes);
    manager_->setCache(cache_);  // the manager owns it
}

QtMediaFetcher::~QtMediaFetcher()
{
    // Replies are children of the manager and go with it; a transfer that outlives it finds its
    // QPointer null.
    delete manager_;
}

std::unique_ptr<MediaFetcher::Transfer> QtMediaFetcher::fetch(const Request& request, Callbacks callbacks)
{
    QNetworkRequest networkRequest(request.url);
    networkRequest.setRawHeader(QByteArrayLiteral("User-Agent"), request.userAgent);
    networkRequest.setMaximumRedirectsAllowed(kMaxRedirects);
    networkRequest.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::PreferNetwork);
    QNetworkReply* reply = manager_->get(networkRequest);
    // The network thread stops reading ahead when this much waits unread, so
    // a sender that streams without end is held back until we abort.
    reply->setReadBufferSize(kReadBufferBytes);
    // The deadline starts running in the constructor, so setTotalDeadline() affects later fetches
    // only.
    return std::make_unique<QtMediaTransfer>(reply, std::move(callbacks), totalDeadlineMs_);
}

void QtMediaFetcher::removeCached(const QUrl& url)
{
    cache_->remove(url);
}

}  // namespace tavlo
