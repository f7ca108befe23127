/*
 * Provides the two building blocks of the tab's sections: a frame that joins a header to a form
 * panel, and a stack showing one page at a time. The stack toggles visibility in a plain vertical
 * layout, which leaves hidden widgets out of its height.
 */
#include "backup/views/BackupSectionFrame.h"

#include "kit/GroupedForm.h"

#include <QVBoxLayout>

namespace tavlo {

QWidget* makeBackupSectionFrame(QWidget* header, GroupedFormSection** panel, QWidget* parent)
{
    auto* frame = new QWidget(parent);
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    header->setParent(frame);
    header->setContentsMargins(GroupedForm::kRowHorizontalPadding, 0, 2, 0);
    layout->addWidget(header);
    layout->addSpacing(GroupedForm::kHeaderSpacing);
    *panel = new GroupedFormSection(frame);
    layout->addWidget(*panel);
    return frame;
}

BackupPageStack::BackupPageStack(QWidget* parent) : QWidget(parent)
{
    pages_ = new QVBoxLayout(this);
    pages_->setContentsMargins(0, 0, 0, 0);
    pages_->setSpacing(0);
}

void BackupPageStack::addWidget(QWidget* page)
{
    page->setParent(this);
    // Before the page is added, count() is its future index: with current_ 0, the first page gives
    // 0 == 0 and shows.
    page->setVisible(pages_->count() == current_);
    pages_->addWidget(page);
}

void BackupPageStack::showPage(int index)
{
    current_ = index;
    for (int i = 0; i < pages_->count(); ++i)
        pages_->itemAt(i)->widget()->setVisible(i == index);
    updateGeometry();
}

int BackupPageStack::count() const
{
    return pages_->count();
}

QWidget* BackupPageStack::widget(int index) const
{
    QLayoutItem* item = pages_->itemAt(index);
    // itemAt() returns null for an index out of range.
    return item ? item->widget() : nullptr;
}

}  // namespace tavlo
