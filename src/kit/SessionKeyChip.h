#pragma once

#include <QColor>
#include <QList>
#include <QRectF>
#include <QStringList>
#include <QWidget>

class QPainter;

namespace tavlo {

// One key as a chip: the letter in the monospaced semibold font inside a
// stroked rounded rectangle. A single space or any casing of "space" shows
// the localized word at max(8, fontSize − 2) and 85 % of the label colour.
// GUI thread.
class SessionKeyChip final : public QWidget {
    Q_OBJECT
public:
    SessionKeyChip(QString letter, QColor borderColor, QColor labelColor, qreal fontSize, qreal cornerRadius,
                   qreal strokeWidth, QWidget* parent = nullptr);

    QString letter() const { return letter_; }
    bool showsSpaceWord() const;
    // The text drawn, its font and colour.
    QString shownText() const;
    QFont shownFont() const;
    QColor shownColor() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // The same chip without a widget, for painted rows and delegates.
    static QSize sizeFor(const QString& letter, qreal fontSize);
    // Where `letters` stand as chips from the left of `cell`, `gap` apart,
    // centred in its height.
    static QList<QRectF> rowIn(const QRectF& cell, const QStringList& letters, qreal fontSize, qreal gap);
    static void paint(QPainter& painter, const QRectF& rect, const QString& letter, const QColor& borderColor,
                      const QColor& labelColor, qreal fontSize, qreal cornerRadius, qreal strokeWidth);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString letter_;
    QColor borderColor_;
    QColor labelColor_;
    qreal fontSize_;
    qreal cornerRadius_;
    qreal strokeWidth_;
};

}  // namespace tavlo
