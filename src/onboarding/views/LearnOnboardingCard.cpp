/*
 * Shows the three-step introduction to Learn Mode and animates between its steps. The coordinator
 * holds the current step; its change signal runs followStep, which records where each step is
 * drawn, sets new targets and starts motion_ from 0 to 1. Each tick goes through placeSteps, which
 * blends the from and to arrays and passes the result to the stack. The stack draws pictures while
 * moving and shows the one live pane at rest, while the foot swaps button rows at once.
 * overlayWillLeave ends the card's link to the coordinator and resets the step.
 */
#include "onboarding/views/LearnOnboardingCard.h"

#include "keyboard/views/UnlockKeyboardView.h"
#include "kit/CelebrationActionRow.h"
#include "kit/CelebrationKeycapChip.h"
#include "kit/CelebrationScaffold.h"
#include "kit/Easing.h"
#include "kit/KitStyle.h"
#include "kit/KitText.h"
#include "kit/StageGoalLine.h"
#include "kit/SymbolIcons.h"
#include "kit/UiFont.h"
#include "onboarding/views/IntroCardParts.h"
#include "onboarding/views/OnboardingPageIndicator.h"
#include "platform/AccessibilityPrefs.h"
#include "platform/Localized.h"
#include "platform/LocalizedFormat.h"
#include "platform/views/WidgetAnnouncer.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPixmap>
#include <QResizeEvent>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace tavlo {
namespace {

constexpr qreal kLearnCardWidth = 640;
constexpr qreal kLearnCardSpacing = 28;
constexpr int kLettersSpacing = 14;
constexpr int kLearnSubtitleSize = 17;
constexpr int kLearnGoalPull = 26;  // the goal line moves this far up into the picture

// The enum value doubles as the index into the panes, button rows, offsets and opacities, so the
// order in which the constructor fills those arrays must match it: brief 0, timing 1, letters 2.
int stepNumber(LearnIntroStep step)
{
    return static_cast<int>(step);
}

}  // namespace

// --- pieces -------------------------------------------------------------------

// One step's view. Only the current one is shown (so read by assistive
// technologies and clicked); the others are hidden.
class LearnIntroStepPane final : public QWidget, public AccessibleControl {
public:
    using QWidget::QWidget;

    // Only records the flag; setFrame does the showing and hiding. During a move the current pane
    // is hidden while this flag is already true.
    void setCurrent(bool current) { current_ = current; }
    bool isCurrent() const { return current_; }

    QAccessible::Role accessibleRole() const override { return QAccessible::Grouping; }
    QString accessibleText() const override { return {}; }
    void addAccessibleState(QAccessible::State& state) const override
    {
        if (!current_)
            state.invisible = true;
    }
    // A step that is not current has no elements to read either.
    bool accessibleLeaf() const override { return !current_; }

private:
    bool current_ = false;
};

// The three steps in one place. The frame is the letters step's height;
// brief and timing fill it (and would lengthen it rather than be cut, were
// a translation ever taller than the keyboard step). At rest only the
// current step is shown. While the steps move, all are hidden and the
// frame draws a picture of each taken when the move began, at its offset
// and opacity: nested graphics effects (the host fades the whole screen
// with one) make Qt's painters collide.
class LearnIntroStepStack final : public QWidget {
public:
    using Values = std::array<double, LearnOnboardingCard::kStepCount>;

    LearnIntroStepStack(std::array<LearnIntroStepPane*, LearnOnboardingCard::kStepCount> panes,
                        QWidget* parent = nullptr)
        : QWidget(parent), panes_(panes)
    {
        // The vertical policy is Fixed, so the stack takes the height its content asks for and
        // does not stretch with spare room.
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        // The stack takes ownership of the panes. Reparenting also hides a widget, so nothing
        // shows until setFrame makes the current pane visible.
        for (QWidget* pane : panes_)
            pane->setParent(this);
    }

