#pragma once

#include "app/Attributions.h"

#include <QDialog>
#include <QPointer>
#include <QWidget>

class QPushButton;

namespace tavlo {

class AccessibilityPrefs;

// One attribution card: the heading, and a rounded panel holding the
// wrapping text and the row of link buttons (none when it has no links).
// The panel's fill is stronger, with a border, in high contrast: while the
// system's reduce transparency is on (the desktop offers no increased
// contrast signal).
class AttributionSection final : public QWidget {
    Q_OBJECT
public:
    explicit AttributionSection(const AttributionCard& card, AccessibilityPrefs& prefs, QWidget* parent = nullptr);

    bool highContrast() const;
    // The fill and border in force (tests).
    QColor fillColor() const;
    std::optional<QColor> borderColor() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    AccessibilityPrefs& prefs_;
    QWidget* panel_ = nullptr;
};

// The window's content: the cards and the OK button, which has the focus.
class ThirdPartyComponentsView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMinimumWidth = 460;
    explicit ThirdPartyComponentsView(AccessibilityPrefs& prefs, QWidget* parent = nullptr);
    QPushButton* okButton() const { return ok_; }

signals:
    void okClicked();

private:
    QPushButton* ok_ = nullptr;
};

// The attributions window: at most one, freed when closed (OK, Return,
// Escape or the title bar), built anew on the next opening. GUI thread.
namespace ThirdPartyComponentsWindow {

inline constexpr char kIdentifier[] = "TavloThirdPartyComponentsWindow";

// Opens it, placed before it is shown, or brings the open one forward
// without moving it.
QDialog* show();
// Centres `window` 20 px above the placement anchor's centre, or on the
// screen without an anchor; the anchor becomes its transient parent.
void position(QDialog& window);
// The open window, if any.
QDialog* window();

}  // namespace ThirdPartyComponentsWindow

}  // namespace tavlo
