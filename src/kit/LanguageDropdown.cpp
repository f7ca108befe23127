/*
 * Builds the typing-language picker: a button whose panel lists languages by region, with a flag,
 * a name and a check mark in each row. The dropdown holds the one hovered language and the rows
 * report enter and leave to it; its signal then repaints them. The checked language isn't stored
 * here but read from the settings. Activating a row goes through selectLanguage(), which writes
 * the settings and then closes the panel, while the settings' change signal refreshes the button's
 * label. Flags are measured and drawn by the same helpers, which switch to boxed letters when the
 * emoji font isn't there.
 */
#include "kit/LanguageDropdown.h"

#include "appmodel/AppViewModel.h"
#include "keyboard/KeyboardLayoutProvider.h"
#include "kit/DropdownButton.h"
#include "kit/DropdownPanel.h"
#include "kit/KitStyle.h"
#include "kit/SymbolIcons.h"
#include "kit/UiFont.h"
#include "platform/Localized.h"
#include "settings/LocalizationManager.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace tavlo {

namespace {

constexpr int kRowHorizontalPadding = 8;
constexpr int kRowVerticalPadding = 5;
constexpr int kCheckBox = 14;
constexpr int kRowGap = 6;
constexpr int kFontSize = 14;
constexpr int kMinColumnWidth = 150;
constexpr int kMissingRowSpace = 30;
constexpr qreal kFallbackFlagWidth = 20;

// Unset means the font database decides; a set value wins over it.
std::optional<bool> emojiOverride;

QFont nameFont()
{
    return UiFont::system(kFontSize);
}

QFont flagFont()
{
    QFont font(LanguageFlag::emojiFamily());
    font.setPixelSize(kFontSize);
    return font;
}

QFont fallbackFlagFont()
{
    return UiFont::system(8, QFont::DemiBold);
}

// A section's title: 11 px semibold, tracked, never compressed, lined up
// with the flags below (row padding, check box and spacing: 28 px).
class SectionTitle final : public QWidget, public AccessibleControl {
public:
    SectionTitle(QString title, QWidget* parent) : QWidget(parent), title_(std::move(title))
    {
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override
    {
        const QFontMetricsF metrics(font());
        // The text's advance is rounded up before the margins are added: a title 60.2 px wide
        // gives 28 + 61 + 8 = 97.
        return QSize(kLeading + static_cast<int>(std::ceil(metrics.horizontalAdvance(title_))) + kTrailing,
                     static_cast<int>(std::ceil(metrics.height())) + kBelow);
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

    QAccessible::Role accessibleRole() const override { return QAccessible::Heading; }
    QString accessibleText() const override { return title_; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setFont(font());
        painter.setPen(kit::withAlpha(kit::colors().textUntyped, 0.7));
        // Leaves the bottom kBelow pixels out of the box, so the text is centred above the gap
        // that separates it from the first row.
        painter.drawText(QRectF(kLeading, 0, width() - kLeading, height() - kBelow), Qt::AlignLeft | Qt::AlignVCenter,
                         title_);
    }

private:
    static constexpr int kLeading = kRowHorizontalPadding + kCheckBox + kRowGap;
    static constexpr int kTrailing = 8;
    static constexpr int kBelow = 3;

    // Hides QWidget::font(), so that sizeHint() measures with the same tracked font that
    // paintEvent() draws with.
    QFont font() const { return UiFont::tracked(UiFont::system(11, QFont::DemiBold), 0.8); }

    QString title_;
};

}  // namespace

// ---- flags

QString LanguageFlag::emojiFamily()
{
    return QStringLiteral("Noto Color Emoji");
}

bool LanguageFlag::emojiFontAvailable()
{
    // Checked ahead of the cached answer, so the override can be switched at any time, even after
    // the font database was asked.
    if (emojiOverride)
        return *emojiOverride;
    // The font list is searched once per process; a font installed later isn't noticed until a
    // restart.
    static const bool installed = QFontDatabase::families().contains(emojiFamily());
    return installed;
}

void LanguageFlag::setEmojiFontAvailableForTesting(std::optional<bool> available)
{
    emojiOverride = available;
}

QString LanguageFlag::letters(const QString& flag)
{
    // Regional indicators lie outside the 16-bit range and take two QChars each, so the string is
    // walked as UCS-4. For the French flag, U+1F1EB and U+1F1F7 are 5 and 17 past U+1F1E6, which
    // gives "FR". Other code points are dropped, so a string without indicators yields an empty
    // result.
    QString result;
    for (const char32_t c : flag.toUcs4())
        if (c >= 0x1F1E6 && c <= 0x1F1FF)
            result += QChar(static_cast<char16_t>(u'A' + (c - 0x1F1E6)));
    return result;
}

qreal LanguageFlag::width(const QString& flag)
{
    // The same constant sizes the box that draw() frames, so the fallback needs no text measuring.
    if (!emojiFontAvailable())
        return kFallbackFlagWidth;
    return QFontMetricsF(flagFont()).horizontalAdvance(flag);
}

void LanguageFlag::draw(QPainter& painter, const QRectF& box, const QString& flag)
{
    painter.save();
    if (emojiFontAvailable()) {
        painter.setFont(flagFont());
        painter.setPen(kit::colors().textUntyped);
        painter.drawText(box, Qt::AlignCenter, flag);
    } else {
        // A box 20 wide and 14 high, centred in the given one whatever its size.
        const QRectF frame(box.center().x() - kFallbackFlagWidth / 2, box.center().y() - 7, kFallbackFlagWidth, 14);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(kit::withAlpha(kit::colors().textUntyped, 0.5), 1));
        painter.setBrush(Qt::NoBrush);
        // Half a pixel in on each side, so the 1-pixel outline, which straddles its path, stays
        // inside the frame.
        painter.drawRoundedRect(frame.adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
        painter.setFont(fallbackFlagFont());
        painter.setPen(kit::colors().textUntyped);
        painter.drawText(frame, Qt::AlignCenter, letters(flag));
    }
    painter.restore();
}

// ---- row

LanguageRow::LanguageRow(LanguageDropdown& dropdown, Language language, std::function<void()> close, QWidget* parent)
    : KitControl(parent), dropdown_(dropdown), language_(language), close_(std::move(close))
{
    setObjectName(language.rawValue());
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Each row listens, because the row that loses the hover has to repaint as well as the one
    // that gains it. qOverload picks the update() that takes no arguments.
    connect(&dropdown, &LanguageDropdown::hoveredLanguageChanged, this, qOverload<>(&QWidget::update));
}

bool LanguageRow::isChecked() const
{
    return dropdown_.settings().language() == language_;
}

bool LanguageRow::showsHoverFill() const
{
    // Asks the dropdown and not isHovered(): the dropdown holds a single language, so two rows of
    // different languages can't be filled at once.
    return dropdown_.hoveredLanguage() == language_;
}

QString LanguageRow::accessibleText() const
{
    return language_.displayName();
}

void LanguageRow::addAccessibleState(QAccessible::State& state) const
{
    state.checkable = true;
    state.checked = isChecked();
}

QSize LanguageRow::sizeHint() const
{
    const qreal name = QFontMetricsF(nameFont()).horizontalAdvance(language_.displayName());
    const qreal lineHeight = std::max(QFontMetricsF(nameFont()).height(), 17.0);
    // Adds up the same steps paintEvent() takes from left to right, so a change to one needs the
    // other. With a 20 px flag and a name 52.3 px wide: 8 + 14 + 6 + 20 + 6 + 53 + 8 = 115. A line
    // height of 17 gives a row 17 + 2 * 5 = 27 high.
    const qreal width = kRowHorizontalPadding + kCheckBox + kRowGap + LanguageFlag::width(language_.flag()) + kRowGap
                        + std::ceil(name) + kRowHorizontalPadding;
    return QSize(static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(lineHeight)) + 2 * kRowVerticalPadding);
}

void LanguageRow::activate()
{
    dropdown_.selectLanguage(language_, close_);
}

void LanguageRow::enterEvent(QEnterEvent* event)
{
    KitControl::enterEvent(event);
    // The base class tracks this row's own hover; the dropdown is told separately because the fill
    // follows its shared state.
    dropdown_.updateHoveredLanguage(language_, true);
}

void LanguageRow::leaveEvent(QEvent* event)
{
    KitControl::leaveEvent(event);
    dropdown_.updateHoveredLanguage(language_, false);
}

void LanguageRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ThemeColors colors = kit::colors();
    if (showsHoverFill()) {
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 6, 6);
        // White at an alpha of 20 out of 255, a faint lightening that lets the panel show through.
        painter.fillPath(path, QColor(255, 255, 255, 20));
    }
    const qreal middle = height() / 2.0;
    qreal x = kRowHorizontalPadding;
    if (isChecked())
        SymbolIcons::draw(painter, QPointF(x + kCheckBox / 2.0, middle), symbol("checkmark"), 11,
                          SymbolWeight::semibold, colors.accentActive);
    // Advances whether or not the check mark was drawn, so flags line up in checked and unchecked
    // rows alike.
    x += kCheckBox + kRowGap;
    const qreal flagWidth = LanguageFlag::width(language_.flag());
    LanguageFlag::draw(painter, QRectF(x, 0, flagWidth, height()), language_.flag());
    x += flagWidth + kRowGap;
    painter.setFont(nameFont());
    painter.setPen(colors.textUntyped);
    painter.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter, language_.displayName());
}