    // Takes the pictures of the steps as they are laid out now.
    void beginMove()
    {
        for (std::size_t k = 0; k < panes_.size(); ++k) {
            // A pane may still sit at the offset of an earlier frame; the picture has to be taken
            // at the rest size, since paintEvent adds the offset itself.
            panes_[k]->setGeometry(restGeometry(k));
            // Applies the layout now, because a hidden pane may not yet have placed its children
            // for this size and would be pictured with stale positions.
            panes_[k]->layout()->activate();
            // Without the window background: the card shows through.
            const qreal ratio = devicePixelRatioF();
            // The pixmap is sized in device pixels and then told its ratio, so it stays sharp on a
            // scaled screen: a pane 640 wide at ratio 2 gives 1280 pixels, drawn 640 wide.
            QPixmap picture(panes_[k]->size() * ratio);
            picture.setDevicePixelRatio(ratio);
            picture.fill(Qt::transparent);
            panes_[k]->render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
            pictures_[k] = picture;
            panes_[k]->hide();
        }
        // Stays set until setFrame is called with atRest, so frames in between keep the live panes
        // hidden. A move that interrupts another simply replaces the pictures.
        moving_ = true;
    }

    // Where each step is drawn now; at rest the current one alone shows.
    void setFrame(const Values& offsets, const Values& opacities, bool atRest, int current)
    {
        offsets_ = offsets;
        opacities_ = opacities;
        // The pictures are dropped as soon as the move ends, which frees their memory and makes
        // paintEvent return early.
        if (atRest) {
            moving_ = false;
            pictures_ = {};
        }
        for (std::size_t k = 0; k < panes_.size(); ++k) {
            panes_[k]->setCurrent(int(k) == current);
            // Hidden panes are moved too, so the geometry of each pane follows the animation even
            // though its picture is what gets drawn. The current pane's resting offset is 0, so it
            // ends exactly in place.
            panes_[k]->setGeometry(restGeometry(k).translated(int(std::lround(offsets_[k])), 0));
            panes_[k]->setVisible(!moving_ && int(k) == current);
        }
        update();
    }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        // The tallest step decides, so the frame keeps one height through all three steps and the
        // buttons below do not jump when the step changes.
        int height = 0;
        for (QWidget* pane : panes_)
            height = std::max(height, pane->layout()->totalHeightForWidth(width));
        return height;
    }
    QSize sizeHint() const override
    {
        const int width = int(kLearnCardWidth);
        return {width, heightForWidth(width)};
    }
    // The width may shrink to 0, but the height is the one measured at the full card width, not at
    // the narrower width.
    QSize minimumSizeHint() const override { return {0, heightForWidth(int(kLearnCardWidth))}; }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        // Uses the last offsets from setFrame, so a resize in the middle of a move does not snap
        // the panes back to their resting places.
        for (std::size_t k = 0; k < panes_.size(); ++k)
            panes_[k]->setGeometry(restGeometry(k).translated(int(std::lround(offsets_[k])), 0));
    }

    void paintEvent(QPaintEvent*) override
    {
        if (!moving_)
            return;
        QPainter painter(this);
        for (std::size_t k = 0; k < panes_.size(); ++k) {
            // A fully faded step is skipped; so is one without a picture, which a pane of zero
            // size would leave null.
            if (opacities_[k] <= 0 || pictures_[k].isNull())
                continue;
            painter.setOpacity(opacities_[k]);
            // The offset stays fractional here, unlike in setGeometry, where it has to be rounded
            // to whole pixels.
            painter.drawPixmap(restGeometry(k).topLeft() + QPointF(offsets_[k], 0), pictures_[k]);
        }
    }

private:
    // The letters step at its own height, centred; the others fill the frame.
    QRect restGeometry(std::size_t k) const
    {
        if (int(k) != stepNumber(LearnIntroStep::letters))
            return rect();
        // In a frame 500 high, a letters step that needs 440 starts at y = 30. The min keeps a
        // step that needs more than the frame within it, so y never goes negative.
        const int h = std::min(height(), panes_[k]->layout()->totalHeightForWidth(width()));
        return {0, (height() - h) / 2, width(), h};
    }

    std::array<LearnIntroStepPane*, LearnOnboardingCard::kStepCount> panes_;
    std::array<QPixmap, LearnOnboardingCard::kStepCount> pictures_;
    Values offsets_{};
    Values opacities_{};
    bool moving_ = false;
};

// The button row of each step (only the current one shows) with the step
// dots centred over it.
class LearnIntroFoot final : public QWidget {
public:
    LearnIntroFoot(std::array<CelebrationActionRow*, LearnOnboardingCard::kStepCount> rows, int current,
                   QWidget* parent = nullptr)
        : QWidget(parent),
          rows_(rows),
          indicator_(new OnboardingPageIndicator(LearnOnboardingCard::kStepCount, current))
    {
        for (CelebrationActionRow* row : rows_)
            row->setParent(this);
        indicator_->setParent(this);
        // The button rows fill the whole foot, so the dots must lie on top of them to be seen.
        indicator_->raise();
        setStep(current);
    }

