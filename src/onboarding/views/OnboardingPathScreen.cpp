/*
 * Offers two starting paths as cards and keeps them in step with the mode chosen in the flow
 * state. A click only writes the mode; the state's change signal then calls follow, which sets
 * both cards, so a change made elsewhere takes the same route. Inside a card, selected_ flips at
 * once and serves accessibility and the checkmark, while selection_ moves between 0 and 1 with the
 * animation and serves the tint, border and symbol colours. Card heights are computed from the
 * same fonts and spacings that paintEvent uses, so the two have to change together.
 */
#include "onboarding/views/OnboardingPathScreen.h"

#include "kit/KitStyle.h"
#include "kit/KitText.h"
#include "kit/SymbolIcons.h"
#include "kit/UiFont.h"
#include "onboarding/OnboardingFlowState.h"
#include "onboarding/views/OnboardingScreenChrome.h"
#include "platform/AccessibilityPrefs.h"
#include "platform/Localized.h"
#include "settings/ThemeStyle.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QTextDocument>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <cmath>

namespace tavlo {
namespace {

constexpr qreal kPadding = 18;
constexpr qreal kRadius = 14;
constexpr qreal kCircle = 50;
constexpr qreal kStackSpacing = 12;
constexpr qreal kBadgeHPad = 9;
constexpr qreal kBadgeVPad = 3;
constexpr int kRowSpacing = 14;
constexpr int kRowMaxWidth = 680;
constexpr int kRowFrameHeight = 280;
constexpr int kCaptionMaxWidth = 480;

QColor learnColor()
{
    static const QColor color(139, 233, 253);
    return color;
}

QColor practiceColor()
{
    static const QColor color(166, 227, 161);
    return color;
}

// Blends each channel linearly, alpha included: t = 0 gives from, t = 1 gives to.
QColor mixed(const QColor& from, const QColor& to, qreal t)
{
    const auto mix = [t](float a, float b) { return a + (b - a) * static_cast<float>(t); };
    return QColor::fromRgbF(mix(from.redF(), to.redF()), mix(from.greenF(), to.greenF()), mix(from.blueF(), to.blueF()),
                            mix(from.alphaF(), to.alphaF()));
}

QFont badgeFont()
{
    return UiFont::system(10, QFont::DemiBold);
}

QFont titleFont()
{
    return UiFont::system(17, QFont::DemiBold);
}

QFont descriptionFont()
{
    return UiFont::system(14);
}

// Sets up the document as paintEvent does, with no margin, the same font and plain text, so the
// text wraps at the same places and the measured height fits what is drawn. QTextDocument takes a
// text width of -1 as no wrapping, so the width is kept at 1 or more even when a card is narrower
// than its padding.
qreal descriptionHeight(const QString& text, qreal width)
{
    QTextDocument document;
    document.setDocumentMargin(0);
    document.setDefaultFont(descriptionFont());
    document.setPlainText(text);
    document.setTextWidth(std::max<qreal>(1, width));
    return document.size().height();
}

}  // namespace

// The button's own checkable state stays off. A click only emits clicked, and the card looks
// selected once setSelected is called.
OnboardingPathCard::OnboardingPathCard(Face face, QWidget* parent) : QAbstractButton(parent), face_(std::move(face))
{
    kit::ensureInstalled();
    setFocusPolicy(Qt::TabFocus);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The description wraps, so a narrower card has to be taller. Layouts ask heightForWidth only
    // if the size policy carries this flag.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    animation_ = new QVariantAnimation(this);
    animation_->setDuration(kDurationMs);
    animation_->setEasingCurve(QEasingCurve::InOutQuad);
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        selection_ = value.toDouble();
        update();
    });
}

QColor OnboardingPathCard::selectionColor()
{
    static const QColor color(189, 147, 249);
    return color;
}