// ---- dropdown

LanguageDropdown::LanguageDropdown(AppViewModel& settings, QWidget* parent) : QWidget(parent), settings_(settings)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    button_ = new DropdownButton(
        symbol("map"), settings.language().displayName(), ArrowEdge::bottom, false, std::nullopt,
        [this](std::function<void()> close) { return buildPanel(close); }, this);
    button_->setObjectName(QStringLiteral("language"));
    layout->addWidget(button_);
    // The label is a stored copy of the display name, so it is fetched again both when the typing
    // language changes and when the interface language does.
    connect(&settings, &AppViewModel::languageChanged, this, &LanguageDropdown::refreshLabel);
    connect(&LocalizationManager::shared(), &LocalizationManager::updateCounterChanged, this,
            &LanguageDropdown::refreshLabel);
}

void LanguageDropdown::refreshLabel()
{
    button_->setLabel(settings_.language().displayName());
}

QList<QList<Language::RegionGroup>> LanguageDropdown::columns()
{
    const QList<Language::RegionGroup> groups = Language::regionGroups();
    QList<QList<Language::RegionGroup>> result;
    // mid() returns what is left when fewer than two remain, so an odd count ends in a column of
    // one: five groups give 2, 2 and 1. No column is ever empty, which is what lets callers use
    // first() without a check.
    for (qsizetype i = 0; i < groups.size(); i += 2)
        result.append(groups.mid(i, 2));
    return result;
}

