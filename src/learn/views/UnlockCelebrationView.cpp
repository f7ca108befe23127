/*
 * Builds the unlock card from a celebration and runs its entrance once. The constructor fills in
 * missing services first, because buildContent and the later steps use them unchecked, and then
 * puts the content and the buttons into the scaffold. The first showEvent calls appear, which
 * starts the card's animation, warms up the chimes, announces the unlock and schedules the hands
 * and the confetti. The chime is played from the confetti's callback. The headline and the picture
 * derive their heights from their widths, so the column can lay them out at whatever width it
 * gets.
 */
#include "learn/views/UnlockCelebrationView.h"

#include "keyboard/views/UnlockKeyboardView.h"
#include "kit/CelebrationActionRow.h"
#include "kit/CelebrationKeycapChip.h"
#include "kit/CelebrationMath.h"
#include "kit/CelebrationScaffold.h"
#include "kit/CornerConfettiView.h"
#include "kit/KitStyle.h"
#include "kit/KitText.h"
#include "kit/StageGoalLine.h"
#include "kit/UiFont.h"
#include "learn/views/CelebrationServices.h"
#include "platform/AccessibilityPrefs.h"
#include "platform/LocalizedFormat.h"
#include "platform/Random.h"
#include "platform/views/WidgetAnnouncer.h"
#include "settings/LocalizedText.h"
#include "sound/CelebrationSoundPlayer.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QResizeEvent>
#include <QVBoxLayout>
#include <cmath>

namespace tavlo {
namespace {

// Counted from zero, so 4 is the fifth chime.
constexpr int kChimeUnlock = 4;
constexpr int kHeadlineSize = 28;
constexpr double kHeadlineMinScale = 0.6;
constexpr int kHeadlineMaxLines = 2;
constexpr int kSubtitleSize = 17;
constexpr int kUnlockColumnSpacing = 18;
constexpr double kUnlockCardWidth = 640;
constexpr double kUnlockCardSpacing = 30;
constexpr int kGoalPull = 26;  // the goal line moves this far up into the picture
constexpr int kPictureTop = 2;

// The headline: centred, at most two lines, shrinking to 60 % of 28 pt
// before it is cut. A heading for accessibility.
class UnlockHeadline final : public QWidget, public AccessibleControl {
public:
    explicit UnlockHeadline(QString text, QWidget* parent = nullptr) : QWidget(parent), text_(std::move(text))
    {
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    }

    // The size the text takes at `width`: the largest step of 5 % from 1 to
    // 0.6 at which it wraps onto two lines at most.
    QFont fittedFont(int width) const
    {
        QFont font = UiFont::system(kHeadlineSize, QFont::DemiBold);
        // Repeated subtraction of 0.05 may land a hair below 0.6, and the 1e-9 keeps that last
        // step in the loop. The sizes run from 28 px through 27 px (26.6 rounded) down to 17 px
        // (16.8 rounded).
        for (double scale = 1.0; scale > kHeadlineMinScale - 1e-9; scale -= 0.05) {
            font.setPixelSize(int(std::lround(kHeadlineSize * scale)));
            const QFontMetricsF metrics(font);
            if (lineCount(metrics, width) <= kHeadlineMaxLines)
                return font;
        }
        // Even the smallest step needs more than two lines; heightForWidth then reserves two and
        // the rest is cut.
        return font;
    }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        const QFontMetricsF metrics(fittedFont(width));
        // Uses the same fitted font as paintEvent, so the reserved height matches what is drawn at
        // that width.
        return int(std::ceil(std::min(lineCount(metrics, width), kHeadlineMaxLines) * metrics.lineSpacing()));
    }
    QSize sizeHint() const override
    {
        // The preferred size is the whole text on one line at full size; narrower widths are left
        // to heightForWidth.
        const QFontMetricsF metrics(UiFont::system(kHeadlineSize, QFont::DemiBold));
        return {int(std::ceil(metrics.horizontalAdvance(text_))), int(std::ceil(metrics.lineSpacing()))};
    }
    // Width 0 is measured as 1 pixel, which breaks the text at each space. Three words then take
    // three lines at every step, so the minimum is two lines of the smallest font.
    QSize minimumSizeHint() const override { return {0, heightForWidth(0)}; }

