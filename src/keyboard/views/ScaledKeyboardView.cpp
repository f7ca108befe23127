/*
 * Draws the scaled keyboard, animates its highlights and reports mouse presses as key codes. Model
 * changes lead to refresh(), which builds a KeyboardView, works out target opacities per key and
 * hands them to syncLayers(); that moves the tweens in caps_, whose frames ask for repaints.
 * paintContent() reads the tweens' current values without moving them. The width decides the
 * scale, and the height follows through a queued reportHeight(). A press only calls a callback;
 * the pressed look comes from the model's pressed keys.
 */
#include "keyboard/views/ScaledKeyboardView.h"

#include "keyboard/HandGlyphCache.h"
#include "keyboard/KeyboardViewModel.h"
#include "keyboard/views/KeyboardAccessible.h"
#include "platform/AccessibilityPrefs.h"
#include "settings/ThemeColors.h"
#include "settings/ThemeManager.h"

#include <QAccessible>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <cmath>

namespace tavlo {

// What one set of layers (a cap's or the Return key's) should show now.
struct ScaledKeyboardView::LayerTargets {
    // Compared with the last refresh to choose the motion; the opacities below are where the
    // layers move to.
    KeyCapAnimation::Targets flags;
    double pressed = 1;
    double hintFill = 0;
    double hintOutline = 0;
    KeyOutlineStyle outline;
    bool hintFades = true;  // the Return key's hint appears without a fade
};

// The outline style is taken over as it stands; the other values are read from tweens that may be
// halfway.
KeyCapPresentation KeyCapAnimation::presentation() const
{
    KeyCapPresentation p;
    p.pressed = pressed.value();
    p.hintFill = hintFill.value();
    p.hintOutline = hintOutline.value();
    p.hintPresence = hintPresence.value();
    p.error = error.value();
    p.outline = outline;
    return p;
}

double ScaledKeyboardView::scaleForWidth(double width)
{
    // The scale moves in three steps: a ratio of 0.92 gives 1.0, 0.93 gives 1.2 and 1.25 gives
    // 1.5. A narrow width never goes below 1.0.
    const double ratio = width * kFillFraction / kDesignWidth;
    if (ratio < 0.93)
        return 1.0;
    if (ratio < 1.25)
        return 1.2;
    return 1.5;
}

// Services left null fall back to the shared ones. overlay_ and images_ take *glyphs_ in their
// initialisers, so glyphs_ must be declared before them.
ScaledKeyboardView::ScaledKeyboardView(KeyboardViewModel* model, KeyboardViewServices services, QWidget* parent)
    : QWidget(parent),
      model_(model),
      prefs_(services.prefs ? services.prefs : &AccessibilityPrefs::shared()),
      glyphs_(services.glyphs ? services.glyphs : &HandGlyphCache::shared()),
      themes_(services.themes ? services.themes : &ThemeManager::shared()),
      highlightsAtOnce_(services.highlightsAtOnceOnFirstShow),
      overlay_(*glyphs_, [this] { requestUpdate(QRectF(0, 0, HandOverlayView::kWidth, HandOverlayView::kHeight)); }),
      images_(*glyphs_)
{
    images_.decodeInBackground(
        services.glyphDecoder ? services.glyphDecoder : onPool(sharedPool(), QueueOrder::front),
        [this] { requestUpdate(QRectF(0, 0, HandOverlayView::kWidth, HandOverlayView::kHeight)); });
    installKeyboardAccessibility();
    // Space and Return belong to the typing.
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_NoSystemBackground);
    // The unscaled height holds until a resize brings a report of the scaled one.
    setFixedHeight(int(kKeyboardHeight));

