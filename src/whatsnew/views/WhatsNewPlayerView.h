#pragma once

#include <QSizeF>
#include <QUrl>
#include <QWidget>
#include <functional>

class QMediaPlayer;
class QAudioOutput;
class QVideoWidget;
class QTimer;

namespace tavlo {

// The video of a release entry: a QMediaPlayer into a QVideoWidget with a
// small play/pause and replay bar. load() reports once: the natural size
// when the media has loaded (0 × 0 when unknown), or a failure
// ("unplayable", the player's error text, "timed out" after the deadline).
// It plays while shown; hidden, it pauses and drops its source. GUI thread.
class WhatsNewPlayerView final : public QWidget {
    Q_OBJECT
public:
    struct Outcome {
        bool ok = false;
        QSizeF naturalSize;
        QString failure;
    };

    explicit WhatsNewPlayerView(QWidget* parent = nullptr);
    ~WhatsNewPlayerView() override;

    void load(const QUrl& url, int deadlineMs, std::function<void(const Outcome&)> done);
    // Pauses and drops the source (the popover closed).
    void release();

    QMediaPlayer* mediaPlayer() const { return player_; }
    QVideoWidget* videoWidget() const { return video_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void report(const Outcome& outcome);

    QMediaPlayer* player_;
    QAudioOutput* audio_;
    QVideoWidget* video_;
    QTimer* deadline_;
    std::function<void(const Outcome&)> done_;
};

}  // namespace tavlo
