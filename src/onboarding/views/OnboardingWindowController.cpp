#include "onboarding/views/OnboardingWindowController.h"

#include "kit/FittingScrollArea.h"
#include "kit/KitStyle.h"
#include "kit/StandardPalette.h"
#include "onboarding/OnboardingFlowState.h"
#include "onboarding/OnboardingPlacement.h"
#include "platform/Localized.h"
#include "settings/views/AppLanguageObserver.h"

#include <QCloseEvent>
#include <QPainterPath>
#include <QVBoxLayout>

namespace tavlo {

OnboardingWindow::OnboardingWindow(std::function<void()> onCloseRequest, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), onCloseRequest_(std::move(onCloseRequest))
{
    setFocusPolicy(Qt::ClickFocus);
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(false);
    setCardSize(kOnboardingTourSize);
    const QString title = localized(QStringLiteral("onboarding.a11y.windowTitle"), QStringLiteral("Welcome to Tavlo"));
    setWindowTitle(title);
    setAccessibleName(title);
    // Standard controls on the pages take the theme's side, chosen once.
    setPalette(standardPalette(!kit::colors().isLight));
}

void OnboardingWindow::setCardSize(QSize size)
{
    if (size == this->size() && !mask().isEmpty())
        return;
    setFixedSize(size);
    // Without a compositor the corners would show black: the window is cut
    // to the card's shape.
    QPainterPath card;
    card.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)), OnboardingTourView::kCornerRadius,
                        OnboardingTourView::kCornerRadius);
    setMask(QRegion(card.toFillPolygon().toPolygon()));
}

void OnboardingWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The window holds the keys itself, so activation does not hand them
    // (and a focus ring) to the first button; Tab still reaches it.
    if (!focusWidget())
        setFocus(Qt::OtherFocusReason);
}

void OnboardingWindow::closeEvent(QCloseEvent* event)
{
    if (!event->spontaneous()) {
        event->accept();
        return;
    }
    // The window manager's close button or keys: the tour ends as if
    // skipped, and the finish closes the window itself.
    event->ignore();
    if (onCloseRequest_)
        onCloseRequest_();
}

OnboardingWindowController::OnboardingWindowController(std::shared_ptr<OnboardingFlowState> state,
                                                       std::function<void(AppMode)> onFinish,
                                                       OnboardingTourView::PageFactory pages, QObject* parent)
    : QObject(parent), state_(std::move(state)), onFinish_(std::move(onFinish))
{
    window_ = new OnboardingWindow([this] { finishOnce(AppMode::practice); });
    auto* layout = new QVBoxLayout(window_);
    layout->setContentsMargins(0, 0, 0, 0);
    OnboardingFlowState* flow = state_.get();
    observer_ = new AppLanguageObserver(
        [this, flow, pages] {
            return new OnboardingTourView(
                *flow, [this](AppMode mode) { finishOnce(mode); }, pages);
        },
        window_);
    // A screen smaller than the tour scrolls its pages.
    observer_->setMinimumSize(kOnboardingTourSize);
    auto* area = new FittingScrollArea(window_);
    area->setWidget(observer_);
    layout->addWidget(area);
}

OnboardingWindowController::~OnboardingWindowController()
{
    delete window_.data();
}

OnboardingTourView* OnboardingWindowController::tourView() const
{
    return observer_ ? qobject_cast<OnboardingTourView*>(observer_->content()) : nullptr;
}

void OnboardingWindowController::close()
{
    if (window_)
        window_->close();
}

void OnboardingWindowController::finishOnce(AppMode mode)
{
    if (finishing_)
        return;
    finishing_ = true;
    if (onFinish_) {
        const auto finish = onFinish_;
        finish(mode);  // may delete this controller
    }
}

}  // namespace tavlo