void OnboardingPathCard::setSelected(bool selected)
{
    if (selected == selected_)
        return;
    selected_ = selected;
    animation_->stop();
    // Starts from the value now drawn, not from 0 or 1, so a change during a run does not jump: a
    // card deselected at 0.4 fades from 0.4 to 0.
    animation_->setStartValue(selection_);
    animation_->setEndValue(selected ? 1.0 : 0.0);
    animation_->start();
    QAccessible::State changed;
    // The flag says which state changed, not its new value, so it is true on deselection too.
    // Clients read the value through addAccessibleState, which is why selected_ is set before the
    // event is sent.
    changed.checked = true;
    QAccessibleStateChangeEvent event(this, changed);
    QAccessible::updateAccessibility(&event);
}

// Follows selected_ rather than the animated value, so the mark appears and goes at once, and only
// while the system asks for cues other than colour.
bool OnboardingPathCard::drawsCheckmark() const
{
    return selected_ && AccessibilityPrefs::shared().differentiateWithoutColor();
}

QColor OnboardingPathCard::fillTint() const
{
    // Fully transparent at rest and 0.12 when selected; halfway through the animation the alpha is
    // 0.06.
    return kit::withAlpha(selectionColor(), 0.12 * selection_);
}

QColor OnboardingPathCard::borderColor() const
{
    return mixed(onboardingCardStroke(), selectionColor(), selection_);
}

qreal OnboardingPathCard::borderWidth() const
{
    return 1 + selection_;
}

// Padding, circle and the two gaps add up to 36 + 50 + 12 + 12 = 110, to which the title line and
// the wrapped description are added. Rounding up keeps the last line from being cut by a fraction
// of a pixel.
int OnboardingPathCard::contentHeight(int width) const
{
    const qreal inner = width - 2 * kPadding;
    const qreal header = kCircle;
    const qreal title = QFontMetricsF(titleFont()).height();
    return static_cast<int>(std::ceil(2 * kPadding + header + kStackSpacing + title + kStackSpacing
                                      + descriptionHeight(face_.description, inner)));
}

int OnboardingPathCard::heightForWidth(int width) const
{
    return contentHeight(width);
}

QSize OnboardingPathCard::sizeHint() const
{
    return {300, contentHeight(300)};
}

QSize OnboardingPathCard::minimumSizeHint() const
{
    return {160, contentHeight(160)};
}

QString OnboardingPathCard::accessibleText() const
{
    return face_.badge + QStringLiteral(", ") + face_.title + QStringLiteral(", ") + face_.description;
}

void OnboardingPathCard::addAccessibleState(QAccessible::State& state) const
{
    // Reported from selected_ because the button itself is not checkable and would not know.
    state.checkable = true;
    state.checked = selected_;
}

bool OnboardingPathCard::accessiblePress()
{
    // Goes through click(), so an assistive press emits the same clicked signal as the mouse and
    // the keyboard.
    click();
    return true;
}

// Leaves the corners outside the rounding dead to the mouse. The point (0, 0) lies about 19.8 from
// the corner's centre at (14, 14), beyond the radius of 14, so a press there misses the card.
bool OnboardingPathCard::hitButton(const QPoint& position) const
{
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), kRadius, kRadius);
    return shape.contains(QPointF(position));
}

