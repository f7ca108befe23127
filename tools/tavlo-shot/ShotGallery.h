#pragma once

#include "model/WordSet.h"

#include <QApplication>
#include <QEnterEvent>
#include <QList>
#include <QMenu>
#include <QPair>
#include <QPoint>
#include <QWidget>

namespace tavlo::shot {

// A page of the gallery: 1150 × 680 on the theme's window background, with
// small section captions; `menu` serves its filter buttons.
class CaptionedPage : public QWidget {
public:
    CaptionedPage();

    void caption(const QString& text, QPoint at) { captions_.append({text, at}); }

    QMenu menu;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QList<QPair<QString, QPoint>> captions_;
};

// What the gallery's pages share: pinned fonts so pictures compare across
// machines, a hover sent by hand, and a widget placed at its size hint.
void pinGalleryFonts();

inline void hover(QWidget* widget)
{
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), widget->mapToGlobal(QPointF(2, 2)));
    QApplication::sendEvent(widget, &enter);
}

// A popover's content laid on the popover's colour, as the popup shows it,
// at its size hint.
class PanelBox final : public QWidget {
public:
    explicit PanelBox(QWidget* panel, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A made-up word set of one word.
WordSet shotWordSet(const QString& code, const QString& variant, std::optional<QString> type = std::nullopt);

template <typename W>
W* place(QWidget* page, W* widget, QPoint at, int width = -1)
{
    widget->setParent(page);
    widget->move(at);
    widget->resize(width > 0 ? width : widget->sizeHint().width(), widget->sizeHint().height());
    return widget;
}

}  // namespace tavlo::shot
