/*
 * Draws the face of a dropdown button and runs its popover, and lays out the headings that divide
 * a panel into sections. Clicks and keys both go through setOpen(), and the popover's change
 * signal then does the follow-up work: the anchor measurement, the dismiss callback, the repaint
 * and the button's own signal. The face is a row of fixed parts around a label of varying width.
 * sizeHint() adds the parts up, labelRoom() subtracts them and paintEvent() steps through them, so
 * a change to one must be made in all three.
 */
#include "kit/DropdownButton.h"

#include "kit/CardInfoButton.h"
#include "kit/CrispLine.h"
#include "kit/KitStyle.h"
#include "kit/SymbolIcons.h"
#include "kit/UiFont.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <cmath>

namespace tavlo {
namespace {

constexpr qreal kPadX = 8;
constexpr qreal kPadY = 4;
constexpr qreal kRadius = 6;

QFont labelFont(bool compact)
{
    return compact ? UiFont::monospaced(12, QFont::Medium) : UiFont::controlLabel();
}

QString withinLabelUnits(const QString& label)
{
    if (label.size() <= DropdownButton::kMaxLabelUnits)
        return label;
    // A surrogate pair that straddles the limit is dropped whole: if the 1024th unit is a high
    // surrogate, 1023 units are kept, so no half character remains.
    const qsizetype end = DropdownButton::kMaxLabelUnits;
    return label.left(label.at(end - 1).isHighSurrogate() ? end - 1 : end);
}

}  // namespace

// The face's measures in the normal and the compact form.
struct DropdownButton::Metrics {
    qreal spacing;
    qreal iconPx;
    // Width reserved for the symbol, which is centred in it, so the label starts at the same x
    // whatever the symbol's own width.
    qreal iconFrame;
    // How far the symbol's centre sits below the middle of the face.
    qreal iconDrop;
    qreal chevronPx;
    qreal chevronDrop;
};

DropdownButton::Metrics DropdownButton::metrics() const
{
    // The values follow the field order of Metrics.
    if (compact_)
        return {5, 12, 12, 0, 7, 0};
    return {6, 14, 18, 1, 9, 1};
}

DropdownButton::DropdownButton(QString icon, QString label, ArrowEdge edge, bool compact,
                               std::optional<qreal> labelMaxWidth, PanelFactory panel, QWidget* parent)
    : KitControl(parent),
      icon_(std::move(icon)),
      label_(withinLabelUnits(label)),
      edge_(edge),
      compact_(compact),
      labelMaxWidth_(labelMaxWidth),
      panel_(std::move(panel))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    popover_ = new SolidPopoverButton(
        this, edge_, true, [this] { return buildPanel(); }, this);
    // Computed on request from the stored width, not the current one: 115 gives lround(57.5) = 58.
    // The y is the button's bottom edge or, for the other arrow edge, its top.
    popover_->setAnchorPoint([this] {
        return QPoint(static_cast<int>(std::lround(anchorWidth_ * 0.5)), edge_ == ArrowEdge::bottom ? height() : 0);
    });
    connect(popover_, &SolidPopoverButton::openChanged, this, [this](bool open) {
        if (!open) {
            measureAnchor();  // a width that changed while open counts now
            if (onDismiss_)
                onDismiss_();
        }
        update();
        Q_EMIT openChanged(open);
    });
    // Only a label with a maximum width is expected to be cut, so only then does a tooltip repeat
    // it in full.
    setToolTip(labelMaxWidth_ ? label_ : QString());
}

void DropdownButton::setIcon(const QString& icon)
{
    if (icon == icon_)
        return;
    icon_ = icon;
    update();
}

void DropdownButton::setLabel(const QString& label)
{
    // Cut before comparing, so labels that differ only beyond the limit cause no new layout or
    // repaint.
    QString kept = withinLabelUnits(label);
    if (kept == label_)
        return;
    label_ = std::move(kept);
    setToolTip(labelMaxWidth_ ? label_ : QString());
    updateGeometry();
    // Takes on the new size hint at once; the resize event that follows also renews the anchor
    // width, unless the popover is open.
    adjustSize();
    update();
}

