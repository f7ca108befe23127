#pragma once

#include "kit/KitAccessibility.h"

#include <QColor>
#include <QWidget>

namespace tavlo {

// A feature explained in a dialog: a 40 px badge (the symbol on its accent
// at 0.16), then the title (15 px semibold) over the text (13 px, wrapping
// onto as many lines as it needs), 14 px to the right of it. One
// accessibility element named by the title and then the text; the badge is
// drawn, never exposed. GUI thread.
class IntroFeatureRow final : public QWidget, public AccessibleControl {
    Q_OBJECT
public:
    IntroFeatureRow(QString icon, QColor iconAccent, QString title, QString text, QWidget* parent = nullptr);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    QAccessible::Role accessibleRole() const override { return QAccessible::StaticText; }
    QString accessibleText() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int textHeight(int textWidth) const;

    QString icon_;
    QColor iconAccent_;
    QString title_;
    QString text_;
};

}  // namespace tavlo
