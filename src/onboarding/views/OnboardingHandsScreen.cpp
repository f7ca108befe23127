/*
 * Shows a keyboard preview that starts with highlighted bump keys and, once the flow state reveals
 * the hand guide, draws both hands over it and swaps one caption for another. Key labels flow from
 * the state's layout into the keyboard model, whose change signal rebuilds the captions. A change
 * of the reveal flag plays timed steps, while first show and keyboard choices put the page
 * straight into its final look. The delayed steps share one scheduled slot and a generation
 * counter, so a reversed or abandoned reveal cannot finish late.
 */
#include "onboarding/views/OnboardingHandsScreen.h"

#include "keyboard/HandGlyphCache.h"
#include "keyboard/KeyboardLayoutProvider.h"
#include "keyboard/KeyboardViewModel.h"
#include "keyboard/views/HandOverlayDriver.h"
#include "kit/FlowLayout.h"
#include "kit/KitAccessibility.h"
#include "kit/KitStyle.h"
#include "kit/SessionKeyChip.h"
#include "kit/UiFont.h"
#include "onboarding/OnboardingFlowState.h"
#include "onboarding/views/OnboardingKeyboardPreview.h"
#include "onboarding/views/OnboardingScreenChrome.h"
#include "platform/AccessibilityPrefs.h"
#include "platform/Localized.h"
#include "platform/LocalizedFormat.h"
#include "platform/views/WidgetAnnouncer.h"

#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace tavlo {

namespace Captions = OnboardingHomeCaptions;

// One caption made of centred lines, each mixing key chips with plain text. Screen readers meet it
// as a single static text, not as separate pieces.
class OnboardingHandsCaption final : public QWidget, public AccessibleControl {
public:
    explicit OnboardingHandsCaption(QWidget* parent) : QWidget(parent)
    {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(3);
        setMaximumWidth(kMaxWidth);
        // setGraphicsEffect() hands the effect to the widget, so effect_ is just a borrowed
        // pointer. Setting opacity here fades the chips and labels together, as they are all
        // children of this widget.
        effect_ = new QGraphicsOpacityEffect(this);
        setGraphicsEffect(effect_);
    }

    static constexpr int kMaxWidth = 620;

    // Replaces the whole caption. Theme colours are read here and copied into the pieces, so a
    // piece keeps its colours until the next call.
    void setCaption(const Captions::Caption& caption)
    {
        text_ = Captions::captionText(caption);
        QLayout* column = layout();
        // Taking an item out of a layout leaves both it and its widget to the caller. Deleting the
        // line also deletes its flow layout and pieces, which are its children. Index 0 works
        // throughout because the remaining items move down, and an empty layout returns null.
        while (QLayoutItem* item = column->takeAt(0)) {
            if (QWidget* line = item->widget())
                delete line;
            delete item;
        }
        const ThemeColors colors = kit::colors();
        for (const Captions::CaptionLine& tokens : caption) {
            auto* line = new QWidget(this);
            auto* flow = new FlowLayout(5, 7, Qt::AlignHCenter, line);
            for (const Captions::CaptionToken& token : tokens) {
                QWidget* piece;
                if (token.kind == Captions::CaptionToken::Kind::key) {
                    piece = new SessionKeyChip(token.text, colors.keyBorder, colors.keyLabel, 11, 5, 1, line);
                } else {
                    auto* label = new QLabel(token.text, line);
                    // Without this QLabel may guess that a token holding markup characters is rich
                    // text and not show them literally.
                    label->setTextFormat(Qt::PlainText);
                    label->setFont(UiFont::system(14));
                    QPalette palette = label->palette();
                    palette.setColor(QPalette::WindowText, colors.textUntyped);
                    label->setPalette(palette);
                    piece = label;
                }
                flow->addWidget(piece);
                // Punctuation is its own token, so it is tied to the piece before it and not
                // spaced like a word.
                if (token.kind == Captions::CaptionToken::Kind::punct)
                    flow->setHugsPrevious(piece);
            }
            column->addWidget(line);
        }
    }

