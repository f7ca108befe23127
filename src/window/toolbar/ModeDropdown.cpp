/*
 * Shows the current mode on a dropdown button and builds the popover that changes it. The settings
 * model holds the mode and this widget keeps no copy: a pick writes to the model, whose
 * modeChanged signal brings the button up to date through refreshButton. Changes made elsewhere
 * reach the button by the same path.
 */
#include "window/toolbar/ModeDropdown.h"

#include "appmodel/AppViewModel.h"
#include "kit/DropdownButton.h"
#include "kit/DropdownPanel.h"
#include "kit/KitStyle.h"
#include "kit/PopoverMenuItem.h"
#include "platform/Localized.h"
#include "settings/LocalizationManager.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace tavlo {

ModeDropdown::ModeDropdown(AppViewModel& settings, QWidget* parent) : QWidget(parent), settings_(settings)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The button calls this builder with its own way to close, so each panel reads the mode and
    // texts in force at that moment.
    button_ = new DropdownButton(
        icon(settings.mode()), settings.mode().displayName(), ArrowEdge::bottom, false, std::nullopt,
        [this](std::function<void()> close) { return buildPanel(close); }, this);
    button_->setObjectName(QStringLiteral("mode"));
    layout->addWidget(button_);
    connect(&settings, &AppViewModel::modeChanged, this, &ModeDropdown::refreshButton);
    // The button holds a finished label, so the display name has to be fetched again when the
    // localization manager signals.
    connect(&LocalizationManager::shared(), &LocalizationManager::updateCounterChanged, this,
            &ModeDropdown::refreshButton);
}

QString ModeDropdown::icon(AppMode mode)
{
    // Every mode other than learn gets the second symbol, so a new mode would share it until given
    // its own case.
    return mode == AppMode::learn ? symbol("graduationcap") : symbol("figure.run");
}

// Texts and colour are resolved at the call, and the variants use the same icons as the menu rows.
CardInfoContent ModeDropdown::info()
{
    const QColor color = kit::withAlpha(kit::colors().textUntyped, 0.85);
    CardInfoContent card;
    card.title = localized(QStringLiteral("toolbar.info.mode.title"), QStringLiteral("Mode"));
    card.description = localized(QStringLiteral("toolbar.info.mode.description"),
                                 QStringLiteral("Choose how you want to practice typing."));
    card.variants = {
        {localized(QStringLiteral("toolbar.info.mode.learn.label"), QStringLiteral("Learn")), color,
         localized(QStringLiteral("toolbar.info.mode.learn.description"),
                   QStringLiteral("a guided course that teaches the letters step by step, follows your progress, "
                                  "and ends with a Final Test")),
         icon(AppMode::learn)},
        {localized(QStringLiteral("toolbar.info.mode.practice.label"), QStringLiteral("Practice")), color,
         localized(QStringLiteral("toolbar.info.mode.practice.description"),
                   QStringLiteral("free typing with any word set, length, and extra characters. Smart Drill adapts "
                                  "to your weak spots")),
         icon(AppMode::practice)},
    };
    return card;
}

void ModeDropdown::refreshButton()
{
    button_->setIcon(icon(settings_.mode()));
    button_->setLabel(settings_.mode().displayName());
}

QWidget* ModeDropdown::buildPanel(const std::function<void()>& close)
{
    QVBoxLayout* stack = nullptr;
    // The panel starts without a parent, so the caller has to take it over; the header and items
    // belong to the panel and go with it.
    QWidget* panel = panelColumn(nullptr, &stack);
    auto* header = new DropdownSectionHeader(localized(QStringLiteral("toolbar.section.mode"), QStringLiteral("MODE")),
                                             false, panel);
    header->setInfo(info());
    stack->addWidget(header);
    for (AppMode mode : AppMode::allCases()) {
        auto* item = new PopoverMenuItem(
            mode.displayName(),
            [this, mode, close] {
                settings_.setMode(mode);
                if (close)
                    close();
            },
            panel);
        item->setObjectName(mode.rawValue());
        item->setIcon(icon(mode));
        // The check mark is set once here; a panel already open does not follow later mode
        // changes.
        item->setChecked(mode == settings_.mode());
        stack->addWidget(item);
    }
    return panel;
}

}  // namespace tavlo