    if (model_) {
        // One slot serves all these signals, since refresh() reads the whole state and compares it
        // with the last.
        for (auto changed :
             {&KeyboardViewModel::pressedKeyCodesChanged, &KeyboardViewModel::nextKeyCodesChanged,
              &KeyboardViewModel::secondaryNextKeyCodesChanged, &KeyboardViewModel::deadKeyNextCodesChanged,
              &KeyboardViewModel::activeNextKeyCodesChanged, &KeyboardViewModel::dimmedNextKeyCodesChanged,
              &KeyboardViewModel::spentStepCodesChanged, &KeyboardViewModel::errorKeyCodeChanged,
              &KeyboardViewModel::chordModifierHeldChanged, &KeyboardViewModel::displayedFingersChanged,
              &KeyboardViewModel::displayedSecondaryFingersChanged, &KeyboardViewModel::nextOptionHintChanged,
              &KeyboardViewModel::layoutChanged, &KeyboardViewModel::hintDimFactorChanged})
            connect(model_, changed, this, &ScaledKeyboardView::refresh);
        // Speech follows the next keys alone; a change of layout or secondary keys by itself
        // announces nothing.
        connect(model_, &KeyboardViewModel::nextKeyCodesChanged, this, &ScaledKeyboardView::announceNextKey);
        connect(model_, &QObject::destroyed, this, &ScaledKeyboardView::updateAll);
    }
    // Before the first show there is nothing to pass on: showEvent() hands the model the
    // preference.
    connect(prefs_, &AccessibilityPrefs::reduceMotionChanged, this, [this] {
        if (model_ && appeared_)
            model_->setPrefersReducedMotion(prefs_->reduceMotion());
    });
    for (auto changed :
         {&AccessibilityPrefs::reduceTransparencyChanged, &AccessibilityPrefs::differentiateWithoutColorChanged}) {
        // These preferences alter resting opacities and outlines, so the targets are recomputed;
        // the plate has no tween and needs the full repaint.
        connect(prefs_, changed, this, [this] {
            refresh();
            updateAll();
        });
    }
    // Colours are fetched at paint time, so a repaint is enough.
    connect(themes_, &ThemeManager::effectiveThemeIdChanged, this, &ScaledKeyboardView::updateAll);
    refresh();
}

ScaledKeyboardView::~ScaledKeyboardView() = default;

void ScaledKeyboardView::setShowFingerHints(bool show)
{
    if (show == showFingerHints_)
        return;
    showFingerHints_ = show;
    refresh();
}

void ScaledKeyboardView::setShowKeyboardHints(bool show)
{
    if (show == showKeyboardHints_)
        return;
    showKeyboardHints_ = show;
    refresh();
}

QTransform ScaledKeyboardView::designTransform() const
{
    // The design-size drawing is centred in the scaled frame and enlarged
    // about its top-centre point.
    const double s = scale();
    // A point is scaled first and then moved. If the widget is 100 wider than the scaled drawing,
    // 50 stay free on each side.
    QTransform t;
    t.translate((width() - kDesignWidth * s) / 2, overflow());
    t.scale(s, s);
    return t;
}

KeyCapAnimation& ScaledKeyboardView::capState(const QString& keyId)
{
    // Creates the state at first use, unlike capAnimation(), which leaves the map untouched for
    // painting.
    std::unique_ptr<KeyCapAnimation>& state = caps_[keyId];
    if (!state)
        state = std::make_unique<KeyCapAnimation>();
    return *state;
}

const KeyCapAnimation* ScaledKeyboardView::capAnimation(const QString& keyId) const
{
    const auto found = caps_.find(keyId);
    return found == caps_.end() ? nullptr : found->second.get();
}

// --- state --------------------------------------------------------------------