    // Selects the row that row() returns and moves the dots with it. The step must be a valid
    // index into the rows, as row() uses it unchecked.
    void setStep(int step)
    {
        current_ = step;
        for (std::size_t k = 0; k < rows_.size(); ++k)
            rows_[k]->setVisible(int(k) == step);
        indicator_->setCurrentIndex(step);
    }
    CelebrationActionRow* row() const { return rows_[std::size_t(current_)]; }
    OnboardingPageIndicator* indicator() const { return indicator_; }

    QSize sizeHint() const override
    {
        // Takes the largest hint among the dots and all the rows, hidden ones included, so the
        // foot keeps its size from step to step.
        QSize size = indicator_->sizeHint();
        for (CelebrationActionRow* row : rows_)
            size = size.expandedTo(row->sizeHint());
        return size;
    }
    QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        // Hidden rows are sized as well, so setStep only has to change visibility and the new row
        // is already in place.
        for (CelebrationActionRow* row : rows_)
            row->setGeometry(rect());
        const QSize dots = indicator_->sizeHint();
        indicator_->setGeometry((width() - dots.width()) / 2, (height() - dots.height()) / 2, dots.width(),
                                dots.height());
    }

private:
    std::array<CelebrationActionRow*, LearnOnboardingCard::kStepCount> rows_;
    OnboardingPageIndicator* indicator_;
    int current_ = 0;
};

namespace {

// The keyboard picture over the goal line, which is pulled 26 px up into
// the picture's frame (a layout cannot take a negative margin).
class LearnIntroPicture final : public QWidget {
public:
    LearnIntroPicture(UnlockKeyboardView* picture, StageGoalLine* goal, QWidget* parent = nullptr)
        : QWidget(parent), picture_(picture), goal_(goal)
    {
        // Parented before the goal line, which places the picture beneath it where the two
        // overlap.
        picture_->setParent(this);
        goal_->setParent(this);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        return int(UnlockKeyboard::kHeight) - kLearnGoalPull + goal_->heightForWidth(width);
    }
    QSize sizeHint() const override
    {
        const int width = picture_->sizeHint().width();
        return {width, heightForWidth(width)};
    }
    QSize minimumSizeHint() const override { return {0, heightForWidth(int(kLearnCardWidth))}; }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        const int w = width();
        picture_->setGeometry(0, 0, w, int(UnlockKeyboard::kHeight));
        goal_->setGeometry(0, int(UnlockKeyboard::kHeight) - kLearnGoalPull, w, goal_->heightForWidth(w));
    }

private:
    UnlockKeyboardView* picture_;
    StageGoalLine* goal_;
};

}  // namespace

// --- card ---------------------------------------------------------------------

QString LearnOnboardingCard::stepTitle(LearnIntroStep step)
{
    // The letters case leaves the switch for the final return, so the function gives a title for
    // every value. The same text serves as the page title and as the announcement of the step.
    switch (step) {
    case LearnIntroStep::brief:
        return localized(QStringLiteral("learn.intro.title"), QStringLiteral("Welcome to Learn Mode"));
    case LearnIntroStep::timing:
        return localized(QStringLiteral("learn.intro.expect.title"), QStringLiteral("A little every day"));
    case LearnIntroStep::letters:
        break;
    }
    return localized(QStringLiteral("learn.intro.firstKeys.title"), QStringLiteral("Your first keys"));
}

