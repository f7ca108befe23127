/*
 * Builds the body that the picker's rows share and turns clicks into either a shake or a pick. The
 * constructor lays out icon, name slot, gap, figures and stars inside a ShakeHost; a subclass
 * fills the name slot and hands the row's state to applyCommon. A click reaches onClicked, which
 * asks the subclass through shakesOnClick before it calls the owner's onTap_. The row does not
 * choose its own hover colour: it reports the pointer to onHoverChanged_ and paints whichever
 * background applyCommon last gave it.
 */
#include "learn/views/PickerRowButton.h"

#include "kit/KitStyle.h"
#include "kit/ShakeHost.h"
#include "kit/StarRatingView.h"
#include "kit/StatsLabel.h"
#include "kit/SymbolIcons.h"
#include "kit/UiFont.h"
#include "learn/views/StageListScroll.h"
#include "settings/ThemeManager.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace tavlo {

// The row's icon in its 20-px box.
class RowIconView final : public QWidget {
public:
    explicit RowIconView(QWidget* parent) : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    void set(PickerRowIcon icon, const QString& number)
    {
        if (icon == icon_ && number == number_)
            return;
        icon_ = icon;
        number_ = number;
        update();
    }

    QSize sizeHint() const override
    {
        // Measured with the number font whatever the icon, so the box keeps its size when a number
        // gives way to a dot or a checkmark. paintEvent draws with the same font, and rounding up
        // keeps the digits from being cut.
        return QSize(20, static_cast<int>(std::ceil(QFontMetricsF(numberFont()).height())));
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const ThemeColors colors = kit::colors();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Taken in floating point for the true middle: in a box 20 wide this gives x = 10, where
        // QRect::center() would give 9 and set the icons off to the left.
        const QPointF centre = QRectF(rect()).center();
        const QRectF dot(centre.x() - 4, centre.y() - 4, 8, 8);
        switch (icon_) {
        case PickerRowIcon::currentDot:
            painter.setPen(Qt::NoPen);
            painter.setBrush(colors.learnAccent);
            painter.drawEllipse(dot);
            break;
        case PickerRowIcon::ring:
            painter.setPen(QPen(kit::withAlpha(colors.textUntyped, 0.5), 1.5));
            painter.setBrush(Qt::NoBrush);
            // The stroke straddles the path: inset by half of it to stay 8 wide.
            painter.drawEllipse(dot.adjusted(0.75, 0.75, -0.75, -0.75));
            break;
        case PickerRowIcon::checkmark:
            SymbolIcons::draw(painter, centre, symbol("checkmark"), 10, SymbolWeight::bold, colors.completedGreen);
            break;
        case PickerRowIcon::completedNumber:
        case PickerRowIcon::futureNumber:
            painter.setFont(numberFont());
            painter.setPen(kit::withAlpha(colors.textUntyped, icon_ == PickerRowIcon::completedNumber ? 0.7 : 0.5));
            painter.drawText(rect(), Qt::AlignCenter, number_);
            break;
        case PickerRowIcon::crown:
            SymbolIcons::draw(painter, centre, symbol("crown.fill"), 11, SymbolWeight::regular, colors.learnAccent);
            break;
        case PickerRowIcon::honorsStar:
            SymbolIcons::draw(painter, centre, symbol("star.fill"), 11, SymbolWeight::regular, colors.starCopper);
            break;
        case PickerRowIcon::seal:
            SymbolIcons::draw(painter, centre, symbol("checkmark.seal"), 11, SymbolWeight::regular,
                              kit::withAlpha(colors.textUntyped, 0.5));
            break;
        }
    }

private:
    static QFont numberFont() { return UiFont::monospaced(11, QFont::Medium); }

    PickerRowIcon icon_ = PickerRowIcon::ring;
    QString number_;
};

namespace {

// The stars pulse to 1.5 times their size and a widget cannot paint outside
// itself: the view gets a quarter of a star more on every side.
QSize starRoom(const StarRatingView& stars, qreal size)
{
    // Growing from 1 to 1.5 times adds half a star, a quarter on each side. Rounding up gives
    // whole pixels, and never too few.
    const int room = static_cast<int>(std::ceil(size * SymbolIcons::kMargin * 0.25));
    return stars.sizeHint() + QSize(2 * room, 2 * room);
}

// Used for the star view and for its room alike; with two different sizes the room would no longer
// fit the pulse.
constexpr qreal kStarSize = 9;

}  // namespace

