#pragma once

#include "kit/KitControl.h"
#include "settings/ThemeColors.h"

#include <QMenu>
#include <QPointer>
#include <QWidget>

namespace tavlo {

// A compact text button with an up-and-down chevron that opens the caller's
// menu below it. Its own `disabled` flag blocks only the menu: the hover
// fill still follows the pointer (setEnabled(false) would stop the hover
// events). GUI thread.
class FilterMenuButton final : public KitControl {
    Q_OBJECT
public:
    // The caller keeps `menu`; the button only opens it.
    FilterMenuButton(QString label, QMenu* menu, QWidget* parent = nullptr);

    QString label() const { return label_; }
    void setLabel(const QString& label);
    bool isDisabled() const { return disabled_; }
    void setDisabled(bool disabled);
    QMenu* menu() const { return menu_; }

    // Text and chevron: faint while disabled, primary while hovered, else
    // the label colour.
    static QColor faceColor(const ThemeColors& colors, bool disabled, bool hovered);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    QAccessible::Role accessibleRole() const override { return QAccessible::Button; }
    QString accessibleText() const override { return label_; }
    void addAccessibleState(QAccessible::State& state) const override;

protected:
    void activate() override;
    bool handleKey(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QString label_;
    QPointer<QMenu> menu_;
    bool disabled_ = false;
};

}  // namespace tavlo
