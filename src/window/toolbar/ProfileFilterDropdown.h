#pragma once

#include "kit/DropdownButton.h"
#include "kit/DropdownPanel.h"
#include "kit/PopoverMenuItem.h"
#include "model/CardInfoContent.h"

#include <QList>
#include <QString>
#include <QVBoxLayout>
#include <functional>
#include <memory>
#include <optional>

namespace tavlo {

// The statistics toolbar's generic picker: the caller's icon and label on a
// dropdown button; the popover shows a header (with an optional card) and
// a row per item, checked where `isSelected` says (none, one or several).
// A pick calls `onSelect` once, then closes, also for a selected item. It
// keeps no state: the rows are built from the caller's values at each
// opening. Not a QObject (a template); the button belongs to `parent`.
// GUI thread.
template <typename Item>
class ProfileFilterDropdown {
public:
    struct Inputs {
        QString icon;
        QString label;
        QString headerTitle;
        std::optional<CardInfoContent> headerInfo;
        QList<Item> items;
        std::function<bool(const Item&)> isSelected;
        std::function<QString(const Item&)> title;
        // None, or none for an item: that row has no leading text.
        std::function<std::optional<QString>(const Item&)> leadingText;
        std::function<void(const Item&)> onSelect;
    };

    ProfileFilterDropdown(Inputs inputs, QWidget* parent) : inputs_(std::make_shared<Inputs>(std::move(inputs)))
    {
        std::shared_ptr<Inputs> shared = inputs_;
        button_ = new DropdownButton(
            shared->icon, shared->label, ArrowEdge::bottom, false, std::nullopt,
            [shared](std::function<void()> close) { return buildPanel(*shared, close); }, parent);
    }

    DropdownButton* button() const { return button_; }
    const Inputs& inputs() const { return *inputs_; }

    // New values from the caller; an open popover shows them at its next
    // opening.
    void setInputs(Inputs inputs)
    {
        *inputs_ = std::move(inputs);
        button_->setIcon(inputs_->icon);
        button_->setLabel(inputs_->label);
    }

    static QWidget* buildPanel(const Inputs& inputs, const std::function<void()>& close)
    {
        QVBoxLayout* stack = nullptr;
        QWidget* panel = panelColumn(nullptr, &stack);
        auto* header = new DropdownSectionHeader(inputs.headerTitle, false, panel);
        header->setInfo(inputs.headerInfo);
        stack->addWidget(header);
        for (const Item& item : inputs.items) {
            const std::function<void(const Item&)> onSelect = inputs.onSelect;
            auto* row = new PopoverMenuItem(
                inputs.title ? inputs.title(item) : QString(),
                [onSelect, item, close] {
                    if (onSelect)
                        onSelect(item);
                    if (close)
                        close();
                },
                panel);
            row->setIcon(std::nullopt);
            row->setLeadingText(inputs.leadingText ? inputs.leadingText(item) : std::nullopt);
            row->setChecked(inputs.isSelected && inputs.isSelected(item));
            stack->addWidget(row);
        }
        return panel;
    }

private:
    std::shared_ptr<Inputs> inputs_;
    DropdownButton* button_ = nullptr;
};

}  // namespace tavlo