LearnOnboardingCard::LearnOnboardingCard(SessionCoordinator& coordinator, SessionCoordinator::LearnIntroContent content,
                                         SpeedUnit speedUnit, std::function<void()> onContinue,
                                         std::function<void()> onBack, LearnOnboardingServices services,
                                         QWidget* parent)
    : QWidget(parent),
      coordinator_(&coordinator),
      services_(services),
      prefs_(services.keyboard.prefs ? services.keyboard.prefs : &AccessibilityPrefs::shared()),
      step_(coordinator.learnIntroStep()),
      handsTask_(services.scheduler ? *services.scheduler : Scheduler::gui())
{
    kit::ensureInstalled();
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_NoSystemBackground);
    // Written back so that the keyboard view built in buildLetters gets the same preferences
    // object that the card reads for its own motion.
    services_.keyboard.prefs = prefs_;
    if (!services_.announcer) {
        // The card owns this announcer, while services_ holds a plain pointer to it; the rest of
        // the code uses that pointer without checking it for null.
        ownAnnouncer_ = std::make_unique<WidgetAnnouncer>(this);
        services_.announcer = ownAnnouncer_.get();
    }

    const QColor accent = kit::colors().learnAccent;
    panes_[0] = new LearnIntroStepPane;
    layOutIntroPage(
        panes_[0], stepTitle(LearnIntroStep::brief),
        localized(QStringLiteral("learn.intro.subtitle"),
                  QStringLiteral("A guided course that takes you from hunting for keys\nto typing without looking.")),
        {{symbol("square.grid.3x3.fill"),
          localized(QStringLiteral("learn.intro.groups.title"), QStringLiteral("Letters in small groups")),
          localized(QStringLiteral("learn.intro.groups.body"),
                    QStringLiteral("New keys arrive a few at a time. Master one group to unlock the next \u2014 so "
                                   "you\u2019re never overwhelmed."))},
         {symbol("target"),
          localized(QStringLiteral("learn.intro.drill.title"), QStringLiteral("Your weak keys, drilled in")),
          localized(QStringLiteral("learn.intro.drill.body"),
                    QStringLiteral("Smart Drill watches which letters you miss and quietly mixes them back into "
                                   "your lessons, so you spend time exactly where it pays off."))},
         {symbol("graduationcap.fill"),
          localized(QStringLiteral("learn.intro.graduate.title"), QStringLiteral("16 groups, then graduate")),
          localized(QStringLiteral("learn.intro.graduate.body"),
                    QStringLiteral("Work through every group \u2014 letters, capitals, punctuation and numbers "
                                   "\u2014 then pass the Final Test to graduate."))}},
        accent);
    panes_[1] = new LearnIntroStepPane;
    layOutIntroPage(
        panes_[1], stepTitle(LearnIntroStep::timing),
        localized(QStringLiteral("learn.intro.expect.subtitle"),
                  QStringLiteral("Sixty seconds at a time, with progress you can see \u2014\nshow up daily and it "
                                 "all adds up.")),
        {{symbol("timer"), localized(QStringLiteral("learn.intro.timed.title"), QStringLiteral("One-minute sessions")),
          localized(QStringLiteral("learn.intro.timed.body"),
                    QStringLiteral("Each lesson runs 60 seconds, with a soft tick in the last 10 so you can "
                                   "finish strong."))},
         {symbol("chart.bar.fill"),
          localized(QStringLiteral("learn.intro.results.title"), QStringLiteral("Watch yourself improve")),
          localized(QStringLiteral("learn.intro.results.body"),
                    QStringLiteral("After every session you get your speed, accuracy, and the keys still worth "
                                   "practising."))},
         {symbol("flame.fill"),
          localized(QStringLiteral("learn.intro.streak.title"), QStringLiteral("Keep your streak alive")),
          localized(QStringLiteral("learn.intro.streak.body"),
                    QStringLiteral("Practise a little each day and Tavlo tracks your streak \u2014 the easiest way "
                                   "to make it stick."))}},
        accent);
    // Has to come after the preferences are filled in above, because the letters step passes
    // services_.keyboard on to its keyboard view.
    panes_[2] = buildLetters(content, speedUnit);
    stack_ = new LearnIntroStepStack(panes_);

    const QString continueTitle = localized(QStringLiteral("common.continue"), QStringLiteral("Continue"));
    std::array<CelebrationActionRow*, kStepCount> rows{};
    // Brief has no back button and no room for one.
    rows[0] = new CelebrationActionRow({{}, continueTitle, onContinue, std::nullopt, std::nullopt, {}});
    // The buttons only call the callbacks they were given. The card itself does not advance: it
    // moves when the coordinator reports a new step.
    rows[1] = new CelebrationActionRow({onBack, continueTitle, onContinue, std::nullopt, std::nullopt, {}});
    rows[2] = new CelebrationActionRow(
        {onBack,
         localized(QStringLiteral("onboarding.path.startLearning"), QStringLiteral("Start Learning")),
         onContinue,
         std::nullopt,
         std::nullopt,
         {}});
    foot_ = new LearnIntroFoot(rows, stepNumber(step_));
    scaffold_ =
        new CelebrationScaffold(kLearnCardWidth, kLearnCardSpacing, CardTransition::opacity(), stack_, foot_, this);

    // With from equal to to, the blend gives the target whatever value motion_ holds, so the first
    // step appears in place without an animation.
    aimSteps();
    fromOffset_ = toOffset_;
    fromOpacity_ = toOpacity_;
    placeSteps();
    // Connected last, because followStep uses the panes, the stack and the foot. The handle is
    // kept so that overlayWillLeave can cut exactly this connection.
    stepConnection_ =
        connect(&coordinator, &SessionCoordinator::learnIntroStepChanged, this, &LearnOnboardingCard::followStep);
}

