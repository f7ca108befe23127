#pragma once

#include "learn/views/PickerRowButton.h"

namespace tavlo {

class LetterChipsRow;
class PickerText;

// One of the sixteen stage rows of the picker: its status icon (the current
// stage's dot, a completed stage's checkmark that turns into its number
// under the highlight, a locked stage's dim number, or an open stage's
// ring), its letters as chips or its phase name, the best figures always in
// words per minute, and its stars. A click on a locked stage shakes the row
// and picks nothing. GUI thread.
class StageRowButton final : public PickerRowButton {
    Q_OBJECT
public:
    StageRowButton(const StageRowValues& values, QWidget* parent = nullptr, const PickerRowServices& services = {});

    const StageRowValues& values() const { return values_; }
    // Redraws the row in place (hover, highlight and a running shake stay).
    void setValues(const StageRowValues& values);

    // The letters' chips; hidden for a phase.
    LetterChipsRow* chips() const { return chips_; }
    // The phase name; hidden for a letter group.
    PickerText* detailText() const { return detailText_; }

    QString accessibleText() const override;
    QString accessibleValue() const override;

protected:
    bool shakesOnClick() const override { return values_.isFuture; }

private:
    void recolor();

    StageRowValues values_;
    LetterChipsRow* chips_;
    PickerText* detailText_;
};

}  // namespace tavlo
