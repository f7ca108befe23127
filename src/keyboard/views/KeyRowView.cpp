/*
 * Lays out one row of keys and works out what each cap is told about its state. flags() turns the
 * row's key-code sets into one key's flags, cap() joins them with the key's label, and width() and
 * place() do the column arithmetic. The constructor keeps references to the groups, labels and
 * sets, so all three must outlive the value.
 */
#include "keyboard/views/KeyRowView.h"

#include <algorithm>

namespace tavlo {

KeyRowView::KeyRowView(const QList<QList<KeyDefinition>>& groupedKeys, const KeyLabels& labels, const KeyRowSets& sets)
    : groups_(groupedKeys), labels_(labels), sets_(sets)
{
}

KeyCapFlags KeyRowView::flags(const KeyDefinition& key) const
{
    const quint16 code = key.keyCode;
    KeyCapFlags f;
    f.isPressed = sets_.pressedKeyCodes.contains(code);
    f.isNext = sets_.nextKeyCodes.contains(code);
    f.isSecondaryNext = sets_.secondaryNextKeyCodes.contains(code);
    f.isDeadKeyNext = sets_.deadKeyNextCodes.contains(code);
    f.isActiveStep = sets_.activeNextKeyCodes.contains(code);
    f.isDimmedNext = sets_.dimmedNextKeyCodes.contains(code);
    f.isSpentStep = sets_.spentStepCodes.contains(code);
    // An empty optional equals no code, so no key counts as wrong while there is no error.
    f.isError = sets_.errorKeyCode == code;
    f.anyKeyPressed = !sets_.pressedKeyCodes.isEmpty();
    f.hintDimFactor = sets_.hintDimFactor;
    if (sets_.optionHintKeyCode == code)
        f.secondaryHintGlyph = sets_.optionHintGlyph;
    return f;
}

KeyCapView KeyRowView::cap(const KeyDefinition& key) const
{
    const auto label = labels_.constFind(key.keyCode);
    return KeyCapView(key, label == labels_.constEnd() ? KeyLabel::empty() : *label, flags(key));
}

double KeyRowView::width() const
{
    double total = 0;
    for (const QList<KeyDefinition>& group : groups_) {
        double widest = 0;
        for (const KeyDefinition& key : group)
            widest = std::max(widest, key.width);
        total += widest;
    }
    // Three columns 48, 48 and 60 wide give 156 + 2 * 4 = 164. The max keeps an empty row at 0
    // instead of -4.
    return total + kKeyGap * std::max<qsizetype>(0, groups_.size() - 1);
}

QList<PlacedKey> KeyRowView::place(const QPointF& topLeft) const
{
    QList<PlacedKey> placed;
    double x = topLeft.x();
    const double rowHeight = KeyCapView::kHeight;
    for (const QList<KeyDefinition>& group : groups_) {
        double widest = 0;
        double stackHeight = 0;
        // The column's width and height are needed in full before its first key can be centred,
        // hence two passes over the group.
        for (const KeyDefinition& key : group) {
            widest = std::max(widest, key.width);
            stackHeight += KeyCapView::height(key);
        }
        stackHeight += kStackGap * std::max<qsizetype>(0, group.size() - 1);
        // A lone half-height key stands at the bottom of its column; a stack
        // (or a full key) is centred in the row.
        double y = group.size() == 1 && group.first().isHalfHeight ? topLeft.y() + rowHeight - KeyCapView::kHalfHeight
                                                                   : topLeft.y() + (rowHeight - stackHeight) / 2;
        for (const KeyDefinition& key : group) {
            const double h = KeyCapView::height(key);
            // A narrower key is centred in its column: one 40 wide in a column of 60 starts 10
            // further right.
            placed.append({key, QRectF(x + (widest - key.width) / 2, y, key.width, h)});
            y += h + kStackGap;
        }
        x += widest + kKeyGap;
    }
    return placed;
}

}  // namespace tavlo
