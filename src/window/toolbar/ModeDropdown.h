#pragma once

#include "model/AppMode.h"
#include "model/CardInfoContent.h"

#include <QWidget>
#include <functional>

namespace tavlo {

class AppViewModel;
class DropdownButton;

// The first picker of the toolbar: the mode in force with its icon; the
// popover lists Learn then Practice under "MODE". A pick always writes the
// mode (the model saves and records it even when unchanged), then closes.
// GUI thread.
class ModeDropdown final : public QWidget {
    Q_OBJECT
public:
    explicit ModeDropdown(AppViewModel& settings, QWidget* parent = nullptr);

    DropdownButton* button() const { return button_; }

    static QString icon(AppMode mode);
    static CardInfoContent info();
    // The popover's content (a fresh one each time), `close` its way out.
    QWidget* buildPanel(const std::function<void()>& close);

private:
    void refreshButton();

    AppViewModel& settings_;
    DropdownButton* button_;
};

}  // namespace tavlo
