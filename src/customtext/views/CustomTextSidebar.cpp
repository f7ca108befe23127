#include "customtext/views/CustomTextSidebar.h"

namespace tavlo {

CustomTextSidebar::CustomTextSidebar(CustomTextManagerState& state, QWidget* parent) : QWidget(parent), state_(state)
{
}

}  // namespace tavlo
