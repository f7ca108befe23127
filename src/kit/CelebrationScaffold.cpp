/*
 * Shows a celebration card over a dimmed backdrop and animates it in and out. A single presence
 * value from 0 to 1 drives the opacity and, for one kind of transition, the scale. At rest the
 * card is a live widget; during a transition it is hidden and the scaffold paints a picture of it
 * instead. The scaffold paints the shadow in both cases, since it reaches beyond the card's own
 * rectangle. layoutCard() places the card, and runs again on a resize, a layout request and before
 * each picture is taken.
 */
#include "kit/CelebrationScaffold.h"

#include "kit/CrispLine.h"
#include "kit/HostCover.h"
#include "kit/KitStyle.h"
#include "kit/ShadowImage.h"
#include "settings/ThemeColors.h"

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
const qreal kShadowMargin = kit::ShadowImage::margin(CelebrationCardBackground::kShadowRadius);

// The card's own widget: the three layers behind the content and actions.
class CelebrationCard final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        CelebrationCardBackground::paintLayers(painter, rect());
    }
};

}  // namespace

QColor CelebrationBackdrop::color(const ThemeColors& colors)
{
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
    // The order matters: an opaque-looking ground first, then a faint tint over it, and the border
    // last so that neither fill covers it.
    kit::fillRounded(painter, card, kRadius, colors.windowBackground);
    kit::fillRounded(painter, card, kRadius, kit::withAlpha(colors.nextKeyHighlight, 0.06));
    CrispLine::insideBorder(painter, card, kRadius, 1, kit::withAlpha(colors.keyBorder, borderAlpha(colors)));
}

void CelebrationCardBackground::paintShadow(QPainter& painter, const QRectF& card)
{
    const ThemeColors colors = kit::colors();
    const qreal ratio = kit::deviceRatio(painter);
    // The shadow image is kept between paints and made again only when the card's size, the light
    // or dark look or the pixel ratio differs from those it was made for.
    if (shadow_.isNull() || shadowCardSize_ != card.size() || shadowLight_ != colors.isLight
        || shadow_.devicePixelRatio() != ratio) {
        shadow_ = kit::ShadowImage::makeSliced(card.size(), CelebrationCardBackground::kRadius,
                                               CelebrationCardBackground::kShadowRadius, ratio, shadowAlpha(colors));
        shadowCardSize_ = card.size();
        shadowLight_ = colors.isLight;
    }
    kit::ShadowImage::drawSliced(painter, card.topLeft() + QPointF(-kShadowMargin, -kShadowMargin + kShadowOffsetY),
                                 card.size(), CelebrationCardBackground::kShadowRadius, shadow_);
}

CelebrationScaffold::CelebrationScaffold(qreal maxWidth, qreal contentSpacing, CardTransition transition,
                                         QWidget* content, QWidget* actions, QWidget* host)
    : QWidget(host), maxWidth_(maxWidth), transition_(transition), card_(new CelebrationCard(this))
{
    kit::ensureInstalled();
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_NoSystemBackground);
    // layoutCard() uses the card's layout without a null check, so the column has to exist before
    // anything below can trigger it. Either widget may be null and is then left out.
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
    // With a maxWidth of 400 the card wants 456. A host 1000 wide grants that and puts it at x =
    // 272; a host 400 wide leaves 344, so the column shrinks to 288. The floor of 56 keeps the
    // width from going negative before the host has a size.
    const int cardWidth = std::max(static_cast<int>(2 * kPadding),
                                   std::min(static_cast<int>(std::lround(maxWidth_ + 2 * kPadding)), available));
    QLayout* column = card_->layout();
    // Applies pending layout changes first, so the height is measured from the current content.
    column->activate();
    const int cardHeight =
        column->hasHeightForWidth() ? column->heightForWidth(cardWidth) : column->sizeHint().height();
    const int x = (width() - cardWidth) / 2;
    // The card sits 25 px above the middle: 400 high in a host of 800, it starts at 175 instead of
    // 200. A card nearly as tall as its host gets a negative y.
    const int y = static_cast<int>(std::lround((height() - cardHeight) / 2.0 - kLift));
    card_->setGeometry(x, y, cardWidth, cardHeight);
}

void CelebrationScaffold::animateIn(const Motion& curve)
{
    presence_.jumpTo(0);
    runTransition(1, curve, {});
}

// Unlike animateIn(), this does not reset the presence, so closing during the entrance carries on
// from the value reached.
void CelebrationScaffold::animateOut(const Motion& curve, std::function<void()> done)
{
    runTransition(0, curve, std::move(done));
}

void CelebrationScaffold::runTransition(double target, const Motion& curve, std::function<void()> done)
{
    const double from = presence_.value();
    // Replaces the callback of a transition still under way, which is then never called.
    done_ = std::move(done);
    layoutCard();
    // The card is drawn from a picture while it moves: one widget takes one
    // graphics effect, and scaling a live tree of widgets is not possible.
    const qreal ratio = devicePixelRatioF();
    // The picture has device pixels: a 456 × 300 card at ratio 2 needs 912 × 600. Setting the
    // ratio before rendering lets the card draw in its usual coordinates.
    snapshot_ = QImage((QSizeF(card_->size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    snapshot_.setDevicePixelRatio(ratio);
    snapshot_.fill(Qt::transparent);
    card_->render(&snapshot_, QPoint(), QRegion(), QWidget::DrawChildren);
    transitioning_ = true;
    // Hidden only after the picture is taken; left visible, the live card would cover the moving
    // one. Its controls take no clicks until it is shown again.
    card_->hide();
    presence_.jumpTo(from);
    presence_.moveTo(target, curve, [this] {
        update();
        if (!presence_.isAnimating())
            finishTransition();
    });
    // Covers a move that is already over when moveTo() returns; the transitioning_ check in
    // finishTransition() keeps the ending from running twice.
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
    // After an exit the card stays hidden, and paintEvent() relies on that to leave out the
    // shadow.
    if (presence_.target() > 0)
        card_->show();
    update();
    if (done_) {
        // Taken out of done_ before the call, so the callback runs once and may set a new one by
        // starting another transition.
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
    // Applies to the backdrop, the shadow and the picture alike, so they fade together.
    painter.setOpacity(presence);
    painter.fillRect(rect(), CelebrationBackdrop::color(colors));
    if (presence <= 0 || (!transitioning_ && card_->isHidden()))
        return;
    const QRectF card = card_->geometry();
    if (transitioning_ && transition_.kind == CardTransition::Kind::scaleOpacity) {
        // From a fromScale of 0.9, a presence of 0.5 gives 0.95. The two translations keep the
        // card's centre in place, and the backdrop is already painted, so it is not scaled.
        const qreal scale = transition_.fromScale + (1 - transition_.fromScale) * presence;
        painter.translate(card.center());
        painter.scale(scale, scale);
        painter.translate(-card.center());
    }
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    background_.paintShadow(painter, card);
    if (transitioning_)
        painter.drawImage(card.topLeft(), snapshot_);
}

}  // namespace tavlo
