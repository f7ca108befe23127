/*
 * Draws the sound chip, builds its popover panel and relays what the user does there to the sound
 * pack chooser. The chooser holds the enabled state, volume, selection and running preview; the
 * widgets read these when they paint or refresh, and its signals tell them when. The hovered pack
 * is the one piece of pack state kept here, shared by all rows through the dropdown. A click goes
 * from row to dropdown to chooser, and the result comes back as a signal that repaints the rows.
 * The chooser may be null or destroyed early, so it is checked before use.
 */
#include "window/SoundDropdown.h"

#include "kit/Accent.h"
#include "kit/DropdownButton.h"
#include "kit/KitStyle.h"
#include "kit/PillToggle.h"
#include "kit/PopoverSlider.h"
#include "kit/SolidPopoverButton.h"
#include "kit/SymbolIcons.h"
#include "kit/UiFont.h"
#include "model/CardInfoContent.h"
#include "platform/Localized.h"
#include "sound/SoundPackChooser.h"
#include "window/StatusPanelParts.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>
#include <cmath>

namespace tavlo {
namespace {

// The paddings and the radius serve both the chip and the pack rows, so a change here moves both.
constexpr qreal kPadX = 8;
constexpr qreal kPadY = 4;
constexpr qreal kSpacing = 5;
// Symbol sizes as handed to SymbolIcons::draw. Layout multiplies them by SymbolIcons::kMargin to
// get the space a symbol takes up, and sizeHint and paintEvent must both do so.
constexpr qreal kGlyph = 12;
constexpr qreal kChevron = 7;
constexpr qreal kRadius = 6;
// Fades the two speaker glyphs and the slider while sounds are off; the switch and the pack rows
// keep full opacity.
constexpr qreal kOffOpacity = 0.3;

QFont chipFont()
{
    return UiFont::monospaced(12, QFont::Medium);
}

// One pack: state symbol, name (shrinking to 0.85, then cut), hover pill.
class PackRow final : public KitControl {
public:
    PackRow(SoundDropdown* dropdown, SoundPackChooser* sounds, QString id, QString name, QWidget* parent)
        : KitControl(parent), dropdown_(dropdown), sounds_(sounds), id_(std::move(id)), name_(std::move(name))
    {
        setObjectName(QStringLiteral("pack:") + id_);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    // The text gets at least 20 px, so with 4 px above and below a row is never lower than 28 px.
    QSize sizeHint() const override
    {
        const QFontMetricsF metrics(UiFont::controlLabel());
        return {SoundDropdown::kColumnWidth,
                static_cast<int>(std::ceil(kPadY + std::max(20.0, metrics.height()) + kPadY))};
    }
    QAccessible::Role accessibleRole() const override { return QAccessible::Button; }
    QString accessibleText() const override { return name_; }

protected:
    void activate() override { dropdown_->packClicked(id_); }
    // The mark is kept in the dropdown and not in the row, so at most one row carries it even when
    // enter and leave events arrive out of order.
    void enterEvent(QEnterEvent* event) override
    {
        KitControl::enterEvent(event);
        dropdown_->packHovered(id_, true);
    }
    void leaveEvent(QEvent* event) override
    {
        KitControl::leaveEvent(event);
        dropdown_->packHovered(id_, false);
    }
    // A row caches none of its state and reads it afresh here, so each change of hover, selection
    // or preview has to be followed by an update of the rows.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const ThemeColors c = kit::colors();
        // With no row hovered the optional is empty and compares unequal to every id.
        const bool hovered = dropdown_->hoveredPackId() == id_;
        if (hovered)
            kit::fillRounded(painter, rect(), kRadius, kit::withAlpha(c.textUntyped, 0.08));
        const bool previewing = sounds_ && sounds_->previewingPackId() == id_;
        const bool selected = sounds_ && sounds_->selectedPackId() == id_;
        const PackRowIcon icon = packRowIcon(previewing, selected, hovered);
        if (!icon.name.isEmpty())
            SymbolIcons::draw(painter, QPointF(kPadX + 7, height() / 2.0), icon.name, icon.px,
                              icon.semibold ? SymbolWeight::semibold : SymbolWeight::regular,
                              icon.accent ? c.accentActive : c.menuIconInactive);
        // The name starts at 8 + 14 + 6 = 28 px whether or not there is a symbol, so it doesn't
        // jump when one appears. In a 190 px row this leaves 190 - 28 - 8 = 154 px for it.
        const qreal x = kPadX + 14 + 6;
        const qreal room = width() - x - kPadX;
        const UiFont::Fit fit = UiFont::fitFont(name_, UiFont::controlLabel(), room, 0.85);
        QFont font = UiFont::controlLabel();
        // The scale is applied to the pixel size, so the font must be sized in pixels: pixelSize()
        // is -1 for a point-sized font, and the lower bound would then make it 1 px. A 13 px font
        // at 0.85 gives 11.05, rounded to 11.
        font.setPixelSize(std::max(1, static_cast<int>(std::lround(font.pixelSize() * fit.scale))));
        painter.setFont(font);
        painter.setPen(c.textUntyped);
        painter.drawText(QRectF(x, 0, room, height()), Qt::AlignLeft | Qt::AlignVCenter, fit.text);
        if (hasFocus())
            kit::focusRing(painter, rect(), kRadius);
    }

private:
    SoundDropdown* dropdown_;
    QPointer<SoundPackChooser> sounds_;
    QString id_;
    QString name_;
};

// A group's caption: 11 px semibold at 0.35, tracking 0.8, starting where
// the pack names start.
class GroupCaption final : public QWidget {
public:
    GroupCaption(QString text, QWidget* parent) : QWidget(parent), text_(std::move(text))
    {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    // Shared by sizeHint and paintEvent, so the height reserved and the text drawn come from the
    // same font.
    static QFont font() { return UiFont::tracked(UiFont::system(11, QFont::DemiBold), 0.8); }
    QSize sizeHint() const override
    {
        // The 3 px added here are left out of the text rectangle in paintEvent, which makes them a
        // gap between the caption and the first row.
        return {SoundDropdown::kColumnWidth, static_cast<int>(std::ceil(QFontMetricsF(font()).height() + 3))};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setFont(font());
        painter.setPen(kit::withAlpha(kit::colors().textUntyped, 0.35));
        // 28 is the same left edge that PackRow computes for its name, and 36 is that edge plus 8
        // px on the right, so captions and names share a 154 px width in a 190 px column.
        painter.drawText(QRectF(28, 0, width() - 36, height() - 3), Qt::AlignLeft | Qt::AlignVCenter,
                         QFontMetricsF(font()).elidedText(text_, Qt::ElideRight, width() - 36));
    }

private:
    QString text_;
};

// One column per group, a rule before every column but the first.
void fillColumns(SoundDropdown* dropdown, SoundPackChooser* sounds, QWidget* packs, QHBoxLayout* columns)
{
    // Without a chooser there are no groups, and the panel keeps an empty pack area. Columns are
    // appended, so on a rebuild the caller must empty the layout first.
    const QList<SoundPackGroup> groups = sounds ? sounds->groupedPacks() : QList<SoundPackGroup>();
    for (int g = 0; g < groups.size(); ++g) {
        if (g > 0)
            columns->addWidget(statuspanel::rule(Qt::Vertical, packs));
        auto* group = new QWidget(packs);
        group->setObjectName(QStringLiteral("group"));
        group->setFixedWidth(SoundDropdown::kColumnWidth);
        auto* list = new QVBoxLayout(group);
        list->setContentsMargins(0, 0, 0, 0);
        list->setSpacing(0);
        list->setAlignment(Qt::AlignTop);
        list->addWidget(new GroupCaption(groups[g].name, group));
        for (const SoundPackConfig& pack : groups[g].packs)
            list->addWidget(new PackRow(dropdown, sounds, pack.id, pack.name, group));
        columns->addWidget(group, 0, Qt::AlignTop);
        // During a rebuild in an open panel the parent is already visible, and a child added then
        // stays hidden until it is shown. On the first build the parent isn't visible yet, and the
        // group appears together with it.
        if (packs->isVisible())
            group->show();
    }
}

}  // namespace

// The order matters because a click both selects and previews: such a row has all three flags set
// and shows the speaker, then the checkmark once the preview ends.
PackRowIcon packRowIcon(bool previewing, bool selected, bool hovered)
{
    if (previewing)
        return {symbol("speaker.wave.2.fill"), 10, true, true};
    if (selected)
        return {symbol("checkmark"), 11, true, true};
    if (hovered)
        return {symbol("play.fill"), 9, false, false};
    return {};
}

SoundDropdown::SoundDropdown(SoundPackChooser* sounds, QWidget* parent) : KitControl(parent), sounds_(sounds)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    popover_ = new SolidPopoverButton(
        this, ArrowEdge::top, false, [this] { return buildPanel(); }, this);
    // Computed on request because the chip's height follows its font. A chip 24 px high gives (0,
    // 12) + (43, -12) = (43, 0), a point on its top edge.
    popover_->setAnchorPoint([this] { return QPoint(0, height() / 2) + kAnchorOffset; });
    // Every way of closing ends a running preview; opening asks nothing.
    connect(popover_, &SolidPopoverButton::openChanged, this, [this](bool open) {
        if (!open) {
            // Clearing the mark keeps the next opening from starting with a row that looks
            // hovered.
            hoveredPackId_.reset();
            if (sounds_)
                sounds_->stopPreview();
        }
        update();
    });
    if (sounds) {
        // These three decide the chip's text and symbol. A new name can be wider or narrower, so
        // the layout is told as well as the painter; the volume isn't shown on the chip and is
        // left out.
        for (auto signal : {&SoundPackChooser::isEnabledChanged, &SoundPackChooser::selectedPackIdChanged,
                            &SoundPackChooser::availablePacksChanged}) {
            connect(sounds, signal, this, [this] {
                updateGeometry();
                update();
            });
        }
    }
}

bool SoundDropdown::isOpen() const
{
    return popover_->isOpen();
}

void SoundDropdown::setOpen(bool open)
{
    popover_->setOpen(open);
}

// The name is looked up by id on each call. "Off" is also the answer without a chooser and when
// the selected id isn't in the list of available packs.
QString SoundDropdown::chipLabel() const
{
    if (sounds_ && sounds_->isEnabled()) {
        const QString selected = sounds_->selectedPackId();
        for (const SoundPackConfig& pack : sounds_->availablePacks()) {
            if (pack.id == selected)
                return pack.name;
        }
    }
    return localized(QStringLiteral("statusbar.sound.off"), QStringLiteral("Off"));
}

QString SoundDropdown::chipIcon() const
{
    return sounds_ && sounds_->isEnabled() ? symbol("speaker.wave.2") : symbol("speaker.slash");
}

QString SoundDropdown::accessibleText() const
{
    return localized(QStringLiteral("statusbar.sound.a11y"), QStringLiteral("Sound pack"));
}

QSize SoundDropdown::sizeHint() const
{
    const QFontMetricsF metrics(chipFont());
    const qreal glyph = kGlyph * SymbolIcons::kMargin;
    const qreal chevron = kChevron * SymbolIcons::kMargin;
    // The sum follows paintEvent from left to right: pad, speaker, gap, label, gap, chevron, pad.
    // A change to either has to be made in both, or the chevron is cut off or leaves a gap.
    const qreal width = kPadX + glyph + kSpacing + metrics.horizontalAdvance(chipLabel()) + kSpacing + chevron + kPadX;
    const qreal height = kPadY + std::max(glyph, metrics.height()) + kPadY;
    return {static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(height))};
}

