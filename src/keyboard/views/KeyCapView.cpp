/*
 * Turns one key's flags into strengths, an outline style and a legend, and paints the cap. paint()
 * does not call the fill and outline rules: it draws with the strengths in the presentation it is
 * given and applies only errorMultiplier() to the flash. It lays down the face, fills and border
 * through keycap::paintLayers(), then the key's marks, then what legend() chose, so the text ends
 * up on top. The keycap helpers know nothing of a cap's flags beyond what is passed in, which lets
 * the ISO Return key use them too.
 */
#include "keyboard/views/KeyCapView.h"

#include "keyboard/KeycapLegends.h"
#include "model/Unicode.h"
#include "settings/ThemeColors.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace tavlo {

namespace {

constexpr double kHintFloor = 0.35;

QPainterPath roundedRect(const QRectF& rect, double radius)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

void drawLine(QPainter& painter, const QRectF& box, const QString& text, const QFont& font, const QColor& color,
              Qt::Alignment alignment)
{
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(box, int(alignment) | Qt::TextSingleLine, text);
}

}  // namespace

namespace keycap {

const QFont& font(int pixelSize, QFont::Weight weight)
{
    // A handful of sizes, asked for on every paint.
    static QHash<int, QFont> fonts;
    // Size and weight share one number: 13 pixels at Medium (500) is 13500. Pairs stay distinct as
    // long as the weight is below 1000.
    const int key = pixelSize * 1000 + int(weight);
    auto found = fonts.find(key);
    if (found == fonts.end()) {
        QFont f = QGuiApplication::font();
        f.setPixelSize(pixelSize);
        f.setWeight(weight);
        found = fonts.insert(key, f);
    }
    return *found;
}

QColor withAlpha(QColor color, double opacity)
{
    // The colour's own alpha counts too: 0.5 at opacity 0.3 becomes 0.15. The clamp keeps the
    // product in the range setAlphaF() accepts.
    color.setAlphaF(float(std::clamp(color.alphaF() * opacity, 0.0, 1.0)));
    return color;
}

QPen outlinePen(const QColor& color, double opacity, const KeyOutlineStyle& style)
{
    // Flat caps matter for dashes: square or round ones would lengthen each dash by a pen width
    // and eat into the gaps.
    QPen pen(withAlpha(color, opacity), style.width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    if (!style.dashes.isEmpty()) {
        // Qt measures dashes in pen widths.
        QList<qreal> dashes;
        // Dividing by the width keeps the dashes at their design length: {2, 3} at width 1.5
        // becomes {1.33, 2}, which Qt draws as 2 and 3 again. A dashed style therefore needs a
        // width above zero.
        for (qreal d : style.dashes)
            dashes << d / style.width;
        pen.setDashPattern(dashes);
    }
    return pen;
}

void paintLayers(QPainter& painter, const QPainterPath& outer, const QPainterPath& inner, bool isPressed,
                 const KeyCapPresentation& presentation, double error, const ThemeColors& colors)
{
    // Back to front; none replaces another.
    painter.setPen(Qt::NoPen);
    painter.setBrush(colors.keyBackground);
    painter.drawPath(outer);
    if (isPressed && presentation.pressed > 0) {
        painter.setBrush(withAlpha(colors.nextKeyHighlight, presentation.pressed));
        painter.drawPath(inner);
    }
    // Presence alone decides whether a hint is drawn; no flag is asked. It scales fill and outline
    // together, so a fill of 0.7 half faded in is painted at 0.35.
    if (presentation.hintPresence > 0) {
        painter.setBrush(withAlpha(colors.nextKeyHighlight, presentation.hintFill * presentation.hintPresence));
        painter.drawPath(inner);
        painter.setPen(
            outlinePen(colors.keyLabel, presentation.hintOutline * presentation.hintPresence, presentation.outline));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(inner);
        // Without this the error fill below would be stroked with the hint's outline.
        painter.setPen(Qt::NoPen);
    }
    if (error > 0) {
        painter.setBrush(withAlpha(colors.textError, error));
        painter.drawPath(inner);
    }
    // The border comes last so that no fill covers it.
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(withAlpha(colors.keyBorder, 0.3), 1));
    painter.drawPath(outer);
    // paint() fills its marks right after this call and relies on no pen being set.
    painter.setPen(Qt::NoPen);
}

}  // namespace keycap

