#include "customtext/views/CustomTextEditorView.h"

#include "customtext/CustomTextManagerState.h"
#include "customtext/CustomTextStore.h"

#include <QLabel>
#include <QVBoxLayout>

namespace tavlo {

CustomTextEditorView::CustomTextEditorView(CustomTextManagerState& state, QString textId, QWidget* parent)
    : QWidget(parent), state_(state), textId_(std::move(textId))
{
    auto* layout = new QVBoxLayout(this);
    name_ = new QLabel(this);
    name_->setObjectName(QStringLiteral("textName"));
    name_->setAlignment(Qt::AlignCenter);
    layout->addWidget(name_);
    connect(&state_.store(), &CustomTextStore::entriesChanged, this, &CustomTextEditorView::showName);
    showName();
}

void CustomTextEditorView::setTextId(const QString& textId)
{
    if (textId_ == textId)
        return;
    textId_ = textId;
    showName();
}

void CustomTextEditorView::showName()
{
    const std::optional<CustomText> text = state_.store().entry(textId_);
    name_->setText(text ? text->name : QString());
}

}  // namespace tavlo
