#pragma once

#include <QAccessible>
#include <QRect>
#include <QString>

namespace tavlo {

// A painted view whose drawn parts (a heatmap's keys, a calendar's days)
// are elements of their own for assistive technologies. A widget that
// derives from it gets, from the kit's factory, a container interface named
// `accessibleItemsName()` with one child per item. Items are numbered
// 0 … count − 1 in reading order; their rectangles are in the widget's
// coordinates.
class AccessibleItemsHost {
public:
    virtual ~AccessibleItemsHost() = default;
    virtual QString accessibleItemsName() const = 0;
    virtual int accessibleItemCount() const = 0;
    virtual QString accessibleItemText(int index) const = 0;
    virtual QRect accessibleItemRect(int index) const = 0;
    virtual QAccessible::Role accessibleItemRole() const { return QAccessible::StaticText; }
};

// Installs the factory once; hosts call it from their constructor.
void installAccessibleItems();

}  // namespace tavlo
