#pragma once

#include "kit/KitAccessibility.h"
#include "kit/SettingsSymbolButton.h"

#include <QLabel>

namespace tavlo {

class SolidPopoverButton;

// A section title of the export help, read as a heading.
class ExportHelpHeading final : public QLabel, public AccessibleControl {
    Q_OBJECT
public:
    using QLabel::QLabel;
    QAccessible::Role accessibleRole() const override { return QAccessible::Heading; }
    QString accessibleText() const override { return text(); }
};

// The export window's "?" button: a click toggles a popover below it (above
// when the screen has no room below) with two short sections, why one
// exports and what the file holds, each at most 260 px wide. GUI thread.
class ExportHelpPopoverButton final : public SettingsSymbolButton {
    Q_OBJECT
public:
    static constexpr int kSymbolSize = 14;
    static constexpr int kPadding = 16;
    static constexpr int kSectionSpacing = 16;
    static constexpr int kTitleSpacing = 3;
    static constexpr int kTextWidth = 260;

    explicit ExportHelpPopoverButton(QWidget* parent = nullptr);

    bool isPresented() const;
    SolidPopoverButton& popover() const { return *popover_; }
    // The popover's content, as the popover shows it (tests, tavlo-shot).
    QWidget* makeContent() const;

    QString accessibleText() const override;

protected:
    void activate() override;
    QColor faceColor() const override;

private:
    SolidPopoverButton* popover_;
};

}  // namespace tavlo
