/*
 * Shows the name of the selected keyboard layout on a button and builds the panel for choosing a
 * logical and a physical layout. A click on a row only writes to the settings. The signals of the
 * settings and of the layout provider then refresh the label and rebuild the panel, so the check
 * marks come from the model and not from the click.
 */
#include "window/LayoutDropdown.h"

#include "appmodel/AppViewModel.h"
#include "kit/DropdownButton.h"
#include "kit/DropdownPanel.h"
#include "kit/KitStyle.h"
#include "kit/PopoverMenuItem.h"
#include "kit/SymbolIcons.h"
#include "platform/Localized.h"
#include "settings/LocalizationManager.h"
#include "window/LayoutFamilyOrder.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace tavlo {

namespace {

CardInfoContent keyboardLayoutInfo()
{
    // Read when the card is made, so a card built later takes the colours in force by then.
    const QColor color = kit::withAlpha(kit::colors().textUntyped, 0.85);
    CardInfoContent card;
    card.title = localized(QStringLiteral("toolbar.info.keyboardLayout.title"), QStringLiteral("Keyboard Layout"));
    card.description = localized(
        QStringLiteral("toolbar.info.keyboardLayout.description"),
        QStringLiteral("A keyboard layout sets which letter or symbol each key types. Pick the one that matches "
                       "your computer's keyboard settings.\n\nThe on-screen keyboard and typing hints will update "
                       "to show the right key positions for the layout you choose."));
    // The family names stay as they are in every language.
    card.variants = {
        {QStringLiteral("QWERTY"), color,
         localized(QStringLiteral("toolbar.info.keyboardLayout.qwerty.description"),
                   QStringLiteral("standard layout used in most English-speaking countries")),
         std::nullopt},
        {QStringLiteral("AZERTY"), color,
         localized(QStringLiteral("toolbar.info.keyboardLayout.azerty.description"),
                   QStringLiteral("French layout with swapped A/Q and Z/W keys")),
         std::nullopt},
        {QStringLiteral("QWERTZ"), color,
         localized(QStringLiteral("toolbar.info.keyboardLayout.qwertz.description"),
                   QStringLiteral("German/Central European layout with swapped Y/Z")),
         std::nullopt},
    };
    return card;
}

}  // namespace

// The settings and the layout provider are kept by reference with no check for their end, so both
// must outlive this widget.
LayoutDropdown::LayoutDropdown(AppViewModel& settings, KeyboardLayoutProvider& layouts, QWidget* parent)
    : QWidget(parent), settings_(settings), layouts_(layouts)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // currentLayoutName() already reads both references here, which works because the initializer
    // list has set them.
    button_ = new DropdownButton(
        symbol("keyboard"), currentLayoutName(), ArrowEdge::bottom, false, std::nullopt,
        [this](std::function<void()> close) { return buildPanel(close); }, this);
    button_->setObjectName(QStringLiteral("layout"));
    layout->addWidget(button_);
    connect(&settings, &AppViewModel::selectedLogicalLayoutIdChanged, this, &LayoutDropdown::refreshLabel);
    // The label is looked up in the list of layouts, so it can change with the list even when the
    // selected id stays the same.
    connect(&layouts, &KeyboardLayoutProvider::availableLayoutsChanged, this, &LayoutDropdown::refreshLabel);
}

QString LayoutDropdown::currentLayoutName() const
{
    // Searches all available layouts, not just those of the typing language. If the id is not
    // found, for instance while the list is empty, the label falls back to QWERTY.
    const QString selected = settings_.selectedLogicalLayoutId();
    for (const LogicalKeyboardLayout& layout : layouts_.availableLayouts())
        if (layout.id == selected)
            return layout.name;
    return QStringLiteral("QWERTY");
}

LogicalKeyboardLayouts LayoutDropdown::sortedLayouts() const
{
    // Narrows the layouts by typing language and physical layout, then orders them by family. If
    // the selected id is not in the result, no layout row is checked, though the button can still
    // show its name.
    return sortLayoutsByFamily(
        layouts_.layoutsForLanguage(settings_.language().rawValue(), settings_.physicalLayout()));
}

void LayoutDropdown::selectLayout(const QString& layoutId, const std::function<void()>& close)
{
    settings_.setSelectedLogicalLayoutId(layoutId);
    // The choice is stored before the panel is asked to close; an empty callback is allowed and
    // leaves it open.
    if (close)
        close();
}

void LayoutDropdown::selectPhysicalLayout(PhysicalLayout physical)
{
    // Has no close callback, so the panel is not asked to close and the user can go on to pick
    // from the layouts that fit the new physical layout.
    settings_.setPhysicalLayout(physical);
}

void LayoutDropdown::refreshLabel()
{
    button_->setLabel(currentLayoutName());
}

QWidget* LayoutDropdown::buildPanel(const std::function<void()>& close)
{
    // The function makes the whole body from the current settings and runs again for each rebuild,
    // so nothing in it needs updating in place. The body has no parent when it is returned to the
    // panel.
    auto* panel = new RebuildingPanel([this, close] {
        QVBoxLayout* stack = nullptr;
        QWidget* body = panelColumn(nullptr, &stack);
        auto* header = new DropdownSectionHeader(
            localized(QStringLiteral("toolbar.section.keyboardLayout"), QStringLiteral("KEYBOARD LAYOUT")), false,
            body);
        header->setInfo(keyboardLayoutInfo());
        stack->addWidget(header);
        const QString selected = settings_.selectedLogicalLayoutId();
        for (const LogicalKeyboardLayout& layout : sortedLayouts()) {
            // The id is captured by value because the row outlives the list this loop runs over; a
            // captured reference would dangle by the time of the click.
            auto* row = new PopoverMenuItem(
                layout.name, [this, id = layout.id, close] { selectLayout(id, close); }, body);
            row->setObjectName(layout.id);
            row->setChecked(layout.id == selected);
            stack->addWidget(row);
        }
        auto* physicalHeader = new DropdownSectionHeader(
            localized(QStringLiteral("toolbar.section.physicalLayout"), QStringLiteral("PHYSICAL LAYOUT")), true, body);
        physicalHeader->setInfo(CardInfoContent::physicalLayoutInfo());
        stack->addWidget(physicalHeader);
        for (const PhysicalLayout physical : PhysicalLayouts::allCases()) {
            auto* row = new PopoverMenuItem(
                PhysicalLayouts::menuLabel(physical), [this, physical] { selectPhysicalLayout(physical); }, body);
            row->setObjectName(PhysicalLayouts::rawValue(physical));
            row->setChecked(physical == settings_.physicalLayout());
            stack->addWidget(row);
        }
        return body;
    });
    // The typing language and the physical layout decide which rows are listed, and the latter
    // also which physical row is checked.
    panel->rebuildOn(&settings_, &AppViewModel::languageChanged);
    panel->rebuildOn(&settings_, &AppViewModel::physicalLayoutChanged);
    // Moves the check mark after a selection, whether it was made here or elsewhere.
    panel->rebuildOn(&settings_, &AppViewModel::selectedLogicalLayoutIdChanged);
    panel->rebuildOn(&layouts_, &KeyboardLayoutProvider::availableLayoutsChanged);
    // Headers, cards and labels get their texts while the body is built, so a change of interface
    // language needs a rebuild as well.
    panel->rebuildOn(&LocalizationManager::shared(), &LocalizationManager::updateCounterChanged);
    return panel;
}

}  // namespace tavlo