    QAccessible::Role accessibleRole() const override { return QAccessible::Heading; }
    QString accessibleText() const override { return text_; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setFont(fittedFont(width()));
        painter.setPen(kit::colors().textUntyped);
        painter.setClipRect(rect());
        painter.drawText(rect(), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, text_);
    }

private:
    int lineCount(const QFontMetricsF& metrics, int width) const
    {
        // The height of 1e6 leaves the text free to wrap into as many lines as it needs, so that
        // lines beyond the limit are counted too.
        const QRectF bounds =
            metrics.boundingRect(QRectF(0, 0, std::max(width, 1), 1e6), Qt::AlignHCenter | Qt::TextWordWrap, text_);
        // Rounding absorbs small differences between the bounds and whole lines: a height of 67 at
        // a spacing of 34 gives 1.97, hence 2. An empty text still counts as one line.
        return std::max(1, int(std::lround(bounds.height() / metrics.lineSpacing())));
    }

    QString text_;
};

// The keyboard picture with the goal line drawn 26 pt up into its lower
// margin, 2 pt below the top.
class PictureWithGoal final : public QWidget {
public:
    PictureWithGoal(UnlockKeyboardView* picture, StageGoalLine* goal, QWidget* parent = nullptr)
        : QWidget(parent), picture_(picture), goal_(goal)
    {
        // Both become children of this widget, which then owns them. The goal line comes second
        // and so stacks above the picture where the two overlap.
        picture_->setParent(this);
        goal_->setParent(this);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        // The total is the bottom of the goal line as resizeEvent places it; the two formulas must
        // change together, or the line is cut or leaves a gap.
        return kPictureTop + int(UnlockKeyboard::kHeight) - kGoalPull + goal_->heightForWidth(width);
    }
    QSize sizeHint() const override
    {
        // The goal line's height depends on the width, so it is asked for at the picture's
        // preferred width.
        return {picture_->sizeHint().width(), heightForWidth(picture_->sizeHint().width())};
    }
    QSize minimumSizeHint() const override { return {0, heightForWidth(0)}; }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        const int w = width();
        picture_->setGeometry(0, kPictureTop, w, int(UnlockKeyboard::kHeight));
        // Starts kGoalPull above the picture's lower end, so the two rectangles overlap by 26.
        goal_->setGeometry(0, kPictureTop + int(UnlockKeyboard::kHeight) - kGoalPull, w, goal_->heightForWidth(w));
    }

private:
    UnlockKeyboardView* picture_;
    StageGoalLine* goal_;
};

}  // namespace

// --- chimes -------------------------------------------------------------------

CelebrationPlayerChimes::CelebrationPlayerChimes(CelebrationSoundPlayer& player) : player_(&player) {}

void CelebrationPlayerChimes::warmUp()
{
    // The QPointer turns null when the player is destroyed, so a chime object that outlives its
    // player does nothing.
    if (!player_)
        return;
    player_->ensureEngineRunning();
    player_->scheduleIdleStop();
}

void CelebrationPlayerChimes::playUnlockChime()
{
    if (player_)
        player_->play(kChimeUnlock);
}

// --- texts --------------------------------------------------------------------

UnlockScreenTexts UnlockScreenTexts::of(const UnlockCelebration& celebration)
{
    const UnlockPresentation presentation = UnlockPresentation::of(celebration);
    UnlockScreenTexts texts;
    texts.headline = presentation.headline();
    texts.subtitle = presentation.subtitle();
    // The default fills in before the struct is returned, so buildContent needs no check for an
    // empty subtitle.
    if (texts.subtitle.isEmpty())
        texts.subtitle = localized(QStringLiteral("learn.unlockWindow.subtitle.default"),
                                   QStringLiteral("These keys are now part of your next session."));
    texts.announcement = presentation.accessibilityAnnouncement(celebration.message);
    // The placeholder takes the joined letters: f and j read as "New keys: f, j".
    texts.lettersLabel = formatLocalizedText(
        localizedInSystemLanguage(QStringLiteral("learn.unlockWindow.a11y.letters"), QStringLiteral("New keys: %@")),
        {celebration.newLetters.join(QStringLiteral(", "))});
    return texts;
}

// --- screen -------------------------------------------------------------------

