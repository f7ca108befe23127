#pragma once

#include <QAccessible>
#include <QString>

namespace tavlo {

// What a kit control tells assistive technologies. A control that derives
// from it gets an accessible interface from the kit's factory: its role,
// name and state, and a press action. Symbols are drawn, never separate
// elements, so they stay hidden.
class AccessibleControl {
public:
    virtual ~AccessibleControl() = default;
    virtual QAccessible::Role accessibleRole() const = 0;
    virtual QString accessibleText() const = 0;
    virtual void addAccessibleState(QAccessible::State& state) const { (void)state; }
    // The value an element reports ("On"); empty: none.
    virtual QString accessibleValue() const { return {}; }
    // What activating the control does ("Opens in browser"); empty: none.
    virtual QString accessibleHint() const { return {}; }
    // One element whose drawn parts (child widgets) are not elements.
    virtual bool accessibleLeaf() const { return false; }
    // The press (or toggle) action; false when the control has none.
    virtual bool accessiblePress() { return false; }
};

// A control with a value that steps up and down (the slider).
class AccessibleAdjustable : public AccessibleControl {
public:
    virtual QString accessibleValueText() const = 0;
    virtual void accessibleIncrement() = 0;
    virtual void accessibleDecrement() = 0;
};

// Installs the kit's factory once (kit::ensureInstalled does).
void installKitAccessibility();

}  // namespace tavlo
