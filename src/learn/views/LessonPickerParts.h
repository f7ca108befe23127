#pragma once

#include "kit/SymbolIcons.h"

#include <QColor>
#include <QFont>
#include <QWidget>
#include <functional>

namespace tavlo {

// The painted pieces of the lesson selector, its card and its rows: one line
// of text or one symbol, at their natural size, in a colour and at an
// opacity asked for at each paint (a theme change or a fade shows at once).
// They take no clicks: the row or button around them does. GUI thread.

class PickerText final : public QWidget {
    Q_OBJECT
public:
    PickerText(QFont font, std::function<QColor()> color, QWidget* parent = nullptr);

    QString text() const { return text_; }
    void setText(const QString& text);
    QFont font() const { return font_; }
    void setFont(const QFont& font);
    // Where the text sits when the widget is larger than it (default: left,
    // vertically centred).
    void setAlignment(Qt::Alignment alignment) { alignment_ = alignment; }
    void setOpacity(std::function<qreal()> opacity) { opacity_ = std::move(opacity); }
    // Moves the drawn text down by `dy` (the size stays).
    void setDrawOffset(qreal dy) { dy_ = dy; }
    QColor color() const { return color_(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont font_;
    std::function<QColor()> color_;
    std::function<qreal()> opacity_;
    QString text_;
    Qt::Alignment alignment_ = Qt::AlignLeft | Qt::AlignVCenter;
    qreal dy_ = 0;
};

class PickerSymbol final : public QWidget {
    Q_OBJECT
public:
    // A symbol of `px` in a box `boxWidth` wide (0: the symbol's own width).
    PickerSymbol(QString name, qreal px, SymbolWeight weight, std::function<QColor()> color, QWidget* parent = nullptr,
                 int boxWidth = 0);

    QString name() const { return name_; }
    void setName(const QString& name);
    void setColor(std::function<QColor()> color);
    void setOpacity(std::function<qreal()> opacity) { opacity_ = std::move(opacity); }
    void setDrawOffset(qreal dy) { dy_ = dy; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString name_;
    qreal px_;
    SymbolWeight weight_;
    std::function<QColor()> color_;
    std::function<qreal()> opacity_;
    int boxWidth_;
    qreal dy_ = 0;
};

}  // namespace tavlo