    QGraphicsOpacityEffect* effect() const { return effect_; }

    QAccessible::Role accessibleRole() const override { return QAccessible::StaticText; }
    QString accessibleText() const override { return text_; }
    bool accessibleLeaf() const override { return true; }
    void addAccessibleState(QAccessible::State& state) const override
    {
        // A faded-out caption is still a shown widget in the layout, so Qt would not report it as
        // invisible by itself. At opacity 0 this keeps the two overlapping captions from both
        // being presented as visible.
        if (effect_->opacity() <= 0)
            state.invisible = true;
    }

private:
    QGraphicsOpacityEffect* effect_;
    QString text_;
};

namespace {

constexpr int kRevealMs = 300;
constexpr int kCaptionInMs = 350;
constexpr int kCaptionOutMs = 250;

// Built on the first call and shared afterwards, since overlayInputs() asks for it on every paint.
const FingerSet& allFingers()
{
    static const FingerSet fingers = [] {
        FingerSet set;
        for (const Finger finger : Finger::allCases())
            set.insert(finger);
        return set;
    }();
    return fingers;
}

}  // namespace

OnboardingHandsScreen::OnboardingHandsScreen(OnboardingFlowState& state, Scheduler& scheduler, Announcer* announcer,
                                             QWidget* parent)
    : QWidget(parent),
      state_(state),
      scheduler_(scheduler),
      announcer_(announcer),
      model_(new KeyboardViewModel(scheduler, this)),
      reveal_(scheduler)
{
    // A caller may pass no announcer. The page then owns one bound to itself, and announcer_ is
    // non-null from here on.
    if (!announcer_) {
        ownAnnouncer_ = std::make_unique<WidgetAnnouncer>(this);
        announcer_ = ownAnnouncer_.get();
    }
    auto* body = new QWidget;
    auto* stack = new QVBoxLayout(body);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(2);
    preview_ = new OnboardingKeyboardPreview(model_, body);
    stack->addWidget(preview_, 0, Qt::AlignHCenter);

    HandGlyphCache& glyphs = HandGlyphCache::shared();
    images_ = std::make_unique<HandGlyphImages>(glyphs);
    // The driver's callback repaints preview_, so the preview has to exist before this point. The
    // sync that follows gives the driver the current state before anything is painted.
    overlay_ = std::make_unique<HandOverlayDriver>(glyphs, [this] { preview_->update(); });
    overlay_->sync(HandOverlayView(overlayInputs()));
    // Inputs are built afresh for each paint, so the hands follow the current reveal flag,
    // accessibility settings and accent colour without being told of a change.
    preview_->setOverlayPainter([this](QPainter& painter) {
        HandOverlayView(overlayInputs()).paint(painter, overlay_->presentation(), *images_, kit::colors().learnAccent);
    });

    // Both captions share one cell, aligned to its top.
    auto* captions = new QWidget(body);
    // The cell takes the size of the larger caption, so fading from one to the other does not move
    // the rest of the page.
    auto* cell = new QGridLayout(captions);
    cell->setContentsMargins(0, 0, 0, 0);
    anchor_ = new OnboardingHandsCaption(captions);
    revealed_ = new OnboardingHandsCaption(captions);
    cell->addWidget(anchor_, 0, 0, Qt::AlignTop | Qt::AlignHCenter);
    cell->addWidget(revealed_, 0, 0, Qt::AlignTop | Qt::AlignHCenter);
    stack->addWidget(captions);
    anchorFade_ = new QVariantAnimation(this);
    connect(anchorFade_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { anchor_->effect()->setOpacity(v.toDouble()); });
    revealedFade_ = new QVariantAnimation(this);
    connect(revealedFade_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { revealed_->effect()->setOpacity(v.toDouble()); });

    auto params = OnboardingScreenChrome::pageParams(
        localized(QStringLiteral("onboarding.hands.title"), QStringLiteral("Find your home keys")),
        localized(QStringLiteral("onboarding.hands.subtitle"), QStringLiteral("Feel the bumps without looking.")),
        localized(QStringLiteral("onboarding.hands.title.accent"), QStringLiteral("home keys")));
    params.contentTopInset = -24;
    auto* chrome = new OnboardingScreenChrome(std::move(params), body, this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(chrome);

    // Connected before applyFlowState() runs at the end of the constructor, so that a layout
    // change raised there already fills the captions.
    connect(model_, &KeyboardViewModel::layoutChanged, this, &OnboardingHandsScreen::rebuildCaptions);
    state_.watchKeyboardChoice(this, [this] { applyFlowState(); });
    // The animated path. The hands and the first caption react at once in both directions; the
    // highlighted keys and second caption wait for the delays in beginReveal(), but return
    // immediately in endReveal().
    connect(&state_, &OnboardingFlowState::handGuideRevealedChanged, this, [this] {
        const bool revealed = state_.handGuideRevealed();
        overlay_->sync(HandOverlayView(overlayInputs()));
        fadeAnchor(!revealed, true);
        updatePreviewName();
        if (revealed)
            beginReveal();
        else
            endReveal();
    });
    applyFlowState();
}

OnboardingHandsScreen::~OnboardingHandsScreen()
{
    // The scheduled steps capture this, so none may be left pending once the page goes away.
    reveal_.cancel();
}

// The single source of overlay settings for sync, appear and paint, which keeps the driver's
// animation and the drawn hands in agreement.
HandOverlayInputs OnboardingHandsScreen::overlayInputs() const
{
    HandOverlayInputs inputs;
    inputs.highlightedFingers = allFingers();
    inputs.isShown = state_.handGuideRevealed();
    inputs.slideAnimation = Spring{0.72, 0.7};
    inputs.inactiveTint = QColor::fromRgbF(0.95f, 0.97f, 1.0f);
    inputs.highlightShowDelay = 0;
    inputs.highlightShowFade = 0;
    const AccessibilityPrefs& prefs = AccessibilityPrefs::shared();
    inputs.reduceMotion = prefs.reduceMotion();
    inputs.reduceTransparency = prefs.reduceTransparency();
    return inputs;
}

QWidget* OnboardingHandsScreen::anchorCaption() const
{
    return anchor_;
}

QWidget* OnboardingHandsScreen::revealedCaption() const
{
    return revealed_;
}

qreal OnboardingHandsScreen::anchorOpacity() const
{
    return anchor_->effect()->opacity();
}

qreal OnboardingHandsScreen::revealedOpacity() const
{
    return revealed_->effect()->opacity();
}

void OnboardingHandsScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Start-up work is done on the first show; later shows leave the page as it stands.
    if (shown_)
        return;
    shown_ = true;
    applyFlowState();
    overlay_->appear(overlayInputs());
    // Returns at once; the hands are drawn from the cache when asked for.
    HandGlyphCache::shared().warmInBackground();
}