int LanguageDropdown::firstSectionRowCount()
{
    // Computed on first use and kept for the life of the process, so it relies on the region
    // groups staying the same. Without groups the result is 0.
    static const int count = [] {
        int most = 0;
        for (const auto& column : columns())
            most = std::max(most, static_cast<int>(column.first().languages.size()));
        return most;
    }();
    return count;
}

void LanguageDropdown::updateHoveredLanguage(Language language, bool entered)
{
    // Moving from row A to row B may deliver B's enter before A's leave. B is then already stored,
    // and A's late leave must not clear it. Both early returns also spare the rows a repaint when
    // nothing changed.
    if (entered) {
        if (hovered_ == language)
            return;
        hovered_ = language;
    } else {
        if (hovered_ != language)
            return;
        hovered_.reset();
    }
    Q_EMIT hoveredLanguageChanged();
}

void LanguageDropdown::selectLanguage(Language language, const std::function<void()>& close)
{
    settings_.setLanguage(language);
    settings_.setSelectedLogicalLayoutId(KeyboardLayoutProvider::defaultLayoutId(language.rawValue()));
    // Last, because closing may destroy the row that started the pick. An empty function is
    // accepted, and the settings are still written.
    if (close)
        close();
}

QWidget* LanguageDropdown::buildPanel(const std::function<void()>& close)
{
    // The builder creates the whole content anew, reading texts, region groups and settings as it
    // runs, so a rebuild carries nothing over. It captures close by value, since it is kept beyond
    // this call and hands a copy to each row.
    auto* panel = new RebuildingPanel([this, close] {
        QVBoxLayout* stack = nullptr;
        QWidget* body = panelColumn(nullptr, &stack);
        auto* header = new DropdownSectionHeader(
            localized(QStringLiteral("toolbar.section.language"), QStringLiteral("LANGUAGE")), false, body);
        CardInfoContent info;
        info.title = localized(QStringLiteral("toolbar.info.language.title"), QStringLiteral("Language"));
        info.description = localized(
            QStringLiteral("toolbar.info.language.description"),
            QStringLiteral("Sets the language of your word set and the keyboard layout for your typing sessions. "
                           "All 21 languages include Learn mode, which adds letters a few at a time.\n\nWhen you "
                           "change the language, a matching keyboard layout is chosen for you."));
        header->setInfo(info);
        stack->addWidget(header);

        auto* row = new QWidget(body);
        auto* columnsLayout = new QHBoxLayout(row);
        columnsLayout->setContentsMargins(0, 0, 0, 11);
        columnsLayout->setSpacing(0);
        const auto sections = columns();
        for (qsizetype c = 0; c < sections.size(); ++c) {
            // Rules go between columns only, so three columns get two.
            if (c > 0)
                columnsLayout->addWidget(new PanelRule(Qt::Vertical, 0, 4, row));
            auto* column = new QWidget(row);
            column->setMinimumWidth(kMinColumnWidth);
            auto* columnLayout = new QVBoxLayout(column);
            columnLayout->setContentsMargins(0, 0, 0, 0);
            columnLayout->setSpacing(0);
            // Captures by reference, which is fine because it is called only within this pass of
            // the loop, while column and columnLayout are alive.
            const auto addSection = [&](const Language::RegionGroup& group) {
                columnLayout->addWidget(new SectionTitle(group.name, column));
                for (const Language language : group.languages)
                    columnLayout->addWidget(new LanguageRow(*this, language, close, column));
            };
            addSection(sections[c].first());
            // Pads a short first section so the horizontal rules, and the second sections under
            // them, start at about the same height across columns. If the longest first section
            // has 5 languages and this one has 3, 2 * 30 = 60 pixels are added; the longest gets
            // none.
            const int missing = firstSectionRowCount() - static_cast<int>(sections[c].first().languages.size());
            if (missing > 0)
                columnLayout->addSpacing(missing * kMissingRowSpace);
            columnLayout->addWidget(new PanelRule(Qt::Horizontal, 8, 8, column));
            // The last column has no second section when the number of groups is odd.
            if (sections[c].size() > 1)
                addSection(sections[c][1]);
            // Takes up any spare height below the rows, so they stay packed at the top.
            columnLayout->addStretch(1);
            columnsLayout->addWidget(column, 0, Qt::AlignTop);
        }
        stack->addWidget(row);
        return body;
    });
    // A new typing language moves the check mark, and a new interface language changes the header,
    // info and section texts.
    panel->rebuildOn(&settings_, &AppViewModel::languageChanged);
    panel->rebuildOn(&LocalizationManager::shared(), &LocalizationManager::updateCounterChanged);
    return panel;
}

}  // namespace tavlo
