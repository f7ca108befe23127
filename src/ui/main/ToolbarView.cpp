#include "ui/main/ToolbarView.h"

#include "settings/AppViewModel.h"
#include "ui/kit/DropdownButton.h"
#include "ui/main/ContentDropdown.h"
#include "ui/main/LanguageDropdown.h"
#include "ui/main/LayoutDropdown.h"

#include <QHBoxLayout>

namespace tavlo {

ToolbarView::ToolbarView(AppViewModel& settings, KeyboardLayoutProvider& layouts, WordListProvider& wordLists,
                         CustomTextStore& customTexts, QWidget* parent)
    : QWidget(parent), settings_(settings)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 10, 16, 0);
    row->setSpacing(8);
    language_ = new LanguageDropdown(settings, this);
    layout_ = new LayoutDropdown(settings, layouts, this);
    content_ = new ContentDropdown(settings, wordLists, customTexts, this);
    row->addWidget(language_);
    row->addWidget(layout_);
    row->addWidget(content_);
    row->addStretch(1);
    // Hidden, it keeps its place. No opacity effect: an effect inside the
    // main column's blur is drawn out of place.
    QSizePolicy policy = content_->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    content_->setSizePolicy(policy);
    followMode();
    connect(&settings, &AppViewModel::modeChanged, this, &ToolbarView::followMode);
}

qreal ToolbarView::contentOpacity() const
{
    return content_->isVisibleTo(this) ? 1.0 : 0.0;
}

void ToolbarView::followMode()
{
    const bool practice = settings_.mode() == AppMode::practice;
    content_->setVisible(practice);
    // Keeps its place; a disabled widget takes neither clicks nor keys.
    content_->setEnabled(practice);
    if (!practice)
        content_->button()->setOpen(false);
}

}  // namespace tavlo
