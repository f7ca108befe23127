#pragma once

#include "keyboard/HintAnimSignal.h"
#include "keyboard/KeyDefinition.h"
#include "keyboard/KeyLabel.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QPen>
#include <QRectF>
#include <QString>
#include <Qt>
#include <optional>

class QPainter;
class QPainterPath;

namespace tavlo {

struct ThemeColors;

// What the keyboard tells one cap about its key (see KeyboardViewModel for
// the meaning of each set).
struct KeyCapFlags {
    bool isPressed = false;
    bool isNext = false;
    bool isSecondaryNext = false;  // the character's own key behind a modifier or dead key
    bool isDeadKeyNext = false;
    bool isActiveStep = false;  // of a multi-key keystroke: press now
    bool isDimmedNext = false;  // of a multi-key keystroke: comes later
    bool isSpentStep = false;   // a dead-key step already struck
    bool isError = false;
    bool anyKeyPressed = false;
    double hintDimFactor = 0;
    std::optional<QString> secondaryHintGlyph;  // what Option types on this key

    friend bool operator==(const KeyCapFlags&, const KeyCapFlags&) = default;
};

// The line around a next-key hint.
struct KeyOutlineStyle {
    double width = 1;
    QList<qreal> dashes;  // on, off, … in design points; empty is solid

    friend bool operator==(const KeyOutlineStyle&, const KeyOutlineStyle&) = default;
};

// The strengths a cap is drawn with at one moment, as its animations have
// them: the pressed fill, the next-key fill and outline, how far the hint
// has faded in, and the error flash (0 to 1, before its dimming).
struct KeyCapPresentation {
    double pressed = 1;
    double hintFill = 0;
    double hintOutline = 0;
    double hintPresence = 0;
    double error = 0;
    KeyOutlineStyle outline;
};

// The printed legend of a cap. The first matching rule decides the kind.
struct KeycapLegend {
    enum class Kind {
        none,
        optionGlyph,  // label top left, the Option glyph bottom right
        arrow,        // the glyph, centred
        word,         // a word at the bottom, towards the keyboard's outer edge (modifiers too)
        character,    // one centred line, or the shifted one small above
    };
    Kind kind = Kind::none;
    QString primary;    // the label, the word, or the lower character
    QString secondary;  // the Option glyph, the symbol, or the shifted character
    Qt::Alignment alignment = Qt::AlignHCenter;

    friend bool operator==(const KeycapLegend&, const KeycapLegend&) = default;
};

// One key of the on-screen keyboard: its layers, its legend and the rules
// behind their strengths. A painter class: built for one paint, draws at
// design size (a plain key 50 × 48 points). GUI thread for paint().
class KeyCapView {
public:
    static constexpr double kHeight = 48;
    static constexpr double kHalfHeight = 23;
    static constexpr quint16 kSpaceBar = 49;
    static constexpr quint16 kCapsLock = 57;

    KeyCapView(const KeyDefinition& key, const KeyLabel& label, const KeyCapFlags& flags);

    const KeyDefinition& key() const { return key_; }
    const KeyLabel& label() const { return label_; }
    const KeyCapFlags& flags() const { return flags_; }

    static double height(const KeyDefinition& key);
    // The label as printed: `normal`, upper-cased when it is one letter.
    static QString displayLabel(const KeyLabel& label);

    // m: 1 without dimming, 0.4 at full dimming.
    static double dimMultiplier(double hintDimFactor);
    double pressedOpacity(bool reduceTransparency) const;
    double hintFillOpacity() const;
    double hintOutlineOpacity(bool reduceTransparency) const;
    // What the error flash is multiplied by.
    double errorMultiplier(bool reduceTransparency) const;
    KeyOutlineStyle outlineStyle(bool differentiateWithoutColor) const;
    // A change of this restarts the hint's short animation.
    HintAnimSignal hintSignal() const { return hintSignal(flags_); }
    static HintAnimSignal hintSignal(const KeyCapFlags& flags);
    KeycapLegend legend() const;
    // The cap's own label (hidden inside the keyboard's single element).
    QString accessibleLabel() const { return displayLabel(label_); }

    // Draws the visible cap in `rect` (hidden keys draw nothing).
    void paint(QPainter& painter, const QRectF& rect, const KeyCapPresentation& presentation, const ThemeColors& colors,
               bool reduceTransparency) const;

private:
    KeyDefinition key_;
    KeyLabel label_;
    KeyCapFlags flags_;
};

// Drawing helpers shared by the caps, the ISO Return key and the plate.
namespace keycap {
// The interface font at a pixel size and weight (the legends' "rounded"
// faces are the same face: the desktop has no rounded design).
const QFont& font(int pixelSize, QFont::Weight weight);
// `color` with its alpha multiplied by `opacity`.
QColor withAlpha(QColor color, double opacity);
// The next-key outline: mitred, butt caps, miter limit 10.
QPen outlinePen(const QColor& color, double opacity, const KeyOutlineStyle& style);
// The layers below the legend, back to front: the face and the border on
// `outer`; the pressed fill, the next-key hint (fill and outline, as far as
// it is present) and the error flash (`error`, its final strength) on
// `inner`.
void paintLayers(QPainter& painter, const QPainterPath& outer, const QPainterPath& inner, bool isPressed,
                 const KeyCapPresentation& presentation, double error, const ThemeColors& colors);
}  // namespace keycap

}  // namespace tavlo
