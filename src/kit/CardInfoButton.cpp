/*
 * Implements an info button that opens a popover, and the body shown in it. Whether it is open
 * lives either in the button or in an OpenState given from outside; both ways lead to applyOpen,
 * which moves the popover, repaints and signals. A popover that closes reports back through
 * setOpen, so the state follows it. The body is built from the button's current content and stacks
 * title, description, variants, footer and link in one column of fixed width.
 */
#include "kit/CardInfoButton.h"

#include "kit/KitStyle.h"
#include "kit/KitText.h"
#include "kit/SolidPopoverButton.h"
#include "kit/SymbolIcons.h"
#include "kit/UiFont.h"
#include "platform/LocalizedFormat.h"
#include "platform/UrlOpener.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>
#include <cmath>

namespace tavlo {

// The value is stored before the signal, so a slot that reads it sees the new one. Setting an
// equal value is silent, which ends the round trip from state to popover and back.
void OpenState::setValue(bool value)
{
    if (value == value_)
        return;
    value_ = value;
    Q_EMIT changed(value_);
}

// ---- CardInfoButton

CardInfoButton::CardInfoButton(CardInfoContent info, bool prominent, OpenState* externalState, QWidget* parent)
    : KitControl(parent), info_(std::move(info)), prominent_(prominent), external_(externalState)
{
    const int side = prominent_ ? 22 : 16;
    setFixedSize(side, side);
    // The quiet "i" is reached through its card, never on its own.
    if (!prominent_)
        setFocusPolicy(Qt::NoFocus);
    // The function reads info_ when it runs, not now, so each body is built from the content held
    // at that moment.
    popover_ = new SolidPopoverButton(
        this, ArrowEdge::bottom, false, [this] { return new CardInfoPopoverBody(info_); }, this);
    connect(popover_, &SolidPopoverButton::openChanged, this, [this](bool open) {
        if (open) {
            // The body takes the keys, so Tab reaches its link.
            if (PopoverWindow* window = popover_->popover(); window && window->content())
                window->content()->setFocus(Qt::PopupFocusReason);
        } else {
            // Writes a close reported by the popover back to the state. If applyOpen caused the
            // close, the state is already false and the call ends there.
            setOpen(false);
        }
    });
    if (external_)
        connect(external_, &OpenState::changed, this, &CardInfoButton::applyOpen);
}

void CardInfoButton::setStandardWindowLook(bool standard)
{
    standardWindowLook_ = standard;
    update();
}

// Changes the spoken label at once, since that reads info_; the popover shows the new content with
// the next body that is built.
void CardInfoButton::setInfo(const CardInfoContent& info)
{
    info_ = info;
    update();
}

// With an outside state, internalOpen_ is neither read nor written.
bool CardInfoButton::isOpen() const
{
    return external_ ? external_->value() : internalOpen_;
}

// Use this rather than the popover itself, so that state and popover stay in step. Calling
// applyOpen in the outside case too would signal openChanged twice.
void CardInfoButton::setOpen(bool open)
{
    if (external_) {
        external_->setValue(open);  // comes back through changed
        return;
    }
    if (internalOpen_ == open)
        return;
    internalOpen_ = open;
    applyOpen(open);
}

// Expects the state to be stored already: the repaint and listeners of openChanged ask isOpen().
void CardInfoButton::applyOpen(bool open)
{
    popover_->setOpen(open);
    update();
    Q_EMIT openChanged(open);
}

void CardInfoButton::setCardHoverProgress(qreal progress)
{
    if (progress == cardHover_)
        return;
    cardHover_ = progress;
    update();
}

// Open wins over hover. A prominent button answers to its own hover, a quiet one to that of its
// card: progress 0.5 gives 0.75 + 0.125 = 0.875.
qreal CardInfoButton::iconOpacity() const
{
    if (isOpen())
        return 1.0;
    if (prominent_)
        return isHovered() ? 1.0 : 0.6;
    return 0.75 + 0.25 * cardHover_;
}

// The same sides as the constructor fixes; change both together.
QSize CardInfoButton::sizeHint() const
{
    const int side = prominent_ ? 22 : 16;
    return QSize(side, side);
}

void CardInfoButton::activate()
{
    setOpen(!isOpen());
}

void CardInfoButton::paintEvent(QPaintEvent*)
{
    const ThemeColors colors = kit::colors();
    QPainter painter(this);
    // In the standard look the colour comes from the widget's palette, otherwise from the theme,
    // read anew at each paint.
    const QColor base = standardWindowLook_ ? palette().color(QPalette::WindowText)
                        : prominent_        ? colors.textUntyped
                                            : colors.dashboardLabel;
    SymbolIcons::draw(painter, QRectF(rect()).center(), symbol("info.circle"), prominent_ ? 13 : 10,
                      SymbolWeight::regular, kit::withAlpha(base, iconOpacity()));
    if (hasFocus())
        kit::focusRing(painter, rect(), 5);
}

QString CardInfoButton::accessibleText() const
{
    return localizedFormat(QStringLiteral("common.a11y.cardInfo.showInfoAbout"), QStringLiteral("Show info about %@"),
                           {info_.title});
}

QString CardInfoButton::accessibleHint() const
{
    return localized(QStringLiteral("common.a11y.cardInfo.opensPopover"),
                     QStringLiteral("Opens a popover with detailed description"));
}

void CardInfoButton::addAccessibleState(QAccessible::State& state) const
{
    state.hasPopup = true;
    state.expanded = isOpen();
}

// ---- CardInfoPopoverBody

namespace {

constexpr int kBlockSpacing = 10;
constexpr int kMarkerColumn = 14;

QColor linkColor()
{
    return QColor(88, 166, 255);
}

// A variant's marker: its symbol (12 px, 3 down) or a 9 × 9 dot (4 down),
// centred in the 14 px column.
class VariantMarker final : public QWidget {
public:
    VariantMarker(QColor color, std::optional<QString> icon, QWidget* parent)
        : QWidget(parent), color_(color), icon_(std::move(icon))
    {
        // Makes the widget 15 px high with a symbol and 13 with a dot, just enough for the offset
        // and the shape.
        setFixedSize(kMarkerColumn, icon_ ? 3 + 12 : 4 + 9);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        if (icon_) {
            // The symbol is placed by its centre, hence 3 + 6 for 12 px starting 3 down; the
            // ellipse below is placed by its corner, 2.5 px in.
            SymbolIcons::draw(painter, QPointF(kMarkerColumn / 2.0, 3 + 6), *icon_, 12, SymbolWeight::regular, color_);
            return;
        }
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color_);
        painter.drawEllipse(QRectF((kMarkerColumn - 9) / 2.0, 4, 9, 9));
    }

private:
    QColor color_;
    std::optional<QString> icon_;
};

// The link at the end of the card: its title and "link.circle.fill" in one
// fixed blue, 2 px of padding above and below. Opening it leaves the
// popover open.
class CardInfoLinkButton final : public KitControl {
public:
    CardInfoLinkButton(CardInfoContent::Link link, QWidget* parent) : KitControl(parent), link_(std::move(link))
    {
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override
    {
        // Title, a gap of 4 and the symbol's box, rounded up so that no fraction is cut off.
        // paintEvent repeats the font, gap and box, so a change here has to be made there as well.
        const QFontMetricsF fm(UiFont::system(13));
        const qreal width = fm.horizontalAdvance(link_.title) + 4 + 13 * SymbolIcons::kMargin;
        const qreal height = std::max(fm.height(), 13 * SymbolIcons::kMargin) + 4;
        return QSize(static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(height)));
    }

