#pragma once

#include <QAccessibleWidget>

namespace tavlo {

class TypingAreaView;

// The typing area as one accessibility element: its label is the whole text
// and its value the cursor's position. Both are built when a client asks,
// never on a keystroke. It has no children.
class TypingAreaAccessible final : public QAccessibleWidget {
public:
    explicit TypingAreaAccessible(TypingAreaView* area);

    QString text(QAccessible::Text kind) const override;
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
};

// Makes the accessibility framework use TypingAreaAccessible for the typing
// area; once per process, later calls do nothing.
void installTypingAreaAccessibility();

}  // namespace tavlo