void ScaledKeyboardView::refresh()
{
    if (!model_)
        return;
    const KeyboardLayoutDefinition& layout = model_->layout();
    if (layout.id() != geometryId_) {
        // Caps of another layout start afresh. A press in progress keeps its
        // key, so its release is still reported.
        geometryId_ = layout.id();
        geometry_ = KeyboardView::geometry(layout);
        caps_.clear();
        updateAll();
    }
    const KeyboardView view(*model_, showKeyboardHints_);
    const bool reduceTransparency = prefs_->reduceTransparency();
    const bool differentiate = prefs_->differentiateWithoutColor();
    for (const PlacedKey& placed : geometry_.keys) {
        if (placed.key.isHidden)
            continue;
        const KeyCapView cap = view.cap(placed.key);
        const KeyCapFlags& f = cap.flags();
        LayerTargets targets;
        // Filled by position, so the order must match the fields of Targets; the Return key below
        // passes false as its spent step.
        targets.flags = {f.isPressed, f.isSpentStep, f.isNext, f.isError, f.hintDimFactor, cap.hintSignal()};
        targets.pressed = cap.pressedOpacity(reduceTransparency);
        targets.hintFill = cap.hintFillOpacity();
        targets.hintOutline = cap.hintOutlineOpacity(reduceTransparency);
        targets.outline = cap.outlineStyle(differentiate);
        syncLayers(capState(placed.key.id), targets, placed.rect);
    }
    if (geometry_.isoReturnTopLeft) {
        const ISOReturnKeyView key(view.isoReturnFlags());
        const ISOReturnKeyFlags& f = key.flags();
        LayerTargets targets;
        targets.flags = {f.isPressed, false, f.isNext, f.isError, f.hintDimFactor, key.hintSignal()};
        targets.pressed = key.pressedOpacity(reduceTransparency);
        targets.hintFill = key.hintFillOpacity();
        targets.hintOutline = key.hintOutlineOpacity(reduceTransparency);
        targets.outline = key.outlineStyle(differentiate);
        targets.hintFades = false;
        syncLayers(capState(kISOReturnId), targets,
                   QRectF(*geometry_.isoReturnTopLeft, QSizeF(ISOReturnKeyView::kTopWidth, ISOReturnKeyView::kHeight)));
    }
    // The flag below goes up only after syncLayers() has read it for this refresh; raised earlier,
    // it would let the first hint animate.
    overlay_.sync(HandOverlayView(view.overlayInputs(showFingerHints_, *prefs_)));
    // The launch's first text brings the first hint one turn after the
    // first show: it lands at once, and what follows animates.
    if (!model_->nextKeyCodes().isEmpty())
        firstHintShown_ = true;
}

// Compares one key's flags with those of the last refresh, picks a motion for each layer and
// stores the flags for next time.
void ScaledKeyboardView::syncLayers(KeyCapAnimation& state, const LayerTargets& targets, const QRectF& designRect)
{
    const KeyCapAnimation::Targets& now = targets.flags;
    const KeyCapAnimation::Targets before = state.last;
    // Nothing animates before the keyboard is on screen.
    const bool animate = appeared_ && state.seen && !prefs_->reduceMotion() && (!highlightsAtOnce_ || firstHintShown_);
    const bool dimChanged = state.seen && before.hintDimFactor != now.hintDimFactor;
    // Tweens can call this after the function has returned, so the rectangle is captured by value.
    const auto frame = [this, designRect] { requestUpdate(designRect); };
    // A layer that stays on screen animates its change: the quick one when
    // its own trigger changed, else the slow one of the dimming.
    const auto motion = [&](bool stays, bool quickChange) {
        // A key held across two refreshes eases quickly when its spent step changed and slowly
        // when only the dimming did; a key just pressed or released jumps.
        if (!animate || !stays)
            return Motion::immediate();
        if (quickChange)
            return Motion::easeOut(kHintQuick);
        return dimChanged ? Motion::easeOut(kDimFade) : Motion::immediate();
    };

    // Covers changes that land without an animation. It is worked out here because state.outline
    // is overwritten further down.
    const bool changed = !state.seen || !(before.signal == now.signal) || before.isPressed != now.isPressed
                         || before.isNext != now.isNext || before.isSpentStep != now.isSpentStep
                         || before.isError != now.isError || dimChanged || state.outline != targets.outline;
    state.pressed.moveTo(targets.pressed,
                         motion(before.isPressed && now.isPressed, before.isSpentStep != now.isSpentStep), frame);
    if (now.isNext) {
        // While the hint fades out it keeps the strengths it had.
        const Motion m = motion(before.isNext, !(before.signal == now.signal));
        state.hintFill.moveTo(targets.hintFill, m, frame);
        state.hintOutline.moveTo(targets.hintOutline, m, frame);
        state.outline = targets.outline;
    }
    // Presence carries the fade in and out, so the strengths above need not fall to 0 when a hint
    // ends.
    state.hintPresence.moveTo(now.isNext ? 1 : 0,
                              animate && targets.hintFades ? Motion::easeOut(kHintQuick) : Motion::immediate(), frame);
    // Only the step from no error to error flashes; while the flag stays set, further refreshes
    // let the fade run on.
    if (state.seen && now.isError && !before.isError) {
        // Up at once, then fading; with Reduce Motion no flash at all.
        state.error.jumpTo(prefs_->reduceMotion() ? 0 : 1);
        if (!prefs_->reduceMotion())
            state.error.moveTo(0, Motion::easeOut(kErrorFade), frame);
    }
    state.last = now;
    state.seen = true;
    if (changed)
        requestUpdate(designRect);
}

