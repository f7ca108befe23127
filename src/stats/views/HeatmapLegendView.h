#pragma once

#include "kit/KitAccessibility.h"

#include <QWidget>

namespace tavlo {

class AccessibilityPrefs;

// "Low", three swatches (accuracyLow, accuracyMedium, accuracyGood) and
// "High", 2 pt apart; with differentiate-without-colour on each swatch also
// carries its symbol, at the same size. One accessibility element. GUI
// thread.
class HeatmapLegendView final : public QWidget, public AccessibleControl {
    Q_OBJECT
public:
    static constexpr int kSwatchWidth = 12;
    static constexpr int kSwatchHeight = 8;
    static constexpr int kSpacing = 2;

    explicit HeatmapLegendView(AccessibilityPrefs* prefs = nullptr, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    QAccessible::Role accessibleRole() const override { return QAccessible::StaticText; }
    QString accessibleText() const override;
    bool accessibleLeaf() const override { return true; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AccessibilityPrefs* prefs_;
};

}  // namespace tavlo
