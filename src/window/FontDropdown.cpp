/*
 * Shows the current typing font on a button and builds the panel that edits the font, the word
 * emphasis and the size. The controls write to the settings model, and its change signals run the
 * panel's refresh step, which sets the controls from the model again. A change of typing language
 * fills the font rows anew before that step. The callbacks test the guarded settings pointer,
 * since the model may be gone by the time they run.
 */
#include "window/FontDropdown.h"

#include "appmodel/AppViewModel.h"
#include "kit/Accent.h"
#include "kit/DropdownButton.h"
#include "kit/PillToggle.h"
#include "kit/PopoverMenuItem.h"
#include "kit/PopoverSlider.h"
#include "model/CardInfoContent.h"
#include "model/TypingFont.h"
#include "platform/Localized.h"
#include "settings/LocalizationManager.h"
#include "settings/ThemeColors.h"
#include "window/StatusPanelParts.h"

#include <QHBoxLayout>
#include <QVBoxLayout>
#include <cmath>

namespace tavlo {
namespace {

// The row is dimmed rather than hidden, so its tooltip can still say why the switch is
// unavailable.
constexpr qreal kNoBoldOpacity = 0.45;

// A new font without a bold weight has to be excluded here too, else its emphasis switch would be
// enabled.
bool hasBoldWeight(TypingFont font)
{
    return font != TypingFont::openDyslexic;
}

}  // namespace

FontDropdown::FontDropdown(AppViewModel* settings, QWidget* parent) : QWidget(parent), settings_(settings)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Without settings the label stays empty and nothing is connected.
    button_ = new DropdownButton(
        symbol("textformat"), settings ? settings->selectedFont().displayName() : QString(), ArrowEdge::top, true,
        std::nullopt, [this](std::function<void()> close) { return buildPanel(std::move(close)); }, this);
    layout->addWidget(button_);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    if (settings) {
        // "System Mono" is a localized name.
        auto relabel = [this] {
            // The button is the context of both connections, so they end when it is destroyed.
            if (settings_)
                button_->setLabel(settings_->selectedFont().displayName());
        };
        connect(settings, &AppViewModel::selectedFontChanged, button_, relabel);
        connect(&LocalizationManager::shared(), &LocalizationManager::updateCounterChanged, button_, relabel);
    }
}

qint64 FontDropdown::stepFor(double sliderValue)
{
    // 2.5 becomes 3 and 2.4 becomes 2. The cast alone would cut 2.9 down to 2.
    return static_cast<qint64>(std::round(sliderValue));
}

