#pragma once

#include "keyboard/Finger.h"
#include "keyboard/KeyboardLayoutDefinition.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QRectF>
#include <QSet>
#include <QString>
#include <optional>

namespace tavlo {

struct ThemeColors;

// The rules of the unlock keyboard picture, free of widgets: its scale, the
// key sets it lights, where every key lies on the tray, how a key is
// coloured and labelled, and what a screen reader hears. Every length is in
// points on screen, already multiplied by the scale s.
namespace UnlockKeyboard {

inline constexpr double kHeight = 244;
inline constexpr double kMaxScale = 0.8;
inline constexpr double kKeyHeight = 48;
inline constexpr double kHalfKeyHeight = 23;
inline constexpr double kGap = 4;       // between rows and between stacks
inline constexpr double kStackGap = 2;  // between the keys of one stack
inline constexpr double kTrayPadding = 16;
inline constexpr double kTrayRadius = 12;
inline constexpr double kKeyRadius = 6;

// round(min(0.8, (width − 8) / (rowPixelWidth + 32)) × 40) / 40, halves away
// from zero, never below 0 (the picture draws nothing at 0).
double scale(double width, double rowPixelWidth);

// What the picture lights, worked out once per picture: the codes of the
// focus characters, those of the prior ones less the focus codes, and the
// fingers of the focus codes (a code without a finger adds none).
struct KeySets {
    QSet<quint16> focusedKeyCodes;
    QSet<quint16> priorKeyCodes;
    QSet<Finger> highlightedFingers;

    static KeySets of(const KeyboardLayoutDefinition& layout, const QSet<QString>& focusKeys,
                      const QSet<QString>& priorKeys);
};

enum class KeyState { focus, prior, plain };
KeyState keyState(const KeySets& sets, quint16 keyCode);

// A key on the tray.
struct TrayKey {
    KeyDefinition key;
    QRectF rect;
};

// The tray and its keys for a picture `width` wide at scale `s`: every row
// of the layout, top to bottom and 4s apart, centred; in a row the visible
// keys in stacks of equal neighbouring columns (hidden keys leave no gap),
// 4s apart and centred vertically; a lone half-height key at the bottom of
// a 48s slot; the keys of a stack in a centred column 2s apart. The rows are
// padded by 16s all round; the tray is centred in `width` at the top.
struct TrayArrangement {
    QRectF tray;
    QList<TrayKey> keys;  // row after row, left to right
};
TrayArrangement arrangeKeyTray(const KeyboardLayoutDefinition& layout, double s, double width);

// The colours of a key's layers in one state.
struct KeyFace {
    QColor face;                  // the key's rounded rectangle
    std::optional<QColor> inner;  // inset by s, radius max(0, r − s); none for a plain key
    QColor outline;               // 1 pt at every scale
    QColor label;                 // the text and (at 50 %) the home bump
};
KeyFace keyFace(KeyState state, const ThemeColors& colors);

// The home bump of the F and J keys (codes 3 and 38), in any state: 8s ×
// 1.5s, centred, its bottom 8s above the key's bottom; none for other keys.
std::optional<QRectF> homeBump(quint16 keyCode, const QRectF& key, double s);

// How a key's label is set.
struct KeyCaption {
    enum class Kind {
        none,      // no label
        single,    // one line, centred: `text`
        twoLines,  // `upper` (`upperOpacity` of the label colour, regular) over `text`
        arrow,     // `text` centred, medium
        word,      // `text` at the bottom, on the side of the key's hand, shrinking to 50 %
    };
    Kind kind = Kind::none;
    QString text;
    QString upper;
    double size = 0;
    double upperSize = 0;
    double upperOpacity = 0.7;
    QFont::Weight weight = QFont::Medium;
    bool trailing = false;  // word: at the right edge (a right-hand key)
    double inset = 0;       // word: from the bottom and from its side
};
// The unlock picture sets a lone character at max(12s, 7) and the upper of
// two lines at 70 %; the heatmap at max(11s, 7) and 60 %.
enum class CaptionStyle { unlockPicture, heatmap };
KeyCaption keyCaption(const KeyDefinition& key, const KeyLabel& label, double s, KeyState state,
                      CaptionStyle style = CaptionStyle::unlockPicture);

// "Keyboard with the newly unlocked keys highlighted: " and the focus keys
// in ascending order of their scalar values, ", " between them.
QString spokenLabel(const QSet<QString>& focusKeys);

}  // namespace UnlockKeyboard

}  // namespace tavlo
