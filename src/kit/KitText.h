#pragma once

#include "kit/KitAccessibility.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QWidget>
#include <functional>

class QTextDocument;

namespace tavlo {

// A paragraph of runs (text, font, colour) wrapped to the widget's width,
// never cut: its height follows its width. Colours are asked for at every
// paint, so a theme change recolours it. One accessibility element of the
// given role reading the whole text. GUI thread.
class KitText final : public QWidget, public AccessibleControl {
    Q_OBJECT
public:
    struct Run {
        QString text;
        QFont font;
        std::function<QColor()> color;
    };

    explicit KitText(QList<Run> runs, QAccessible::Role role = QAccessible::StaticText,
                     Qt::Alignment alignment = Qt::AlignLeft, QWidget* parent = nullptr);

    QString text() const;
    // Pixels added between lines (0 by default).
    void setExtraLineSpacing(qreal pixels);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

    QAccessible::Role accessibleRole() const override { return role_; }
    QString accessibleText() const override { return text(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Laid out at `width`; a negative width lays it out on one line.
    std::unique_ptr<QTextDocument> layoutAt(qreal width) const;

    QList<Run> runs_;
    qreal extraLineSpacing_ = 0;
    QAccessible::Role role_;
    Qt::Alignment alignment_;
};

}  // namespace tavlo
