/*
 * Paints a chevron over a gradient and fades both through one opacity value. setShown changes the
 * logical state and the mouse handling at once, while opacity_ follows either directly or through
 * the animation, whose valueChanged signal feeds setOpacity. During a fade-out the hint is
 * therefore still visible although it no longer takes clicks.
 */
#include "learn/views/StageScrollHint.h"

#include "kit/Easing.h"
#include "kit/KitStyle.h"
#include "kit/SymbolIcons.h"
#include "learn/views/StageListScroll.h"
#include "platform/Localized.h"

#include <QLinearGradient>
#include <QPainter>
#include <QVariantAnimation>
#include <cmath>

namespace tavlo {
namespace {

constexpr qreal kChevronSize = 12;
constexpr int kEdgePadding = 5;
constexpr int kMiddlePadding = 16;

// The chevron's square with its margin, rounded up to whole pixels; sizeHint and paintEvent both
// use it, so the reserved and the painted space agree.
int chevronBox()
{
    return static_cast<int>(std::ceil(kChevronSize * SymbolIcons::kMargin));
}

}  // namespace

StageScrollHint::StageScrollHint(Edge edge, QWidget* parent) : QAbstractButton(parent), edge_(edge)
{
    kit::ensureInstalled();
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Hidden at first: the row beneath takes the clicks.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    fade_ = new QVariantAnimation(this);
    fade_->setDuration(StageListScroll::kFadeMilliseconds);
    fade_->setEasingCurve(easeInOutCurve());
    connect(fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { setOpacity(v.toDouble()); });
}

void StageScrollHint::setShown(bool shown, bool animated)
{
    if (shown == shown_)
        return;
    shown_ = shown;
    setAttribute(Qt::WA_TransparentForMouseEvents, !shown);
    // A fade still running would go on overwriting opacity_ after a direct change.
    fade_->stop();
    if (!animated) {
        setOpacity(shown ? 1 : 0);
        return;
    }
    // Starting from the current opacity avoids a jump when the direction turns midway: hidden
    // again at 0.4, the hint fades from 0.4 to 0.
    fade_->setStartValue(opacity_);
    fade_->setEndValue(shown ? 1.0 : 0.0);
    fade_->start();
}

void StageScrollHint::setOpacity(qreal opacity)
{
    if (opacity == opacity_)
        return;
    opacity_ = opacity;
    update();
}

void StageScrollHint::setChevronOffset(qreal offset)
{
    if (offset == chevronOffset_)
        return;
    chevronOffset_ = offset;
    update();
}

QSize StageScrollHint::sizeHint() const
{
    return QSize(kMiddlePadding, kEdgePadding + chevronBox() + kMiddlePadding);
}

QString StageScrollHint::accessibleText() const
{
    if (edge_ == Edge::top)
        return localized(QStringLiteral("toolbar.lesson.scrollUp.a11y"), QStringLiteral("Show earlier lessons"));
    return localized(QStringLiteral("toolbar.lesson.scrollMore.a11y"), QStringLiteral("Show more lessons"));
}

bool StageScrollHint::accessiblePress()
{
    // click() works regardless of the mouse attribute, so a hidden hint has to refuse the press
    // here.
    if (!shown_)
        return false;
    click();
    return true;
}

void StageScrollHint::paintEvent(QPaintEvent*)
{
    if (opacity_ <= 0)
        return;
    const ThemeColors colors = kit::colors();
    QPainter painter(this);
    painter.setOpacity(opacity_);
    const QColor ground = colors.popoverBackground;
    // The same colour at alpha 0, so the gradient changes in opacity but not in hue.
    QColor clear = ground;
    clear.setAlphaF(0);
    QLinearGradient gradient(0, 0, 0, height());
    gradient.setColorAt(0, edge_ == Edge::top ? ground : clear);
    gradient.setColorAt(1, edge_ == Edge::top ? clear : ground);
    painter.fillRect(rect(), gradient);
    const qreal half = chevronBox() / 2.0;
    // The chevron's centre, mirrored for the two edges: 5 plus half the box from the top, or the
    // same distance up from the bottom.
    const qreal y = edge_ == Edge::top ? kEdgePadding + half : height() - kEdgePadding - half;
    SymbolIcons::draw(painter, QPointF(width() / 2.0, y + chevronOffset_),
                      edge_ == Edge::top ? symbol("chevron.up") : symbol("chevron.down"), kChevronSize,
                      SymbolWeight::bold, kit::withAlpha(colors.textUntyped, 0.8));
}

}  // namespace tavlo
