/*
 * Paints a centred row of step capsules and animates the move from one step to another. The
 * picture depends on the previous index, the current index and a progress from 0 to 1.
 * setCurrentIndex sets all three and starts the animation, whose ticks advance the progress and
 * request repaints. Width and colour are blended with the same progress, so they change together.
 */
#include "onboarding/views/OnboardingPageIndicator.h"

#include "kit/KitStyle.h"
#include "platform/AccessibilityPrefs.h"
#include "platform/LocalizedFormat.h"

#include <QPainter>
#include <QVariantAnimation>
#include <algorithm>
#include <cmath>

namespace tavlo {
namespace {

QColor mixColors(const QColor& from, const QColor& to, qreal t)
{
    const auto mix = [t](qreal a, qreal b) { return a + (b - a) * t; };
    return QColor::fromRgbF(
        static_cast<float>(mix(from.redF(), to.redF())), static_cast<float>(mix(from.greenF(), to.greenF())),
        static_cast<float>(mix(from.blueF(), to.blueF())), static_cast<float>(mix(from.alphaF(), to.alphaF())));
}

}  // namespace

// Previous and current index start out equal with progress at 1, so the first paint shows the step
// at rest.
OnboardingPageIndicator::OnboardingPageIndicator(int pageCount, int currentIndex, QWidget* parent)
    : QWidget(parent), pageCount_(std::max(0, pageCount)), currentIndex_(currentIndex), previousIndex_(currentIndex)
{
    kit::ensureInstalled();
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    animation_ = new QVariantAnimation(this);
    animation_->setStartValue(0.0);
    animation_->setEndValue(1.0);
    animation_->setDuration(kDurationMs);
    animation_->setEasingCurve(QEasingCurve::InOutQuad);
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        progress_ = value.toDouble();
        update();
    });
}

void OnboardingPageIndicator::setPageCount(int count)
{
    count = std::max(0, count);
    if (count == pageCount_)
        return;
    pageCount_ = count;
    updateGeometry();
    update();
}

void OnboardingPageIndicator::setCurrentIndex(int index)
{
    if (index == currentIndex_)
        return;
    animation_->stop();
    previousIndex_ = currentIndex_;
    currentIndex_ = index;
    if (AccessibilityPrefs::shared().reduceMotion()) {
        // The indexes have just changed, so progress has to be set in both branches; at 1 the new
        // step is drawn in its final look at once.
        progress_ = 1;
    } else {
        progress_ = 0;
        animation_->start();
    }
    update();
}

qreal OnboardingPageIndicator::capsuleWidth(int index) const
{
    // From step 0 to step 1 at progress 0.25, capsule 0 is 18 - 12 * 0.25 = 15 wide and capsule 1
    // is 6 + 12 * 0.25 = 9. Together they stay at 24, so the row keeps its width during the move.
    const qreal from = index == previousIndex_ ? kCurrentWidth : kDot;
    const qreal to = index == currentIndex_ ? kCurrentWidth : kDot;
    return from + (to - from) * progress_;
}

QSize OnboardingPageIndicator::sizeHint() const
{
    if (pageCount_ == 0)
        return {0, static_cast<int>(kDot)};
    // Four pages need 3 * (6 + 6) + 18 = 54. The current index plays no part, so only setPageCount
    // calls updateGeometry.
    const qreal width = (pageCount_ - 1) * (kDot + kSpacing) + kCurrentWidth;
    return {static_cast<int>(std::ceil(width)), static_cast<int>(kDot)};
}

QString OnboardingPageIndicator::accessibleText() const
{
    return localizedFormat(QStringLiteral("onboarding.a11y.stepIndicator"), QStringLiteral("Step %lld of %lld"),
                           {currentIndex_ + 1, pageCount_});
}

void OnboardingPageIndicator::paintEvent(QPaintEvent*)
{
    if (pageCount_ == 0)
        return;
    const ThemeColors colors = kit::colors();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    qreal total = (pageCount_ - 1) * kSpacing;
    for (int i = 0; i < pageCount_; ++i)
        total += capsuleWidth(i);
    qreal x = (width() - total) / 2;
    const qreal y = (height() - kDot) / 2;
    for (int i = 0; i < pageCount_; ++i) {
        const qreal w = capsuleWidth(i);
        const qreal from = i == previousIndex_ ? 1 : 0;
        const qreal to = i == currentIndex_ ? 1 : 0;
        painter.setBrush(mixColors(colors.dashboardLabelFaint, colors.learnAccent, from + (to - from) * progress_));
        painter.drawRoundedRect(QRectF(x, y, w, kDot), kDot / 2, kDot / 2);
        x += w + kSpacing;
    }
}

}  // namespace tavlo
