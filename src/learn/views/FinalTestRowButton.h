#pragma once

#include "learn/views/PickerRowButton.h"

namespace tavlo {

class PickerText;

// The last row of the picker: the Final Test with the icon of the best tier
// reached (the accent dot while it is the active stage), its title
// (semibold while active, dimmed while locked), the best figures always in
// words per minute, and the stars those figures earn. A click while locked
// shakes the row and starts nothing. GUI thread.
class FinalTestRowButton final : public PickerRowButton {
    Q_OBJECT
public:
    FinalTestRowButton(const FinalTestRowValues& values, QWidget* parent = nullptr,
                       const PickerRowServices& services = {});

    const FinalTestRowValues& values() const { return values_; }
    void setValues(const FinalTestRowValues& values);
    PickerText* title() const { return title_; }

    QString accessibleText() const override;
    QString accessibleValue() const override;

protected:
    bool shakesOnClick() const override { return values_.isLocked; }

private:
    FinalTestRowValues values_;
    PickerText* title_;
};

}  // namespace tavlo
