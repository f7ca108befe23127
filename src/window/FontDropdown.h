#pragma once

#include <QPointer>
#include <QWidget>

namespace tavlo {

class AppViewModel;
class DropdownButton;

// The status bar's font chip: a compact dropdown opening upwards with the
// fonts offered for the typing language, the Word Emphasis switch (off and
// disabled for a font without a bold weight, the stored value kept) and the
// size step 0…5. Everything is read from and written to the settings
// model. GUI thread.
class FontDropdown final : public QWidget {
    Q_OBJECT
public:
    explicit FontDropdown(AppViewModel* settings, QWidget* parent = nullptr);

    DropdownButton* button() const { return button_; }

    // The size slider's value as a step: rounded, halves away from zero.
    static qint64 stepFor(double sliderValue);

private:
    QWidget* buildPanel(std::function<void()> close);

    QPointer<AppViewModel> settings_;
    DropdownButton* button_;
};

}  // namespace tavlo
