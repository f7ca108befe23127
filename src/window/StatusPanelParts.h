#pragma once

#include <QColor>
#include <QWidget>
#include <functional>

namespace tavlo {

struct ThemeColors;

// Small painted parts the status bar's panels share. Colours are asked of
// the theme at each paint.
namespace statuspanel {

using ColorRole = QColor ThemeColors::*;

// A 1-px rule in rowActive: across the panel with 6 px above and below, or
// upright with 4 px above and below (between columns).
QWidget* rule(Qt::Orientation orientation, QWidget* parent = nullptr);

// A symbol in a frame `frameWidth` wide, at `opacity`.
class Glyph final : public QWidget {
public:
    Glyph(QString name, qreal px, ColorRole role, qreal frameWidth, QWidget* parent = nullptr);
    void setOpacity(qreal opacity);
    qreal opacity() const { return opacity_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString name_;
    qreal px_;
    ColorRole role_;
    qreal frameWidth_;
    qreal opacity_ = 1;
};

// A row's text: 14 px regular in textUntyped.
class RowText final : public QWidget {
public:
    explicit RowText(QString text, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
};

// Draws `widget` and its children at `opacity` (an effect only while below
// 1: it renders the subtree offscreen on every repaint).
void setOpacity(QWidget* widget, qreal opacity);
qreal opacityOf(const QWidget* widget);

}  // namespace statuspanel

}  // namespace tavlo
