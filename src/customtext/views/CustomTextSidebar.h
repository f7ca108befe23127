#pragma once

#include <QWidget>

namespace tavlo {

class CustomTextManagerState;

// The library window's sidebar: the texts by language, the search field
// and the text commands. For now an empty column that the window's layout,
// drops and tests already place. GUI thread.
class CustomTextSidebar final : public QWidget {
    Q_OBJECT
public:
    explicit CustomTextSidebar(CustomTextManagerState& state, QWidget* parent = nullptr);

private:
    CustomTextManagerState& state_;
};

}  // namespace tavlo
