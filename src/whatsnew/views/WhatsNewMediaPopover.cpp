/*
 * Loads one screenshot or video and swaps the visible face as the load proceeds. start() puts up
 * the loading face, checks the URL against the configured base and then hands it to the image
 * loader or to a player view; their callbacks end in showImage(), showVideo() or showFailed().
 * These all go through setFace(), which resizes the widget and emits stateChanged so that the
 * surrounding window can follow. generation_ ties a callback to the start() that issued it, and
 * stop() makes outstanding ones stale.
 */
#include "whatsnew/views/WhatsNewMediaPopover.h"

#include "kit/SymbolIcons.h"
#include "kit/UiFont.h"
#include "settings/LocalizedText.h"
#include "whatsnew/QtMediaFetcher.h"
#include "whatsnew/WhatsNewMediaFit.h"
#include "whatsnew/WhatsNewMediaLoader.h"
#include "whatsnew/views/WhatsNewPlayerView.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QVBoxLayout>

namespace tavlo {

namespace {

QColor secondaryInk(const QWidget& widget)
{
    return widget.palette().color(QPalette::PlaceholderText);
}

// The screenshot, scaled into its frame and clipped to a rounded rectangle
// with a faint outline.
class MediaImageFace final : public QWidget {
public:
    MediaImageFace(QImage image, QSize frame, QWidget* parent) : QWidget(parent), image_(std::move(image))
    {
        setObjectName(QStringLiteral("whatsnew.media.image"));
        setAccessibleName(
            localizedText(QStringLiteral("whatsnew.media.image.a11y"), QStringLiteral("Feature screenshot")));
        setFixedSize(frame);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        QPainterPath frame;
        // The half-pixel inset centres the one-pixel outline on whole pixels: a 200 pixel wide
        // frame gets a path from 0.5 to 199.5.
        frame.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), WhatsNewMediaPopover::kFrameCorner,
                             WhatsNewMediaPopover::kFrameCorner);
        painter.setClipPath(frame);
        // Stretches the image to the full rectangle, so its proportions are right only if the
        // frame passed in was fitted to the image.
        painter.drawImage(QRectF(rect()), image_);
        // The clip follows the same path as the outline and would cut off the outer half of the
        // stroke if it stayed on.
        painter.setClipping(false);
        QColor stroke = palette().color(QPalette::Text);
        stroke.setAlphaF(0.12f);
        painter.setPen(QPen(stroke, 1));
        painter.drawPath(frame);
    }

private:
    QImage image_;
};

QWidget* loadingFace(QWidget* parent)
{
    auto* face = new QWidget(parent);
    face->setObjectName(QStringLiteral("whatsnew.media.loading"));
    face->setFixedSize(180, 120);
    auto* column = new QVBoxLayout(face);
    column->setSpacing(10);
    column->addStretch(1);
    auto* spinner = new QProgressBar(face);
    spinner->setRange(0, 0);  // indeterminate
    spinner->setTextVisible(false);
    spinner->setFixedSize(60, 6);
    column->addWidget(spinner, 0, Qt::AlignHCenter);
    auto* text =
        new QLabel(localizedText(QStringLiteral("whatsnew.media.loading"), QStringLiteral("Loading preview…")), face);
    text->setFont(UiFont::system(12));
    QPalette palette = text->palette();
    palette.setColor(QPalette::WindowText, secondaryInk(*text));
    text->setPalette(palette);
    column->addWidget(text, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return face;
}

QWidget* failedFace(QWidget* parent)
{
    auto* face = new QWidget(parent);
    face->setObjectName(QStringLiteral("whatsnew.media.failed"));
    // Only the width is fixed, so the wrapped body text decides the height. The side margins of 6
    // leave 260 − 12 = 248 pixels for it.
    face->setFixedWidth(WhatsNewMediaPopover::kFailedWidth);
    auto* column = new QVBoxLayout(face);
    column->setContentsMargins(6, 0, 6, 0);
    column->setSpacing(10);
    const QColor secondary = secondaryInk(*face);
    auto* icon = new QLabel(face);
    icon->setObjectName(QStringLiteral("whatsnew.media.failed.symbol"));
    icon->setPixmap(
        SymbolIcons::pixmap(symbol("wifi.slash"), 26, SymbolWeight::medium, secondary, face->devicePixelRatioF()));
    column->addWidget(icon, 0, Qt::AlignHCenter);
    auto* title = new QLabel(
        localizedText(QStringLiteral("whatsnew.media.offline.title"), QStringLiteral("Couldn't load preview")), face);
    title->setObjectName(QStringLiteral("whatsnew.media.failed.title"));
    title->setFont(UiFont::system(13, QFont::DemiBold));
    title->setAlignment(Qt::AlignHCenter);
    column->addWidget(title);
    auto* body = new QLabel(localizedText(QStringLiteral("whatsnew.media.offline.body"),
                                          QStringLiteral("Connect to the internet to load the screenshot or video for "
                                                         "this change.")),
                            face);
    body->setObjectName(QStringLiteral("whatsnew.media.failed.body"));
    body->setFont(UiFont::system(12));
    body->setWordWrap(true);
    body->setAlignment(Qt::AlignHCenter);
    QPalette palette = body->palette();
    palette.setColor(QPalette::WindowText, secondary);
    body->setPalette(palette);
    column->addWidget(body);
    // One accessible element for the whole face.
    face->setAccessibleName(title->text() + QLatin1Char(' ') + body->text());
    return face;
}

}  // namespace