void OnboardingPathCard::paintEvent(QPaintEvent*)
{
    const ThemeColors colors = kit::colors();
    const qreal t = selection_;
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    // The pen is centred on the path, so the selected border of 2 reaches 1 px outwards. The inset
    // of 1 keeps it inside the widget.
    const QRectF card = QRectF(rect()).adjusted(1, 1, -1, -1);
    QPainterPath shape;
    shape.addRoundedRect(card, kRadius, kRadius);
    painter.fillPath(shape, onboardingCardFill());
    painter.fillPath(shape, fillTint());
    QPen border(borderColor(), borderWidth());
    border.setCapStyle(Qt::FlatCap);
    border.setJoinStyle(Qt::MiterJoin);
    painter.setPen(border);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(shape);

    const QRectF inner = QRectF(rect()).adjusted(kPadding, kPadding, -kPadding, -kPadding);
    // Symbol badge.
    const QRectF circle(inner.left(), inner.top(), kCircle, kCircle);
    painter.setPen(Qt::NoPen);
    // Circle and symbol both go from the neutral text colour to the card's accent as the selection
    // advances.
    painter.setBrush(mixed(kit::withAlpha(colors.textUntyped, 0.08), kit::withAlpha(face_.accent, 0.22), t));
    painter.drawEllipse(circle);
    SymbolIcons::draw(painter, circle.center(), face_.symbol, 23, SymbolWeight::medium,
                      mixed(kit::withAlpha(colors.textUntyped, 0.9), face_.accent, t));

    // Text badge, at the trailing edge.
    const QFontMetricsF badgeMetrics(badgeFont());
    const qreal badgeWidth = badgeMetrics.horizontalAdvance(face_.badge) + 2 * kBadgeHPad;
    const qreal badgeHeight = badgeMetrics.height() + 2 * kBadgeVPad;
    // Anchored at the right, so a longer text grows to the left. contentHeight counts only the
    // circle for this row, so the badge has to stay lower than 50.
    const QRectF badge(inner.right() - badgeWidth, inner.top(), badgeWidth, badgeHeight);
    painter.setBrush(kit::withAlpha(colors.textUntyped, 0.10));
    painter.drawRoundedRect(badge, badgeHeight / 2, badgeHeight / 2);
    painter.setFont(badgeFont());
    painter.setPen(kit::withAlpha(colors.textUntyped, 0.9));
    painter.drawText(badge, Qt::AlignCenter, face_.badge);

    // Title and description.
    qreal y = circle.bottom() + kStackSpacing;
    painter.setFont(titleFont());
    painter.setPen(colors.textUntyped);
    // The same metrics as in contentHeight; a different height here would push the description
    // past the space reserved for it.
    const qreal titleHeight = QFontMetricsF(titleFont()).height();
    painter.drawText(QRectF(inner.left(), y, inner.width(), titleHeight), Qt::AlignLeft | Qt::AlignVCenter,
                     face_.title);
    y += titleHeight + kStackSpacing;
    QTextDocument document;
    document.setDocumentMargin(0);
    document.setDefaultFont(descriptionFont());
    document.setPlainText(face_.description);
    document.setTextWidth(inner.width());
    painter.save();
    // The document layout draws from the origin, so the painter is moved to the text's place and
    // put back afterwards, as the checkmark and focus ring use widget coordinates.
    painter.translate(inner.left(), y);
    QAbstractTextDocumentLayout::PaintContext context;
    // The layout takes its text colour from this palette and not from the painter's pen.
    context.palette.setColor(QPalette::Text, kit::withAlpha(colors.textUntyped, 0.9));
    document.documentLayout()->draw(&painter, context);
    painter.restore();

    if (drawsCheckmark()) {
        const qreal side = 15 * SymbolIcons::kMargin;
        // Half the symbol's box, margin included, is taken off so that the box ends 10 px from the
        // right and bottom edges.
        const QPointF centre(width() - 10 - side / 2, height() - 10 - side / 2);
        SymbolIcons::draw(painter, centre, symbol("checkmark.circle.fill"), 15, SymbolWeight::bold, selectionColor());
    }
    if (hasFocus())
        kit::focusRing(painter, card, kRadius);
}

OnboardingPathCard::Face OnboardingPathScreen::practiceFace()
{
    // Values follow the order of Face's members; the last one, where the Learn card passes its
    // accessibility hint, stays empty here.
    return {symbol("figure.run"),
            practiceColor(),
            localized(QStringLiteral("onboarding.path.practice.badge"), QStringLiteral("Hone Your Skills")),
            localized(QStringLiteral("onboarding.path.practice.title"), QStringLiteral("Practice")),
            localized(QStringLiteral("onboarding.path.practice.description"),
                      QStringLiteral("Already know the keys? Pick word sets, punctuation or numbers in 21 languages "
                                     "and push your speed.")),
            {}};
}

