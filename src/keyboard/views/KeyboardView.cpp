/*
 * Turns the keyboard model's state into what the caps, the Return key, the hand overlay and a
 * screen reader are given. The constructor copies the model's key sets once, so the cap flags show
 * the state at that moment, while overlayInputs() and the Return key's chord flag read the model
 * when called. geometry() and announcement() are static and take the layout as an argument;
 * geometry() places the rows with KeyRowView.
 */
#include "keyboard/views/KeyboardView.h"

#include "platform/AccessibilityPrefs.h"
#include "platform/LocalizedFormat.h"
#include "settings/ThemeColors.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace tavlo {

KeyboardView::KeyboardView(const KeyboardViewModel& model, bool showKeyboardHints)
    : model_(model), hintsOn_(showKeyboardHints)
{
    sets_.pressedKeyCodes = model.pressedKeyCodes();
    sets_.errorKeyCode = model.errorKeyCode();
    if (hintsOn_) {
        sets_.nextKeyCodes = model.nextKeyCodes();
        sets_.secondaryNextKeyCodes = model.secondaryNextKeyCodes();
        sets_.deadKeyNextCodes = model.deadKeyNextCodes();
        sets_.activeNextKeyCodes = model.activeNextKeyCodes();
        sets_.dimmedNextKeyCodes = model.dimmedNextKeyCodes();
        sets_.spentStepCodes = model.spentStepCodes();
        sets_.hintDimFactor = model.hintDimFactor();
        if (const auto& hint = model.nextOptionHint()) {
            sets_.optionHintKeyCode = hint->keyCode;
            sets_.optionHintGlyph = hint->glyph;
        }
    } else {
        // Needed because KeyRowSets starts the factor at 0.
        sets_.hintDimFactor = 1.0;
    }
}

KeyboardGeometry KeyboardView::geometry(const KeyboardLayoutDefinition& layout)
{
    KeyboardGeometry geometry;
    // KeyRowView keeps a reference to its sets, hence a static; positions depend on the key sizes
    // alone.
    static const KeyRowSets noSets;
    const double rowsWidth = layout.rowPixelWidth();
    double y = kMargin;
    for (const QList<QList<KeyDefinition>>& groups : layout.groupedRows()) {
        const KeyRowView row(groups, layout.labels(), noSets);
        // A row 741 wide under a widest row of 781 starts at 16 + 20 = 36; the rows' tops are at
        // 16, 68, 120 and so on.
        geometry.keys.append(row.place(QPointF(kMargin + (rowsWidth - row.width()) / 2, y)));
        y += KeyCapView::kHeight + kRowGap;
    }
    // The tall key ends flush with the widest row's right edge and starts at the second row, at y
    // = 68.
    if (layout.physicalLayout() == PhysicalLayout::iso)
        geometry.isoReturnTopLeft =
            QPointF(kMargin + rowsWidth - ISOReturnKeyView::kTopWidth, kMargin + KeyCapView::kHeight + kRowGap);
    return geometry;
}

KeyCapView KeyboardView::cap(const KeyDefinition& key) const
{
    // The group list is only there to satisfy the constructor; cap() uses the labels and sets.
    static const QList<QList<KeyDefinition>> noGroups;
    return KeyRowView(noGroups, model_.layout().labels(), sets_).cap(key);
}

bool KeyboardView::hasISOReturnKey() const
{
    return model_.layout().physicalLayout() == PhysicalLayout::iso;
}

ISOReturnKeyFlags KeyboardView::isoReturnFlags() const
{
    // The flags are looked up by key code, so a definition holding just the code is enough.
    KeyDefinition returnKey;
    returnKey.keyCode = ISOReturnKeyView::kKeyCode;
    const KeyCapFlags f = cap(returnKey).flags();
    return {f.isPressed,     f.isNext,        f.isSecondaryNext,         f.isError,
            f.anyKeyPressed, f.hintDimFactor, model_.chordModifierHeld()};
}

HandOverlayInputs KeyboardView::overlayInputs(bool showFingerHints, const AccessibilityPrefs& prefs) const
{
    HandOverlayInputs inputs;
    inputs.highlightedFingers = model_.displayedFingers();
    inputs.secondaryFingers = model_.displayedSecondaryFingers();
    inputs.chordModifierHeld = model_.chordModifierHeld();
    inputs.anyKeyPressed = !model_.pressedKeyCodes().isEmpty();
    // The hands get 0 with hints off, whereas the rows get 1.0.
    inputs.hintDimFactor = hintsOn_ ? model_.hintDimFactor() : 0;
    inputs.isShown = showFingerHints;
    inputs.inactiveTint = inactiveTint();
    inputs.highlightShowDelay = 0.25;
    inputs.highlightShowFade = 0.4;
    inputs.reduceMotion = prefs.reduceMotion();
    inputs.reduceTransparency = prefs.reduceTransparency();
    return inputs;
}

void KeyboardView::paintPlate(QPainter& painter, const ThemeColors& colors, bool reduceTransparency)
{
    QPainterPath plate;
    plate.addRoundedRect(QRectF(0, 0, kWidth, kHeight), kPlateRadius, kPlateRadius);
    painter.setPen(Qt::NoPen);
    painter.setBrush(keycap::withAlpha(colors.keyLabel, plateOpacity(reduceTransparency)));
    painter.drawPath(plate);
}

std::optional<QString> KeyboardView::announcement(const KeyCodeSet& next, const KeyCodeSet& secondary,
                                                  const KeyboardLayoutDefinition& layout, bool screenReaderActive)
{
    if (!screenReaderActive || next.isEmpty())
        return std::nullopt;
    // With next {0, 56} and secondary {56}, key 56 is named; with secondary empty, key 0. The pool
    // holds at least one code in either case, which min_element needs before its result is read.
    const KeyCodeSet& pool = next.size() == 1 || secondary.isEmpty() ? next : secondary;
    // Sets have no order: the lowest code keeps the choice stable.
    const quint16 key = *std::min_element(pool.begin(), pool.end());
    const QString label = layout.label(key).normal;
    if (label.isEmpty())
        return std::nullopt;
    // A key with no finger assigned is announced by its label alone.
    if (const std::optional<Finger> finger = layout.finger(key))
        return localizedFormat(QStringLiteral("keyboard.a11y.nextKeyWithFinger"), QStringLiteral("Next: %@, %@"),
                               {label, finger->displayName()});
    return localizedFormat(QStringLiteral("keyboard.a11y.nextKey"), QStringLiteral("Next: %@"), {label});
}

QString KeyboardView::accessibleName()
{
    return localized(QStringLiteral("keyboard.a11y.onScreenKeyboard"), QStringLiteral("On-screen keyboard"));
}

}  // namespace tavlo
