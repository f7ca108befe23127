#pragma once

#include "kit/KitAccessibility.h"

#include <QWidget>

namespace tavlo {

// A key shown like the on-screen keyboard's next key. A caption of one
// character (one grapheme cluster) is upper-cased at 20 px in a chip at
// least 44 × 40; a longer one keeps its case at 15 px with 14 px on each
// side. Keeps its ideal size. Static text for accessibility. GUI thread.
class CelebrationKeycapChip final : public QWidget, public AccessibleControl {
    Q_OBJECT
public:
    explicit CelebrationKeycapChip(QString label, QWidget* parent = nullptr);

    QString caption() const { return caption_; }
    bool isSingleCharacter() const { return single_; }
    QFont captionFont() const;
    // The room on each side of the caption.
    int sidePadding() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    QAccessible::Role accessibleRole() const override { return QAccessible::StaticText; }
    QString accessibleText() const override { return caption_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool single_;
    QString caption_;
};

// Letters as keycap chips in a centred row, 8 px apart: one accessibility
// element read as `label`, its chips not elements of their own. A letter
// may come twice.
class KeycapChipRow final : public QWidget, public AccessibleControl {
    Q_OBJECT
public:
    KeycapChipRow(const QStringList& letters, QString label, QWidget* parent = nullptr);

    QAccessible::Role accessibleRole() const override { return QAccessible::StaticText; }
    QString accessibleText() const override { return label_; }
    bool accessibleLeaf() const override { return true; }

private:
    QString label_;
};

}  // namespace tavlo
