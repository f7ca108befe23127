/*
 * Covers a host widget with a translucent backdrop and a raised card, and moves both in and out.
 * One value, the presence from 0 to 1, drives the painting: during a transition the live card is
 * hidden and a picture of it is drawn faded or scaled, and at the end the live card returns or
 * stays hidden. The shadow is blurred in software and kept until the card's size, the theme's
 * lightness or the pixel ratio changes.
 */
#include "ui/kit/CelebrationScaffold.h"

#include "settings/ThemeColors.h"
#include "ui/kit/CrispLine.h"
#include "ui/kit/HostCover.h"
#include "ui/kit/KitStyle.h"

#include <QEvent>
#include <QLayout>
#include <QPaintEngine>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <vector>

namespace tavlo {
namespace {

constexpr qreal kPadding = 28;
constexpr qreal kBottomPadding = 21;
constexpr qreal kOuterMargin = 28;
constexpr qreal kLift = 25;
// A three-pass box blur of half this width comes close to a Gaussian whose
// radius is the shadow's.
constexpr qreal kBoxRadius = CelebrationCardBackground::kShadowRadius / 2;
// Each blur pass spreads the shape by one half-width, so three passes need about three half-widths
// of room before the shadow has faded out.
constexpr qreal kShadowMargin = 3 * kBoxRadius;

qreal deviceRatio(const QPainter& painter)
{
    // A render() into an image paints through the widget: ask the engine.
    const QPaintDevice* device = painter.paintEngine() ? painter.paintEngine()->paintDevice() : painter.device();
    // A painter without a device counts as ratio 1.
    return device ? device->devicePixelRatioF() : 1.0;
}

// One pass of a box blur of half-width r along rows (step 1) or columns.
void boxPass(std::vector<int>& values, int width, int height, int r, bool rows)
{
    const int lines = rows ? height : width;
    const int length = rows ? width : height;
    const int stride = rows ? 1 : width;
    // The line is copied first because results overwrite the values that later sums still have to
    // read.
    std::vector<int> line(static_cast<size_t>(length));
    const int span = 2 * r + 1;
    for (int l = 0; l < lines; ++l) {
        const size_t base = rows ? static_cast<size_t>(l) * width : static_cast<size_t>(l);
        for (int i = 0; i < length; ++i)
            line[static_cast<size_t>(i)] = values[base + static_cast<size_t>(i) * stride];
        // Samples beyond either end count as transparent, so the shadow fades towards the image's
        // edge.
        const auto at = [&](int i) { return i < 0 || i >= length ? 0 : line[static_cast<size_t>(i)]; };
        int sum = 0;
        for (int i = -r; i <= r; ++i)
            sum += at(i);
        for (int i = 0; i < length; ++i) {
            values[base + static_cast<size_t>(i) * stride] = (sum + span / 2) / span;
            sum += at(i + r + 1) - at(i - r);
        }
    }
}

// Returns a black shadow picture of the card with kShadowMargin of room on every side. The shape
// is drawn opaque, its alpha alone is blurred, and the theme's alpha is applied last, so the blur
// works on the full 0 to 255 range.
QImage blurredShape(QSizeF card, qreal ratio, qreal alpha)
{
    const QSizeF logical = card + QSizeF(2 * kShadowMargin, 2 * kShadowMargin);
    const QSize device(static_cast<int>(std::ceil(logical.width() * ratio)),
                       static_cast<int>(std::ceil(logical.height() * ratio)));
    QImage image(device, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The inner block ends the painter before the pixels are read. Scaling is done by hand
        // here, as the image gets its pixel ratio only at the end.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::black);
        painter.scale(ratio, ratio);
        painter.drawRoundedRect(QRectF(QPointF(kShadowMargin, kShadowMargin), card), CelebrationCardBackground::kRadius,
                                CelebrationCardBackground::kRadius);
    }
    const int w = device.width();
    const int h = device.height();
    std::vector<int> values(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < w; ++x)
            values[static_cast<size_t>(y) * w + x] = qAlpha(row[x]);
    }
    // The half-width is in device pixels; at least 1 keeps some blur at small ratios.
    const int r = std::max(1, static_cast<int>(std::lround(kBoxRadius * ratio)));
    for (int pass = 0; pass < 3; ++pass) {
        boxPass(values, w, h, r, true);
        boxPass(values, w, h, r, false);
    }
    // Black has zero colour channels, so writing alpha alone is valid premultiplied data. A full
    // 255 at alpha 0.45 becomes 115.
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x)
            row[x] = qRgba(0, 0, 0, static_cast<int>(std::lround(values[static_cast<size_t>(y) * w + x] * alpha)));
    }
    image.setDevicePixelRatio(ratio);
    return image;
}