void SoundDropdown::activate()
{
    setOpen(!isOpen());
}

// If the pointer goes from A to B and B's enter comes first, the mark is already B when A's leave
// arrives; that leave changes nothing and emits nothing. Entering the marked row again is silent
// too, so the signal always means a real change.
void SoundDropdown::packHovered(const QString& id, bool entered)
{
    if (entered) {
        if (hoveredPackId_ == id)
            return;
        hoveredPackId_ = id;
    } else {
        // A late leave of a row whose mark another row already took.
        if (hoveredPackId_ != id)
            return;
        hoveredPackId_.reset();
    }
    Q_EMIT hoveredPackIdChanged();
}

void SoundDropdown::packClicked(const QString& id)
{
    if (!sounds_)
        return;
    // A click on the pack already chosen skips the selection and just plays the preview again.
    if (sounds_->selectedPackId() != id)
        sounds_->selectPack(id);
    sounds_->previewPack(id);
}

void SoundDropdown::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ThemeColors c = kit::colors();
    if (isHovered())
        kit::fillRounded(painter, rect(), kRadius, kit::withAlpha(c.textUntyped, 0.08));
    const qreal glyph = kGlyph * SymbolIcons::kMargin;
    const qreal middle = height() / 2.0;
    SymbolIcons::draw(painter, QPointF(kPadX + glyph / 2, middle), chipIcon(), kGlyph, SymbolWeight::regular,
                      c.menuIconInactive);
    const QString label = chipLabel();
    const qreal x = kPadX + glyph + kSpacing;
    const qreal labelWidth = QFontMetricsF(chipFont()).horizontalAdvance(label);
    painter.setFont(chipFont());
    painter.setPen(kit::withAlpha(c.textUntyped, 0.7));
    // The label gets one spare pixel so that rounding doesn't clip its last character. The chevron
    // below is placed by the unpadded width, as sizeHint counts it.
    painter.drawText(QRectF(x, 0, labelWidth + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, label);
    const qreal chevron = kChevron * SymbolIcons::kMargin;
    SymbolIcons::draw(painter, QPointF(x + labelWidth + kSpacing + chevron / 2, middle), symbol("chevron.down"),
                      kChevron, SymbolWeight::bold, c.menuIconInactive);
    if (hasFocus())
        kit::focusRing(painter, rect(), kRadius);
}

