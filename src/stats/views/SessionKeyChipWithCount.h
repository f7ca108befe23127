#pragma once

#include <QWidget>

class QPainter;

namespace tavlo {

// A key chip in the counted preset (keyBorder, keyLabel, 11 px, radius 5,
// stroke 0.5), then, from a count of 2, "×" and the count in 9 px medium
// monospaced textError, 3 apart, centred on one line. The static functions
// draw the same without a widget (history table delegates, the chart's hover
// card). GUI thread.
class SessionKeyChipWithCount final : public QWidget {
    Q_OBJECT
public:
    SessionKeyChipWithCount(QString letter, qint64 count, QWidget* parent = nullptr);

    QString letter() const { return letter_; }
    qint64 count() const { return count_; }
    // "×2"; empty below 2.
    static QString countText(qint64 count);
    static QSize sizeFor(const QString& letter, qint64 count);
    // Draws the row with its top-left corner at `topLeft`.
    static void paint(QPainter& painter, QPointF topLeft, const QString& letter, qint64 count);

    QSize sizeHint() const override { return sizeFor(letter_, count_); }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString letter_;
    qint64 count_;
};

}  // namespace tavlo