// The card's own widget: the three layers behind the content and actions.
class CelebrationCard final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // Also runs when the card is rendered into the transition's picture, so both look the same.
    // The shadow lies outside this widget's rectangle, where it cannot paint, and is left to the
    // scaffold.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        CelebrationCardBackground::paintLayers(painter, rect());
    }
};

}  // namespace

QColor CelebrationBackdrop::color(const ThemeColors& colors)
{
    // Black at 0.12 takes a white pixel from 255 to about 224; at 0.28, to about 184.
    return QColor::fromRgbF(0, 0, 0, colors.isLight ? 0.12f : 0.28f);
}

qreal CelebrationCardBackground::borderAlpha(const ThemeColors& colors)
{
    return colors.isLight ? 0.55 : 0.30;
}

qreal CelebrationCardBackground::shadowAlpha(const ThemeColors& colors)
{
    return colors.isLight ? 0.18 : 0.45;
}

void CelebrationCardBackground::paintLayers(QPainter& painter, const QRectF& card)
{
    const ThemeColors colors = kit::colors();
    kit::fillRounded(painter, card, kRadius, colors.windowBackground);
    kit::fillRounded(painter, card, kRadius, kit::withAlpha(colors.nextKeyHighlight, 0.06));
    // The border comes last so that neither fill covers it.
    CrispLine::insideBorder(painter, card, kRadius, 1, kit::withAlpha(colors.keyBorder, borderAlpha(colors)));
}

void CelebrationCardBackground::paintShadow(QPainter& painter, const QRectF& card)
{
    const ThemeColors colors = kit::colors();
    const qreal ratio = deviceRatio(painter);
    // The shadow's alpha depends on isLight alone, so these keys cover everything the picture is
    // made from. A scaling transition changes the painter and not the card's size, and so reuses
    // it.
    if (shadow_.isNull() || shadowCardSize_ != card.size() || shadowLight_ != colors.isLight ||
        shadow_.devicePixelRatio() != ratio) {
        shadow_ = blurredShape(card.size(), ratio, shadowAlpha(colors));
        shadowCardSize_ = card.size();
        shadowLight_ = colors.isLight;
    }
    // The picture starts one margin outside the card, hence the step back before the downward
    // offset.
    painter.drawImage(card.topLeft() + QPointF(-kShadowMargin, -kShadowMargin + kShadowOffsetY), shadow_);
}

CelebrationScaffold::CelebrationScaffold(qreal maxWidth, qreal contentSpacing, CardTransition transition,
                                         QWidget* content, QWidget* actions, QWidget* host)
    : QWidget(host), maxWidth_(maxWidth), transition_(transition), card_(new CelebrationCard(this))
{
    kit::ensureInstalled();
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_NoSystemBackground);
    // The column must exist before layoutCard runs, which reads the card's layout unchecked.
    auto* column = new QVBoxLayout(card_);
    column->setContentsMargins(static_cast<int>(kPadding), static_cast<int>(kPadding), static_cast<int>(kPadding),
                               static_cast<int>(kBottomPadding));
    column->setSpacing(static_cast<int>(std::lround(contentSpacing)));
    if (content)
        column->addWidget(content);
    if (actions)
        column->addWidget(actions);
    card_->installEventFilter(this);
    new HostCover(this);
    layoutCard();
}

CelebrationScaffold::~CelebrationScaffold() = default;

QRect CelebrationScaffold::cardGeometry() const
{
    return card_->geometry();
}

void CelebrationScaffold::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutCard();
}

bool CelebrationScaffold::eventFilter(QObject* watched, QEvent* event)
{
    // The content measured anew (another language, a longer text): the card
    // takes its new height, still centred.
    if (watched == card_ && event->type() == QEvent::LayoutRequest)
        layoutCard();
    return QWidget::eventFilter(watched, event);
}