void ScaledKeyboardView::appear()
{
    // From here on syncLayers() may animate; this is set even without a model.
    appeared_ = true;
    if (!model_)
        return;
    const KeyboardView view(*model_, showKeyboardHints_);
    overlay_.appear(view.overlayInputs(showFingerHints_, *prefs_), !highlightsAtOnce_);
}

void ScaledKeyboardView::announceNextKey()
{
    if (!model_)
        return;
    const std::optional<QString> text = KeyboardView::announcement(
        model_->nextKeyCodes(), model_->secondaryNextKeyCodes(), model_->layout(), prefs_->screenReaderActive());
    if (!text)
        return;
    // Stored before the event goes out, because KeyboardAccessible reads announcement() when asked
    // for the description.
    announcement_ = *text;
    // Qt 6.4 has no announcement event: the text becomes the element's
    // description, and its change is posted every time.
    QAccessibleEvent event(this, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&event);
    Q_EMIT announced(announcement_);
}

// --- size ---------------------------------------------------------------------

void ScaledKeyboardView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The height follows the scale one layout pass later.
    if (!heightReportQueued_ && computedHeight_ != kKeyboardHeight * scale()) {
        // Several resizes before the event loop runs share one queued report.
        heightReportQueued_ = true;
        QMetaObject::invokeMethod(this, &ScaledKeyboardView::reportHeight, Qt::QueuedConnection);
    }
}

void ScaledKeyboardView::reportHeight()
{
    heightReportQueued_ = false;
    const double reported = kKeyboardHeight * scale();
    if (reported == computedHeight_)
        return;
    // Recorded before the height is set: a resize this causes then finds the values equal and
    // queues no second report. A scaled height of 345.6 becomes 346.
    computedHeight_ = reported;
    setFixedHeight(int(std::ceil(reported)));
    Q_EMIT computedHeightChanged();
}

// --- drawing ------------------------------------------------------------------

void ScaledKeyboardView::requestUpdate(const QRectF& designRect)
{
    // Outlines and the error flash reach a little beyond a cap.
    const QRectF area = designTransform().mapRect(designRect.adjusted(-2, -2, 2, 2));
    // update() is cut to the widget's own frame; the signal carries the full area so the container
    // can repaint what lies below.
    update(area.toAlignedRect());
    Q_EMIT contentChanged(area);
}

void ScaledKeyboardView::updateAll()
{
    requestUpdate(QRectF(0, 0, kDesignWidth, kKeyboardHeight));
}

void ScaledKeyboardView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    paintContent(painter, event->rect());
}