// Puts the page in the state's current look with no fades. The layout is set first because the
// preview's name is read from the model's labels. A pending reveal is not cancelled: its remaining
// steps set the same keys and caption again, and the announcement still comes.
void OnboardingHandsScreen::applyFlowState()
{
    const bool revealed = state_.handGuideRevealed();
    model_->setLayout(state_.layoutProvider().layoutDefinition(state_.layoutID(), state_.physicalLayout()));
    model_->setNextKeyCodes(revealed ? Captions::restingKeyCodes() : Captions::bumpKeyCodes());
    fadeAnchor(!revealed, false);
    setShowRevealedCaption(revealed, 0, QEasingCurve::Linear);
    updatePreviewName();
}

// Starts with the second caption hidden, moves the highlight to the resting keys after kRestDelay,
// then fades the caption in and announces it after a further kCaptionDelay. The second step is
// scheduled from inside the first, so the delays add up.
void OnboardingHandsScreen::beginReveal()
{
    reveal_.cancel();
    setShowRevealedCaption(false, 0, QEasingCurve::Linear);
    const quint64 generation = ++generation_;
    reveal_.schedule(kRestDelay, [this, generation] {
        // Each start, end or leave raises the counter. If this run took number 5 and the guide was
        // then hidden, generation_ is 6 and the step does nothing, even if cancelling came too
        // late to stop it.
        if (generation != generation_)
            return;
        model_->setNextKeyCodes(Captions::restingKeyCodes());
        reveal_.schedule(kCaptionDelay, [this, generation] {
            if (generation != generation_)
                return;
            setShowRevealedCaption(true, kCaptionInMs, QEasingCurve::InOutQuad);
            announceRestingHands();
        });
    });
}

