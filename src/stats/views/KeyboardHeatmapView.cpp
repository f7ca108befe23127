#include "stats/views/KeyboardHeatmapView.h"

#include "learn/views/UnlockKeyboardRules.h"
#include "learn/views/UnlockKeyboardView.h"
#include "settings/ThemeColors.h"
#include "ui/kit/KitStyle.h"

#include <QHelpEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>
#include <cmath>

namespace tavlo {
namespace {

using namespace UnlockKeyboard;

} // namespace

KeyboardHeatmapView::KeyboardHeatmapView(KeyboardLayoutDefinition layout, QHash<QString, double> heatData,
                                         std::optional<QHash<QString, double>> globalHeatData,
                                         std::optional<QHash<QString, int>> sampleCounts,
                                         std::optional<QHash<QString, int>> globalSampleCounts, HeatmapMode mode,
                                         QSet<QString> focusedKeys, QWidget* parent)
    : QWidget(parent)
    , layout_(std::move(layout))
    , heatData_(std::move(heatData))
    , globalHeatData_(std::move(globalHeatData))
    , sampleCounts_(std::move(sampleCounts))
    , globalSampleCounts_(std::move(globalSampleCounts))
    , mode_(mode)
    , focusedKeys_(std::move(focusedKeys))
    , keyHeat_(keyHeatValues(layout_, heatData_))
{
    kit::ensureInstalled();
    setFocusPolicy(Qt::NoFocus);
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

QColor KeyboardHeatmapView::keyFill(quint16 keyCode) const
{
    const ThemeColors colors = kit::colors();
    const auto it = keyHeat_.constFind(keyCode);
    if (it == keyHeat_.cend())
        return colors.keyBackground;
    return HeatRamp::fromTheme(colors).color(HeatmapModes::rampPosition(mode_, it.value()));
}

std::optional<quint16> KeyboardHeatmapView::keyAt(const QPointF& point) const
{
    const double s = scale(width(), layout_.rowPixelWidth());
    if (s <= 0)
        return std::nullopt;
    for (const TrayKey& placed : arrangeKeyTray(layout_, s, width()).keys)
        if (placed.rect.contains(point))
            return placed.key.keyCode;
    return std::nullopt;
}

QString KeyboardHeatmapView::tooltipText(const QPointF& point) const
{
    const std::optional<quint16> code = keyAt(point);
    if (!code || !keyHeat_.contains(*code))
        return {};
    return HeatmapModes::formatValue(mode_, keyHeat_.value(*code));
}

int KeyboardHeatmapView::heightForWidth(int width) const
{
    const double s = scale(width, layout_.rowPixelWidth());
    if (s <= 0)
        return 0;
    return int(std::ceil(arrangeKeyTray(layout_, s, width).tray.bottom()));
}

QSize KeyboardHeatmapView::sizeHint() const
{
    const int width = int(std::ceil((layout_.rowPixelWidth() + 32) * kMaxScale + 8));
    return {width, heightForWidth(width)};
}

bool KeyboardHeatmapView::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QString text = tooltipText(help->pos());
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), text, this);
        return true;
    }
    return QWidget::event(event);
}

void KeyboardHeatmapView::paintEvent(QPaintEvent*)
{
    const double s = scale(width(), layout_.rowPixelWidth());
    if (s <= 0)
        return;
    const ThemeColors colors = kit::colors();
    const HeatRamp ramp = HeatRamp::fromTheme(colors);
    const TrayArrangement arrangement = arrangeKeyTray(layout_, s, width());
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    painter.fillPath(roundedRect(arrangement.tray, kTrayRadius * s), kit::withAlpha(colors.keyLabel, 0.06));
    for (const TrayKey& placed : arrangement.keys) {
        const quint16 code = placed.key.keyCode;
        const auto heat = keyHeat_.constFind(code);
        const bool heated = heat != keyHeat_.cend();
        const QColor fill = heated ? ramp.color(HeatmapModes::rampPosition(mode_, heat.value())) : QColor();
        const QPainterPath outline = roundedRect(placed.rect, kKeyRadius * s);
        painter.fillPath(outline, heated ? fill : colors.keyBackground);
        painter.strokePath(outline, QPen(colors.keyBorder, 1));
        // On a heated key the fill decides: the themes' heat colours are pale
        // in dark themes and deep in light ones.
        const QColor label = !heated ? colors.keyLabel
                             : fill.lightnessF() < 0.55 ? QColor(Qt::white)
                                                        : QColor::fromRgbF(0.1f, 0.1f, 0.12f);
        paintKeyCaption(painter, keyCaption(placed.key, layout_.label(code), s, KeyState::plain), placed.rect, label,
                        *this);
    }
}

} // namespace tavlo
