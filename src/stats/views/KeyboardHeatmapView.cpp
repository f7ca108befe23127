/*
 * Draws a keyboard whose keys are tinted by heat and shows a card with the hovered key's figures.
 * Input data passes through rebuildCaches into a map by key code, which painting, hovering and the
 * accessible texts read. Geometry takes another path: arrangeKeys computes it on demand and caches
 * it by width. The hover fields decide which key has a card and where; showTooltip builds a new
 * card from them and dropTooltip removes the old one. The ramp is a stored copy of theme colours,
 * so takeRamp must run before anything is coloured after a theme change.
 */
#include "stats/views/KeyboardHeatmapView.h"

#include "keyboard/views/UnlockKeyboardRules.h"
#include "keyboard/views/UnlockKeyboardView.h"
#include "kit/AnchorMoveWatch.h"
#include "kit/KitStyle.h"
#include "platform/AccessibilityPrefs.h"
#include "settings/ThemeColors.h"
#include "settings/ThemeManager.h"
#include "stats/views/HeatmapTooltipView.h"

#include <QGraphicsOpacityEffect>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <algorithm>
#include <cmath>

namespace tavlo {
namespace {

// Distance in px between the pointer and the near corner of the card, on both axes.
constexpr double kHeatmapTipGap = 14;
// Smallest left or top offset of a card that was flipped to the other side of the pointer.
constexpr double kHeatmapTipMargin = 4;
constexpr int kHeatmapTipFadeMs = 150;

}  // namespace

KeyboardHeatmapView::KeyboardHeatmapView(KeyboardLayoutDefinition layout, QHash<QString, double> heatData,
                                         std::optional<QHash<QString, double>> globalHeatData,
                                         std::optional<QHash<QString, qint64>> sampleCounts,
                                         std::optional<QHash<QString, qint64>> globalSampleCounts, HeatmapMode mode,
                                         QSet<QString> focusedKeys, QWidget* parent)
    : QWidget(parent),
      layout_(std::move(layout)),
      heatData_(std::move(heatData)),
      globalHeatData_(std::move(globalHeatData)),
      sampleCounts_(std::move(sampleCounts)),
      globalSampleCounts_(std::move(globalSampleCounts)),
      mode_(mode),
      focusedKeys_(std::move(focusedKeys))
{
    kit::ensureInstalled();
    installAccessibleItems();
    setFocusPolicy(Qt::NoFocus);
    // Without tracking, Qt sends move events only while a button is held, so plain hovering would
    // go unnoticed.
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(kBoxHeight);
    takeRamp();
    rebuildCaches();
    // Heat fills must agree with the legend, which reads the theme at paint.
    connect(&ThemeManager::shared(), &ThemeManager::effectiveThemeIdChanged, this, [this] {
        // Must come before showTooltip, which copies ramp_ into the new card; the other way round
        // the card would keep the old theme's colours.
        takeRamp();
        if (tooltip_)
            showTooltip();
        update();
    });
    // A page scrolled under a still pointer sends no move: the card would
    // stay where the key was.
    new kit::AnchorMoveWatch(this, [this] {
        if (tooltip_ || hoveredKey_)
            clearHover();
    });
}

KeyboardHeatmapView::~KeyboardHeatmapView()
{
    // The card is a child of the scroll content or the window, so destroying the heatmap does not
    // destroy it through Qt's parent ownership. If the host went first, the QPointer is already
    // null and the delete does nothing.
    delete tooltip_.data();
}

void KeyboardHeatmapView::setKeyboardLayout(KeyboardLayoutDefinition layout)
{
    layout_ = std::move(layout);
    // Runs before the rebuild: a key code still displayed from the old layout could otherwise
    // bring its card back at a place that belongs to the old arrangement.
    clearHover();
    // No widget has width -1, so the next arrangeKeys call lays the keys out again although the
    // width is unchanged.
    arrangedWidth_ = -1;
    rebuildCaches();
}

void KeyboardHeatmapView::setHeatData(QHash<QString, double> heatData)
{
    heatData_ = std::move(heatData);
    rebuildCaches();
}

void KeyboardHeatmapView::setGlobalHeatData(std::optional<QHash<QString, double>> globalHeatData)
{
    globalHeatData_ = std::move(globalHeatData);
    rebuildCaches();
}

void KeyboardHeatmapView::setSampleCounts(std::optional<QHash<QString, qint64>> sampleCounts)
{
    sampleCounts_ = std::move(sampleCounts);
    rebuildCaches();
}

void KeyboardHeatmapView::setGlobalSampleCounts(std::optional<QHash<QString, qint64>> globalSampleCounts)
{
    globalSampleCounts_ = std::move(globalSampleCounts);
    rebuildCaches();
}

void KeyboardHeatmapView::setMode(HeatmapMode mode)
{
    mode_ = mode;
    takeRamp();
    // The key heat does not depend on the mode, but a shown card holds a copy of it; the rebuild
    // replaces that card and repaints.
    rebuildCaches();
}

void KeyboardHeatmapView::setFocusedKeys(QSet<QString> focusedKeys)
{
    focusedKeys_ = std::move(focusedKeys);
    rebuildCaches();
}

// Derives everything that depends on the inputs, so each setter stores its value first and then
// calls this. Geometry is not touched here; a layout change must reset arrangedWidth_ as well.
void KeyboardHeatmapView::rebuildCaches()
{
    keyHeat_ = buildKeyHeatMap(layout_, heatData_, sampleCounts_, globalHeatData_, globalSampleCounts_);
    // Turned into key codes once here, so that painting can look each key up by its code.
    focusedCodes_ = layout_.keyCodes(focusedKeys_);
    // A shown card follows its key's new figures, or goes with them.
    if (displayedKey_ && keyHeat_.contains(*displayedKey_))
        showTooltip();
    else
        clearHover();
    update();
}

void KeyboardHeatmapView::takeRamp()
{
    ramp_ = HeatRamp::fromTheme(kit::colors());
}

// Const because readers such as keyAt and panelRect call it first; the results sit in mutable
// fields. The width is the sole cache key, so a second call at the same width returns at once.
void KeyboardHeatmapView::arrangeKeys() const
{
    if (arrangedWidth_ == width())
        return;
    // Recorded before the early return below, so a width too narrow for keys is not computed again
    // on each call.
    arrangedWidth_ = width();
    // Emptied before the scale is known: when the widget is too narrow, lookups then find no keys
    // rather than those of the previous width.
    keys_.clear();
    panel_ = {};
    scale_ = UnlockKeyboard::scale(width(), layout_.rowPixelWidth());
    if (scale_ <= 0)
        return;
    const UnlockKeyboard::TrayArrangement arrangement = UnlockKeyboard::arrangeKeyTray(layout_, scale_, width());
    // The tray is arranged from its own top, so the panel and the keys must shift by the same
    // amount. A key at y 10 ends up at y 18 with kPanelTop at 8.
    panel_ = arrangement.tray.translated(0, kPanelTop);
    keys_.reserve(arrangement.keys.size());
    for (const UnlockKeyboard::TrayKey& key : arrangement.keys)
        keys_.append({key.key, key.rect.translated(0, kPanelTop)});
}

double KeyboardHeatmapView::keyScale() const
{
    arrangeKeys();
    return scale_;
}

QRectF KeyboardHeatmapView::panelRect() const
{
    arrangeKeys();
    return panel_;
}

int KeyboardHeatmapView::accessibleItemCount() const
{
    arrangeKeys();
    return int(keys_.size());
}

QRectF KeyboardHeatmapView::keyRect(quint16 keyCode) const
{
    arrangeKeys();
    for (const PlacedKey& placed : keys_)
        if (placed.key.keyCode == keyCode)
            return placed.rect;
    return {};
}

QColor KeyboardHeatmapView::heatColor(double value) const
{
    return ramp_.color(HeatmapModes::rampPosition(mode_, value));
}

QColor KeyboardHeatmapView::keyFill(quint16 keyCode) const
{
    const auto it = keyHeat_.constFind(keyCode);
    return it == keyHeat_.cend() ? kit::colors().keyBackground : heatColor(it->value);
}

// A point outside all key rectangles gives nullopt, which handleHover treats as leaving the key.
// Where rectangles share an edge, the first in arrangement order wins.
std::optional<quint16> KeyboardHeatmapView::keyAt(const QPointF& point) const
{
    arrangeKeys();
    for (const PlacedKey& placed : keys_)
        if (placed.rect.contains(point))
            return placed.key.keyCode;
    return std::nullopt;
}

QString KeyboardHeatmapView::tooltipText(const QPointF& point) const
{
    const std::optional<quint16> code = keyAt(point);
    if (!code)
        return {};
    const auto it = keyHeat_.constFind(*code);
    if (it == keyHeat_.cend() || it->entries.isEmpty())
        return {};
    return HeatmapModes::formatValue(mode_, it->entries.first().value);
}

QSize KeyboardHeatmapView::sizeHint() const
{
    // Asks for the width of the longest row plus 32, at the largest scale, plus 8. Rounding up
    // keeps the conversion to int from cutting off a fraction of a pixel.
    return {int(std::ceil((layout_.rowPixelWidth() + 32) * UnlockKeyboard::kMaxScale + 8)), kBoxHeight};
}

QString KeyboardHeatmapView::accessibleItemsName() const
{
    return heatmapAccessibilityLabel(mode_);
}

QString KeyboardHeatmapView::accessibleItemText(int index) const
{
    arrangeKeys();
    if (index < 0 || index >= keys_.size())
        return {};
    const quint16 code = keys_.at(index).key.keyCode;
    const auto it = keyHeat_.constFind(code);
    // A key without heat passes null, otherwise a pointer into keyHeat_, which stays valid until
    // the map is next changed or rebuilt.
    return heatmapKeyAccessibilityLabel(mode_, layout_.label(code).normal, it == keyHeat_.cend() ? nullptr : &*it);
}

QRect KeyboardHeatmapView::accessibleItemRect(int index) const
{
    arrangeKeys();
    // Rounds outwards to the smallest whole-pixel rectangle that contains the key; an index out of
    // range gives an empty one.
    return index < 0 || index >= keys_.size() ? QRect() : keys_.at(index).rect.toAlignedRect();
}

void KeyboardHeatmapView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // hoverLocation_ was measured against the old arrangement, so the card cannot simply stay.
    clearHover();
    arrangeKeys();
}

