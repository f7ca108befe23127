/*
 * Turns a keyboard layout and two sets of characters into plain geometry, colours and text
 * settings for a picture of the keyboard, without touching a widget or painter. The scale comes
 * first, since key rectangles, bumps and caption sizes are all multiplied by it. The key sets give
 * each key code a state, and that state then selects the key's colours and its caption weight. No
 * function keeps data between calls, so equal arguments give equal results and callers may
 * recompute freely.
 */
#include "keyboard/views/UnlockKeyboardRules.h"

#include "kit/KitStyle.h"
#include "model/Unicode.h"
#include "platform/LocalizedFormat.h"
#include "settings/ThemeColors.h"

#include <algorithm>
#include <cmath>

namespace tavlo::UnlockKeyboard {
namespace {

// The four arrow keys are one unbroken run of macOS virtual key codes, so a range test is enough.
bool isArrow(quint16 keyCode)
{
    return keyCode >= 123 && keyCode <= 126;
}

}  // namespace

double scale(double width, double rowPixelWidth)
{
    // Rounding to fortieths makes the scale move in steps of 0.025 as the width changes. With a
    // width of 500 and a row of 800, 492 / 832 is about 0.591, times 40 is 23.65, which rounds to
    // 24 and gives 0.6. The cap of 0.8 is exactly 32 steps, so rounding cannot lift the result
    // above it.
    const double ratio = std::min(kMaxScale, (width - 8) / (rowPixelWidth + 32));
    // Narrower than the formula means draws nothing rather than a mirror.
    return std::max(0.0, std::round(ratio * 40) / 40);
}

KeySets KeySets::of(const KeyboardLayoutDefinition& layout, const QSet<QString>& focusKeys,
                    const QSet<QString>& priorKeys)
{
    KeySets sets;
    sets.focusedKeyCodes = layout.keyCodes(focusKeys);
    // The focus codes must be known before this line: a code found in both sets stays focus only,
    // which keeps the two sets disjoint.
    sets.priorKeyCodes = layout.keyCodes(priorKeys).subtract(sets.focusedKeyCodes);
    // Only focus codes light a finger; prior keys are tinted but leave the hands alone.
    for (quint16 code : sets.focusedKeyCodes) {
        if (const std::optional<Finger> finger = layout.finger(code))
            sets.highlightedFingers.insert(*finger);
    }
    return sets;
}

KeyState keyState(const KeySets& sets, quint16 keyCode)
{
    if (sets.focusedKeyCodes.contains(keyCode))
        return KeyState::focus;
    if (sets.priorKeyCodes.contains(keyCode))
        return KeyState::prior;
    return KeyState::plain;
}

// Works in two passes: the first measures every stack and row, the second places them. The split
// is needed because centring a row takes the width of the widest row, known only after all are
// measured.
TrayArrangement arrangeKeyTray(const KeyboardLayoutDefinition& layout, double s, double width)
{
    struct Stack {
        QList<KeyDefinition> keys;
        double width = 0;
        double height = 0;
    };
    struct Row {
        QList<Stack> stacks;
        double width = 0;
        double height = 0;
    };
    const auto keyHeight = [s](const KeyDefinition& key) {
        return (key.isHalfHeight ? kHalfKeyHeight : kKeyHeight) * s;
    };

    QList<Row> rows;
    double contentWidth = 0;
    double contentHeight = 0;
    for (const QList<KeyDefinition>& keys : layout.rows()) {
        // Hidden keys are dropped before grouping, so they add neither width nor a gap. A row with
        // nothing visible is still appended with height 0 and keeps its row gap.
        QList<KeyDefinition> visible;
        std::copy_if(keys.begin(), keys.end(), std::back_inserter(visible),
                     [](const KeyDefinition& key) { return !key.isHidden; });
        Row row;
        for (const QList<KeyDefinition>& group : groupedKeyRows(visible)) {
            Stack stack{group};
            for (const KeyDefinition& key : group) {
                // A stack is as wide as its widest key. Two half-height keys at scale 1 add up to
                // 23 + 23 + 2 = 48, exactly one full slot, so they line up with their neighbours.
                stack.width = std::max(stack.width, key.width * s);
                stack.height += keyHeight(key);
            }
            // One key fills a full slot; a stack has its gaps.
            stack.height = group.size() == 1 ? kKeyHeight * s : stack.height + kStackGap * s * (group.size() - 1);
            row.width += stack.width;
            row.height = std::max(row.height, stack.height);
            row.stacks.append(stack);
        }
        // Without this check an empty row would count −1 gaps and get a negative width.
        if (!row.stacks.isEmpty())
            row.width += kGap * s * (row.stacks.size() - 1);
        contentWidth = std::max(contentWidth, row.width);
        contentHeight += row.height;
        rows.append(row);
    }
    if (!rows.isEmpty())
        contentHeight += kGap * s * (rows.size() - 1);

    const double padding = kTrayPadding * s;
    TrayArrangement arrangement;
    arrangement.tray =
        QRectF((width - contentWidth - 2 * padding) / 2, 0, contentWidth + 2 * padding, contentHeight + 2 * padding);
    double y = padding;
    for (const Row& row : rows) {
        // Rows narrower than the widest are centred within the content width, not within the whole
        // picture.
        double x = arrangement.tray.left() + padding + (contentWidth - row.width) / 2;
        for (const Stack& stack : row.stacks) {
            double top = y + (row.height - stack.height) / 2;
            if (stack.keys.size() == 1) {
                // A lone half-height key sits at the bottom of its slot.
                const KeyDefinition& key = stack.keys.first();
                // At scale 1 a lone half-height key starts 48 − 23 = 25 below the top of its slot.
                const double h = keyHeight(key);
                arrangement.keys.append(
                    {key, QRectF(x + (stack.width - key.width * s) / 2, top + stack.height - h, key.width * s, h)});
            } else {
                for (const KeyDefinition& key : stack.keys) {
                    const double h = keyHeight(key);
                    arrangement.keys.append(
                        {key, QRectF(x + (stack.width - key.width * s) / 2, top, key.width * s, h)});
                    top += h + kStackGap * s;
                }
            }
            x += stack.width + kGap * s;
        }
        y += row.height + kGap * s;
    }
    return arrangement;
}

// The inner colour is painted over the face, so at 42 % a prior key lets the key background show
// through. A prior key keeps the ordinary label colour; only focus switches to the highlighted
// one.
KeyFace keyFace(KeyState state, const ThemeColors& colors)
{
    switch (state) {
    case KeyState::focus:
        return {colors.keyBackground, colors.nextKeyHighlight, colors.keyLabel, colors.keyLabelHighlighted};
    case KeyState::prior:
        return {colors.keyBackground, kit::withAlpha(colors.nextKeyHighlight, 0.42),
                kit::withAlpha(colors.nextKeyHighlight, 0.6), colors.keyLabel};
    case KeyState::plain:
        break;
    }
    return {colors.keyBackground, std::nullopt, kit::withAlpha(colors.keyBorder, 0.3), colors.keyLabel};
}

std::optional<QRectF> homeBump(quint16 keyCode, const QRectF& key, double s)
{
    if (keyCode != 3 && keyCode != 38)
        return std::nullopt;
    const double w = 8 * s;
    const double h = 1.5 * s;
    return QRectF(key.center().x() - w / 2, key.bottom() - 8 * s - h, w, h);
}

// Decides in order: no label, a single character, an arrow, then any other text as a word. The
// lower limits on the sizes keep small pictures legible: at s = 0.5 a lone character would be 12 ×
// 0.5 = 6 and is raised to 7.
KeyCaption keyCaption(const KeyDefinition& key, const KeyLabel& label, double s, KeyState state, CaptionStyle style)
{
    const bool heatmap = style == CaptionStyle::heatmap;
    KeyCaption caption;
    const QString& normal = label.normal;
    if (normal.isEmpty())
        return caption;
    // The state affects only the weight of single characters; arrows and words stay medium even on
    // a focus key.
    const QFont::Weight weight = state == KeyState::focus ? QFont::Bold : QFont::Medium;
    if (text::isSingleCharacter(normal)) {
        caption.weight = weight;
        // A second line appears only when Shift gives something other than the capital: "a" with
        // "A" becomes a single "A", while "1" with "!" shows both.
        if (!label.shifted.isEmpty() && label.shifted != normal.toUpper()) {
            caption.kind = KeyCaption::Kind::twoLines;
            caption.upper = label.shifted;
            caption.upperSize = std::max(9 * s, 6.0);
            caption.upperOpacity = heatmap ? 0.6 : 0.7;
            caption.text = normal;
            caption.size = std::max(11 * s, 7.0);
        } else {
            caption.kind = KeyCaption::Kind::single;
            caption.text = normal.toUpper();
            caption.size = std::max((heatmap ? 11 : 12) * s, 7.0);
        }
        return caption;
    }
    caption.text = normal;
    caption.size = std::max(8 * s, 5.0);
    caption.weight = QFont::Medium;
    // Tested before the word case so that arrow labels stay centred instead of moving to one
    // hand's side.
    if (isArrow(key.keyCode)) {
        caption.kind = KeyCaption::Kind::arrow;
        return caption;
    }
    caption.kind = KeyCaption::Kind::word;
    caption.trailing = key.finger.isRightHand();
    caption.inset = 5 * s;
    return caption;
}

QString spokenLabel(const QSet<QString>& focusKeys)
{
    QStringList keys(focusKeys.begin(), focusKeys.end());
    // A QSet has no dependable order, so sorting keeps the spoken text stable. Comparing UCS-4
    // differs from comparing QStrings, whose UTF-16 surrogates would put U+1F600 before U+FF01.
    std::sort(keys.begin(), keys.end(), [](const QString& a, const QString& b) { return a.toUcs4() < b.toUcs4(); });
    return localizedFormat(QStringLiteral("learn.unlockWindow.a11y.keyboard"),
                           QStringLiteral("Keyboard with the newly unlocked keys highlighted: %@"),
                           {keys.join(QStringLiteral(", "))});
}

}  // namespace tavlo::UnlockKeyboard
