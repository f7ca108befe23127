#pragma once

#include <QWidget>

namespace tavlo {

// The ground of a statistics card or tile: a rounded rectangle in keyLabel
// at 0.06 over the whole widget (radius 12 for cards, 8 for small tiles),
// read from the theme at each paint. Its children lie on it. GUI thread.
class StatsCardFill final : public QWidget {
    Q_OBJECT
public:
    explicit StatsCardFill(qreal radius = 12, QWidget* parent = nullptr);

    qreal radius() const { return radius_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal radius_;
};

}  // namespace tavlo
