#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

namespace tavlo {

// One HTTP GET whose body arrives in chunks, so the caller can bound it.
// GUI thread; the callbacks run there and never after cancel().
class MediaFetcher {
public:
    struct Request {
        QUrl url;
        QByteArray userAgent;
    };
    struct Callbacks {
        // Once, before any chunk: the HTTP status (none when not HTTP) and
        // the declared length (none when not declared).
        std::function<void(std::optional<int> status, std::optional<qint64> contentLength)> headers;
        std::function<void(const QByteArray& chunk)> data;
        // Once at the end: none, or the transport's error text.
        std::function<void(const std::optional<QString>& error)> finished;
    };
    // A running transfer; destroying it cancels.
    class Transfer {
    public:
        virtual ~Transfer() = default;
        virtual void cancel() = 0;
    };

    virtual ~MediaFetcher() = default;
    virtual std::unique_ptr<Transfer> fetch(const Request& request, Callbacks callbacks) = 0;
    // Forgets the cached response of `url`.
    virtual void removeCached(const QUrl& url) = 0;
};

}  // namespace tavlo