void KeyboardHeatmapView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    takeRamp();
    rebuildCaches();
}

void KeyboardHeatmapView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // Not clearHover, because that would fade the card out. The card may live in another widget
    // that is still visible, so it has to go at once with the heatmap.
    hoveredKey_.reset();
    displayedKey_.reset();
    dropTooltip(false);
}

void KeyboardHeatmapView::mouseMoveEvent(QMouseEvent* event)
{
    handleHover(event->position());
    QWidget::mouseMoveEvent(event);
}

void KeyboardHeatmapView::leaveEvent(QEvent* event)
{
    clearHover();
    QWidget::leaveEvent(event);
}

// Turns a pointer position into hover state. A point off the keys, or on a key without heat, ends
// the hover; moving within one key changes nothing visible, and entering another key replaces the
// card.
void KeyboardHeatmapView::handleHover(std::optional<QPointF> point)
{
    const std::optional<quint16> code = point ? keyAt(*point) : std::nullopt;
    if (!code || !keyHeat_.contains(*code)) {
        clearHover();
        return;
    }
    displayedKey_ = code;
    // The card stays where the pointer entered the key.
    if (hoveredKey_ != code) {
        hoveredKey_ = code;
        hoverLocation_ = *point;
        showTooltip();
    }
}

void KeyboardHeatmapView::clearHover()
{
    hoveredKey_.reset();
    displayedKey_.reset();
    dropTooltip(true);
}