// The base gets no parent because the ShakeHost adopts the row and is itself created under
// `parent`. Put host() into a layout, never the row: a layout would reparent the row and take it
// out of its shake.
PickerRowButton::PickerRowButton(QWidget* parent, const PickerRowServices& services) : QAbstractButton(nullptr)
{
    kit::ensureInstalled();
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Takes this row as its child; the list lays out the host.
    host_ = new ShakeHost(this, parent, services.scheduler, services.prefs);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 7, 12, 7);
    layout->setSpacing(8);
    iconView_ = new RowIconView(this);
    layout->addWidget(iconView_, 0, Qt::AlignVCenter);
    nameSlot_ = new QHBoxLayout();
    nameSlot_->setContentsMargins(0, 0, 0, 0);
    nameSlot_->setSpacing(0);
    layout->addLayout(nameSlot_);
    // With the spacing on both sides, at least 8 between the spacer's
    // neighbours and it: 24 in all.
    layout->addItem(new QSpacerItem(16, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));

    figuresBox_ = new QWidget(this);
    figuresBox_->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* figures = new QHBoxLayout(figuresBox_);
    figures->setContentsMargins(0, 0, 6, 0);
    figures_ = new StatsLabel({}, figuresBox_);
    figures_->setAttribute(Qt::WA_TransparentForMouseEvents);
    figures->addWidget(figures_);
    layout->addWidget(figuresBox_, 0, Qt::AlignVCenter);

    stars_ = new StarRatingView(0, kStarSize, 2, this, services.scheduler, services.prefs);
    stars_->setAttribute(Qt::WA_TransparentForMouseEvents);
    stars_->setFixedSize(starRoom(*stars_, kStarSize));
    stars_->setEmptyColor(kit::colors().textUntyped, 0.35);
    // The room around the stars is not the row's spacing: take it back.
    const int room = (stars_->width() - stars_->sizeHint().width()) / 2;
    layout->addWidget(stars_, 0, Qt::AlignVCenter);
    // Replaces the margins set above, now that the room is known. With a room of 3, for example,
    // the right margin becomes 9 and the figures' own margin 3, so the stars look 12 from the edge
    // and the figures keep their distance. The figures' margin stops at 0 for a room above 6.
    layout->setContentsMargins(12, 7, 12 - room, 7);
    figures->setContentsMargins(0, 0, std::max(0, 6 - room), 0);

    // Every row is at least one pitch high, a phase's name as much as a row
    // of chips: the list pages by that pitch.
    setMinimumHeight(static_cast<int>(StageListScroll::kRowPitch));

    connect(this, &QAbstractButton::clicked, this, &PickerRowButton::onClicked);
    // The star view holds its empty colour as a value, so a theme change must set it again; the
    // icon and the background look the palette up as they paint.
    connect(&ThemeManager::shared(), &ThemeManager::effectiveThemeIdChanged, this,
            [this] { stars_->setEmptyColor(kit::colors().textUntyped, 0.35); });
}

PickerRowButton::~PickerRowButton() = default;

QSize PickerRowButton::sizeHint() const
{
    // The layout knows nothing of the row's minimum height: contents that need only 30 px must
    // still report the 34 of one pitch.
    return layout()->sizeHint().expandedTo(minimumSize());
}

QSize PickerRowButton::minimumSizeHint() const
{
    return layout()->minimumSize().expandedTo(minimumSize());
}

// Overwrites the whole shared state, so a caller must pass every value each time, not just the one
// that changed.
void PickerRowButton::applyCommon(PickerRowIcon icon, const QString& number, qint64 bestWpm, double bestAcc,
                                  bool wpmBelow, bool accBelow, double stars, double shakeAmount,
                                  PickerRowBackground background, bool selected)
{
    icon_ = icon;
    iconView_->set(icon, number);
    // The rows show words per minute whatever unit the settings choose.
    figures_->setValues({bestWpm, bestAcc, wpmBelow, accBelow, SpeedUnit::wpm, true});
    // Hiding the box instead of the label also removes its margin and the spacing beside it, which
    // leaves more width for the name.
    figuresBox_->setVisible(bestWpm >= 1);
    stars_->setStars(stars);
    stars_->setShakeAmount(shakeAmount);
    selected_ = selected;
    // Only the background is painted by the row itself; selected_ is read by accessibility alone
    // and needs no repaint.
    if (background != background_) {
        background_ = background;
        update();
    }
}

void PickerRowButton::addAccessibleState(QAccessible::State& state) const
{
    state.selectable = true;
    state.selected = selected_;
}

bool PickerRowButton::accessiblePress()
{
    click();
    return true;
}

// Serves mouse clicks and accessibility presses alike. The shake is decided first, so a row that
// cannot be picked does not call onTap_ even when one is set. Calling an empty std::function would
// throw, hence the test.
void PickerRowButton::onClicked()
{
    if (shakesOnClick()) {
        host_->setTrigger(true);
        return;
    }
    if (onTap_)
        onTap_();
}

void PickerRowButton::paintEvent(QPaintEvent*)
{
    if (background_ == PickerRowBackground::clear)
        return;
    const ThemeColors colors = kit::colors();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    kit::fillRounded(painter, QRectF(rect()), 6,
                     background_ == PickerRowBackground::highlighted ? colors.rowActive : colors.rowHover);
}

void PickerRowButton::enterEvent(QEnterEvent* event)
{
    QAbstractButton::enterEvent(event);
    if (onHoverChanged_)
        onHoverChanged_(true);
}

void PickerRowButton::leaveEvent(QEvent* event)
{
    QAbstractButton::leaveEvent(event);
    if (onHoverChanged_)
        onHoverChanged_(false);
}

}  // namespace tavlo