void DropdownButton::setLabelMaxWidth(std::optional<qreal> labelMaxWidth)
{
    if (labelMaxWidth == labelMaxWidth_)
        return;
    labelMaxWidth_ = labelMaxWidth;
    setToolTip(labelMaxWidth_ ? label_ : QString());
    updateGeometry();
    adjustSize();
    update();
}

// Each call makes a new column without a parent. A missing factory, or one that returns null,
// leaves the column empty. The close action handed to the factory refers to this button, so it
// must not be called after the button is destroyed.
QWidget* DropdownButton::buildPanel()
{
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setSpacing(2);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSizeConstraint(QLayout::SetMinimumSize);
    if (panel_) {
        if (QWidget* panel = panel_([this] { setOpen(false); }))
            layout->addWidget(panel);
    }
    return column;
}

qreal DropdownButton::labelWidth() const
{
    // Rounded up so that a fraction of a pixel does not cause the label to be shortened.
    const qreal natural = std::ceil(QFontMetricsF(labelFont(compact_)).horizontalAdvance(label_));
    return labelMaxWidth_ ? std::min(natural, *labelMaxWidth_) : natural;
}

qreal DropdownButton::labelRoom() const
{
    const Metrics m = metrics();
    // In the normal form this is 8 + 18 + 6 + 6 + 9 + 8 = 55. With a 60 px label and a face
    // squeezed to 95, the label gets 40; the symbol and chevron never shrink, and a still narrower
    // face stops at 0.
    const qreal fixed = kPadX + m.iconFrame + m.spacing + m.spacing + m.chevronPx + kPadX;
    return std::max<qreal>(0, std::min(labelWidth(), width() - fixed));
}

QString DropdownButton::shownLabel() const
{
    // The extra half pixel absorbs rounding, so a label that just fits is not given an ellipsis.
    return QFontMetricsF(labelFont(compact_)).elidedText(label_, Qt::ElideRight, labelRoom() + 0.5);
}

QSize DropdownButton::sizeHint() const
{
    const Metrics m = metrics();
    // A 60 px label gives 8 + 18 + 6 + 60 + 6 + 9 + 8 = 115 in the normal form and 105 in the
    // compact one.
    const qreal width = kPadX + m.iconFrame + m.spacing + labelWidth() + m.spacing + m.chevronPx + kPadX;
    const qreal textHeight = QFontMetricsF(labelFont(compact_)).height();
    const qreal height = kPadY + std::max({textHeight, m.iconPx * SymbolIcons::kMargin}) + kPadY;
    return QSize(static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(height)));
}

void DropdownButton::measureAnchor()
{
    // The width is held while open so the popover's anchor does not shift; the closing handler
    // calls this again to catch up.
    if (!isOpen())
        anchorWidth_ = width();
}

void DropdownButton::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    measureAnchor();
}

void DropdownButton::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    measureAnchor();
}

void DropdownButton::paintEvent(QPaintEvent*)
{
    const ThemeColors colors = kit::colors();
    const Metrics m = metrics();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QRectF all = rect();
    if (isHovered())
        kit::fillRounded(painter, all, kRadius, kit::withAlpha(colors.textUntyped, 0.08));

    const qreal midY = all.height() / 2;
    // x moves from part to part in the same order and by the same amounts as the sum in
    // sizeHint().
    qreal x = kPadX;
    SymbolIcons::draw(painter, QPointF(x + m.iconFrame / 2, midY + m.iconDrop), icon_, m.iconPx, SymbolWeight::regular,
                      colors.menuIconInactive);
    x += m.iconFrame + m.spacing;

    const qreal room = labelRoom();
    painter.setFont(labelFont(compact_));
    painter.setPen(compact_ ? kit::withAlpha(colors.textUntyped, 0.7) : colors.textUntyped);
    // One pixel wider than the room, so the half pixel allowed when shortening the label still
    // falls inside the rectangle.
    painter.drawText(QRectF(x, 0, room + 1, all.height()), Qt::AlignLeft | Qt::AlignVCenter, shownLabel());
    x += room + m.spacing;

    SymbolIcons::draw(painter, QPointF(x + m.chevronPx / 2, midY + m.chevronDrop), symbol("chevron.down"), m.chevronPx,
                      SymbolWeight::bold, colors.menuIconInactive);

    if (hasFocus())
        kit::focusRing(painter, all, kRadius);
}

