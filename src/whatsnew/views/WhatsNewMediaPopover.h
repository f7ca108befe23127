#pragma once

#include "whatsnew/ReleaseNotes.h"

#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>

class QStackedLayout;
class QLabel;

namespace tavlo {

class MediaFetcher;
class WhatsNewMediaLoader;
class WhatsNewPlayerView;

// What the media preview fetches through and from where; the app's are a
// process-wide QtMediaFetcher and configuredWhatsNewMediaBase().
struct WhatsNewMediaServices {
    MediaFetcher* fetcher = nullptr;
    std::optional<QString> base;
    int videoDeadlineMs = 15'000;

    static WhatsNewMediaServices& current();
};

// The content of one opening of a media popover: `loading` first, then
// exactly one of `image`, `video` or `failed` (its reason kept, never
// shown). Only URLs under the configured https base are fetched or played;
// anything else fails at once as "unconfigured". stop() (any way of
// closing) cancels the fetch, releases the player and drops any late
// answer. GUI thread.
class WhatsNewMediaPopover final : public QWidget {
    Q_OBJECT
public:
    enum class LoadState { image, video, failed, loading };

    static constexpr int kFramePadding = 12;
    static constexpr int kFrameCorner = 8;
    static constexpr int kFailedWidth = 260;

    explicit WhatsNewMediaPopover(ReleaseMedia media, QWidget* parent = nullptr);
    ~WhatsNewMediaPopover() override;

    void start();
    void stop();

    LoadState state() const { return state_; }
    QString failureReason() const { return reason_; }
    WhatsNewPlayerView* player() const;

Q_SIGNALS:
    void stateChanged();

private:
    void showImage(const QImage& image);
    void showVideo(const QSizeF& naturalSize);
    void showFailed(const QString& reason);
    void setFace(QWidget* face);

    ReleaseMedia media_;
    LoadState state_ = LoadState::loading;
    QString reason_;
    int generation_ = 0;
    std::unique_ptr<WhatsNewMediaLoader> loader_;
    QPointer<QWidget> face_;
    QPointer<WhatsNewPlayerView> player_;
};

}  // namespace tavlo