using keycap::withAlpha;

KeyCapView::KeyCapView(const KeyDefinition& key, const KeyLabel& label, const KeyCapFlags& flags)
    : key_(key), label_(label), flags_(flags)
{
}

double KeyCapView::height(const KeyDefinition& key)
{
    return key.isHalfHeight ? kHalfHeight : kHeight;
}

QString KeyCapView::displayLabel(const KeyLabel& label)
{
    if (text::isSingleCharacter(label.normal) && text::isLetter(label.normal))
        return label.normal.toUpper();
    return label.normal;
}

double KeyCapView::dimMultiplier(double hintDimFactor)
{
    // Half dimming gives 1 − 0.6 × 0.5 = 0.7. The factor is expected within 0 to 1; nothing clamps
    // it here.
    return 1 - 0.6 * hintDimFactor;
}

double KeyCapView::pressedOpacity(bool reduceTransparency) const
{
    // Reduced transparency lifts the dimming but not the 0.22 of a spent step, which still has to
    // look different from a key being pressed.
    const double spent = flags_.isSpentStep ? 0.22 : 1;
    return spent * (reduceTransparency ? 1 : dimMultiplier(flags_.hintDimFactor));
}

double KeyCapView::hintFillOpacity() const
{
    // The active step keeps 0.7 while other keys are down. For a later step, 0.7 × 0.55 = 0.385
    // stays above the floor, while 0.45 × 0.55 = 0.2475 is raised to 0.35.
    double opacity = flags_.anyKeyPressed && !flags_.isActiveStep ? 0.45 : 0.7;
    // The fill dims whatever the transparency setting.
    opacity *= dimMultiplier(flags_.hintDimFactor);
    // A later step is weaker still, but never fades out of sight. A plain
    // hint may dim below the floor (0.7 × 0.4 at full dimming).
    if (flags_.isDimmedNext)
        opacity = std::max(opacity * 0.55, kHintFloor);
    return opacity;
}

double KeyCapView::hintOutlineOpacity(bool reduceTransparency) const
{
    // Returns before the halving too, so with reduced transparency a later step's outline is as
    // strong as any other.
    if (reduceTransparency)
        return 1;
    return (flags_.isDimmedNext ? 0.5 : 1) * dimMultiplier(flags_.hintDimFactor);
}

double KeyCapView::errorMultiplier(bool reduceTransparency) const
{
    return reduceTransparency ? 1 : dimMultiplier(flags_.hintDimFactor);
}

KeyOutlineStyle KeyCapView::outlineStyle(bool differentiateWithoutColor) const
{
    KeyOutlineStyle style;
    style.width = differentiateWithoutColor ? 1.5 : 1;
    // The order decides when both flags are set: the secondary pattern wins over the dead-key one.
    if (flags_.isSecondaryNext)
        style.dashes = {2, 3};
    else if (flags_.isDeadKeyNext)
        style.dashes = {6, 3};
    return style;
}

HintAnimSignal KeyCapView::hintSignal(const KeyCapFlags& flags)
{
    return HintAnimSignal{flags.anyKeyPressed, flags.isDimmedNext, flags.isActiveStep};
}

KeycapLegend KeyCapView::legend() const
{
    using Kind = KeycapLegend::Kind;
    const bool leftHand = !key_.finger.isRightHand();
    // Comes first so that a next key with an Option glyph shows it whatever its ordinary legend
    // would be.
    if (flags_.isNext && flags_.secondaryHintGlyph)
        return {Kind::optionGlyph, displayLabel(label_), *flags_.secondaryHintGlyph, Qt::AlignLeft};
    if (KeycapLegends::arrowKeyCodes().contains(key_.keyCode))
        return {Kind::arrow, label_.normal, {}, Qt::AlignHCenter};
    // The space bar is left out here, so its label falls through to the centred rules below.
    if (!key_.isPrimary && key_.keyCode != kSpaceBar && text::graphemes(label_.normal).size() >= 2)
        return {Kind::word, label_.normal, {}, leftHand ? Qt::AlignLeft : Qt::AlignRight};
    // Two lines only when the shifted character says something new: "1" with "!" qualifies, while
    // "a" with "A" falls through and is printed as a single "A".
    if (!label_.shifted.isEmpty() && text::isSingleCharacter(label_.normal)
        && label_.shifted != label_.normal.toUpper())
        return {Kind::character, label_.normal, label_.shifted, Qt::AlignHCenter};
    const QString t = displayLabel(label_);
    if (t.isEmpty())
        return {};
    return {Kind::character, t, {}, Qt::AlignHCenter};
}