void DropdownButton::activate()
{
    setOpen(!isOpen());
}

bool DropdownButton::handleKey(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Down:
        // From the keyboard the panel opens with its first row focused.
        if (!isOpen()) {
            // Unlike activate(), a key never closes the panel: when it is already open the key is
            // only reported as handled. The popover is fetched after opening and may be null.
            setOpen(true);
            if (PopoverWindow* popover = popover_->popover())
                popover->focusFirstRow();
        }
        return true;
    default:
        return false;
    }
}

void DropdownButton::addAccessibleState(QAccessible::State& state) const
{
    state.hasPopup = true;
    state.expandable = true;
    state.expanded = isOpen();
}

// ---- DropdownSectionHeader

namespace {

// The space above the divider, its 1 px line and the space below: 17 in all, which is also the
// title's y when the divider is shown.
constexpr qreal kDividerBlock = 8 + 1 + 8;

QFont headerFont()
{
    return UiFont::tracked(UiFont::system(10, QFont::DemiBold), 1);
}

}  // namespace

DropdownSectionHeader::DropdownSectionHeader(QString title, bool showDivider, QWidget* parent)
    : QWidget(parent), title_(std::move(title)), showDivider_(showDivider)
{
    kit::ensureInstalled();
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void DropdownSectionHeader::setTitle(const QString& title)
{
    title_ = title;
    updateGeometry();
    update();
}

QPointF DropdownSectionHeader::titleOrigin() const
{
    return QPointF(8, showDivider_ ? kDividerBlock : 0);
}

void DropdownSectionHeader::setInfo(const std::optional<CardInfoContent>& info)
{
    // Clearing the pointer matters because the height, width and painting code all take null to
    // mean that there is no button. An existing button is updated in place, not replaced.
    if (!info) {
        delete infoButton_;
        infoButton_ = nullptr;
    } else if (infoButton_) {
        infoButton_->setInfo(*info);
    } else {
        infoButton_ = new CardInfoButton(*info, true, nullptr, this);
        // A child created after its parent is already visible stays hidden until shown explicitly.
        infoButton_->show();
    }
    // The button can change both the row's height and the width asked for, so the layout is told
    // before the button is placed.
    updateGeometry();
    placeInfoButton();
}

qreal DropdownSectionHeader::rowHeight() const
{
    const qreal text = QFontMetricsF(headerFont()).height();
    // The taller of text and button sets the row, and both are centred in it: with 12 px text and
    // an 18 px button the row is 18.
    return infoButton_ ? std::max<qreal>(text, infoButton_->height()) : text;
}

void DropdownSectionHeader::placeInfoButton()
{
    if (!infoButton_)
        return;
    const qreal top = titleOrigin().y() + (rowHeight() - infoButton_->height()) / 2;
    infoButton_->move(width() - 8 - infoButton_->width(), static_cast<int>(std::lround(top)));
}

void DropdownSectionHeader::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeInfoButton();
}

QSize DropdownSectionHeader::sizeHint() const
{
    const QFontMetricsF fm(headerFont());
    const qreal width = 8 + fm.horizontalAdvance(title_) + (infoButton_ ? infoButton_->width() : 0) + 8;
    // The last 4 px separate the heading from the row below.
    const qreal height = titleOrigin().y() + rowHeight() + 4;
    return QSize(static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(height)));
}

void DropdownSectionHeader::paintEvent(QPaintEvent*)
{
    const ThemeColors colors = kit::colors();
    QPainter painter(this);
    if (showDivider_)
        CrispLine::horizontal(painter, 0, width(), 8, 1, colors.rowActive);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QFont font = headerFont();
    const QFontMetricsF fm(font);
    painter.setFont(font);
    painter.setPen(kit::withAlpha(colors.textUntyped, 0.7));
    const QPointF origin = titleOrigin();
    // Both 8 px side insets and the button are taken off: a 200 px heading with an 18 px button
    // leaves 200 - 16 - 18 = 166 for the title.
    const qreal room = width() - 16 - (infoButton_ ? infoButton_->width() : 0);
    painter.drawText(QRectF(origin.x(), origin.y(), room, rowHeight()), Qt::AlignLeft | Qt::AlignVCenter,
                     fm.elidedText(title_, Qt::ElideRight, room));
}

}  // namespace tavlo
