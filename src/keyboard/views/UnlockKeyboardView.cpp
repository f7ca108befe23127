/*
 * Paints a fixed-height, non-interactive picture of a keyboard with some keys lit and the hands
 * laid over it. The key sets are worked out once at construction, whereas scale, key positions and
 * colours are derived anew at each paint, so a resize or theme change needs nothing but a repaint.
 * The hand overlay is the one animated part: its driver is fed fresh inputs at construction, when
 * the hands are toggled and when the widget is first shown, and asks for repaints through a
 * callback. Painting goes from the tray to the keys to the hands.
 */
#include "keyboard/views/UnlockKeyboardView.h"

#include "kit/KitStyle.h"
#include "kit/UiFont.h"
#include "platform/AccessibilityPrefs.h"
#include "settings/ThemeColors.h"
#include "settings/ThemeManager.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace tavlo {
namespace {

using namespace UnlockKeyboard;

}  // namespace

// Null services fall back to the shared instances. The key sets are built from the member layout_,
// because the parameter has already been moved from; layout_ must therefore be initialised before
// keySets_, and likewise images_ before hands_, which takes its cache.
UnlockKeyboardView::UnlockKeyboardView(KeyboardLayoutDefinition layout, const QSet<QString>& focusKeys,
                                       const QSet<QString>& priorKeys, bool handsShown, KeyboardViewServices services,
                                       QWidget* parent)
    : QWidget(parent),
      layout_(std::move(layout)),
      focusKeys_(focusKeys),
      keySets_(KeySets::of(layout_, focusKeys, priorKeys)),
      handsShown_(handsShown),
      prefs_(services.prefs ? services.prefs : &AccessibilityPrefs::shared()),
      themes_(services.themes ? services.themes : &ThemeManager::shared()),
      images_(services.glyphs ? *services.glyphs : HandGlyphCache::shared()),
      hands_(images_.cache(), [this] { update(); })
{
    kit::ensureInstalled();
    setFocusPolicy(Qt::NoFocus);
    // Mouse events pass to whatever lies beneath, so the picture never swallows a click.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedHeight(int(kHeight));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // A plain repaint is enough, since paintEvent() reads the theme's colours each time.
    connect(themes_, &ThemeManager::effectiveThemeIdChanged, this, qOverload<>(&QWidget::update));
    // Gives the driver its starting inputs, with prefs_ and themes_ already set. The appearance
    // itself waits for showEvent().
    hands_.sync(HandOverlayView(handsInputs()));
}

UnlockKeyboardView::~UnlockKeyboardView() = default;

// Does not call update() itself; repainting is left to the callback handed to hands_. An unchanged
// value returns early, so the driver is not synced again for nothing.
void UnlockKeyboardView::setHandsShown(bool shown)
{
    if (shown == handsShown_)
        return;
    handsShown_ = shown;
    hands_.sync(HandOverlayView(handsInputs()));
}

double UnlockKeyboardView::scale() const
{
    // The namespace must be spelled out, because an unqualified scale would find this member
    // function instead.
    return UnlockKeyboard::scale(width(), layout_.rowPixelWidth());
}

// Uses the same function and inputs as paintEvent(), so the rectangles match what is painted at
// the current width. At scale 0 the tray is empty.
TrayArrangement UnlockKeyboardView::arrangement() const
{
    return arrangeKeyTray(layout_, scale(), width());
}

// Built anew on each call, so the accessibility preferences are read at that moment and not
// cached.
HandOverlayInputs UnlockKeyboardView::handsInputs() const
{
    HandOverlayInputs inputs;
    inputs.highlightedFingers = keySets_.highlightedFingers;
    inputs.isShown = handsShown_;
    inputs.inactiveTint = inactiveTint();
    inputs.highlightShowDelay = 0.25;
    inputs.highlightShowFade = 0.4;
    inputs.reduceMotion = prefs_->reduceMotion();
    inputs.reduceTransparency = prefs_->reduceTransparency();
    return inputs;
}

QSize UnlockKeyboardView::sizeHint() const
{
    // Solves the scale formula for the width at which the cap of 0.8 is reached. A row of 800
    // gives 832 × 0.8 + 8 = 673.6, rounded up to 674; anything wider only adds space at the sides.
    return {int(std::ceil((layout_.rowPixelWidth() + 32) * kMaxScale + 8)), int(kHeight)};
}

void UnlockKeyboardView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Showing the widget again after hiding it does not start the appearance over once the driver
    // has recorded it.
    if (!hands_.hasAppeared())
        hands_.appear(handsInputs());
}