// Serves paintEvent() and the container's band alike. The painter must be in this widget's
// coordinates, with the clip in the same ones.
void ScaledKeyboardView::paintContent(QPainter& painter, const QRectF& clip)
{
    if (!model_)
        return;
    // One copy of the palette per paint.
    const ThemeColors colors = themes_->effectiveThemeId().colors();
    const bool reduceTransparency = prefs_->reduceTransparency();
    const QTransform transform = designTransform();
    const QRectF designClip = transform.inverted().mapRect(clip);
    painter.save();
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    // Both the transform and the clip below are combined with the painter's own; replacing them
    // would lose the shift and the band clip set by the container.
    painter.setTransform(transform, true);
    // The keyboard and its hands stay within the design rectangle.
    painter.setClipRect(QRectF(0, 0, kDesignWidth, kKeyboardHeight), Qt::IntersectClip);
    KeyboardView::paintPlate(painter, colors, reduceTransparency);

    const KeyboardView view(*model_, showKeyboardHints_);
    for (const PlacedKey& placed : geometry_.keys) {
        // The margin of 2 matches requestUpdate(), so a cap whose outline just reaches into the
        // clip is drawn too.
        if (placed.key.isHidden || !placed.rect.adjusted(-2, -2, 2, 2).intersects(designClip))
            continue;
        const KeyCapAnimation* state = capAnimation(placed.key.id);
        view.cap(placed.key)
            .paint(painter, placed.rect, state ? state->presentation() : KeyCapPresentation{}, colors,
                   reduceTransparency);
    }
    if (geometry_.isoReturnTopLeft) {
        const KeyCapAnimation* state = capAnimation(kISOReturnId);
        ISOReturnKeyView(view.isoReturnFlags())
            .paint(painter, *geometry_.isoReturnTopLeft, state ? state->presentation() : KeyCapPresentation{}, colors,
                   reduceTransparency);
    }
    // Painted last, so the hands lie over the caps.
    HandOverlayView(view.overlayInputs(showFingerHints_, *prefs_))
        .paint(painter, overlay_.presentation(), images_, colors.learnAccent);
    painter.restore();
}

// --- appearance and mouse -----------------------------------------------------

void ScaledKeyboardView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Passed on at each show, whereas appear() runs for the first one alone.
    if (model_)
        model_->setPrefersReducedMotion(prefs_->reduceMotion());
    if (!appeared_)
        appear();
}

std::optional<QString> ScaledKeyboardView::keyIdAt(const QPointF& position) const
{
    // The position may lie below the widget's frame, as presses forwarded from the band do.
    const QPointF point = designTransform().inverted().map(position);
    // The Return key lies over the hidden places and answers only inside
    // its L.
    if (geometry_.isoReturnTopLeft && ISOReturnKeyView::contains(point - *geometry_.isoReturnTopLeft))
        return kISOReturnId;
    for (const PlacedKey& placed : geometry_.keys) {
        if (!placed.key.isHidden && placed.rect.contains(point))
            return placed.key.id;
    }
    return std::nullopt;
}

void ScaledKeyboardView::pressAt(const QPointF& position)
{
    // One key at a time: a further press is ignored until the first is released.
    if (mouseDown_)
        return;
    const std::optional<QString> id = keyIdAt(position);
    if (!id)
        return;
    // The ISO Return key is not looked up among the placed keys, so its code is the starting value
    // and the others are found by id.
    quint16 code = ISOReturnKeyView::kKeyCode;
    if (*id != kISOReturnId) {
        for (const PlacedKey& placed : geometry_.keys) {
            if (placed.key.id == *id)
                code = placed.key.keyCode;
        }
    }
    mouseDown_ = MouseDown{*id, code};
    if (onKeyDown_)
        onKeyDown_(code);
}

void ScaledKeyboardView::releaseMouse()
{
    if (!mouseDown_)
        return;
    // The release belongs to the key pressed, wherever the pointer is now.
    const quint16 code = mouseDown_->keyCode;
    // Cleared before the callback, so a nested call finds no press and the key is reported up
    // once.
    mouseDown_.reset();
    if (onKeyUp_)
        onKeyUp_(code);
}

void ScaledKeyboardView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        pressAt(event->position());
}

void ScaledKeyboardView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        releaseMouse();
}

}  // namespace tavlo