// Finds the widget that will own the card. The isAncestorOf test accepts a scroll area only if the
// heatmap lies inside its content. With no such area the window is used, which is the heatmap
// itself when it has no parent window.
QWidget* KeyboardHeatmapView::tooltipHost() const
{
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* scroll = qobject_cast<QScrollArea*>(w);
            scroll && scroll->widget() && scroll->widget()->isAncestorOf(this))
            return scroll->widget();
    return window();
}

void KeyboardHeatmapView::showTooltip()
{
    const auto it = displayedKey_ ? keyHeat_.constFind(*displayedKey_) : keyHeat_.cend();
    if (it == keyHeat_.cend() || it->entries.isEmpty()) {
        dropTooltip(true);
        return;
    }
    // Read before dropTooltip, which sets tooltip_ to null.
    const bool replacing = tooltip_ != nullptr;
    // Removed without a fade so that the old and new card do not overlap.
    dropTooltip(false);
    // The card's functions capture copies instead of this, so a card that is fading out keeps the
    // colours and mode it was built with.
    const HeatRamp ramp = ramp_;
    const HeatmapMode mode = mode_;
    QWidget* host = tooltipHost();
    auto* card = new HeatmapTooltipView(
        it->entries, [](const QString& label) { return heatEntryDisplayLabel(label); },
        [mode](double v) { return HeatmapModes::formatValue(mode, v); },
        [ramp, mode](double v) { return ramp.color(HeatmapModes::rampPosition(mode, v)); }, host);
    tooltip_ = card;

    const QSizeF size = card->cardSize();
    const double x = hoverLocation_.x();
    const double y = hoverLocation_.y();
    // Prefers the right of the pointer and flips left if the card would pass the edge. With width
    // 900, x 850 and a card 180 wide, left is 864 and ends at 1044, so it becomes 850 - 14 - 180 =
    // 656. At x 100 in a width of 250 the flip gives -94, which is raised to 4.
    double left = x + kHeatmapTipGap;
    if (left + size.width() > width())
        left = std::max(x - kHeatmapTipGap - size.width(), kHeatmapTipMargin);
    // Same rule downwards, against the fixed height of 246: y 200 with a card 90 high would end at
    // 304, so top becomes 200 - 14 - 90 = 96.
    double top = y + kHeatmapTipGap;
    if (top + size.height() > kBoxHeight)
        top = std::max(y - kHeatmapTipGap - size.height(), kHeatmapTipMargin);
    // mapTo expects an ancestor of this widget, so the case where the heatmap hosts its own card
    // is handled apart.
    const QPointF inHost = host == this ? QPointF(left, top) : QPointF(mapTo(host, QPointF(left, top)));
    card->resize(card->sizeHint());
    // The widget can be larger than the card drawn in it. Subtracting the card's offset puts the
    // visible corner at the chosen point: with an offset of 10, a target x of 656 moves the widget
    // to 646.
    card->move((inHost - card->cardRect().topLeft()).toPoint());

    // A card that replaces another appears at full opacity, so passing from key to key does not
    // flicker.
    if (!replacing && !AccessibilityPrefs::shared().reduceMotion()) {
        auto* effect = new QGraphicsOpacityEffect(card);
        effect->setOpacity(0);
        card->setGraphicsEffect(effect);
        auto* fade = new QPropertyAnimation(effect, "opacity", card);
        fade->setDuration(kHeatmapTipFadeMs);
        fade->setStartValue(0.0);
        fade->setEndValue(1.0);
        // Frees the animation when it ends; the effect stays on the card, and dropTooltip picks it
        // up again for the fade out.
        fade->start(QAbstractAnimation::DeleteWhenStopped);
    }
    card->show();
    card->raise();
}