void UnlockKeyboardView::paintEvent(QPaintEvent*)
{
    const double s = scale();
    if (s <= 0)
        return;
    const ThemeColors colors = themes_->effectiveThemeId().colors();
    const TrayArrangement arrangement = arrangeKeyTray(layout_, s, width());
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    painter.fillPath(roundedRect(arrangement.tray, kTrayRadius * s), kit::withAlpha(colors.keyLabel, 0.06));
    for (const TrayKey& placed : arrangement.keys)
        paintKey(painter, placed, s, colors);

    // The hands at design size, their top centre on the tray's, scaled
    // with the keys; whatever leaves the tray is cut off.
    painter.save();
    // The clip is set before the transforms, while the painter still uses widget coordinates, in
    // which the tray is given.
    painter.setClipRect(arrangement.tray);
    painter.translate(arrangement.tray.center().x(), arrangement.tray.top());
    painter.scale(s, s);
    // Puts the middle of the overlay's top edge on the tray's. With the tray centred at x = 300
    // and s = 0.5, a point 100 design units right of the overlay's middle lands at 350.
    painter.translate(-HandOverlayView::kWidth / 2, 0);
    // The view is a throwaway built from the current inputs; the animation's progress lives in
    // hands_ and arrives through presentation().
    HandOverlayView(handsInputs()).paint(painter, hands_.presentation(), images_, colors.learnAccent);
    painter.restore();
}

void UnlockKeyboardView::paintKey(QPainter& painter, const TrayKey& placed, double s, const ThemeColors& colors) const
{
    const QRectF& rect = placed.rect;
    const KeyState state = keyState(keySets_, placed.key.keyCode);
    const KeyFace face = keyFace(state, colors);
    const double r = kKeyRadius * s;
    const QPainterPath outline = roundedRect(rect, r);
    painter.fillPath(outline, face.face);
    // The inset and the radius shrink by the same s, so the inner corners run parallel to the
    // outer ones: at s = 0.8 the radii are 4.8 and 4.
    if (face.inner)
        painter.fillPath(roundedRect(rect.adjusted(s, s, -s, -s), std::max(0.0, r - s)), *face.inner);
    // Stroked after both fills so that they cannot cover the line. The pen is centred on the path,
    // so half of its width falls outside the key.
    painter.strokePath(outline, QPen(face.outline, 1));
    if (const std::optional<QRectF> bump = homeBump(placed.key.keyCode, rect, s))
        painter.fillPath(roundedRect(*bump, bump->height() / 2), kit::withAlpha(face.label, 0.5));

    paintKeyCaption(painter, keyCaption(placed.key, layout_.label(placed.key.keyCode), s, state), rect, face.label,
                    *this);
}

QPainterPath roundedRect(const QRectF& rect, double radius)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

// Leaves the painter's font and pen changed; a caller that needs the old ones must save and
// restore them. The device is passed to the font lookup for every size used here.
void paintKeyCaption(QPainter& painter, const UnlockKeyboard::KeyCaption& caption, const QRectF& rect,
                     const QColor& label, const QPaintDevice& device)
{
    using UnlockKeyboard::KeyCaption;
    const auto font = [&device](double size, QFont::Weight weight) {
        return UiFont::systemFractional(size, weight, device);
    };
    switch (caption.kind) {
    case KeyCaption::Kind::none:
        return;
    case KeyCaption::Kind::single:
    case KeyCaption::Kind::arrow:
        painter.setFont(font(caption.size, caption.weight));
        painter.setPen(label);
        painter.drawText(rect, Qt::AlignCenter, caption.text);
        return;
    case KeyCaption::Kind::twoLines: {
        const QFont upperFont = font(caption.upperSize, QFont::Normal);
        const QFont lowerFont = font(caption.size, caption.weight);
        const double upperHeight = QFontMetricsF(upperFont).height();
        const double lowerHeight = QFontMetricsF(lowerFont).height();
        // Centres the two lines as one block. With heights of 10 and 14 in a key centred at y =
        // 50, the block starts at 38 and the lower line at 48.
        const double top = rect.center().y() - (upperHeight + lowerHeight) / 2;
        painter.setFont(upperFont);
        painter.setPen(kit::withAlpha(label, caption.upperOpacity));
        painter.drawText(QRectF(rect.left(), top, rect.width(), upperHeight), Qt::AlignHCenter | Qt::AlignTop,
                         caption.upper);
        painter.setFont(lowerFont);
        painter.setPen(label);
        painter.drawText(QRectF(rect.left(), top + upperHeight, rect.width(), lowerHeight),
                         Qt::AlignHCenter | Qt::AlignTop, caption.text);
        return;
    }
    case KeyCaption::Kind::word: {
        const QRectF room = rect.adjusted(caption.inset, 0, -caption.inset, -caption.inset);
        // Long words shrink to the room between the side insets, down to half size. The text drawn
        // is the one the fit returns, not the caption's own, and the font is rebuilt at the fitted
        // size: 8 at a fit of 0.75 becomes 6.
        const UiFont::Fit fit = UiFont::fitFont(caption.text, font(caption.size, caption.weight), room.width(), 0.5);
        painter.setFont(font(caption.size * fit.scale, caption.weight));
        painter.setPen(label);
        painter.drawText(room, Qt::AlignBottom | (caption.trailing ? Qt::AlignRight : Qt::AlignLeft), fit.text);
        return;
    }
    }
}

}  // namespace tavlo