void OnboardingHandsScreen::endReveal()
{
    reveal_.cancel();
    ++generation_;
    model_->setNextKeyCodes(Captions::bumpKeyCodes());
    setShowRevealedCaption(false, kCaptionOutMs, QEasingCurve::OutQuad);
}

// Drops the steps still waiting, so the announcement is not spoken after the user has moved on.
// Fades already running and the highlighted keys are left alone.
void OnboardingHandsScreen::pageWillLeave()
{
    reveal_.cancel();
    ++generation_;
}

// Reads the labels when it runs, so the spoken text matches the layout in use at that moment, even
// if it changed during the delays.
void OnboardingHandsScreen::announceRestingHands()
{
    const QString caption = Captions::captionText(Captions::revealedCaption(model_->layout().labels()));
    announcer_->announce(localizedFormat(QStringLiteral("onboarding.hands.a11y.announcement"),
                                         QStringLiteral("Hands resting on the home row. %@"), {caption}));
}

void OnboardingHandsScreen::rebuildCaptions()
{
    const KeyLabels& labels = model_->layout().labels();
    anchor_->setCaption(Captions::anchorCaption(labels));
    revealed_->setCaption(Captions::revealedCaption(labels));
    updatePreviewName();
}

// Depends on both the reveal flag and the key labels, so it must be called when either changes.
// The name with the bump keys quotes their labels in the current layout.
void OnboardingHandsScreen::updatePreviewName()
{
    const KeyLabels& labels = model_->layout().labels();
    const QString name =
        state_.handGuideRevealed()
            ? localized(QStringLiteral("onboarding.hands.a11y.previewResting"),
                        QStringLiteral("Keyboard preview with both hands resting on the home row"))
            : localizedFormat(QStringLiteral("onboarding.hands.a11y.previewBumps"),
                              QStringLiteral("Keyboard preview with the %@ and %@ home keys highlighted"),
                              {Captions::keyName(labels, 3), Captions::keyName(labels, 38)});
    preview_->setAccessibleTexts(name, QString());
}

void OnboardingHandsScreen::fadeAnchor(bool shown, bool animated)
{
    // A fade still running would keep overwriting the opacity set below.
    anchorFade_->stop();
    const double target = shown ? 1.0 : 0.0;
    if (!animated || AccessibilityPrefs::shared().reduceMotion()) {
        anchor_->effect()->setOpacity(target);
        return;
    }
    // Starting from the present opacity avoids a jump when the direction turns midway: reversed at
    // 0.4, the caption goes from 0.4 to 1.0, taking the full 300 ms.
    anchorFade_->setStartValue(anchor_->effect()->opacity());
    anchorFade_->setEndValue(target);
    anchorFade_->setDuration(kRevealMs);
    anchorFade_->setEasingCurve(QEasingCurve::InOutQuad);
    anchorFade_->start();
}

// A duration of 0 or less, or reduced motion, applies the target at once and ignores the curve.
// The flag records the wanted end state, so it changes before the fade has finished.
void OnboardingHandsScreen::setShowRevealedCaption(bool show, int durationMs, QEasingCurve curve)
{
    showRevealedCaption_ = show;
    revealedFade_->stop();
    const double target = show ? 1.0 : 0.0;
    if (durationMs <= 0 || AccessibilityPrefs::shared().reduceMotion()) {
        revealed_->effect()->setOpacity(target);
        return;
    }
    revealedFade_->setStartValue(revealed_->effect()->opacity());
    revealedFade_->setEndValue(target);
    revealedFade_->setDuration(durationMs);
    revealedFade_->setEasingCurve(curve);
    revealedFade_->start();
}

}  // namespace tavlo
