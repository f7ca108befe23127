/*
 * Plays one video with a small control bar and reports once whether it could be loaded. load()
 * arms a deadline and sets the source; the timer, the media status and the error signal all feed
 * report(), where the first to arrive settles the outcome. Playback is tied to visibility instead:
 * showing the view plays a source that is set, and hiding it releases the source. After release()
 * a new load() is needed.
 */
#include "whatsnew/views/WhatsNewPlayerView.h"

#include "kit/SymbolIcons.h"
#include "settings/LocalizedText.h"

#include <QAudioOutput>
#include <QHBoxLayout>
#include <QMediaMetaData>
#include <QMediaPlayer>
#include <QPainterPath>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QVideoWidget>

namespace tavlo {

namespace {

constexpr int kPlayerCorner = 8;

// Falls back to the first video track when the file's own metadata has no usable resolution. If
// neither has one, the size is the invalid −1 × −1, which is returned as 0 × 0.
QSizeF naturalSizeOf(const QMediaPlayer& player)
{
    QSize size = player.metaData().value(QMediaMetaData::Resolution).toSize();
    if (!size.isValid() || size.isEmpty()) {
        const QList<QMediaMetaData> tracks = player.videoTracks();
        if (!tracks.isEmpty())
            size = tracks.first().value(QMediaMetaData::Resolution).toSize();
    }
    return size.isValid() ? QSizeF(size) : QSizeF(0, 0);
}

}  // namespace

WhatsNewPlayerView::WhatsNewPlayerView(QWidget* parent)
    : QWidget(parent),
      player_(new QMediaPlayer(this)),
      audio_(new QAudioOutput(this)),
      video_(new QVideoWidget(this)),
      deadline_(new QTimer(this))
{
    setObjectName(QStringLiteral("whatsnew.media.video"));
    setAccessibleName(localizedText(QStringLiteral("whatsnew.media.video.a11y"), QStringLiteral("Feature demo video")));
    player_->setAudioOutput(audio_);
    player_->setVideoOutput(video_);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(video_, 1);
    // Our own small bar: play/pause and replay, no full screen.
    auto* bar = new QHBoxLayout;
    auto* playPause = new QPushButton(this);
    playPause->setObjectName(QStringLiteral("whatsnew.media.video.playPause"));
    playPause->setFlat(true);
    auto* replay = new QPushButton(this);
    replay->setObjectName(QStringLiteral("whatsnew.media.video.replay"));
    replay->setFlat(true);
    const QColor ink = palette().color(QPalette::Text);
    replay->setIcon(SymbolIcons::icon(symbol("arrow.triangle.2.circlepath"), SymbolWeight::regular, ink));
    auto updatePlayIcon = [this, playPause, ink] {
        const bool playing = player_->playbackState() == QMediaPlayer::PlayingState;
        playPause->setIcon(
            SymbolIcons::icon(playing ? symbol("pause.fill") : symbol("play.fill"), SymbolWeight::regular, ink));
    };
    updatePlayIcon();
    // The icon follows the player's state rather than the clicks, so it also turns back to play
    // when the clip ends or release() pauses it.
    connect(player_, &QMediaPlayer::playbackStateChanged, this, updatePlayIcon);
    connect(playPause, &QPushButton::clicked, this, [this] {
        if (player_->playbackState() == QMediaPlayer::PlayingState)
            player_->pause();
        else
            player_->play();
    });
    connect(replay, &QPushButton::clicked, this, [this] {
        player_->setPosition(0);
        player_->play();
    });
    bar->addWidget(playPause);
    bar->addWidget(replay);
    bar->addStretch(1);
    column->addLayout(bar);

    deadline_->setSingleShot(true);
    // The handlers from here on may fire more than once for one load, for example both LoadedMedia
    // and BufferedMedia; report() ignores whatever comes after the first.
    connect(deadline_, &QTimer::timeout, this, [this] { report({false, {}, QStringLiteral("timed out")}); });
    connect(player_, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus status) {
        if (status == QMediaPlayer::InvalidMedia)
            report({false, {}, QStringLiteral("unplayable")});
        else if (status == QMediaPlayer::LoadedMedia || status == QMediaPlayer::BufferedMedia)
            report({true, naturalSizeOf(*player_), {}});
    });
    connect(player_, &QMediaPlayer::errorOccurred, this, [this](QMediaPlayer::Error, const QString& text) {
        report({false, {}, text.isEmpty() ? QStringLiteral("unplayable") : text});
    });
}

WhatsNewPlayerView::~WhatsNewPlayerView()
{
    done_ = nullptr;
    release();
}

void WhatsNewPlayerView::load(const QUrl& url, int deadlineMs, std::function<void(const Outcome&)> done)
{
    // The callback and the deadline are in place before setSource(), since the player can signal a
    // status or an error while the source is being set.
    done_ = std::move(done);
    deadline_->start(deadlineMs);
    player_->setSource(url);
}

void WhatsNewPlayerView::report(const Outcome& outcome)
{
    if (!done_)
        return;
    deadline_->stop();
    // Moved out and cleared before the call, because the callback may call release() on this view,
    // as showFailed() does, or start another load(). The explicit null matters: a moved-from
    // std::function has no specified value, and the test above relies on it being empty.
    auto done = std::move(done_);
    done_ = nullptr;
    done(outcome);
}

// Drops the timer and the callback first, so signals raised by pausing or by clearing the source
// find nothing to report to. The empty source also keeps showEvent() from playing.
void WhatsNewPlayerView::release()
{
    deadline_->stop();
    done_ = nullptr;
    player_->pause();
    player_->setSource(QUrl());
}

// Playback starts here and not in load(), so a video loading in the hidden view stays silent until
// the popover shows it.
void WhatsNewPlayerView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!player_->source().isEmpty())
        player_->play();
}

void WhatsNewPlayerView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    release();
}

void WhatsNewPlayerView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The picture is clipped to the preview's rounded frame.
    QPainterPath path;
    path.addRoundedRect(QRectF(video_->rect()), kPlayerCorner, kPlayerCorner);
    // A mask is a fixed region, so it has to be built again for each new size; the curve is
    // rounded to whole pixels on the way.
    video_->setMask(QRegion(path.toFillPolygon().toPolygon()));
}

}  // namespace tavlo