    QAccessible::Role accessibleRole() const override { return QAccessible::Link; }
    QString accessibleText() const override { return link_.title; }
    QString accessibleHint() const override
    {
        return localized(QStringLiteral("common.a11y.opensInBrowser"), QStringLiteral("Opens in browser"));
    }

protected:
    void activate() override { UrlOpener::open(link_.url); }

    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::TextAntialiasing);
        const QFont font = UiFont::system(13);
        const QFontMetricsF fm(font);
        painter.setFont(font);
        painter.setPen(linkColor());
        const qreal textWidth = fm.horizontalAdvance(link_.title);
        painter.drawText(QRectF(0, 2, textWidth + 1, height() - 4), Qt::AlignLeft | Qt::AlignVCenter, link_.title);
        // The symbol is drawn around its centre, so half its box is added after the gap.
        const qreal symbolBox = 13 * SymbolIcons::kMargin;
        SymbolIcons::draw(painter, QPointF(textWidth + 4 + symbolBox / 2, height() / 2.0), symbol("link.circle.fill"),
                          13, SymbolWeight::regular, linkColor());
        if (hasFocus())
            kit::focusRing(painter, rect(), 4);
    }

private:
    CardInfoContent::Link link_;
};

}  // namespace

CardInfoPopoverBody::CardInfoPopoverBody(const CardInfoContent& info, QWidget* parent) : QWidget(parent)
{
    kit::ensureInstalled();
    setFixedWidth(kWidth);
    // Open, it holds the keys: Tab goes on to the link, Escape closes.
    setFocusPolicy(Qt::StrongFocus);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    column->setSpacing(kBlockSpacing);

    // Yields a function instead of a colour: the theme is read whenever the text asks, and a theme
    // change can reach a body already built.
    auto textColor = [](qreal alpha) { return [alpha] { return kit::withAlpha(kit::colors().textUntyped, alpha); }; };
    // No parent is given because the column, installed on this widget, adopts what is added to it.
    column->addWidget(new KitText({{info.title, UiFont::system(14, QFont::Bold), textColor(1)}}, QAccessible::Heading));
    column->addWidget(new KitText({{info.description, UiFont::system(13), textColor(0.9)}}));

    if (!info.variants.isEmpty()) {
        // Built without a parent, like the rows and the footer; addLayout ties each to the column
        // and hands its widgets to this body.
        auto* variants = new QVBoxLayout;
        variants->setSpacing(7);
        for (const CardInfoContent::Variant& variant : info.variants) {
            auto* row = new QHBoxLayout;
            row->setSpacing(8);
            row->addWidget(new VariantMarker(variant.color, variant.icon, this), 0, Qt::AlignTop);
            // Copied because the function outlives the loop, and `variant` refers into content
            // that the caller owns.
            const QColor color = variant.color;
            row->addWidget(new KitText({{variant.label, UiFont::system(13, QFont::DemiBold), [color] { return color; }},
                                        {localizedFormat(QStringLiteral("common.cardInfo.variantDescription"),
                                                         QStringLiteral(" — %@"), {variant.description}),
                                         UiFont::system(13), textColor(0.85)}}),
                           1);
            variants->addLayout(row);
        }
        column->addLayout(variants);
    }

    if (info.footer) {
        auto* footer = new QVBoxLayout;
        footer->setSpacing(5);
        // The 2 px on top set a titled footer further apart from the block above it.
        footer->setContentsMargins(0, info.footerTitle ? 2 : 0, 0, 0);
        if (info.footerTitle)
            footer->addWidget(new KitText({{*info.footerTitle, UiFont::system(13, QFont::DemiBold), textColor(1)}},
                                          QAccessible::Heading));
        footer->addWidget(new KitText({{*info.footer, UiFont::system(13), textColor(0.9)}}));
        column->addLayout(footer);
    }

    if (info.link)
        column->addWidget(new CardInfoLinkButton(*info.link, this), 0, Qt::AlignLeft);
}

int CardInfoPopoverBody::heightForWidth(int) const
{
    // Always laid out at its one width, whatever is asked.
    return layout()->totalHeightForWidth(kWidth);
}

// Goes through heightForWidth, so the hint and the layout agree on the height the wrapped text
// needs.
QSize CardInfoPopoverBody::sizeHint() const
{
    return QSize(kWidth, heightForWidth(kWidth));
}

}  // namespace tavlo