void KeyboardHeatmapView::dropTooltip(bool fade)
{
    HeatmapTooltipView* card = tooltip_;
    // Cleared first, so the departing card no longer counts as shown and a new one can be created
    // while it fades.
    tooltip_ = nullptr;
    if (!card)
        return;
    if (!fade || !card->isVisible() || AccessibilityPrefs::shared().reduceMotion()) {
        delete card;
        return;
    }
    // The departing card fades on its own and dies with the heatmap at the latest.
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(card->graphicsEffect());
    if (!effect) {
        effect = new QGraphicsOpacityEffect(card);
        card->setGraphicsEffect(effect);
    }
    auto* out = new QPropertyAnimation(effect, "opacity", card);
    out->setDuration(kHeatmapTipFadeMs);
    // Starts from the present opacity: a card dropped while fading in at 0.4 goes from 0.4 to 0
    // instead of flashing to full.
    out->setStartValue(effect->opacity());
    out->setEndValue(0.0);
    // Deletion is deferred because the signal comes from the animation, a child of the card, and
    // must return before both are destroyed.
    connect(out, &QAbstractAnimation::finished, card, &QObject::deleteLater);
    connect(this, &QObject::destroyed, card, &QObject::deleteLater);
    out->start(QAbstractAnimation::DeleteWhenStopped);
}