void CelebrationScaffold::layoutCard()
{
    // The content column is at most maxWidth; a narrow host keeps the outer
    // margin and the inner padding and narrows the column instead.
    const int available = width() - static_cast<int>(2 * kOuterMargin);
    // With maxWidth 420, a host 400 wide leaves 344 for the card and 288 for the column. The lower
    // bound keeps the width from falling below the padding when the host is tiny or not yet sized.
    const int cardWidth = std::max(static_cast<int>(2 * kPadding),
                                   std::min(static_cast<int>(std::lround(maxWidth_ + 2 * kPadding)), available));
    QLayout* column = card_->layout();
    // Brings a stale layout up to date before its height is asked for; wrapped text needs the
    // height for this very width.
    column->activate();
    const int cardHeight = column->hasHeightForWidth() ? column->heightForWidth(cardWidth) : column->sizeHint().height();
    const int x = (width() - cardWidth) / 2;
    // A 300 high card in a 700 high host sits at 175: centred at 200, then lifted by 25.
    const int y = static_cast<int>(std::lround((height() - cardHeight) / 2.0 - kLift));
    card_->setGeometry(x, y, cardWidth, cardHeight);
}

// Starts from nothing even if the card is partly visible, and drops a callback still waiting from
// animateOut.
void CelebrationScaffold::animateIn(const Motion& curve)
{
    presence_.jumpTo(0);
    runTransition(1, curve, {});
}

// Starts from the current presence, so leaving during the entry does not jump to full first. done
// runs once the move has finished, unless another transition replaces it.
void CelebrationScaffold::animateOut(const Motion& curve, std::function<void()> done)
{
    runTransition(0, curve, std::move(done));
}

void CelebrationScaffold::runTransition(double target, const Motion& curve, std::function<void()> done)
{
    const double from = presence_.value();
    done_ = std::move(done);
    layoutCard();
    // The card is drawn from a picture while it moves: one widget takes one
    // graphics effect, and scaling a live tree of widgets is not possible.
    const qreal ratio = devicePixelRatioF();
    snapshot_ = QImage((QSizeF(card_->size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    snapshot_.setDevicePixelRatio(ratio);
    snapshot_.fill(Qt::transparent);
    // Without the window background flag the rounded corners stay transparent in the picture.
    card_->render(&snapshot_, QPoint(), QRegion(), QWidget::DrawChildren);
    transitioning_ = true;
    card_->hide();
    presence_.jumpTo(from);
    presence_.moveTo(target, curve, [this] {
        update();
        if (!presence_.isAnimating())
            finishTransition();
    });
    // A move already over when moveTo returns is finished here; if the callback got there first,
    // finishTransition returns at its transitioning_ check.
    if (!presence_.isAnimating())
        finishTransition();
    update();
}

void CelebrationScaffold::finishTransition()
{
    if (!transitioning_)
        return;
    transitioning_ = false;
    snapshot_ = QImage();
    if (presence_.target() > 0)
        card_->show();
    update();
    if (done_) {
        // The callback is moved out and the member cleared before the call, so a transition
        // started inside it can store its own callback without losing it.
        const auto done = std::move(done_);
        done_ = {};
        done();
    }
}

void CelebrationScaffold::paintEvent(QPaintEvent*)
{
    const ThemeColors colors = kit::colors();
    const double presence = presence_.value();
    QPainter painter(this);
    // The opacity multiplies everything below, so backdrop, shadow and card picture fade together.
    painter.setOpacity(presence);
    painter.fillRect(rect(), CelebrationBackdrop::color(colors));
    if (presence <= 0 || (!transitioning_ && card_->isHidden()))
        return;
    const QRectF card = card_->geometry();
    if (transitioning_ && transition_.kind == CardTransition::Kind::scaleOpacity) {
        // Grows from fromScale to 1 with the presence: 0.9 at presence 0.5 gives 0.95. Moving the
        // origin to the card's centre and back keeps the centre still.
        const qreal scale = transition_.fromScale + (1 - transition_.fromScale) * presence;
        painter.translate(card.center());
        painter.scale(scale, scale);
        painter.translate(-card.center());
    }
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    background_.paintShadow(painter, card);
    // At rest the live card, a child widget, paints itself over the shadow, so only a transition
    // needs the picture.
    if (transitioning_)
        painter.drawImage(card.topLeft(), snapshot_);
}

}  // namespace tavlo
