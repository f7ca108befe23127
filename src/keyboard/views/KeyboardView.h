#pragma once

#include "keyboard/KeyboardViewModel.h"
#include "keyboard/views/HandOverlayView.h"
#include "keyboard/views/ISOReturnKeyView.h"
#include "keyboard/views/KeyRowView.h"

#include <QList>
#include <QPointF>
#include <optional>

class QPainter;

namespace tavlo {

class AccessibilityPrefs;
struct ThemeColors;

// Where every key of a layout lies at design size: the rows 4 apart inside
// a 16-point margin, each row centred on the widest, and the tall ISO
// Return key over the two hidden Return places.
struct KeyboardGeometry {
    QList<PlacedKey> keys;  // hidden keys included
    std::optional<QPointF> isoReturnTopLeft;
};

// The keyboard proper at its design size of 813 × 288 points: the plate,
// the rows of the model's layout and the ISO Return key, fed from the
// keyboard view model. A painter-side value built for one paint or one
// change; it decides what each cap, the Return key and the hand overlay
// are told, and what is announced to a screen reader.
class KeyboardView {
public:
    static constexpr double kWidth = 813;
    static constexpr double kHeight = 288;
    static constexpr double kMargin = 16;
    static constexpr double kRowGap = 4;
    static constexpr double kPlateRadius = 12;

    KeyboardView(const KeyboardViewModel& model, bool showKeyboardHints);

    static KeyboardGeometry geometry(const KeyboardLayoutDefinition& layout);

    // What the rows receive: the model's sets with key hints on; with them
    // off, no next-key set and full dimming (a wrong key still flashes).
    const KeyRowSets& rowSets() const { return sets_; }
    KeyCapView cap(const KeyDefinition& key) const;
    bool hasISOReturnKey() const;
    ISOReturnKeyFlags isoReturnFlags() const;
    HandOverlayInputs overlayInputs(bool showFingerHints, const AccessibilityPrefs& prefs) const;

    static double plateOpacity(bool reduceTransparency) { return reduceTransparency ? 0.12 : 0.06; }
    static void paintPlate(QPainter& painter, const ThemeColors& colors, bool reduceTransparency);

    // The text spoken when the next keys become `next`: none unless a
    // screen reader runs and `next` holds a key whose label is not empty.
    // Of several keys, the character's own key (of `secondary`) is named;
    // with neither deciding, the lowest code.
    static std::optional<QString> announcement(const KeyCodeSet& next, const KeyCodeSet& secondary,
                                               const KeyboardLayoutDefinition& layout, bool screenReaderActive);
    // The keyboard's one accessibility element.
    static QString accessibleName();
    // What the plain hand glyphs are multiplied by.
    static QColor inactiveTint() { return QColor::fromRgbF(0.82f, 0.88f, 1.0f); }

private:
    const KeyboardViewModel& model_;
    bool hintsOn_;
    KeyRowSets sets_;
};

}  // namespace tavlo