LearnOnboardingCard::~LearnOnboardingCard()
{
    // Covers a card destroyed without being told to leave, so the coordinator's step is still
    // reset. After an earlier call the left_ flag turns this into a no-op.
    overlayWillLeave();
}

// Returns a pane without a parent; the stack adopts it in the constructor. It also sets keyboard_,
// which setHands relies on, and chipRow_ when there are letters to show.
LearnIntroStepPane* LearnOnboardingCard::buildLetters(const SessionCoordinator::LearnIntroContent& content,
                                                      SpeedUnit speedUnit)
{
    auto* pane = new LearnIntroStepPane;
    auto* column = new QVBoxLayout(pane);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kLettersSpacing);
    column->addWidget(introTitle(stepTitle(LearnIntroStep::letters)));
    // With no letters there is neither a chip row nor its spoken text, and the column closes up
    // without a gap.
    if (!content.firstLessonLetters.isEmpty()) {
        chipRow_ = new KeycapChipRow(content.firstLessonLetters,
                                     localizedFormat(QStringLiteral("learn.intro.firstKeys.a11y"),
                                                     QStringLiteral("Your first keys: %@"),
                                                     {content.firstLessonLetters.join(QStringLiteral(", "))}));
        column->addWidget(chipRow_);
    }
    column->addWidget(new KitText({{localized(QStringLiteral("learn.intro.firstKeys.body"),
                                              QStringLiteral("Rest your fingers on the home row and follow\nthe "
                                                             "highlighted keys \u2014 no need to look down.")),
                                    UiFont::system(kLearnSubtitleSize), [] { return kit::colors().textUntyped; }}},
                                  QAccessible::StaticText, Qt::AlignHCenter));
    // The same layout and key sets reach the picture as the coordinator gave them; the pointer is
    // kept because the hands are switched on later, after a delay.
    keyboard_ = new UnlockKeyboardView(content.layout, content.focusKeys, content.priorKeys, false, services_.keyboard);
    column->addWidget(new LearnIntroPicture(keyboard_, new StageGoalLine(speedUnit)));
    return pane;
}

QWidget* LearnOnboardingCard::stepView(LearnIntroStep step) const
{
    return panes_[std::size_t(stepNumber(step))];
}

// Blends linearly between the two ends by the motion's value: from 0 to -40 at 0.5 gives -20. The
// result is not clamped, so a spring that runs past 1 also carries the step past its target for a
// moment.
double LearnOnboardingCard::stepOffset(LearnIntroStep step) const
{
    const auto k = std::size_t(stepNumber(step));
    return fromOffset_[k] + (toOffset_[k] - fromOffset_[k]) * motion_.value();
}

double LearnOnboardingCard::stepOpacity(LearnIntroStep step) const
{
    const auto k = std::size_t(stepNumber(step));
    // Clamped because a spring can pass 1: fading from 0 to 1 at a value of 1.05 would otherwise
    // give 1.05, which is no valid opacity.
    return std::clamp(fromOpacity_[k] + (toOpacity_[k] - fromOpacity_[k]) * motion_.value(), 0.0, 1.0);
}

QWidget* LearnOnboardingCard::content() const
{
    return stack_;
}

CelebrationActionRow* LearnOnboardingCard::actionRow() const
{
    return foot_->row();
}

OnboardingPageIndicator* LearnOnboardingCard::indicator() const
{
    return foot_->indicator();
}

void LearnOnboardingCard::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Qt shows again after a minimise; the first step is announced once.
    // The hands wait for a change of step, not for the card's arrival.
    if (appeared_ || left_)
        return;
    appeared_ = true;
    // Only this first announcement comes from here; later steps are announced by followStep.
    services_.announcer->announce(stepTitle(step_));
}

