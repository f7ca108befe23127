/*
 * Shows the tour as a fixed-size card with one live page, a row of buttons and a drag strip.
 * Buttons call the navigator, the flow state's change signals come back here, and a new page index
 * makes showPage build the next page and animate the swap. The other signals only refresh the row.
 * During a swap two pages exist, page_ entering and leaving_ going; finishTransition is the one
 * place that ends a swap, whether it ran out or was cut short.
 */
#include "onboarding/views/OnboardingTourView.h"

#include "kit/CelebrationActionRow.h"
#include "kit/KitStyle.h"
#include "kit/SpringAnimation.h"
#include "kit/WindowDragHandle.h"
#include "onboarding/OnboardingFlowState.h"
#include "onboarding/views/OnboardingActionRow.h"
#include "onboarding/views/OnboardingBackupScreen.h"
#include "onboarding/views/OnboardingHandsScreen.h"
#include "onboarding/views/OnboardingKeyboardScreen.h"
#include "onboarding/views/OnboardingPageHooks.h"
#include "onboarding/views/OnboardingPathScreen.h"
#include "onboarding/views/OnboardingScreenChrome.h"
#include "onboarding/views/OnboardingWelcomeScreen.h"
#include "platform/AccessibilityPrefs.h"
#include "platform/Localized.h"

#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

