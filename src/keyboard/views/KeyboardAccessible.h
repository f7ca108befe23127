#pragma once

#include <QAccessibleWidget>

namespace tavlo {

class ScaledKeyboardView;

// The whole on-screen keyboard as one accessibility element, named
// "On-screen keyboard"; the caps are not offered as children. Its
// description is the latest next-key announcement.
class KeyboardAccessible final : public QAccessibleWidget {
public:
    explicit KeyboardAccessible(ScaledKeyboardView* keyboard);

    QString text(QAccessible::Text kind) const override;
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
};

// Makes the accessibility framework use KeyboardAccessible for the keyboard;
// once per process, later calls do nothing.
void installKeyboardAccessibility();

}  // namespace tavlo
