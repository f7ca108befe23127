#pragma once

#include "kit/SettingsSymbolButton.h"
#include "settings/LocalizedText.h"

namespace tavlo {

class SolidPopoverButton;

// The small information button at the trailing end of a settings section's
// header: a click (or Space) toggles a popover below it with a headline and
// a wrapped message. Both texts are looked up when the popover is built, so
// they follow the interface language. Starts closed. GUI thread.
class SettingsHelpButton final : public SettingsSymbolButton {
    Q_OBJECT
public:
    static constexpr int kSymbolSize = 14;
    static constexpr int kPadding = 16;
    static constexpr int kMaxWidth = 260;
    static constexpr int kSpacing = 6;

    // Write both keys and defaults as literals at the call site.
    SettingsHelpButton(LocalizedKey title, LocalizedKey message, QWidget* parent = nullptr);

    bool isPresented() const;
    SolidPopoverButton& popover() const { return *popover_; }

    QString accessibleText() const override;

protected:
    void activate() override;
    QColor faceColor() const override;
    bool event(QEvent* event) override;

private:
    QWidget* makeContent() const;

    LocalizedKey title_;
    LocalizedKey message_;
    SolidPopoverButton* popover_;
};

}  // namespace tavlo
