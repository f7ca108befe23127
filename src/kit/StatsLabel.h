#pragma once

#include "settings/SpeedUnit.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QWidget>

namespace tavlo {

// A speed and an accuracy on one line: "42 · 97.3%". The speed (wpm, or
// wpm × 5 for cpm, no unit) and its middle dot show only with `showWpm`; a
// figure below its goal takes accuracyLow, the dot stays textUntyped. The
// accuracy reads "100" from 100 up, else one decimal with a full stop.
// Colours are read at every paint. GUI thread.
class StatsLabel final : public QWidget {
    Q_OBJECT
public:
    struct Values {
        qint64 wpm = 0;
        double accuracy = 0;
        bool wpmBelowThreshold = false;
        bool accBelowThreshold = false;
        SpeedUnit speedUnit = SpeedUnit::wpm;
        bool showWpm = true;
    };

    // One drawn piece and the gap before it.
    struct Piece {
        QString text;
        QFont font;
        QColor color;
        qreal gapBefore = 0;
    };

    explicit StatsLabel(Values values, QWidget* parent = nullptr);

    void setValues(const Values& values);
    // What is drawn, left to right, in the theme in force.
    QList<Piece> pieces() const;
    static QString speedText(qint64 wpm, SpeedUnit unit);
    static QString accuracyText(double accuracy);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Values values_;
};

}  // namespace tavlo
