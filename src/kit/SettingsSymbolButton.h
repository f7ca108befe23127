#pragma once

#include "kit/KitControl.h"

namespace tavlo {

// A plain button whose face is one symbol, with room for the focus ring
// around it: the settings tabs' help and preview buttons. GUI thread.
class SettingsSymbolButton : public KitControl {
    Q_OBJECT
public:
    SettingsSymbolButton(QString symbolName, int symbolSize, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QAccessible::Role accessibleRole() const override { return QAccessible::Button; }

protected:
    // The symbol's colour and opacity at this paint.
    virtual QColor faceColor() const = 0;
    virtual qreal faceOpacityNow() const { return 1.0; }
    void paintEvent(QPaintEvent* event) override;

private:
    QString symbol_;
    int symbolSize_;
};

}  // namespace tavlo