// Runs on each step signal from the coordinator and also handles a change that arrives while an
// earlier move is still under way. The order matters: read the drawn positions, store them as the
// start, aim at the new step, take the pictures, then restart the motion.
void LearnOnboardingCard::followStep()
{
    if (left_ || !coordinator_)
        return;
    const LearnIntroStep step = coordinator_->learnIntroStep();
    // A signal that brings no new step must not restart the move or announce the title again.
    if (step == step_)
        return;
    step_ = step;
    // Every step moves from where it is drawn now.
    std::array<double, kStepCount> offsets{}, opacities{};
    // Read before motion_ is reset below, since both functions depend on its value. A step caught
    // at opacity 0.4 fades on from 0.4 instead of jumping to 0 or 1.
    for (std::size_t k = 0; k < panes_.size(); ++k) {
        offsets[k] = stepOffset(LearnIntroStep(k));
        opacities[k] = stepOpacity(LearnIntroStep(k));
    }
    fromOffset_ = offsets;
    fromOpacity_ = opacities;
    // Needs step_ to hold the new step already, and overwrites the old targets, so the loop above
    // has to be finished first.
    aimSteps();
    const bool reduceMotion = prefs_->reduceMotion();
    foot_->setStep(stepNumber(step));
    // Comes before the first placeSteps, which would otherwise show the live pane instead of its
    // picture.
    stack_->beginMove();
    // At 0 the blend gives exactly the stored start, so the new move begins where the old one was
    // drawn.
    motion_.jumpTo(0);
    motion_.moveTo(
        1, reduceMotion ? Motion::onCurve(easeInOutCurve(), kReduceMotionSeconds) : Motion::onSpring(stepSpring()),
        [this] { placeSteps(); });
    // Puts the starting frame up at once, without waiting for the motion's first callback.
    placeSteps();

    // Announce first, then the hands.
    services_.announcer->announce(stepTitle(step));
    // Stepping away from the letters before the delay is over must not let the old task show the
    // hands later. They are hidden on every change, so a return to the letters step waits for the
    // full delay again.
    handsTask_.cancel();
    setHands(false);
    if (step == LearnIntroStep::letters)
        handsTask_.schedule(kHandsDelay, [this] { setHands(true); });
}

// Sets only the targets; the caller decides where the move starts, either at the targets
// themselves or at the positions drawn last.
void LearnOnboardingCard::aimSteps()
{
    // With reduced motion the targets all share offset 0, so the steps cross-fade in place instead
    // of sliding.
    const double slide = prefs_->reduceMotion() ? 0 : kSlideDistance;
    for (std::size_t k = 0; k < panes_.size(); ++k) {
        // A step behind lies to the left, one ahead waits on the right.
        toOffset_[k] = (int(k) - stepNumber(step_)) * slide;
        toOpacity_[k] = int(k) == stepNumber(step_) ? 1 : 0;
    }
}

void LearnOnboardingCard::placeSteps()
{
    std::array<double, kStepCount> offsets{}, opacities{};
    for (std::size_t k = 0; k < panes_.size(); ++k) {
        offsets[k] = stepOffset(LearnIntroStep(k));
        opacities[k] = stepOpacity(LearnIntroStep(k));
    }
    // The stack counts as at rest once motion_ no longer animates; that call swaps the pictures
    // for the live pane.
    stack_->setFrame(offsets, opacities, !motion_.isAnimating(), stepNumber(step_));
}

void LearnOnboardingCard::setHands(bool shown)
{
    handsShown_ = shown;
    if (keyboard_)
        keyboard_->setHandsShown(shown);
}

// Ends the card's part once, whether the host or the destructor calls it first. Later calls return
// at once, so they cannot reset a step that a newer card may be using.
void LearnOnboardingCard::overlayWillLeave()
{
    if (left_)
        return;
    left_ = true;
    // A pending task would otherwise still switch the hands on after the card has left.
    handsTask_.cancel();
    // Cut before the step is reset below, so that going back to brief does not start a move or
    // announce a title on a card that is leaving.
    disconnect(stepConnection_);
    // The next appearance starts from the beginning.
    if (coordinator_)
        coordinator_->setLearnIntroStep(LearnIntroStep::brief);
}

}  // namespace tavlo