namespace tavlo {
namespace {

constexpr Spring kPageSpring{0.42, 0.86};

QString skipTitle()
{
    return localized(QStringLiteral("onboarding.a11y.skip"), QStringLiteral("Skip onboarding"));
}

}  // namespace

// Returns a page without a parent; showPage adopts it. The last page is the default case, so index
// 4 and any index outside 0 to 3 give the path page.
QWidget* OnboardingTourView::standardPage(int index, OnboardingFlowState& state)
{
    switch (index) {
    case 0:
        return new OnboardingWelcomeScreen(state);
    case 1:
        return new OnboardingKeyboardScreen(state);
    case 2:
        return new OnboardingHandsScreen(state);
    case 3:
        return new OnboardingBackupScreen(state, OnboardingBackupScreen::sharedServices());
    default:
        return new OnboardingPathScreen(state);
    }
}

OnboardingTourView::OnboardingTourView(OnboardingFlowState& state, std::function<void(AppMode)> onFinish,
                                       PageFactory pages, QWidget* parent)
    : QWidget(parent),
      state_(state),
      navigator_(state, std::move(onFinish)),
      pages_(pages ? std::move(pages) : PageFactory(&OnboardingTourView::standardPage))
{
    kit::ensureInstalled();
    setFixedSize(kCardWidth, kCardHeight);
    setAttribute(Qt::WA_TranslucentBackground);

    pageArea_ = new QWidget(this);
    pageArea_->setGeometry(0, 0, kCardWidth, kPageAreaHeight);

    const int footWidth = kCardWidth - 2 * kFootSide;
    row_ = new OnboardingActionRow({}, this);
    // The widget is larger than the row's place by kBleed on each side: x and y start that much
    // earlier, and width and height grow by twice as much. The place itself keeps kFootSide from
    // the side edges and kFootBottom from the bottom.
    row_->setGeometry(kFootSide - OnboardingActionRow::kBleed,
                      kCardHeight - kFootBottom - OnboardingActionRow::kRowHeight - OnboardingActionRow::kBleed,
                      footWidth + 2 * OnboardingActionRow::kBleed,
                      OnboardingActionRow::kRowHeight + 2 * OnboardingActionRow::kBleed);

    // Created after the page area and the row, so it lies on top of the page along the upper
    // strip.
    dragHandle_ = new WindowDragHandle(this);
    dragHandle_->setGeometry(0, 0, kCardWidth, kDragStripHeight);

    connect(&state_, &OnboardingFlowState::pageIndexChanged, this, [this] { showPage(true); });
    connect(&state_, &OnboardingFlowState::indicatorIndexChanged, this, &OnboardingTourView::refreshRow);
    connect(&state_, &OnboardingFlowState::handGuideRevealedChanged, this, &OnboardingTourView::refreshRow);
    connect(&state_, &OnboardingFlowState::chosenModeChanged, this, &OnboardingTourView::refreshRow);
    // Last, because showPage needs the page area and the row to exist. The first page has nothing
    // to replace and appears without animation.
    showPage(false);
}

OnboardingTourView::~OnboardingTourView()
{
    // The leaving page's animation must not reach it while it goes.
    if (transition_)
        transition_->stop();
    // Only the current page is told here; a page still sliding out heard it in showPage.
    if (auto* hooks = dynamic_cast<OnboardingPageHooks*>(page_.data()))
        hooks->pageWillLeave();
}

CelebrationButton* OnboardingTourView::skipButton() const
{
    return row_->secondaryButton();
}

bool OnboardingTourView::isTransitioning() const
{
    return transition_ && transition_->state() == QAbstractAnimation::Running;
}

void OnboardingTourView::refreshRow()
{
    // The parameters are built afresh from the state on each call, so no button keeps a stale
    // title, callback or enabled flag.
    OnboardingActionRow::Params params;
    params.pageCount = OnboardingTourNavigator::kStepCount;
    params.currentIndex = state_.indicatorIndex();
    // On the first page onBack stays empty. This tests the page index, while the indicator above
    // has its own index in the state.
    if (state_.pageIndex() != 0)
        params.onBack = [this] { navigator_.goBack(); };
    params.primaryTitle = navigator_.primaryTitle();
    params.onPrimary = [this] { navigator_.advance(); };
    params.primaryEnabled = navigator_.primaryEnabled();
    // Skip is a word beside the primary button, so it reads as a way out;
    // as the row's secondary button Escape presses it too.
    params.secondaryTitle = localized(QStringLiteral("onboarding.skip"), QStringLiteral("Skip"));
    params.onSecondary = [this] { navigator_.skip(); };
    row_->setParams(std::move(params));
    // The tooltip is not part of the parameters, so it is set again after each setParams.
    if (CelebrationButton* skip = row_->secondaryButton())
        skip->setToolTip(skipTitle());
}

void OnboardingTourView::showPage(bool animated)
{
    // A change during a running swap first jumps that swap to its end. This leaves leaving_ empty
    // and page_ at rest, so no more than two pages are ever alive.
    finishTransition();
    // A new widget is made for each visit, even to an earlier page; whatever must survive a page
    // change has to live in the flow state.
    QWidget* entering = pages_(state_.pageIndex(), state_);
    entering->setParent(pageArea_);
    entering->setGeometry(pageArea_->rect());
    refreshRow();
    leaving_ = page_;
    page_ = entering;
    // The old page hears it is going before its slide starts.
    if (auto* hooks = dynamic_cast<OnboardingPageHooks*>(leaving_.data()))
        hooks->pageWillLeave();
    if (!animated || !leaving_) {
        delete leaving_.data();
        entering->show();
        return;
    }

    const int width = pageArea_->width();
    if (AccessibilityPrefs::shared().reduceMotion()) {
        auto* fadeIn = new QGraphicsOpacityEffect(entering);
        // Starts invisible, so the new page does not flash at full strength before the first
        // animation step.
        fadeIn->setOpacity(0);
        entering->setGraphicsEffect(fadeIn);
        auto* fadeOut = new QGraphicsOpacityEffect(leaving_);
        leaving_->setGraphicsEffect(fadeOut);
        auto* animation = new QVariantAnimation(this);
        animation->setDuration(kCrossFadeMs);
        animation->setEasingCurve(QEasingCurve::InOutQuad);
        transition_ = animation;
    } else {
        const int from = navigator_.goingForward() ? width : -width;
        entering->move(from, 0);
        transition_ = new SpringAnimation(kPageSpring, this);
    }
    transition_->setStartValue(0.0);
    transition_->setEndValue(1.0);
    // Direction and style are captured by value, so a step keeps to what the swap began with even
    // if the navigator or the preference changes meanwhile.
    const bool forward = navigator_.goingForward();
    const bool fading = AccessibilityPrefs::shared().reduceMotion();
    connect(transition_, &QVariantAnimation::valueChanged, this, [this, width, forward, fading](const QVariant& v) {
        const double t = v.toDouble();
        if (!page_ || !leaving_)
            return;
        if (fading) {
            if (auto* in = qobject_cast<QGraphicsOpacityEffect*>(page_->graphicsEffect()))
                in->setOpacity(t);
            if (auto* out = qobject_cast<QGraphicsOpacityEffect*>(leaving_->graphicsEffect()))
                out->setOpacity(1 - t);
            return;
        }
        // Both pages use the same shift, so their edges stay together. With a width of 800 and t
        // at 0.25, shift is 200: going forward the new page is at 600 and the old one at -200;
        // going back they are at -600 and 200.
        const int shift = qRound(width * t);
        page_->move(forward ? width - shift : -width + shift, 0);
        leaving_->move(forward ? -shift : shift, 0);
    });
    connect(transition_, &QVariantAnimation::finished, this, &OnboardingTourView::finishTransition);
    entering->show();
    leaving_->raise();
    entering->raise();
    transition_->start();
}

// Reached from the animation's end and from the start of showPage; with no swap running it merely
// settles the current page.
void OnboardingTourView::finishTransition()
{
    if (transition_) {
        QVariantAnimation* running = transition_;
        // Cleared and disconnected before stop, so stopping cannot lead back into this function.
        // deleteLater is needed because the call may come from this animation's own finished
        // signal.
        transition_ = nullptr;
        running->disconnect(this);
        running->stop();
        running->deleteLater();
    }
    if (leaving_) {
        delete leaving_.data();
        leaving_ = nullptr;
    }
    if (page_) {
        page_->move(0, 0);
        // Removing the effect also deletes it, so the settled page is painted directly again.
        page_->setGraphicsEffect(nullptr);
    }
}

void OnboardingTourView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel in on each side, so the one-pixel stroke falls inside the widget and on whole
    // pixels. The stroke's radius shrinks by the same 0.5 to stay parallel to the filled shape,
    // which uses the full rectangle.
    const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), kCornerRadius, kCornerRadius);
    const bool light = kit::colors().isLight;
    painter.fillPath(shape, light ? QColor(248, 248, 242) : QColor(31, 31, 31));
    QPen stroke(QColor::fromRgbF(1, 1, 1, 0.06f));
    stroke.setWidthF(1);
    painter.setPen(stroke);
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(card, kCornerRadius - 0.5, kCornerRadius - 0.5);
}

}  // namespace tavlo