void KeyboardHeatmapView::paintEvent(QPaintEvent*)
{
    // keyScale also brings panel_ and keys_ up to date for the current width, so the loop below
    // can read them directly.
    const double s = keyScale();
    if (s <= 0)
        return;
    const ThemeColors colors = kit::colors();
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    painter.fillPath(roundedRect(panel_, UnlockKeyboard::kTrayRadius * s), kit::withAlpha(colors.keyLabel, 0.06));
    for (const PlacedKey& placed : keys_) {
        const quint16 code = placed.key.keyCode;
        const QRectF& rect = placed.rect;
        const auto heat = keyHeat_.constFind(code);
        const bool heated = heat != keyHeat_.cend();
        const QPainterPath face = roundedRect(rect, UnlockKeyboard::kKeyRadius * s);
        // Laid under the heat, whose 0.7 opacity lets this colour show through.
        painter.fillPath(face, colors.keyBackground);
        if (heated)
            painter.fillPath(roundedRect(rect.adjusted(s, s, -s, -s), std::max(5 * s, 0.0)),
                             kit::withAlpha(heatColor(heat->value), 0.7));
        // Focus shows in the outline alone, with a 2 px white pen in place of the 1 px border, so
        // a focused key keeps its heat colour. Pen widths do not scale with the keys, unlike the
        // corner radii.
        const bool focused = focusedCodes_.contains(code);
        QPen outline(focused ? kit::withAlpha(Qt::white, 0.95) : kit::withAlpha(colors.keyBorder, 0.3), focused ? 2 : 1,
                     Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
        outline.setMiterLimit(10);
        painter.strokePath(face, outline);

        // Picked from the heat value so that the label suits the fill beneath it; the home bump
        // takes the same colour at half strength.
        const QColor text = heated ? HeatmapModes::heatLabelColor(mode_, heat->value, colors) : colors.keyLabel;
        if (const std::optional<QRectF> bump = UnlockKeyboard::homeBump(code, rect, s))
            painter.fillPath(roundedRect(*bump, bump->height() / 2), kit::withAlpha(text, 0.5));
        const UnlockKeyboard::KeyCaption caption = UnlockKeyboard::keyCaption(
            placed.key, layout_.label(code), s, UnlockKeyboard::KeyState::plain, UnlockKeyboard::CaptionStyle::heatmap);
        using Kind = UnlockKeyboard::KeyCaption::Kind;
        // Captions of the word and arrow kinds stay in the dimmed label colour, whatever the heat
        // of their key.
        const bool word = caption.kind == Kind::word || caption.kind == Kind::arrow;
        paintKeyCaption(painter, caption, rect, word ? kit::withAlpha(colors.keyLabel, 0.5) : text, *this);
    }
}

}  // namespace tavlo