void KeyCapView::paint(QPainter& painter, const QRectF& rect, const KeyCapPresentation& presentation,
                       const ThemeColors& colors, bool reduceTransparency) const
{
    if (key_.isHidden)
        return;
    // The inner path is inset by 1 and its radius is 1 smaller (5 against 6), so both outlines
    // curve around the same corner centres.
    keycap::paintLayers(painter, roundedRect(rect, 6), roundedRect(rect.adjusted(1, 1, -1, -1), 5), flags_.isPressed,
                        presentation, presentation.error * errorMultiplier(reduceTransparency), colors);

    const QColor c = flags_.isPressed || flags_.isNext ? colors.keyLabelHighlighted : colors.keyLabel;
    if (key_.keyCode == kCapsLock) {
        painter.setBrush(withAlpha(c, 0.3));
        painter.drawEllipse(QRectF(rect.left() + 8, rect.top() + 9, 4, 4));
    }
    // The bump is 10 × 2, centred, with its lower edge 10 above the cap's bottom: on a cap 48 high
    // it spans 36 to 38.
    if (key_.keyCode == 3 || key_.keyCode == 38) {
        painter.setBrush(withAlpha(c, 0.7));
        const QRectF bump(rect.center().x() - 5, rect.bottom() - 10 - 2, 10, 2);
        painter.drawRoundedRect(bump, 1, 1);
    }

    // Chosen after the marks are drawn, because a cap without a legend returns at once and would
    // otherwise lose them.
    const KeycapLegend text = legend();
    using Kind = KeycapLegend::Kind;
    switch (text.kind) {
    case Kind::none:
        return;
    case Kind::optionGlyph:
        drawLine(painter, rect.adjusted(9, 8, -9, -8), text.primary, keycap::font(13, QFont::Medium), c,
                 Qt::AlignLeft | Qt::AlignTop);
        drawLine(painter, rect.adjusted(9, 8, -9, -8), text.secondary, keycap::font(17, QFont::Medium), c,
                 Qt::AlignRight | Qt::AlignBottom);
        return;
    case Kind::arrow:
        drawLine(painter, rect, text.primary, keycap::font(10, QFont::Medium), c, Qt::AlignCenter);
        return;
    case Kind::word: {
        // A long word on a narrow modifier ("control" on 48 points) takes
        // half the margin rather than losing a letter.
        const QFont& font = keycap::font(10, QFont::Normal);
        // On a cap 48 wide a word of up to 32 keeps the margin of 8; a wider one gets 4 on each
        // side and so 40 to fit in.
        const double inset = QFontMetricsF(font).horizontalAdvance(text.primary) > rect.width() - 16 ? 4 : 8;
        drawLine(painter, rect.adjusted(inset, 0, -inset, -7), text.primary, font, c, text.alignment | Qt::AlignBottom);
        return;
    }
    case Kind::character: {
        const QFont& lower = keycap::font(14, QFont::Medium);
        if (text.secondary.isEmpty()) {
            drawLine(painter, rect, text.primary, lower, c, Qt::AlignCenter);
            return;
        }
        const QFont& upper = keycap::font(11, QFont::Medium);
        const double upperHeight = QFontMetricsF(upper).height();
        const double lowerHeight = QFontMetricsF(lower).height();
        // Centres both lines and the gap of 1 between them as one block. With line heights of 13
        // and 17 on a cap 48 high, the block is 31 tall, so it starts at 24 − 15.5 = 8.5 and the
        // lower line at 22.5.
        const double top = rect.center().y() - (upperHeight + 1 + lowerHeight) / 2;
        drawLine(painter, QRectF(rect.left(), top, rect.width(), upperHeight), text.secondary, upper, withAlpha(c, 0.7),
                 Qt::AlignCenter);
        drawLine(painter, QRectF(rect.left(), top + upperHeight + 1, rect.width(), lowerHeight), text.primary, lower, c,
                 Qt::AlignCenter);
        return;
    }
    }
}

}  // namespace tavlo