QWidget* FontDropdown::buildPanel(std::function<void()> close)
{
    // Made without a parent, so the receiver of the returned widget has to take it over. The
    // connections below use the panel as their context and end with it.
    auto* panel = new QWidget;
    panel->setObjectName(QStringLiteral("fontPanel"));
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);

    auto* header = new DropdownSectionHeader(
        localized(QStringLiteral("statusbar.font.sectionHeader"), QStringLiteral("FONT")), false, panel);
    CardInfoContent info;
    info.title = localized(QStringLiteral("statusbar.font.infoTitle"), QStringLiteral("Font"));
    info.description = localized(
        QStringLiteral("statusbar.font.infoDescription"),
        QStringLiteral("The font used for the text you type. Different fonts have different shapes for letters and "
                       "accented characters, which can make certain languages easier to read.\n\nTry a few to find "
                       "the one that feels most comfortable for you."));
    info.footerTitle =
        localized(QStringLiteral("statusbar.font.wordEmphasis.infoTitle"), QStringLiteral("Word Emphasis"));
    info.footer = localized(
        QStringLiteral("statusbar.font.wordEmphasis.infoDescription"),
        QStringLiteral("Makes the first few letters of each word a little bolder, giving your eye a spot to land on as "
                       "it moves along the line. It only changes how the prompt looks — never what you type, and "
                       "works with every font except OpenDyslexic."));
    header->setInfo(info);
    column->addWidget(header);

    // Font rows, built again when the typing language changes.
    auto* fonts = new QWidget(panel);
    fonts->setObjectName(QStringLiteral("fonts"));
    auto* fontList = new QVBoxLayout(fonts);
    fontList->setContentsMargins(0, 0, 0, 0);
    fontList->setSpacing(2);
    column->addWidget(fonts);
    auto fillFonts = [this, fonts, fontList, close] {
        // takeAt() gives up only the layout item, while the row stays a child of the container, so
        // both are deleted. This happens at once, so a later search for rows finds none of the old
        // ones.
        while (QLayoutItem* item = fontList->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        if (!settings_)
            return;
        for (TypingFont font : TypingFont::availableFonts(settings_->language())) {
            auto* item = new PopoverMenuItem(
                font.displayName(),
                [this, font, close] {
                    if (settings_)
                        settings_->setSelectedFont(font);
                    // Called without a test, so buildPanel() needs a callable here: an empty
                    // std::function would throw.
                    close();
                },
                fonts);
            // The raw value serves as the row's key; the refresh step compares it with the
            // selected font to move the check mark.
            item->setObjectName(font.rawValue());
            item->setChecked(font == settings_->selectedFont());
            fontList->addWidget(item);
            // Rows added while the panel is open stay hidden unless shown. On the first fill the
            // container is not visible yet, and the rows appear together with it.
            if (fonts->isVisible())
                item->show();
        }
    };
    fillFonts();
    column->addWidget(statuspanel::rule(Qt::Horizontal, panel));

    // Word Emphasis.
    auto* emphasisRow = new QWidget(panel);
    emphasisRow->setObjectName(QStringLiteral("wordEmphasisRow"));
    auto* emphasis = new QHBoxLayout(emphasisRow);
    emphasis->setContentsMargins(8, 4, 8, 4);
    emphasis->setSpacing(6);
    const QString emphasisText =
        localized(QStringLiteral("statusbar.font.wordEmphasis"), QStringLiteral("Word Emphasis"));
    emphasis->addWidget(new statuspanel::RowText(emphasisText, emphasisRow));
    emphasis->addSpacing(12);
    emphasis->addStretch(1);
    auto* toggle = new PillToggle(emphasisText, Accent::color(), QSize(28, 16), emphasisRow);
    toggle->setObjectName(QStringLiteral("wordEmphasis"));
    emphasis->addWidget(toggle);
    column->addWidget(emphasisRow);
    column->addWidget(statuspanel::rule(Qt::Horizontal, panel));

    // Size.
    auto* sizeRow = new QWidget(panel);
    auto* size = new QHBoxLayout(sizeRow);
    size->setContentsMargins(8, 4, 8, 4);
    size->setSpacing(8);
    size->addWidget(
        new statuspanel::RowText(localized(QStringLiteral("statusbar.font.size"), QStringLiteral("Size")), sizeRow));
    size->addWidget(new statuspanel::Glyph(symbol("minus"), 11, &ThemeColors::menuIconInactive, 14, sizeRow));
    auto* slider = new PopoverSlider(0, 5, 1.0, Accent::color(), 15, 4, sizeRow);
    slider->setObjectName(QStringLiteral("size"));
    slider->setMinimumWidth(100);
    size->addWidget(slider, 1);
    size->addWidget(new statuspanel::Glyph(symbol("plus"), 11, &ThemeColors::menuIconInactive, 14, sizeRow));
    column->addWidget(sizeRow);

    // Brings the controls in line with the model. Without settings it leaves them as they were
    // made.
    auto refresh = [this, toggle, emphasisRow, slider, fonts](bool animate) {
        if (!settings_)
            return;
        const bool bold = hasBoldWeight(settings_->selectedFont());
        // Both conditions must hold: with emphasis stored as on and OpenDyslexic selected, the
        // switch is drawn off.
        const bool on = bold && settings_->wordEmphasis();
        if (animate)
            toggle->setChecked(on);
        else
            toggle->setCheckedWithoutAnimation(on);
        toggle->setEnabled(bold);
        statuspanel::setOpacity(emphasisRow, bold ? 1.0 : kNoBoldOpacity);
        emphasisRow->setToolTip(bold ? QString()
                                     : localized(QStringLiteral("statusbar.font.wordEmphasis.unavailable"),
                                                 QStringLiteral("This font has no bold weight")));
        // Blocks the slider's signals until the end of this function. Otherwise setValue() could
        // send the step just read from the model back to it as if the user had moved the slider.
        QSignalBlocker block(slider);
        slider->setValue(static_cast<double>(settings_->fontStep()));
        // Goes through all rows, so the check mark also follows a font selected outside this
        // panel.
        for (auto* item : fonts->findChildren<PopoverMenuItem*>())
            item->setChecked(item->objectName() == settings_->selectedFont().rawValue());
    };
    // The first fill has no earlier state to move from, so the switch takes its position without
    // animation.
    refresh(false);
    connect(toggle, &PillToggle::toggled, panel, [this, toggle](bool on) {
        // A disabled switch never writes: the stored value is kept.
        if (settings_ && toggle->isEnabled() && settings_->wordEmphasis() != on)
            settings_->setWordEmphasis(on);
    });
    connect(slider, &PopoverSlider::valueChanged, panel, [this](double value) {
        // Slider positions are turned into whole steps before they are stored: 3.6 is written as
        // 4.
        if (settings_)
            settings_->setFontStep(stepFor(value));
    });
    if (settings_) {
        auto live = [refresh] { refresh(true); };
        connect(settings_, &AppViewModel::selectedFontChanged, panel, live);
        connect(settings_, &AppViewModel::wordEmphasisChanged, panel, live);
        connect(settings_, &AppViewModel::fontStepChanged, panel, live);
        connect(settings_, &AppViewModel::languageChanged, panel, [fillFonts, live] {
            // The rows come first, so the refresh step then finds and checks the new ones.
            fillFonts();
            live();
        });
    }
    return panel;
}

}  // namespace tavlo
