#include "customtext/views/CustomTextInspectorView.h"

namespace tavlo {

CustomTextInspectorView::CustomTextInspectorView(CustomTextManagerState& state, QString textId, QWidget* parent)
    : QWidget(parent), state_(state), textId_(std::move(textId))
{
}

}  // namespace tavlo