// Returns one shared, changeable object. The configured base is read once, on the first call; the
// fetcher is checked on each call, so one set by a caller is kept and a null one is replaced by
// the standard fetcher.
WhatsNewMediaServices& WhatsNewMediaServices::current()
{
    static WhatsNewMediaServices services = [] {
        WhatsNewMediaServices made;
        made.base = configuredWhatsNewMediaBase();
        return made;
    }();
    // Made on first use and kept to the end: a network manager must not
    // outlive the application object in a static's destructor.
    static QtMediaFetcher* standard = nullptr;
    if (!services.fetcher) {
        if (!standard)
            standard = new QtMediaFetcher;
        services.fetcher = standard;
    }
    return services;
}

WhatsNewMediaPopover::WhatsNewMediaPopover(ReleaseMedia media, QWidget* parent)
    : QWidget(parent), media_(std::move(media))
{
    setObjectName(QStringLiteral("whatsnew.media.popover"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kFramePadding, kFramePadding, kFramePadding, kFramePadding);
    // Ties the widget's size to the layout's size hint, so swapping the face is enough to resize
    // the popover.
    column->setSizeConstraint(QLayout::SetFixedSize);
    // Gives the widget a real size hint before start(), which WhatsNewMediaButton uses to size and
    // place the window.
    setFace(loadingFace(this));
}

WhatsNewMediaPopover::~WhatsNewMediaPopover()
{
    stop();
}

WhatsNewPlayerView* WhatsNewMediaPopover::player() const
{
    return player_;
}

// Replaces the visible face. The old one is hidden and taken out of the layout at once, because
// its deletion waits for the event loop. The signal comes last so that a listener reading
// sizeHint() gets the new face's size.
void WhatsNewMediaPopover::setFace(QWidget* face)
{
    if (face_ && face_ != face) {
        layout()->removeWidget(face_);
        face_->hide();
        face_->deleteLater();
    }
    face_ = face;
    layout()->addWidget(face);
    face->show();
    adjustSize();
    Q_EMIT stateChanged();
}

void WhatsNewMediaPopover::start()
{
    // Ends any earlier load first. On a first start() the counter goes to 1 here and to 2 below,
    // and the callbacks remember 2; a later stop() makes it 3, so their answers are dropped.
    stop();
    const int generation = ++generation_;
    state_ = LoadState::loading;
    reason_.clear();
    setFace(loadingFace(this));
    const WhatsNewMediaServices& services = WhatsNewMediaServices::current();
    if (!WhatsNewMediaLoader::isUnderBase(media_.url, services.base)) {
        showFailed(QStringLiteral("unconfigured"));
        return;
    }
    if (media_.kind == ReleaseMedia::Kind::video) {
        auto* player = new WhatsNewPlayerView(this);
        // The player stays hidden and outside the layout while it loads, leaving the loading face
        // in view; showVideo() brings it in.
        player->hide();
        player_ = player;
        player->load(media_.url, services.videoDeadlineMs,
                     [this, generation](const WhatsNewPlayerView::Outcome& outcome) {
                         if (generation != generation_)
                             return;
                         if (outcome.ok)
                             showVideo(outcome.naturalSize);
                         else
                             showFailed(outcome.failure);
                     });
        return;
    }
    loader_ = std::make_unique<WhatsNewMediaLoader>(*services.fetcher, services.base);
    loader_->loadImage(media_.url, [this, generation](const WhatsNewMediaLoader::Result& result) {
        if (generation != generation_)
            return;
        if (result.image)
            showImage(*result.image);
        else
            showFailed(result.failure);
    });
}

// Raises the counter before cancelling, so an answer delivered during cancel() is already stale.
// The face and state_ stay as they are. It can run several times for one opening: from start(),
// from the button's hidden handler and from the destructor.
void WhatsNewMediaPopover::stop()
{
    ++generation_;
    if (loader_)
        loader_->cancel();
    if (player_)
        player_->release();
}

void WhatsNewMediaPopover::showImage(const QImage& image)
{
    // Set before setFace(), whose signal lets listeners read state().
    state_ = LoadState::image;
    const QSize frame = WhatsNewMediaFit::image(QSizeF(image.size())).toSize();
    setFace(new MediaImageFace(image, frame, this));
}

void WhatsNewMediaPopover::showVideo(const QSizeF& naturalSize)
{
    state_ = LoadState::video;
    // The extra 32 pixels of height make room for the button bar below the picture: a fitted 320 ×
    // 180 gives 320 × 212. The size is set before setFace() shows the player, which is also what
    // starts playback.
    player_->setFixedSize(WhatsNewMediaFit::video(naturalSize).toSize() + QSize(0, 32));
    setFace(player_);
}

void WhatsNewMediaPopover::showFailed(const QString& reason)
{
    state_ = LoadState::failed;
    reason_ = reason;
    if (player_) {
        player_->release();
        // Deferred because this may be running inside the player's own callback, with its signal
        // handler still on the stack.
        player_->deleteLater();
    }
    setFace(failedFace(this));
}

}  // namespace tavlo