// Builds the panel from top to bottom, fills it from the chooser and then wires it. The panel is
// returned without a parent, so the caller has to take it over. The connections use the panel as
// context and therefore end with it, which matters because the lambdas hold raw pointers to its
// children.
QWidget* SoundDropdown::buildPanel()
{
    auto* panel = new QWidget;
    panel->setObjectName(QStringLiteral("soundPanel"));
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(6, 6, 6, 6);
    column->setSpacing(2);
    // Ties the panel's size to its layout's size hint, so it grows or shrinks when the pack
    // columns are rebuilt.
    column->setSizeConstraint(QLayout::SetFixedSize);

    auto* header = new DropdownSectionHeader(
        localized(QStringLiteral("statusbar.sound.sectionHeader"), QStringLiteral("TYPING SOUNDS")), false, panel);
    CardInfoContent info;
    info.title = localized(QStringLiteral("statusbar.sound.infoTitle"), QStringLiteral("Typing Sounds"));
    info.description = localized(
        QStringLiteral("statusbar.sound.infoDescription"),
        QStringLiteral("Plays realistic mechanical keyboard sounds as you type. Each sound pack emulates a different "
                       "switch type with distinct press and release sounds for regular keys, space, Return, and "
                       "backspace.\n\nClick any pack to preview and select it."));
    header->setInfo(info);
    column->addWidget(header);

    // Volume row.
    auto* volumeRow = new QWidget(panel);
    auto* row = new QHBoxLayout(volumeRow);
    row->setContentsMargins(8, 4, 8, 4);
    row->setSpacing(8);
    row->addWidget(new statuspanel::RowText(
        localized(QStringLiteral("statusbar.sound.volume"), QStringLiteral("Volume")), volumeRow));
    auto* quiet = new statuspanel::Glyph(symbol("speaker.fill"), 11, &ThemeColors::menuIconInactive, 14, volumeRow);
    quiet->setObjectName(QStringLiteral("quiet"));
    row->addWidget(quiet);
    auto* slider = new PopoverSlider(0, 1, std::nullopt, Accent::color(), 15, 4, volumeRow);
    slider->setObjectName(QStringLiteral("volume"));
    row->addWidget(slider, 1);
    auto* loud =
        new statuspanel::Glyph(symbol("speaker.wave.3.fill"), 11, &ThemeColors::menuIconInactive, 14, volumeRow);
    loud->setObjectName(QStringLiteral("loud"));
    row->addWidget(loud);
    auto* toggle = new PillToggle(QString(), Accent::color(), QSize(28, 16), volumeRow);
    toggle->setObjectName(QStringLiteral("enabled"));
    row->addWidget(toggle);
    column->addWidget(volumeRow);
    column->addWidget(statuspanel::rule(Qt::Horizontal, panel));

    // Pack columns.
    auto* packs = new QWidget(panel);
    auto* columns = new QHBoxLayout(packs);
    columns->setContentsMargins(0, 0, 0, 6);
    columns->setSpacing(0);
    columns->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    column->addWidget(packs);
    fillColumns(this, sounds_, packs, columns);

    // Brings the volume row in line with the chooser. It runs once at the start and again on each
    // change of the enabled state or the volume, including those made by these same controls.
    auto refresh = [this, quiet, loud, slider, toggle] {
        if (!sounds_)
            return;
        const bool on = sounds_->isEnabled();
        const qreal dim = on ? 1.0 : kOffOpacity;
        quiet->setOpacity(dim);
        loud->setOpacity(dim);
        statuspanel::setOpacity(slider, dim);
        // Without the blocker, setValue would emit valueChanged and write the volume straight back
        // to the chooser that has just reported it.
        QSignalBlocker block(slider);
        slider->setValue(static_cast<double>(sounds_->volume()));
        // The switch isn't blocked, so comparing first is what stops the loop: a user's switch to
        // on reaches the chooser, whose signal returns here and finds the switch already on.
        if (toggle->isChecked() != on)
            toggle->setChecked(on);
    };
    // Sets the starting position first, so the refresh that follows finds no difference and the
    // panel doesn't open with the switch sliding.
    toggle->setCheckedWithoutAnimation(sounds_ && sounds_->isEnabled());
    refresh();
    connect(slider, &PopoverSlider::valueChanged, panel, [this](double value) {
        if (sounds_)
            sounds_->setVolume(static_cast<float>(value));
    });
    connect(toggle, &PillToggle::toggled, panel, [this](bool on) {
        if (sounds_ && sounds_->isEnabled() != on)
            sounds_->setEnabled(on);
    });
    // The rows are looked up at each call, nested ones included, so rows created by a later
    // rebuild are repainted as well.
    auto repaintRows = [packs] {
        packs->update();
        for (QWidget* w : packs->findChildren<QWidget*>())
            w->update();
    };
    connect(this, &SoundDropdown::hoveredPackIdChanged, panel, repaintRows);
    if (sounds_) {
        connect(sounds_, &SoundPackChooser::isEnabledChanged, panel, refresh);
        connect(sounds_, &SoundPackChooser::volumeChanged, panel, refresh);
        connect(sounds_, &SoundPackChooser::selectedPackIdChanged, panel, repaintRows);
        connect(sounds_, &SoundPackChooser::previewingPackIdChanged, panel, repaintRows);
        // Packs found while open: the columns are built again in place.
        connect(sounds_, &SoundPackChooser::availablePacksChanged, panel, [packs, columns, this] {
            // takeAt hands over the layout item, and deleting that doesn't delete its widget, so
            // both are deleted. A group widget takes its caption and rows with it.
            while (QLayoutItem* item = columns->takeAt(0)) {
                delete item->widget();
                delete item;
            }
            // A deleted row can't send its leave event, so a mark naming it would otherwise
            // remain.
            hoveredPackId_.reset();
            fillColumns(this, sounds_, packs, columns);
        });
    }
    return panel;
}

}  // namespace tavlo
