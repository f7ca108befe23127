#pragma once

#include "keyboard/KeyboardLayoutProvider.h"
#include "keyboard/PhysicalLayout.h"

#include <QWidget>
#include <functional>

namespace tavlo {

class AppViewModel;
class DropdownButton;

// The toolbar's keyboard-layout picker: a "keyboard" dropdown labelled with
// the selected logical layout's name, listing the language's layouts that
// fit the physical shape (in family order), then the two shapes. A layout
// pick closes; a shape pick keeps the panel open and relists. GUI thread.
class LayoutDropdown final : public QWidget {
    Q_OBJECT
public:
    LayoutDropdown(AppViewModel& settings, KeyboardLayoutProvider& layouts, QWidget* parent = nullptr);

    DropdownButton* button() const { return button_; }

    // The selected layout's name among all available layouts, else "QWERTY".
    QString currentLayoutName() const;
    LogicalKeyboardLayouts sortedLayouts() const;

    void selectLayout(const QString& layoutId, const std::function<void()>& close);
    void selectPhysicalLayout(PhysicalLayout physical);

    // The panel the button opens (a fresh one each time), `close` its way out.
    QWidget* buildPanel(const std::function<void()>& close);

private:
    void refreshLabel();

    AppViewModel& settings_;
    KeyboardLayoutProvider& layouts_;
    DropdownButton* button_;
};

}  // namespace tavlo
