#pragma once

#include "stats/SessionRowText.h"

#include <QColor>
#include <QFont>
#include <QWidget>
#include <optional>

class QPainter;

namespace tavlo {

// A learn stage as the letters its group introduces, drawn as lesson chips
// 4 apart, or as one line of text (the short phase name, else the fallback
// text) in `fallbackFont` and `fallbackColor`. The static functions draw it
// in table cells; the widget shows it elsewhere (the course list). GUI
// thread.
class LessonLabelChips final : public QWidget {
    Q_OBJECT
public:
    struct Look {
        QColor chipBorderColor;
        QColor chipLabelColor;
        QColor fallbackColor;
        QFont fallbackFont;
    };

    LessonLabelChips(std::optional<qint64> groupIndex, QString language, QString fallbackText, QColor chipBorderColor,
                     QColor chipLabelColor, QColor fallbackColor, QFont fallbackFont, QWidget* parent = nullptr);

    // What the widget shows now (the course's letters or phase names follow
    // the interface language and the language's groups).
    SessionRowText::LessonLabel label() const;
    void setContent(std::optional<qint64> groupIndex, const QString& language, const QString& fallbackText);
    void setLook(const Look& look);

    static QSizeF size(const SessionRowText::LessonLabel& label, const QFont& fallbackFont);
    // Draws `label` in `rect`, placed by `alignment`, centred vertically.
    static void paint(QPainter& painter, const QRectF& rect, const SessionRowText::LessonLabel& label, const Look& look,
                      Qt::Alignment alignment);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<qint64> groupIndex_;
    QString language_;
    QString fallbackText_;
    Look look_;
};

}  // namespace tavlo
