#include "onboarding/views/OnboardingWelcomeScreen.h"

#include "kit/KitStyle.h"
#include "kit/KitText.h"
#include "kit/UiFont.h"
#include "onboarding/views/OnboardingScreenChrome.h"
#include "platform/Localized.h"

#include <QApplication>
#include <QPainter>
#include <QVBoxLayout>

namespace tavlo {
namespace {

// The application's icon, kIconHeight tall and its aspect kept, centred in
// a slot of fixed height; nothing is drawn without an icon, and the slot
// keeps its place. Hidden from assistive technologies.
class WelcomeIconSlot final : public QWidget {
public:
    explicit WelcomeIconSlot(QWidget* parent) : QWidget(parent)
    {
        setFixedHeight(OnboardingWelcomeScreen::kIconSlotHeight);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setAccessibleName(QString());
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const qreal dpr = devicePixelRatioF();
        // Rendered once per ratio: asking an SVG icon for its size renders it.
        if (pixmap_.isNull() || pixmapRatio_ != dpr) {
            pixmapRatio_ = dpr;
            const QIcon icon = QApplication::windowIcon();
            // At most this tall, as wide as the aspect needs.
            pixmap_ =
                icon.isNull()
                    ? QPixmap()
                    : icon.pixmap(QSize(4 * OnboardingWelcomeScreen::kIconHeight, OnboardingWelcomeScreen::kIconHeight),
                                  dpr);
        }
        if (pixmap_.isNull() || pixmap_.height() == 0)
            return;
        const qreal side = OnboardingWelcomeScreen::kIconHeight;
        const qreal width = side * pixmap_.width() / pixmap_.height();
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const QRectF target((this->width() - width) / 2, (height() - side) / 2.0, width, side);
        painter.drawPixmap(target, pixmap_, QRectF(pixmap_.rect()));
    }

private:
    QPixmap pixmap_;
    qreal pixmapRatio_ = 0;
};

}  // namespace

OnboardingWelcomeScreen::OnboardingWelcomeScreen(OnboardingFlowState& state, QWidget* parent) : QWidget(parent)
{
    (void)state;  // the page shows the same whatever was chosen
    auto* body = new QWidget;
    auto* stack = new QVBoxLayout(body);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(2);
    iconSlot_ = new WelcomeIconSlot(body);
    stack->addWidget(iconSlot_);
    auto* caption = new KitText(
        {{localized(QStringLiteral("onboarding.welcome.caption"),
                    QStringLiteral("For beginners, pros, and curious kids alike.\nTavlo adapts to your pace and grows "
                                   "with you.")),
          UiFont::system(14), [] { return kit::colors().textUntyped; }}},
        QAccessible::StaticText, Qt::AlignHCenter, body);
    caption->setMaximumWidth(kCaptionMaxWidth);
    caption_ = caption;
    stack->addWidget(caption, 0, Qt::AlignHCenter);

    auto params = OnboardingScreenChrome::pageParams(
        localized(QStringLiteral("onboarding.welcome.title"), QStringLiteral("Welcome to Tavlo!")),
        localized(QStringLiteral("onboarding.welcome.subtitle"),
                  QStringLiteral("Learn to type without looking \u2014 calmly, at your own pace.")),
        localized(QStringLiteral("onboarding.welcome.title.accent"), QStringLiteral("Tavlo")));
    params.contentTopInset = -kRaise;
    auto* chrome = new OnboardingScreenChrome(std::move(params), body, this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(chrome);
}

}  // namespace tavlo
