#pragma once

#include "whatsnew/MediaFetcher.h"

#include <QPointer>

class QNetworkAccessManager;
class QNetworkDiskCache;

namespace tavlo {

// MediaFetcher over one QNetworkAccessManager: 15 s without progress or 30 s
// in all end a transfer, redirects only to no less safe addresses and at
// most 5, responses cached on disk (20 MiB) under `cacheFolder`
// (AppPaths::cacheDir()/WhatsNewMedia when empty). GUI thread.
class QtMediaFetcher final : public MediaFetcher {
public:
    static constexpr int kTransferTimeoutMs = 15'000;
    static constexpr int kTotalDeadlineMs = 30'000;
    static constexpr int kMaxRedirects = 5;
    static constexpr qint64 kCacheBytes = 20 * 1024 * 1024;
    static constexpr qint64 kReadBufferBytes = 256 * 1024;

    explicit QtMediaFetcher(const QString& cacheFolder = {});
    ~QtMediaFetcher() override;

    std::unique_ptr<Transfer> fetch(const Request& request, Callbacks callbacks) override;
    void removeCached(const QUrl& url) override;

    // The total deadline (tests shorten it).
    void setTotalDeadline(int milliseconds) { totalDeadlineMs_ = milliseconds; }

private:
    QNetworkAccessManager* manager_;
    QNetworkDiskCache* cache_;
    int totalDeadlineMs_ = kTotalDeadlineMs;
};

}  // namespace tavlo
