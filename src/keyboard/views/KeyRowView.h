#pragma once

#include "keyboard/KeyboardViewModel.h"
#include "keyboard/PhysicalKeySet.h"
#include "keyboard/views/KeyCapView.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <optional>

namespace tavlo {

// The key sets one row distributes to its caps (with key hints off, the six
// next-key sets are empty and the dimming is full).
struct KeyRowSets {
    KeyCodeSet pressedKeyCodes;
    KeyCodeSet nextKeyCodes;
    KeyCodeSet secondaryNextKeyCodes;
    KeyCodeSet deadKeyNextCodes;
    KeyCodeSet activeNextKeyCodes;
    KeyCodeSet dimmedNextKeyCodes;
    KeyCodeSet spentStepCodes;
    std::optional<quint16> errorKeyCode;
    double hintDimFactor = 0;
    std::optional<quint16> optionHintKeyCode;
    std::optional<QString> optionHintGlyph;
};

// A key and where it is drawn, in design points.
struct PlacedKey {
    KeyDefinition key;
    QRectF rect;
};

// One row of caps: its column groups side by side, 4 apart and vertically
// centred in the row's 48 points. A lone half-height key sits at the
// bottom; a group of several keys stacks them 2 apart (the up arrow over
// the down arrow). A painter-side value built for one paint.
class KeyRowView {
public:
    static constexpr double kKeyGap = 4;
    static constexpr double kStackGap = 2;

    KeyRowView(const QList<QList<KeyDefinition>>& groupedKeys, const KeyLabels& labels, const KeyRowSets& sets);

    // The flags of a key of this row.
    KeyCapFlags flags(const KeyDefinition& key) const;
    KeyCapView cap(const KeyDefinition& key) const;
    // Each column as wide as its widest key, plus the gaps.
    double width() const;
    // The row's keys, the row's top-left corner at `topLeft`.
    QList<PlacedKey> place(const QPointF& topLeft) const;

private:
    const QList<QList<KeyDefinition>>& groups_;
    const KeyLabels& labels_;
    const KeyRowSets& sets_;
};

}  // namespace tavlo