OnboardingPathScreen::OnboardingPathScreen(OnboardingFlowState& state, QWidget* parent) : QWidget(parent), state_(state)
{
    learn_ = new OnboardingPathCard(
        {symbol("graduationcap"), learnColor(),
         localized(QStringLiteral("onboarding.path.learn.badge"), QStringLiteral("Best for Beginners")),
         localized(QStringLiteral("onboarding.path.learn.title"), QStringLiteral("Learn")),
         localized(QStringLiteral("onboarding.path.learn.description"),
                   QStringLiteral("Build touch typing from scratch \u2014 guided key groups, automatic practice on "
                                  "your misses, and a graduation test.")),
         localized(QStringLiteral("onboarding.path.a11y.recommendedHint"),
                   QStringLiteral("Recommended starting path."))});
    practice_ = new OnboardingPathCard(practiceFace());
    // Neither handler touches the cards: both are updated in follow, once the state reports the
    // change.
    connect(learn_, &QAbstractButton::clicked, this, [this] { state_.setChosenMode(AppMode::learn); });
    connect(practice_, &QAbstractButton::clicked, this, [this] { state_.setChosenMode(AppMode::practice); });
    connect(&state_, &OnboardingFlowState::chosenModeChanged, this, &OnboardingPathScreen::follow);

    auto* body = new QWidget;
    auto* stack = new QVBoxLayout(body);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(2);
    // The row is top-aligned and centred in a frame of fixed height.
    auto* frame = new QWidget(body);
    frame->setFixedHeight(kRowFrameHeight);
    auto* frameLayout = new QVBoxLayout(frame);
    frameLayout->setContentsMargins(0, 0, 0, 0);
    auto* row = new QWidget(frame);
    row->setMaximumWidth(kRowMaxWidth);
    auto* cards = new QHBoxLayout(row);
    cards->setContentsMargins(0, 0, 0, 0);
    cards->setSpacing(kRowSpacing);
    // Equal stretch gives both cards the same width. Top alignment lets each keep its own height
    // when the descriptions wrap to different numbers of lines, with the upper edges still level.
    cards->addWidget(learn_, 1, Qt::AlignTop);
    cards->addWidget(practice_, 1, Qt::AlignTop);
    frameLayout->addWidget(row, 0, Qt::AlignCenter);
    stack->addWidget(frame);
    auto* caption =
        new KitText({{localized(QStringLiteral("onboarding.path.caption"),
                                QStringLiteral("Not sure? Start with Learn \u2014 you can switch anytime.")),
                      UiFont::system(14), [] { return kit::colors().textUntyped; }}},
                    QAccessible::StaticText, Qt::AlignHCenter, body);
    caption->setMaximumWidth(kCaptionMaxWidth);
    stack->addWidget(caption, 0, Qt::AlignHCenter);

    auto params = OnboardingScreenChrome::pageParams(
        localized(QStringLiteral("onboarding.path.title"), QStringLiteral("Choose your starting path")),
        localized(QStringLiteral("onboarding.path.subtitle"),
                  QStringLiteral("Both build real touch typing \u2014 pick where to begin.")),
        localized(QStringLiteral("onboarding.path.title.accent"), QStringLiteral("starting path")));
    params.contentTopInset = -24;
    auto* chrome = new OnboardingScreenChrome(std::move(params), body, this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(chrome);
    // Shows a mode chosen before this page was built, for which no change signal will arrive.
    follow();
}

void OnboardingPathScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The default is written on show and not in the constructor, so building the page leaves the
    // state alone. An earlier choice is kept, and the write reaches the cards through follow.
    if (!state_.chosenMode())
        state_.setChosenMode(AppMode::learn);
}

void OnboardingPathScreen::follow()
{
    // With no mode chosen yet, both comparisons are false and neither card is selected.
    // setSelected ignores a repeated value, so a card whose state stays the same neither animates
    // nor sends an event.
    const auto mode = state_.chosenMode();
    learn_->setSelected(mode == AppMode::learn);
    practice_->setSelected(mode == AppMode::practice);
}

}  // namespace tavlo