UnlockCelebrationView::UnlockCelebrationView(UnlockCelebration celebration, std::unique_ptr<UnlockChimes> chimes,
                                             std::function<void()> onContinue, std::function<void()> onBack,
                                             SpeedUnit speedUnit, UnlockCelebrationServices services, QWidget* parent)
    : QWidget(parent),
      celebration_(std::move(celebration)),
      chimes_(std::move(chimes)),
      services_(services),
      prefs_(services.keyboard.prefs ? services.keyboard.prefs : &AccessibilityPrefs::shared()),
      confettiTask_(services.scheduler ? *services.scheduler : Scheduler::gui()),
      handsTask_(services.scheduler ? *services.scheduler : Scheduler::gui())
{
    kit::ensureInstalled();
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_NoSystemBackground);
    // Hands the resolved preferences on to the keyboard view, so it follows the same Reduce Motion
    // setting as the screen.
    services_.keyboard.prefs = prefs_;
    // The two tasks were built in the initialiser list, before this line, and therefore resolve
    // the same default on their own.
    if (!services_.scheduler)
        services_.scheduler = &Scheduler::gui();
    if (!services_.random)
        services_.random = &Random::system();
    // ownAnnouncer_ keeps the fallback alive as long as the screen, while services_ holds just a
    // plain pointer to it.
    if (!services_.announcer) {
        ownAnnouncer_ = std::make_unique<WidgetAnnouncer>(this);
        services_.announcer = ownAnnouncer_.get();
    }

    // The callbacks are moved into the button row; the screen keeps no copy of them.
    auto* actions =
        new CelebrationActionRow({std::move(onBack),
                                  localized(QStringLiteral("learn.unlockWindow.continue"), QStringLiteral("Continue")),
                                  std::move(onContinue),
                                  std::nullopt,
                                  std::nullopt,
                                  {}});
    scaffold_ = new CelebrationScaffold(kUnlockCardWidth, kUnlockCardSpacing, CardTransition::scaleOpacity(0.96),
                                        buildContent(speedUnit), actions, this);
}

// Defined here because destroying ownAnnouncer_ needs the complete Announcer type, which the
// header only declares.
UnlockCelebrationView::~UnlockCelebrationView() = default;

QWidget* UnlockCelebrationView::buildContent(SpeedUnit speedUnit)
{
    // Reads the member celebration_, since the constructor's own parameter has been moved from by
    // now.
    const UnlockScreenTexts texts = UnlockScreenTexts::of(celebration_);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kUnlockColumnSpacing);
    column->addWidget(new UnlockHeadline(texts.headline));
    if (!celebration_.newLetters.isEmpty())
        column->addWidget(new KeycapChipRow(celebration_.newLetters, texts.lettersLabel));
    column->addWidget(
        new KitText({{texts.subtitle, UiFont::system(kSubtitleSize), [] { return kit::colors().textUntyped; }}},
                    QAccessible::StaticText, Qt::AlignHCenter));
    // Made without a parent; each branch below hands it to an owner, the picture widget or the
    // column.
    auto* goal = new StageGoalLine(speedUnit);
    // Without focus keys keyboard_ stays null, which showHands checks for.
    if (!celebration_.focusKeys.isEmpty()) {
        keyboard_ = new UnlockKeyboardView(celebration_.layout, celebration_.focusKeys, celebration_.priorKeys, false,
                                           services_.keyboard);
        column->addWidget(new PictureWithGoal(keyboard_, goal));
    } else {
        column->addWidget(goal);
    }
    return content;
}

void UnlockCelebrationView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Qt shows again after a minimise; the steps run once per screen.
    if (!appeared_)
        appear();
}

void UnlockCelebrationView::appear()
{
    appeared_ = true;
    const bool reduceMotion = prefs_->reduceMotion();
    scaffold_->animateIn(reduceMotion ? Motion::immediate() : Motion::easeOut(0.3));
    // A screen made without chimes runs the same steps silently. Warming up comes before the
    // confetti is started or scheduled, because the confetti's callback plays the chime.
    if (chimes_)
        chimes_->warmUp();
    services_.announcer->announce(UnlockScreenTexts::of(celebration_).announcement);
    handsTask_.schedule(kHandsDelay, [this] { showHands(); });
    // Reduce Motion drops the 0.26 s wait, but the hands keep their delay of 1 s in both cases.
    if (reduceMotion)
        activateConfetti();
    else
        confettiTask_.schedule(kConfettiDelay, [this] { activateConfetti(); });
}

void UnlockCelebrationView::showHands()
{
    // Set even when there is no keyboard, so handsShown() tells that the step has run, not that
    // hands are visible.
    handsShown_ = true;
    if (keyboard_)
        keyboard_->setHandsShown(true);
}

void UnlockCelebrationView::activateConfetti()
{
    // Keeps the burst and its chime to one per screen, as confetti_ is not reset here.
    if (confetti_)
        return;
    confetti_ = showCornerConfetti(this, services_.scheduler, services_.random, prefs_, kConfettiPerCorner, 0, [this] {
        if (chimes_)
            chimes_->playUnlockChime();
    });
}

}  // namespace tavlo
